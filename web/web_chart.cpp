/*
 * Folds the run's rows into ChartData as they arrive and hands the page a full snapshot from
 * paint(). The observer methods only store and set changed_, so however many rows come between two
 * paints, the page is called once.
 */
#include "web/web_chart.h"

#include "projection/growth_figures.h"

#include <emscripten.h>

#include <vector>

// The pointers are addresses in the module's memory, good only during the call: paint()'s buffers
// die when it returns.
EM_JS(void, herd_js_chart, (const int* meta, int meta_len, const int* spans, int buckets, const char* growth,
                            const char* description),
      { herdPage.at(Module).chart(meta, meta_len, spans, buckets, UTF8ToString(growth), UTF8ToString(description)); });

namespace herd {

void WebChart::answers_given(const RunAnswers& answers)
{
    const GrowthFigures g = growth_figures(answers.female_calf_age);
    growth_ = growth_text(g.growth_rate, g.doubling_time);
    changed_ = true;
}

void WebChart::table_begins()
{
    // growth_ stays, as it comes from the answers and not from the rows.
    data_ = ChartData();
    changed_ = true;
}

void WebChart::table_row(const TableRow& r)
{
    data_.add_row(r.year, r.females, r.males, r.total, r.exact);
    changed_ = true;
}

void WebChart::paint()
{
    // changed_ starts true, so the first paint sends even an empty chart.
    if (!changed_)
        return;
    changed_ = false;
    const auto& latest = data_.latest_row();
    // Values are told apart by position alone, so a change of order here needs the same in the
    // page's chart().
    const std::vector<int> meta = {
        data_.last_year(),
        data_.first_untrue_year(),
        data_.shown_last_year(),
        data_.range_cut() ? 1 : 0,
        static_cast<int>(data_.years_per_bucket()),
        data_.highest(),
        data_.last_drawn_year(),
        latest[0], latest[1], latest[2], latest[3],
        data_.ended(Series::females) ? 1 : 0,
        data_.ended(Series::males) ? 1 : 0,
        data_.ended(Series::total) ? 1 : 0,
    };
    // Per bucket and series: low, high, first, last.
    const int buckets = data_.bucket_count();
    std::vector<int> spans;
    spans.reserve(static_cast<std::size_t>(buckets) * SERIES_COUNT * 4);
    for (int b = 0; b < buckets; ++b)
        for (int s = 0; s < SERIES_COUNT; ++s) {
            const Span& sp = data_.span(static_cast<Series>(s), b);
            // Series s of bucket b starts at (b * SERIES_COUNT + s) * 4.
            spans.insert(spans.end(), {sp.low, sp.high, sp.first, sp.last});
        }
    herd_js_chart(meta.data(), static_cast<int>(meta.size()), spans.data(), buckets, growth_.c_str(),
                  chart_description(data_).c_str());
}

}  // namespace herd
