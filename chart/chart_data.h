// The numbers behind the chart window: the yearly rows folded into a fixed
// number of buckets, so a run of any length costs the same memory and the
// same drawing time, and the texts the chart shows and speaks. No Qt here:
// all of it is tested on its own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace herd {

enum class Series { females, males, total };
inline constexpr int SERIES_COUNT = 3;

// One series within one bucket of years. Only counts that can be drawn on a
// logarithmic axis from 1 take part in low and high: a count of at least 1
// before the series has ended. `first` and `last` are the counts of the
// bucket's first and last year so far, 0 when that year's count cannot be
// drawn, so the line breaks there instead of bridging a gap.
struct Span {
    std::int32_t low = 0;   // 0 when no year of the bucket can be drawn
    std::int32_t high = 0;
    std::int32_t first = 0;
    std::int32_t last = 0;

    bool empty() const { return low == 0; }
};

// Whether a row's count can still stand for the herd at all. A negative
// count, -2147483648 among them, cannot; a total cannot when a part cannot or
// their sum wrapped. A count that passes may still be inexact: only the
// model knows that, and says so with each row.
bool true_females(std::int32_t females);
bool true_males(std::int32_t males);
bool true_total(std::int32_t females, std::int32_t males, std::int32_t total);

class ChartData {
public:
    // More than any screen has pixel columns: while a run has no more years
    // than this, every year has a bucket of its own.
    static constexpr int BUCKETS = 4096;

    // Rows come in the table's order, years 1, 2, 3, ... `exact` is the
    // model's word that every count of the row is the exact count.
    void add_row(std::int32_t year, std::int32_t females, std::int32_t males, std::int32_t total, bool exact);

    // 0 before the first row.
    std::int32_t last_year() const { return last_year_; }
    // The latest row as year, females, males, total.
    const std::array<std::int32_t, 4>& latest_row() const { return latest_; }
    // The first year whose row is not exact; 0 while every row has been.
    std::int32_t first_untrue_year() const { return first_untrue_year_; }
    // Whether the series has met a count that cannot stand for the herd, so
    // that it ends there: once the herd has left the 32-bit range the
    // model's later counts may look like counts again (a positive total
    // after a wrap, females back in range after the float herd overflowed)
    // but are none. Between the first untrue year and its end a series is
    // still drawn: its counts are near the true ones, and the mark says so.
    bool ended(Series s) const { return ended_[static_cast<int>(s)]; }
    // The last year with a count that can be drawn; 0 while none.
    std::int32_t last_drawn_year() const { return last_drawn_year_; }
    // The largest count drawn; 0 while none.
    std::int32_t highest() const { return highest_; }

    // The years the year axis spans, from year 1: the whole run, except when
    // every series has ended and the run went on long past its untrue year;
    // then the years up to the last drawn count and a margin past the mark,
    // so that the true years fill the width instead of a few pixels of it.
    std::int32_t shown_last_year() const;
    // Whether shown_last_year() leaves out years of the run.
    bool range_cut() const { return shown_last_year() < last_year_; }

    // Buckets hold `years_per_bucket` consecutive years each, bucket b the
    // years from b * years_per_bucket + 1; a power of two, doubled (and the
    // buckets folded pairwise) whenever the drawn years outgrow them. Once
    // every series has ended nothing more is drawn and nothing is folded.
    std::int64_t years_per_bucket() const { return years_per_bucket_; }
    int bucket_count() const { return used_; }
    const Span& span(Series s, int bucket) const { return spans_[static_cast<int>(s)][bucket]; }

private:
    void fold();

    std::array<std::array<Span, BUCKETS>, SERIES_COUNT> spans_{};
    std::int64_t years_per_bucket_ = 1;
    int used_ = 0;
    std::int32_t last_year_ = 0;
    std::int32_t first_untrue_year_ = 0;
    std::int32_t last_drawn_year_ = 0;
    std::int32_t highest_ = 0;
    std::array<bool, SERIES_COUNT> ended_{};
    std::array<std::int32_t, 4> latest_{};
};

// What the herd's growth comes to, as the legend shows it:
// "×1.4656 a year, doubles every 1.81 years"; without a doubling time
// (a herd that does not grow) "×1.0000 a year, does not double"; with no
// growth at all (no female-calf age) "no female calves, so the females never
// grow". UTF-8.
std::string growth_text(double growth_rate, std::optional<double> doubling_time);

// What a screen reader says for the chart: what it draws, the years shown,
// the last row, and the year from which counts are untrue.
std::string chart_description(const ChartData& data);

// The formats Save Image As writes.
enum class ImageFormat { png, svg };

struct ImageTarget {
    std::string path;
    ImageFormat format;
};

// The file and format for a name chosen in the save dialog under the filter
// of `filter_format`: a name ending in ".png" or ".svg" (in any case) is
// written in that format whatever the filter; a name without an extension
// gets the filter's; any other extension is refused (nothing).
std::optional<ImageTarget> image_target(std::string_view chosen_path, ImageFormat filter_format);

}  // namespace herd
