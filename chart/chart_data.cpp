#include "chart/chart_data.h"

#include "projection/row_truth.h"

#include <charconv>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace herd {

bool true_females(std::int32_t females)
{
    return females >= 0;
}

bool true_males(std::int32_t males)
{
    return males >= 0;
}

bool true_total(std::int32_t females, std::int32_t males, std::int32_t total)
{
    return females >= 0 && males >= 0 && std::int64_t{females} + males == total;
}

namespace {

Span merged(const Span& a, const Span& b)
{
    if (a.empty())
        return {b.low, b.high, 0, b.last};
    if (b.empty())
        return {a.low, a.high, a.first, 0};
    return {std::min(a.low, b.low), std::max(a.high, b.high), a.first, b.last};
}

void add_count(Span& s, std::int32_t count, bool drawable, bool first_of_bucket)
{
    const std::int32_t c = drawable ? count : 0;
    if (first_of_bucket)
        s.first = c;
    s.last = c;
    if (c == 0)
        return;
    s.low = s.empty() ? c : std::min(s.low, c);
    s.high = std::max(s.high, c);
}

}  // namespace

void ChartData::fold()
{
    for (auto& spans : spans_) {
        for (int i = 0; i < BUCKETS / 2; ++i)
            spans[i] = merged(spans[2 * i], spans[2 * i + 1]);
        std::fill(spans.begin() + BUCKETS / 2, spans.end(), Span{});
    }
    years_per_bucket_ *= 2;
    used_ = (used_ + 1) / 2;
}

void ChartData::add_row(std::int32_t year, std::int32_t females, std::int32_t males, std::int32_t total, bool exact)
{
    if (year < 1)
        return;
    const bool truth[SERIES_COUNT] = {true_females(females), true_males(males), true_total(females, males, total)};
    if (first_untrue_year_ == 0 && !row_is_true(exact, females, males, total))
        first_untrue_year_ = year;
    last_year_ = year;
    latest_ = {year, females, males, total};

    // Nothing is drawn after every series has ended: the buckets keep the
    // years that were, at the resolution they had.
    if (std::all_of(ended_.begin(), ended_.end(), [](bool e) { return e; }))
        return;
    std::int64_t index = (std::int64_t{year} - 1) / years_per_bucket_;
    while (index >= BUCKETS) {
        fold();
        index = (std::int64_t{year} - 1) / years_per_bucket_;
    }
    const int b = static_cast<int>(index);
    const bool first_of_bucket = (std::int64_t{year} - 1) % years_per_bucket_ == 0;
    const std::int32_t counts[SERIES_COUNT] = {females, males, total};
    for (int s = 0; s < SERIES_COUNT; ++s) {
        ended_[s] = ended_[s] || !truth[s];
        const bool drawable = !ended_[s] && counts[s] >= 1;
        add_count(spans_[s][b], counts[s], drawable, first_of_bucket);
        if (drawable) {
            last_drawn_year_ = year;
            highest_ = std::max(highest_, counts[s]);
        }
    }
    used_ = std::max(used_, b + 1);
}

std::int32_t ChartData::shown_last_year() const
{
    const bool all_ended = std::all_of(ended_.begin(), ended_.end(), [](bool e) { return e; });
    if (first_untrue_year_ == 0 || !all_ended)
        return last_year_;
    // Room after the mark for the untrue years that were still drawn and a
    // few beyond, so the mark does not stand at the very edge.
    const std::int64_t margin = std::max<std::int64_t>(5, first_untrue_year_ / 4);
    const std::int64_t end = std::max<std::int64_t>(last_drawn_year_, first_untrue_year_ + margin);
    // A run not much longer is shown whole: cutting it would gain little.
    return last_year_ <= 2 * end ? last_year_ : static_cast<std::int32_t>(end);
}

namespace {

// A fixed-point figure with a point for its decimals whatever the locale: Qt
// takes the user's locale for the C library, where printf would write
// "1,4656" under de_DE or tr_TR in an otherwise English legend.
std::string fixed(double value, int decimals)
{
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

}  // namespace

std::string growth_text(double growth_rate, std::optional<double> doubling_time)
{
    // "×0.0000 a year" reads as a herd that is gone after a year; what it
    // means is that nobody bears a daughter, so the females stay as many as
    // they started until they die of age.
    if (growth_rate <= 0.0)
        return "no female calves, so the females never grow";
    if (doubling_time && std::isfinite(*doubling_time))
        return "\u00D7" + fixed(growth_rate, 4) + " a year, doubles every " + fixed(*doubling_time, 2) + " years";
    return "\u00D7" + fixed(growth_rate, 4) + " a year, does not double";
}

std::string chart_description(const ChartData& data)
{
    std::string text = "Females, males and total animals by year, on a logarithmic scale.";
    if (data.last_year() == 0)
        return text + " No year yet.";
    const auto& r = data.latest_row();
    char part[160];
    std::snprintf(part, sizeof part, " Years 1 to %d shown", static_cast<int>(data.shown_last_year()));
    text += part;
    if (data.range_cut()) {
        std::snprintf(part, sizeof part, " of %d; the later counts are untrue and not drawn", static_cast<int>(data.last_year()));
        text += part;
    }
    std::snprintf(part, sizeof part, ". Year %d: females %d, males %d, total %d.", static_cast<int>(r[0]),
                  static_cast<int>(r[1]), static_cast<int>(r[2]), static_cast<int>(r[3]));
    text += part;
    if (data.first_untrue_year() != 0) {
        std::snprintf(part, sizeof part, " Counts are untrue from year %d.", static_cast<int>(data.first_untrue_year()));
        text += part;
    } else {
        text += " Every count is exact.";
    }
    return text;
}

namespace {

bool same_letters(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x - 'A' + 'a' : x) == y;
           });
}

}  // namespace

std::optional<ImageTarget> image_target(std::string_view chosen_path, ImageFormat filter_format)
{
    const std::size_t slash = chosen_path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? chosen_path : chosen_path.substr(slash + 1);
    // A leading dot names a hidden file, not an extension.
    const std::size_t dot = name.rfind('.');
    if (name.empty())
        return std::nullopt;
    if (dot == std::string_view::npos || dot == 0) {
        std::string path(chosen_path);
        path += filter_format == ImageFormat::svg ? ".svg" : ".png";
        return ImageTarget{path, filter_format};
    }
    const std::string_view extension = name.substr(dot + 1);
    if (same_letters(extension, "png"))
        return ImageTarget{std::string(chosen_path), ImageFormat::png};
    if (same_letters(extension, "svg"))
        return ImageTarget{std::string(chosen_path), ImageFormat::svg};
    return std::nullopt;
}

}  // namespace herd
