#include "chart/chart_data.h"

#include <algorithm>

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

void ChartData::add_row(std::int32_t year, std::int32_t females, std::int32_t males, std::int32_t total)
{
    if (year < 1)
        return;
    std::int64_t index = (std::int64_t{year} - 1) / years_per_bucket_;
    while (index >= BUCKETS) {
        fold();
        index = (std::int64_t{year} - 1) / years_per_bucket_;
    }
    const int b = static_cast<int>(index);
    const bool first_of_bucket = (std::int64_t{year} - 1) % years_per_bucket_ == 0;
    const bool truth[SERIES_COUNT] = {true_females(females), true_males(males), true_total(females, males, total)};
    const std::int32_t counts[SERIES_COUNT] = {females, males, total};
    for (int s = 0; s < SERIES_COUNT; ++s) {
        ended_[s] = ended_[s] || !truth[s];
        if (ended_[s] && first_untrue_year_ == 0)
            first_untrue_year_ = year;
        add_count(spans_[s][b], counts[s], !ended_[s] && counts[s] >= 1, first_of_bucket);
    }
    used_ = std::max(used_, b + 1);
    last_year_ = year;
    latest_ = {year, females, males, total};
}

}  // namespace herd
