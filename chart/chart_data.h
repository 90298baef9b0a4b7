// The numbers behind the chart window: the yearly rows folded into a fixed
// number of buckets, so a run of any length costs the same memory and the
// same drawing time. No Qt here: the folding is tested on its own.
#pragma once

#include <array>
#include <cstdint>

namespace herd {

enum class Series { females, males, total };
inline constexpr int SERIES_COUNT = 3;

// One series within one bucket of years. Only counts that can be drawn on a
// logarithmic axis from 1 take part in low and high: a true count of at
// least 1. A series ends at its first untrue count: once the herd has left
// the 32-bit range, the model's later counts may look like counts again (a
// positive total after a wrap, females back in range after the float herd
// overflowed) but are none. `first` and `last` are the counts of the bucket's first and last
// year so far, 0 when that year's count cannot be drawn, so the line breaks
// there instead of bridging a gap.
struct Span {
    std::int32_t low = 0;   // 0 when no year of the bucket can be drawn
    std::int32_t high = 0;
    std::int32_t first = 0;
    std::int32_t last = 0;

    bool empty() const { return low == 0; }
};

// Whether a row's count is a true count. A negative count, -2147483648 among
// them, is not; a total is true only when both parts are and their sum did
// not wrap.
bool true_females(std::int32_t females);
bool true_males(std::int32_t males);
bool true_total(std::int32_t females, std::int32_t males, std::int32_t total);

class ChartData {
public:
    // More than any screen has pixel columns: while a run has no more years
    // than this, every year has a bucket of its own.
    static constexpr int BUCKETS = 4096;

    // Rows come in the table's order, years 1, 2, 3, ...
    void add_row(std::int32_t year, std::int32_t females, std::int32_t males, std::int32_t total);

    // 0 before the first row.
    std::int32_t last_year() const { return last_year_; }
    // The latest row as year, females, males, total.
    const std::array<std::int32_t, 4>& latest_row() const { return latest_; }
    // The first year whose row holds a count that is not true; 0 while none has.
    std::int32_t first_untrue_year() const { return first_untrue_year_; }
    // Whether the series has met its first untrue count, so that it ends.
    bool ended(Series s) const { return ended_[static_cast<int>(s)]; }

    // Buckets hold `years_per_bucket` consecutive years each, bucket b the
    // years from b * years_per_bucket + 1; a power of two, doubled (and the
    // buckets folded pairwise) whenever the run outgrows them.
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
    std::array<bool, SERIES_COUNT> ended_{};
    std::array<std::int32_t, 4> latest_{};
};

}  // namespace herd
