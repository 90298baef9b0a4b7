// The chart's numbers: one bucket per year while the run is short, folded
// pairwise once it outgrows them, each series ended at its first untrue count.
#include "chart/chart_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <string>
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
        d.add_row(y, r.f, r.m, r.t, true);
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
            d.add_row(++y, r.f, r.m, r.t, true);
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
        d.add_row(y, f, 1, f + 1, true);
    }
    ASSERT_EQ(d.years_per_bucket(), 2);
    const Span& second = d.span(Series::females, 1);  // years 3 and 4
    EXPECT_EQ(second.first, 3);
    EXPECT_EQ(second.last, 0);
    EXPECT_EQ(second.low, 3);
    EXPECT_EQ(second.high, 3);
}

// Rows shaped like a fast-growing herd: exact up to year 48, near counts
// that the model calls inexact from year 49, out of the 32-bit range (the
// total wrapped) in year 55 and -2147483648 in both parts from year 56.
Row fast_herd(std::int32_t y)
{
    if (y >= 56)
        return {INT32_MIN, INT32_MIN, 0};
    const auto f = static_cast<std::int32_t>(std::pow(1.4656, y));
    const std::int32_t m = f + (y >= 49 ? 1 : 0);
    return {f, m, y >= 55 ? -5 : f + m};
}

bool fast_herd_exact(std::int32_t y)
{
    return y < 49;
}

TEST(ChartData, UntrueYearIsTheFirstRowNotExactAndTheSeriesGoOnUntilTheyCannot)
{
    const std::int32_t MIN = INT32_MIN;
    struct Case {
        const char* label;
        std::vector<Row> rows;
        std::vector<bool> exact;
        std::int32_t first_untrue;
        std::array<bool, 3> ended;
        std::int32_t last_drawn;
    };
    const Case cases[] = {
        // The model's word comes first: positive, summing counts can be inexact.
        {"inexact while positive", {{1, 1, 2}, {5, 5, 10}, {7, 8, 15}, {9, 9, 18}}, {true, true, false, false}, 3,
         {false, false, false}, 4},
        // A count out of range is untrue even if a row claimed otherwise.
        {"sign without the word", {{1, 1, 2}, {MIN, 3, MIN + 3}}, {true, true}, 2, {true, false, true}, 2},
        {"every row exact", {{1, 1, 2}, {0, 0, 0}, {1, 1, 2}}, {true, true, true}, 0, {false, false, false}, 3},
        {"a wrapped total in exact parts", {{2147483647, 2147483647, -2}}, {true}, 1, {false, false, true}, 1},
    };
    for (const Case& c : cases) {
        ChartData d;
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            d.add_row(static_cast<std::int32_t>(i + 1), c.rows[i].f, c.rows[i].m, c.rows[i].t, c.exact[i]);
        EXPECT_EQ(d.first_untrue_year(), c.first_untrue) << c.label;
        EXPECT_EQ(d.last_drawn_year(), c.last_drawn) << c.label;
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(d.ended(ALL[s]), c.ended[s]) << c.label << " series " << s;
    }
}

// A run far longer than its true years shows those years and a margin, one
// bucket per year however long the run; one whose counts stay true is shown
// whole, folded.
TEST(ChartData, LongRunsShowTheYearsThatCanBeDrawn)
{
    struct Case {
        const char* label;
        std::int32_t years;
        bool fast;
        std::int32_t shown;
        std::int64_t per_bucket;
    };
    const Case cases[] = {
        {"fast, 20 years", 20, true, 20, 1},
        {"fast, 60 years: whole", 60, true, 60, 1},
        {"fast, 2,000 years", 2000, true, 61, 1},
        {"fast, 300,000 years", 300000, true, 61, 1},
        {"slow, 300,000 years", 300000, false, 300000, 128},
    };
    for (const Case& c : cases) {
        ChartData d;
        for (std::int32_t y = 1; y <= c.years; ++y) {
            const Row r = c.fast ? fast_herd(y) : Row{1 + y % 3, 2, 3 + y % 3};
            d.add_row(y, r.f, r.m, r.t, c.fast ? fast_herd_exact(y) : true);
        }
        EXPECT_EQ(d.shown_last_year(), c.shown) << c.label;
        EXPECT_EQ(d.range_cut(), c.shown < c.years) << c.label;
        EXPECT_EQ(d.years_per_bucket(), c.per_bucket) << c.label;
        EXPECT_EQ(d.last_year(), c.years) << c.label;
        EXPECT_EQ(d.latest_row()[0], c.years) << c.label;
        if (c.fast) {
            EXPECT_EQ(d.first_untrue_year(), c.years >= 49 ? 49 : 0) << c.label;
            EXPECT_EQ(d.bucket_count(), std::min(c.years, 56)) << c.label;
            EXPECT_EQ(d.last_drawn_year(), std::min(c.years, 55)) << c.label;
        }
    }
}

