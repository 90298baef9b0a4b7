// The chart's numbers: one bucket per year while the run is short, folded
// pairwise once it outgrows them, each series ended at its first untrue count.
#include "chart/chart_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

using namespace herd;

namespace {

constexpr Series ALL[] = {Series::females, Series::males, Series::total};

struct Row {
    std::int32_t f, m, t;
};

// Feed rows for years 1..n from `of(year)`.
ChartData fed(std::int32_t n, const std::function<Row(std::int32_t)>& of)
{
    ChartData d;
    for (std::int32_t y = 1; y <= n; ++y) {
        const Row r = of(y);
        d.add_row(y, r.f, r.m, r.t);
    }
    return d;
}

std::int32_t count_of(const Row& r, Series s)
{
    return s == Series::females ? r.f : s == Series::males ? r.m : r.t;
}

TEST(ChartData, ShortRunKeepsEveryYearInABucketOfItsOwn)
{
    const Row rows[] = {{1, 1, 2}, {2, 2, 4}, {3, 3, 6}, {5, 5, 10}, {7, 7, 14}};
    const ChartData d = fed(5, [&](std::int32_t y) { return rows[y - 1]; });
    ASSERT_EQ(d.bucket_count(), 5);
    EXPECT_EQ(d.years_per_bucket(), 1);
    EXPECT_EQ(d.last_year(), 5);
    EXPECT_EQ(d.latest_row(), (std::array<std::int32_t, 4>{5, 7, 7, 14}));
    EXPECT_EQ(d.first_untrue_year(), 0);
    for (int b = 0; b < 5; ++b)
        for (Series s : ALL) {
            const Span& sp = d.span(s, b);
            const std::int32_t c = count_of(rows[b], s);
            EXPECT_EQ(sp.low, c);
            EXPECT_EQ(sp.high, c);
            EXPECT_EQ(sp.first, c);
            EXPECT_EQ(sp.last, c);
        }
}

// Against the same numbers folded by hand: every bucket's low, high, first
// and last over exactly its years, for runs just past one and two folds and
// for a long one.
TEST(ChartData, FoldedBucketsHoldTheExtremesAndEndsOfTheirYears)
{
    // Rises and falls, so low and high are not simply the ends.
    const auto of = [](std::int32_t y) {
        const auto f = static_cast<std::int32_t>(1 + (std::int64_t{y} * 7919) % 1000);
        const auto m = static_cast<std::int32_t>(1 + (std::int64_t{y} * 104729) % 777);
        return Row{f, m, f + m};
    };
    for (std::int32_t n : {ChartData::BUCKETS, ChartData::BUCKETS + 1, 2 * ChartData::BUCKETS + 3, 1000000}) {
        const ChartData d = fed(n, of);
        std::int64_t per = 1;
        while (per * ChartData::BUCKETS < n)
            per *= 2;
        ASSERT_EQ(d.years_per_bucket(), per) << n;
        ASSERT_EQ(d.bucket_count(), static_cast<int>((n + per - 1) / per)) << n;
        for (int b = 0; b < d.bucket_count(); ++b) {
            const std::int32_t y0 = static_cast<std::int32_t>(b * per + 1);
            const std::int32_t y1 = static_cast<std::int32_t>(std::min<std::int64_t>(y0 + per - 1, n));
            for (Series s : ALL) {
                std::int32_t lo = INT32_MAX, hi = 0;
                for (std::int32_t y = y0; y <= y1; ++y) {
                    lo = std::min(lo, count_of(of(y), s));
                    hi = std::max(hi, count_of(of(y), s));
                }
                const Span& sp = d.span(s, b);
                ASSERT_EQ(sp.low, lo) << n << " bucket " << b;
                ASSERT_EQ(sp.high, hi) << n << " bucket " << b;
                ASSERT_EQ(sp.first, count_of(of(y0), s)) << n << " bucket " << b;
                ASSERT_EQ(sp.last, count_of(of(y1), s)) << n << " bucket " << b;
            }
        }
    }
}

TEST(ChartData, SeriesEndAtTheirFirstUntrueCount)
{
    const std::int32_t MIN = INT32_MIN;
    struct Case {
        const char* label;
        std::vector<Row> rows;
        std::int32_t first_untrue;           // 0: none
        std::array<bool, 3> ended;           // females, males, total
        std::array<int, 3> drawn_buckets;    // buckets with something to draw
    };
    const Case cases[] = {
        {"all true", {{1, 1, 2}, {2, 2, 4}}, 0, {false, false, false}, {2, 2, 2}},
        {"total wraps first",
         {{1, 1, 2}, {1500000000, 1500000000, -1294967296}, {MIN, MIN, 0}},
         2, {true, true, true}, {2, 2, 1}},
        {"females overflow, males go on",
         {{5, 3, 8}, {MIN, 4, MIN + 4}, {MIN, 6, MIN + 6}},
         2, {true, false, true}, {1, 3, 1}},
        // After the herd left the range the model may give positive numbers
        // again; they are no counts and stay undrawn.
        {"positive again after the end",
         {{9, 9, 18}, {MIN, MIN, 0}, {116582479, 10208941, 126791420}},
         2, {true, true, true}, {1, 1, 1}},
        // Both parts true but their sum past the range: the total wrapped to
        // a positive-looking value is caught by the sum.
        {"total wrapped positive", {{2147483647, 2147483647, -2}, {3, 3, 6}}, 1, {false, false, true}, {2, 2, 0}},
        {"zero is true but has no place on the axis", {{0, 1, 1}, {0, 0, 0}, {1, 0, 1}}, 0, {false, false, false}, {1, 1, 2}},
    };
    for (const Case& c : cases) {
        ChartData d;
        std::int32_t y = 0;
        for (const Row& r : c.rows)
            d.add_row(++y, r.f, r.m, r.t);
        EXPECT_EQ(d.first_untrue_year(), c.first_untrue) << c.label;
        for (int s = 0; s < 3; ++s) {
            EXPECT_EQ(d.ended(ALL[s]), c.ended[s]) << c.label << " series " << s;
            int drawn = 0;
            for (int b = 0; b < d.bucket_count(); ++b)
                drawn += d.span(ALL[s], b).empty() ? 0 : 1;
            EXPECT_EQ(drawn, c.drawn_buckets[s]) << c.label << " series " << s;
        }
    }
}

TEST(ChartData, FoldKeepsTheBreakAtAnUndrawnEdgeYear)
{
    // Zero in the last year of every other pair: after one fold the bucket's
    // last count says the line breaks there, its first that it joins.
    ChartData d;
    for (std::int32_t y = 1; y <= ChartData::BUCKETS + 2; ++y) {
        const std::int32_t f = (y % 4 == 0) ? 0 : y;
        d.add_row(y, f, 1, f + 1);
    }
    ASSERT_EQ(d.years_per_bucket(), 2);
    const Span& second = d.span(Series::females, 1);  // years 3 and 4
    EXPECT_EQ(second.first, 3);
    EXPECT_EQ(second.last, 0);
    EXPECT_EQ(second.low, 3);
    EXPECT_EQ(second.high, 3);
}

}  // namespace