TEST(ChartData, GrowthTextAsTheLegendShowsIt)
{
    EXPECT_EQ(growth_text(1.4655712319, 1.8133579900), "\u00D71.4656 a year, doubles every 1.81 years");
    EXPECT_EQ(growth_text(1.0, std::nullopt), "\u00D71.0000 a year, does not double");
    // No female calves: a herd that holds its females, not one that vanishes.
    EXPECT_EQ(growth_text(0.0, std::nullopt), "no female calves, so the females never grow");
    EXPECT_EQ(growth_text(1.0000001, 6931472.0), "\u00D71.0000 a year, doubles every 6931472.00 years");
}

TEST(ChartData, DescriptionCarriesTheYearsShownTheLastRowAndTheUntrueYear)
{
    ChartData d;
    EXPECT_EQ(chart_description(d), "Females, males and total animals by year, on a logarithmic scale. No year yet.");
    d.add_row(1, 1, 1, 2, true);
    d.add_row(2, 2, 2, 4, true);
    EXPECT_EQ(chart_description(d), "Females, males and total animals by year, on a logarithmic scale. Years 1 to 2 "
                                    "shown. Year 2: females 2, males 2, total 4. Every count is exact.");
    for (std::int32_t y = 3; y <= 2000; ++y) {
        const Row r = fast_herd(y);
        d.add_row(y, r.f, r.m, r.t, fast_herd_exact(y));
    }
    EXPECT_EQ(chart_description(d),
              "Females, males and total animals by year, on a logarithmic scale. Years 1 to 61 shown of 2000; the "
              "later counts are untrue and not drawn. Year 2000: females -2147483648, males -2147483648, total 0. "
              "Counts are untrue from year 49.");
}

TEST(ChartData, ImageFormatFollowsTheExtensionOrElseTheFilter)
{
    struct Case {
        const char* chosen;
        ImageFormat filter;
        std::optional<std::string> path;  // nothing: refused
        ImageFormat format;
    };
    const Case cases[] = {
        {"/tmp/chart.png", ImageFormat::png, "/tmp/chart.png", ImageFormat::png},
        {"/tmp/chart.svg", ImageFormat::png, "/tmp/chart.svg", ImageFormat::svg},
        {"/tmp/chart.PNG", ImageFormat::svg, "/tmp/chart.PNG", ImageFormat::png},
        {"/tmp/chart.Svg", ImageFormat::png, "/tmp/chart.Svg", ImageFormat::svg},
        {"/tmp/chart", ImageFormat::png, "/tmp/chart.png", ImageFormat::png},
        {"/tmp/chart", ImageFormat::svg, "/tmp/chart.svg", ImageFormat::svg},
        // A dot in a folder's name is no extension of the file's.
        {"/tmp/run.d/chart", ImageFormat::svg, "/tmp/run.d/chart.svg", ImageFormat::svg},
        {"/tmp/.chart", ImageFormat::png, "/tmp/.chart.png", ImageFormat::png},
        {"/tmp/chart.jpg", ImageFormat::png, std::nullopt, ImageFormat::png},
        {"/tmp/chart.svg.txt", ImageFormat::svg, std::nullopt, ImageFormat::png},
        {"/tmp/chart.", ImageFormat::png, std::nullopt, ImageFormat::png},
        {"/tmp/", ImageFormat::png, std::nullopt, ImageFormat::png},
    };
    for (const Case& c : cases) {
        const auto t = image_target(c.chosen, c.filter);
        ASSERT_EQ(t.has_value(), c.path.has_value()) << c.chosen;
        if (!t)
            continue;
        EXPECT_EQ(t->path, *c.path) << c.chosen;
        EXPECT_EQ(t->format, c.format) << c.chosen;
    }
}

}  // namespace
