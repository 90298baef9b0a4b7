/*
 * Checks the yearly herd projection in single precision against hand-made tables, against a dense
 * matrix product and against exact whole-number arithmetic. Most tests build a fresh model from
 * three female and three male ages, then repeat one cycle: project_step computes next year's herd
 * and its counts, and advance_herd makes that herd the current one. The cases deliberately run
 * past the range where floats hold whole numbers, past the 32-bit counts and on to infinity and
 * NaN, because the projection has a defined result in each of these states. Results therefore
 * depend on the floating-point settings that a global test environment makes before the first test
 * runs.
 */
#include "process/numeric_environment.h"
#include "projection/herd_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using herd::AGE_CLASSES;
using herd::HerdModel;
using herd::StepCounts;

constexpr std::int32_t INT_MAX32 = std::numeric_limits<std::int32_t>::max();
// Besides being an extreme age to type in, this is the value to_count returns for NaN and for
// anything outside the 32-bit range.
constexpr std::int32_t INT_MIN32 = std::numeric_limits<std::int32_t>::min();
// No age exceeds it: no male calf at all.
constexpr std::int32_t NO_MALE[3] = {INT_MAX32, INT_MAX32, INT_MAX32};

// GoogleTest calls SetUp once before the first test, so the bit-for-bit comparisons below all run
// under the same rounding and exception settings.
class NumericEnvironment : public ::testing::Environment {
public:
    void SetUp() override { herd::set_numeric_environment(); }
};
// The variable exists for its initializer, which registers the environment before main can start
// the tests. GoogleTest takes ownership of the object, so it must not be deleted here.
const auto* const numeric_environment = ::testing::AddGlobalTestEnvironment(new NumericEnvironment);

// Wrapping the array lets the three ages be copied, passed by reference and written as a braced
// list inside the case tables.
struct Ages {
    std::int32_t value[3];
};

// Gives each caller a model of its own at year 0, with one founder in age class 1, so no state
// passes from one case to the next.
std::unique_ptr<HerdModel> make_model(const Ages& female, const Ages& male)
{
    auto model = std::make_unique<HerdModel>();
    model->build_male_weights(male.value);
    model->set_up_herd(female.value);
    return model;
}

// The counts of years 1..years as the run prints them (index 0 is year 1).
std::vector<StepCounts> project(const Ages& female, const Ages& male, std::int32_t years)
{
    const auto model = make_model(female, male);
    std::vector<StepCounts> rows;
    for (std::int32_t year = 1; year <= years; ++year) {
        // The step reads the current herd and leaves its result in next_herd(). Without the
        // advance that follows, every year would be computed from the same herd.
        rows.push_back(model->project_step(year));
        model->advance_herd();
    }
    return rows;
}

std::int32_t wrapping_total(StepCounts c)
{
    // Adds as unsigned because signed overflow is undefined. 2147483647 + 1 becomes 2^31, which
    // reads as -2147483648 after the cast back.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(c.females) + static_cast<std::uint32_t>(c.males));
}

// Years first..last all read females, males.
struct YearRange {
    // Both ends are inclusive: {150, 199, 0, 3} stands for fifty identical rows.
    std::int32_t first;
    std::int32_t last;
    std::int32_t females;
    std::int32_t males;
};

struct RowCase {
    std::string label;
    Ages female;
    Ages male;
    std::vector<YearRange> rows;
};

// For ages 2,3,4 the founder moves to class 2 in year 1 without calving. In years 2, 3 and 4 she
// leaves classes 2, 3 and 4 and bears a calf each time. Her first calf leaves class 2 in year 4
// and bears one too, so the females number 1, 2, 3 and then 5. A female is counted up to class
// 100, which the founder reaches in year 99; this is why the founder-only rows change at year 100.
TEST(HerdModel, YearlyCountsMatchTheKnownTables)
{
    const std::vector<RowCase> cases = {
        {"female and male ages 2,3,4",
         {2, 3, 4},
         {2, 3, 4},
         {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}, {4, 4, 5, 5}, {5, 5, 7, 7},
          {6, 6, 11, 11}, {7, 7, 16, 16}, {8, 8, 24, 24}, {9, 9, 35, 35}, {10, 10, 52, 52}}},
        {"female 3,5,7 male 4,6,8",
         {3, 5, 7},
         {4, 6, 8},
         {{1, 1, 1, 1}, {2, 2, 1, 1}, {3, 3, 2, 1}, {4, 4, 2, 2}, {5, 5, 3, 2},
          {6, 6, 4, 3}, {7, 7, 5, 4}, {8, 8, 7, 5}, {9, 9, 8, 7}, {10, 10, 11, 8}}},
        {"3,3,3: one female calf but three male calves",
         {3, 3, 3},
         {3, 3, 3},
         {{1, 1, 1, 1}, {2, 2, 1, 1}, {3, 3, 2, 4}, {4, 4, 2, 4}, {5, 5, 2, 4}, {6, 6, 3, 7}}},
        {"female 200 male 150: generations across the limits",
         {200, 200, 200},
         {150, 150, 150},
         {{1, 99, 1, 1},
          {100, 149, 0, 0},
          {150, 199, 0, 3},
          {200, 299, 1, 0},
          {300, 349, 0, 0},
          {350, 399, 0, 3},
          {400, 450, 1, 0}}},
        {"female age 1: a calf already in year 1",
         {1, 0, 0},
         {INT_MAX32, INT_MAX32, INT_MAX32},
         {{1, 1, 2, 1}, {2, 2, 3, 1}, {99, 99, 100, 1}, {100, 150, 100, 0}}},
        {"female ages 0,-5,201 select nothing: the founder alone",
         {0, -5, 201},
         {2, 3, 4},
         {{1, 1, 1, 1}, {2, 2, 1, 2}, {3, 3, 1, 3}, {4, 99, 1, 4}, {100, 101, 0, 3},
          {102, 102, 0, 2}, {103, 103, 0, 1}, {104, 300, 0, 0}}},
        {"female ages INT_MIN and INT_MAX select nothing",
         {INT_MIN32, INT_MAX32, INT_MIN32},
         {INT_MAX32, INT_MAX32, INT_MAX32},
         {{1, 99, 1, 1}, {100, 300, 0, 0}}},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The run is as long as the last year any range of the case mentions, so every lookup
        // below stays inside rows.
        std::int32_t years = 0;
        for (const YearRange& r : c.rows)
            years = std::max(years, r.last);
        const std::vector<StepCounts> rows = project(c.female, c.male, years);
        for (const YearRange& r : c.rows) {
            for (std::int32_t year = r.first; year <= r.last; ++year) {
                // Year 1 sits at index 0, hence the shift by one.
                const StepCounts got = rows[year - 1];
                EXPECT_EQ(got.females, r.females) << "year " << year;
                EXPECT_EQ(got.males, r.males) << "year " << year;
            }
        }
    }
}

// Two ways of typing the ages that must give the same counts in every year.
struct SameRowsCase {
    std::string label;
    Ages female_a;
    Ages male_a;
    Ages female_b;
    Ages male_b;
};

TEST(HerdModel, OrderOfFemaleAgesAndOutOfRangeAgesChangeNoRow)
{
    // The male pair 10,20,5 and 20,10,5 agrees because the third age is the same and its end
    // clears the whole weight. Moving the 5 to another place would change the rows, as the first
    // two cases of the MaleWeights test show.
    const std::vector<SameRowsCase> cases = {
        {"3,5,7 typed as 7,3,5", {3, 5, 7}, {4, 6, 8}, {7, 3, 5}, {4, 6, 8}},
        {"3,5,7 typed as 5,7,3", {3, 5, 7}, {4, 6, 8}, {5, 7, 3}, {4, 6, 8}},
        // Past 2^24 the order of the additions would show in the bits.
        {"2,3,4 typed as 4,2,3, into inexact growth", {2, 3, 4}, {2, 3, 4}, {4, 2, 3}, {2, 3, 4}},
        {"a repeated age is one calf", {3, 3, 5}, {4, 6, 8}, {5, 5, 3}, {4, 6, 8}},
        {"ages outside 1..200 are ignored", {INT_MIN32, 3, 201}, {4, 6, 8}, {3, 3, 3}, {4, 6, 8}},
        {"0 and -5 are ignored", {0, 7, -5}, {4, 6, 8}, {7, 7, 7}, {4, 6, 8}},
        {"male order matters only through the third", {3, 5, 7}, {10, 20, 5}, {3, 5, 7}, {20, 10, 5}},
    };
    for (const SameRowsCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Over 300 years the 2,3,4 herd passes through rounding, infinity and NaN, so the order of
        // typing is tested in those states as well.
        const std::vector<StepCounts> a = project(c.female_a, c.male_a, 300);
        const std::vector<StepCounts> b = project(c.female_b, c.male_b, 300);
        for (std::size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i].females, b[i].females) << "year " << i + 1;
            ASSERT_EQ(a[i].males, b[i].males) << "year " << i + 1;
        }
    }
}

TEST(HerdModel, FastGrowthLeavesTheExactRangeAndWraps)
{
    // With equal female and male ages the exact counts are equal while nobody has reached the age
    // limit, so the first difference, in year 49, can only come from rounding.
    const std::vector<StepCounts> rows = project({2, 3, 4}, {2, 3, 4}, 56);
    for (std::int32_t year = 1; year <= 48; ++year)
        EXPECT_EQ(rows[year - 1].females, rows[year - 1].males) << "year " << year;
    EXPECT_NE(rows[48].females, rows[48].males) << "year 49";

    for (std::int32_t year = 1; year <= 54; ++year)
        EXPECT_GE(wrapping_total(rows[year - 1]), 0) << "year " << year;
    // Each count still fits here but their sum does not. Growing by about 1.4656 a year, each is
    // near 1054 million in year 54 and 1545 million in year 55, so the total goes from about 2108
    // million to 3090 million, past 2147483647.
    EXPECT_LT(wrapping_total(rows[54]), 0) << "year 55";
    EXPECT_GT(rows[54].females, 0);
    EXPECT_GT(rows[54].males, 0);

    // Both running sums passed -2147483648 on the way and went on adding from
    // there, so they end above it: a sum converted only once would end on it.
    EXPECT_LT(rows[55].females, 0) << "year 56";
    EXPECT_LT(rows[55].males, 0) << "year 56";
    EXPECT_GT(rows[55].females, INT_MIN32) << "year 56";
    EXPECT_GT(rows[55].males, INT_MIN32) << "year 56";
}

// The ages are inclusive and counted from 1, while male_weight() is indexed from 0.
struct WeightRange {
    std::int32_t first_age;
    std::int32_t last_age;
    float weight;
};

struct WeightCase {
    std::string label;
    Ages male;
    std::vector<WeightRange> weights;  // covering ages 1..200
};

// The weight of an age is the number of male calves counted for a mother of that age. A calf born
// at age m counts from m + 1 to m + 100, so 3,3,3 gives weight 3 for ages 4 to 103. The end of the
// third calf's span sets the weight to 0 whatever the others still have: with 10,20,5 it is 0 from
// age 106, although the calf of age 20 alone would last to 120.
TEST(HerdModel, MaleWeights)
{
    const std::vector<WeightCase> cases = {
        {"10,20,5: the third calf's end clears the weight",
         {10, 20, 5},
         {{1, 5, 0}, {6, 10, 1}, {11, 20, 2}, {21, 105, 3}, {106, 200, 0}}},
        {"5,10,20: births in order",
         {5, 10, 20},
         {{1, 5, 0}, {6, 10, 1}, {11, 20, 2}, {21, 105, 3}, {106, 110, 2}, {111, 120, 1}, {121, 200, 0}}},
        {"an age typed three times counts three times", {3, 3, 3}, {{1, 3, 0}, {4, 103, 3}, {104, 200, 0}}},
        {"INT_MAX: no calf", {INT_MAX32, INT_MAX32, INT_MAX32}, {{1, 200, 0}}},
        // A threshold wrapped round to a negative age would subtract here.
        {"INT_MAX, INT_MAX-50, 5: thresholds do not overflow",
         {INT_MAX32, INT_MAX32 - 50, 5},
         {{1, 5, 0}, {6, 105, 1}, {106, 200, 0}}},
        {"5, INT_MAX, INT_MAX: the third threshold does not overflow",
         {5, INT_MAX32, INT_MAX32},
         {{1, 5, 0}, {6, 105, 1}, {106, 200, 0}}},
        {"INT_MIN: born and gone before every age", {INT_MIN32, INT_MIN32, INT_MIN32}, {{1, 200, 0}}},
    };
    for (const WeightCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The weights depend on the male ages alone, so the model needs no set_up_herd here.
        HerdModel model;
        model.build_male_weights(c.male.value);
        std::int32_t covered = 0;
        for (const WeightRange& r : c.weights) {
            for (std::int32_t age = r.first_age; age <= r.last_age; ++age) {
                EXPECT_EQ(model.male_weight()[age - 1], r.weight) << "age " << age;
                ++covered;
            }
        }
        // Guards the case table itself: ranges that add up to more or fewer than all age classes
        // fail, so an age left out by mistake does not pass unnoticed.
        EXPECT_EQ(covered, AGE_CLASSES);
    }
}

TEST(HerdModel, SetUpPlacesTheFounderAndSetsBirthsOnce)
{
    // The repeated 5 must give a single 1 in the birth row, not a 2, and the 0 must give no entry.
    const Ages female = {5, 5, 0};
    const auto model = make_model(female, {NO_MALE[0], NO_MALE[1], NO_MALE[2]});
    EXPECT_EQ(model->herd()[0], 1.0f);
    for (std::int32_t age = 2; age <= AGE_CLASSES; ++age)
        EXPECT_EQ(model->herd()[age - 1], 0.0f);
    for (std::int32_t row = 1; row <= AGE_CLASSES; ++row) {
        for (std::int32_t col = 1; col <= AGE_CLASSES; ++col) {
            // Columns are this year's age and rows next year's. Ageing fills the diagonal just
            // below the main one, and column 200 has no such entry, so animals in the last class
            // leave the herd.
            const bool ageing = row >= 2 && col == row - 1;
            const bool birth = row == 1 && col == 5;
            // An assertion rather than an expectation, so one misplaced entry does not produce a
            // message for each of the many cells that follow.
            ASSERT_EQ(model->transition_at(row, col), (ageing || birth) ? 1.0f : 0.0f) << row << "," << col;
        }
    }
}

struct CountCase {
    std::string label;
    double value;
    std::int32_t count;
};

TEST(HerdModel, ToCountTruncatesAndMarksOutOfRange)
{
    // Truncation comes before the range check: 2147483647.9 becomes 2147483647 and fits, whereas
    // 2147483648.0 does not. INT_MIN32 is both the out-of-range mark and the proper result for
    // -2^31, so the label tells which one a case means.
    const std::vector<CountCase> cases = {
        {"NaN", std::numeric_limits<double>::quiet_NaN(), INT_MIN32},
        {"+inf", std::numeric_limits<double>::infinity(), INT_MIN32},
        {"-inf", -std::numeric_limits<double>::infinity(), INT_MIN32},
        {"just below 2^31 truncates", 2147483647.9, INT_MAX32},
        {"2^31 is out of range", 2147483648.0, INT_MIN32},
        {"-2^31 - 0.5 truncates into range", -2147483648.5, INT_MIN32},
        {"-2^31 - 1 is out of range", -2147483649.0, INT_MIN32},
        {"-0.5 truncates toward zero", -0.5, 0},
        {"2.999 truncates toward zero", 2.999, 2},
        {"-7.75 truncates toward zero", -7.75, -7},
        {"-2147483647.0 is exact", -2147483647.0, -2147483647},
    };
    for (const CountCase& c : cases)
        EXPECT_EQ(herd::to_count(c.value), c.count) << c.label;
}

// In the same-model test below, reaches_nan must match both the appearance of infinity and that of
// NaN within the run.
struct EquivalenceCase {
    std::string label;
    Ages female;
    Ages male;
    bool reaches_nan;
};

// The fast step must give the dense product's bits in every state the herd
// passes through: exact, past 2^24, at infinity, and once everything is NaN.
TEST(HerdModel, FastStepIsBitIdenticalToTheDenseProduct)
{
    // Long enough for the fast cases to pass the float range: 2,3,4 doubles about every 1.81 years
    // and so nears 2^128 after some 232 years. The case 10,20,30 doubles only about every 11.4
    // years and stays finite here.
    constexpr std::int32_t YEARS = 1000;
    const std::vector<EquivalenceCase> cases = {
        {"2,3,4", {2, 3, 4}, {2, 3, 4}, true},
        {"1,2,3", {1, 2, 3}, {10, 20, 5}, true},
        {"1,1,1", {1, 1, 1}, {1, 1, 1}, false},
        {"200,200,200", {200, 200, 200}, {150, 150, 150}, false},
        {"3,5,7", {3, 5, 7}, {4, 6, 8}, true},
        {"1,100,200", {1, 100, 200}, {5, 10, 20}, false},
        {"outside 1..200", {0, -5, 201}, {2, 3, 4}, false},
        {"INT_MIN, 2, INT_MAX", {INT_MIN32, 2, INT_MAX32}, {INT_MIN32, 2, INT_MAX32}, false},
        // Slow growth: for hundreds of years many terms of a count lie near
        // 2^31, so its chain leaves the range again and again within a block.
        {"10,20,30 slow", {10, 20, 30}, {1, 1, 1}, false},
        {"30,31,32 slow", {30, 31, 32}, {-40, 5, 60}, false},
    };
    for (const EquivalenceCase& c : cases) {
        SCOPED_TRACE(c.label);
        const auto model = make_model(c.female, c.male);
        bool saw_infinity = false;
        bool saw_nan = false;
        for (std::int32_t year = 1; year <= YEARS; ++year) {
            const StepCounts dense = model->project_step_dense(year);
            float dense_herd[AGE_CLASSES];
            // Both kinds of step write to next_herd(), so the dense result has to be copied before
            // the fast step replaces it.
            std::memcpy(dense_herd, model->next_herd(), sizeof dense_herd);

            const StepCounts fast = model->project_step(year);
            // Compares bytes because == would call two NaNs different and would accept +0 for -0.
            ASSERT_EQ(std::memcmp(dense_herd, model->next_herd(), sizeof dense_herd), 0) << "year " << year;
            ASSERT_EQ(fast.females, dense.females) << "year " << year;
            ASSERT_EQ(fast.males, dense.males) << "year " << year;
            // The dense counts say from their own conversions whether they stayed in range.
            ASSERT_EQ(fast.exact, dense.exact) << "year " << year;

            for (float v : model->next_herd()) {
                saw_infinity = saw_infinity || std::isinf(v);
                saw_nan = saw_nan || std::isnan(v);
            }
            // Advances once for the two steps: neither changes the current herd, so both start
            // from the same one.
            model->advance_herd();
        }
        EXPECT_EQ(saw_infinity, c.reaches_nan);
        EXPECT_EQ(saw_nan, c.reaches_nan);
    }
}

// Each kind of step on its own model for the whole run: the fast step then
// carries only what it made itself from year to year (once all is NaN it
// writes nothing), and must still give the dense run's bits year by year.
TEST(HerdModel, FastRunAloneIsBitIdenticalToADenseRunAlone)
{
    constexpr std::int32_t YEARS = 1500;
    const EquivalenceCase cases[] = {
        {"2,3,4", {2, 3, 4}, {2, 3, 4}, true},
        {"1,2,3", {1, 2, 3}, {10, 20, 5}, true},
        {"3,5,7", {3, 5, 7}, {4, 6, 8}, true},
        {"200,200,200", {200, 200, 200}, {150, 150, 150}, false},
        {"10,20,30 slow", {10, 20, 30}, {1, 1, 1}, false},
    };
    for (const EquivalenceCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Two models, so a wrong value left behind by the fast step is carried into its later
        // years instead of being overwritten by a dense step.
        const auto fast_model = make_model(c.female, c.male);
        const auto dense_model = make_model(c.female, c.male);
        std::int32_t all_nan_years = 0;
        for (std::int32_t year = 1; year <= YEARS; ++year) {
            const StepCounts dense = dense_model->project_step_dense(year);
            const StepCounts fast = fast_model->project_step(year);
            ASSERT_EQ(std::memcmp(dense_model->next_herd(), fast_model->next_herd(), sizeof(float) * AGE_CLASSES), 0)
                << "year " << year;
            ASSERT_EQ(fast.females, dense.females) << "year " << year;
            ASSERT_EQ(fast.males, dense.males) << "year " << year;
            ASSERT_EQ(fast.exact, dense.exact) << "year " << year;
            dense_model->advance_herd();
            fast_model->advance_herd();
            // Also compares the herd after the advance, since that is what the next year's step
            // reads. This matters most once the fast step has stopped writing.
            ASSERT_EQ(std::memcmp(dense_model->herd(), fast_model->herd(), sizeof(float) * AGE_CLASSES), 0)
                << "year " << year;
            all_nan_years += std::all_of(std::begin(fast_model->herd()), std::end(fast_model->herd()),
                                         [](float v) { return std::isnan(v); })
                                 ? 1
                                 : 0;
        }
        // Here reaches_nan means that more than half of the years are entirely NaN, so a herd that
        // got there only near the end would still count as false.
        EXPECT_EQ(fast_model->first_untrue_year(), dense_model->first_untrue_year());
        // Growth that ends in NaN spends most of the run there.
        EXPECT_EQ(all_nan_years > YEARS / 2, c.reaches_nan) << all_nan_years;
    }
}

// The herd in exact whole numbers, as wide as binary32's range: a count of
// 2^128 or more is no binary32 value at all.
struct Wide {
    // The value is hi * 2^64 + lo. Once huge is set it stays set, and hi and lo then no longer
    // hold the true count.
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
    bool huge = false;

    Wide& operator+=(const Wide& o)
    {
        const std::uint64_t lo_sum = lo + o.lo;
        // An unsigned sum smaller than one of its terms has wrapped: 2^64 - 1 plus 1 gives 0, so 1
        // is carried.
        const std::uint64_t carry = lo_sum < lo ? 1 : 0;
        const std::uint64_t hi_sum = hi + o.hi + carry;
        // A smaller hi_sum shows an ordinary wrap. An equal one means either that nothing was
        // added or that o.hi = 2^64 - 1 and a carry made a full turn, and the test of o.hi | carry
        // tells these apart.
        huge = huge || o.huge || hi_sum < hi || (hi_sum == hi && (o.hi | carry) != 0);
        hi = hi_sum;
        lo = lo_sum;
        return *this;
    }
    bool at_most(std::uint64_t limit) const { return !huge && hi == 0 && lo <= limit; }
};

// Splits the float into two 64-bit halves and compares them with the exact count, so equality
// means the float has lost nothing.
bool holds(float v, const Wide& w)
{
    // Must come before the casts: converting NaN, infinity or a negative value such as -1 to an
    // unsigned integer is undefined. A finite float is below 2^128, so both halves then fit.
    if (!std::isfinite(v) || v < 0.0f || w.huge)
        return false;
    const double two64 = 18446744073709551616.0;
    const double d = v;
    // For d = 1.5 * 2^64 this gives hi = 1, and lo is the remaining 2^63.
    const double hi = std::floor(d / two64);
    const double lo = d - hi * two64;  // exact: d is a multiple of the ulp of both
    return static_cast<std::uint64_t>(hi) == w.hi && static_cast<std::uint64_t>(lo) == w.lo;
}

// Years 1..years: whether every per-age value the model holds is the exact
// count and both counts and their total are the exact sums within the
// 32-bit range, from whole-number arithmetic on the ages alone.
std::vector<bool> exact_years(const Ages& female, const Ages& male, std::int32_t years)
{
    // Supplies only the male weights, which the MaleWeights test checks against tables. The births
    // and ageing below do not use the model's matrix.
    HerdModel weights_only;
    weights_only.build_male_weights(male.value);
    const auto model = make_model(female, male);
    std::vector<Wide> herd(AGE_CLASSES), next(AGE_CLASSES);
    herd[0].lo = 1;
    std::vector<bool> exact;
    for (std::int32_t year = 1; year <= years; ++year) {
        model->project_step(year);
        // Births are added up in next[0], so last year's numbers have to be cleared first.
        std::fill(next.begin(), next.end(), Wide{});
        for (std::int32_t age = 1; age <= AGE_CLASSES; ++age) {
            // Searching for the age instead of looping over the three typed ages makes a repeated
            // age count as one birth, and ages outside 1..200 never match.
            const bool birth_age = std::find(std::begin(female.value), std::end(female.value), age) !=
                                   std::end(female.value);
            if (birth_age)
                next[0] += herd[age - 1];
            // Index age holds the class age + 1. The last class has nowhere to go and drops out.
            if (age < AGE_CLASSES)
                next[age] = herd[age - 1];
        }
        bool all = true;
        Wide females, males;
        // The one male beside the founder who is not a calf of hers; he is counted until year 99.
        males.lo = year < herd::AGE_LIMIT ? 1 : 0;
        for (std::int32_t a = 0; a < AGE_CLASSES; ++a) {
            all = all && holds(model->next_herd()[a], next[a]);
            if (a < herd::AGE_LIMIT)
                females += next[a];
            // Wide has no multiplication, so the class is added once for each male calf, zero to
            // three times.
            for (int k = 0; k < static_cast<int>(weights_only.male_weight()[a]); ++k)
                males += next[a];
        }
        Wide total = females;
        total += males;
        // Neither count can be negative, so a total within the limit means that both counts are
        // within it too.
        exact.push_back(all && total.at_most(INT_MAX32));
        herd = next;
        model->advance_herd();
    }
    return exact;
}

struct UntrueCase {
    std::string label;
    Ages female;
    Ages male;
    std::int32_t first_untrue;  // 0: every year exact
};

// The model's word on each year against whole-number arithmetic, for fast
// and slow growth, a herd that never grows and one with no births at all.
TEST(HerdModel, ExactnessReportAgreesWithWholeNumberArithmetic)
{
    const std::vector<UntrueCase> cases = {
        {"2,3,4: the worked example", {2, 3, 4}, {2, 3, 4}, 49},
        {"1,2,3", {1, 2, 3}, {10, 20, 5}, 29},
        {"3,5,7", {3, 5, 7}, {4, 6, 8}, 80},
        {"10,20,30: slow", {10, 20, 30}, {10, 20, 30}, 290},
        {"30,31,32: slow, close together", {30, 31, 32}, {30, 31, 32}, 556},
        {"5,50,200: slow, to the last age", {5, 50, 200}, {1, 2, 3}, 490},
        {"50,100,150: slower", {50, 100, 150}, {50, 100, 150}, 1450},
        // Many young age classes and three male calves each: the total leaves
        // the 32-bit range (year 667) before any per-age count rounds (672).
        {"1,140,193: the total wraps first", {1, 140, 193}, {0, 0, 0}, 667},
        {"3,3,3: one calf, never grows", {3, 3, 3}, {3, 3, 3}, 0},
        {"200,200,200: one calf at 200", {200, 200, 200}, {150, 150, 150}, 0},
        {"outside 1..200: no births", {0, -5, 201}, {2, 3, 4}, 0},
    };
    for (const UntrueCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Goes 250 years beyond the first untrue year, so the years after it are compared as well.
        // A herd that is always exact is run for 350 years.
        const std::int32_t years = std::max(c.first_untrue, 100) + 250;
        const std::vector<bool> expected = exact_years(c.female, c.male, years);

        const auto model = make_model(c.female, c.male);
        for (std::int32_t year = 1; year <= years; ++year) {
            const StepCounts counts = model->project_step(year);
            // Compares each year separately, so a report that starts in the right year but is
            // wrong in a later one also fails.
            ASSERT_EQ(counts.exact, expected[year - 1]) << "year " << year;
            model->advance_herd();
        }
        EXPECT_EQ(model->first_untrue_year(), c.first_untrue);
    }
}

// Year 48 is still exact although a partial sum of its births rounded (the
// next term rounds it back); from year 49 the counts are untrue, six years
// before the first wrapped total makes it visible.
TEST(HerdModel, ExampleRunIsUntrueFromYear49)
{
    const auto model = make_model({2, 3, 4}, {2, 3, 4});
    std::vector<StepCounts> rows;
    for (std::int32_t year = 1; year <= 60; ++year) {
        rows.push_back(model->project_step(year));
        model->advance_herd();
    }
    for (std::int32_t year = 1; year <= 48; ++year)
        EXPECT_TRUE(rows[year - 1].exact) << "year " << year;
    // Far above 2^24 = 16777216, where floats begin to skip whole numbers, yet still exact because
    // the values that arise happen to be representable.
    EXPECT_EQ(rows[47].females, 106373551);
    EXPECT_EQ(rows[47].males, 106373551);
    // The exact counts are equal in this year, so 155898015 and 155898016 cannot both be right.
    // Their total, 311796031, is far from wrapping and gives no sign of it.
    EXPECT_EQ(rows[48].females, 155898015);
    EXPECT_EQ(rows[48].males, 155898016);
    for (std::int32_t year = 49; year <= 60; ++year)
        EXPECT_FALSE(rows[year - 1].exact) << "year " << year;
    EXPECT_LT(wrapping_total(rows[54]), 0) << "year 55";
    EXPECT_LT(rows[55].females, 0) << "year 56";
    EXPECT_EQ(model->first_untrue_year(), 49);
}

TEST(HerdModel, GrowthEndsInNaNWithoutTrapping)
{
    const auto model = make_model({2, 3, 4}, {2, 3, 4});
    // By year 300 the growth has passed infinity, and NaN has spread through all age classes.
    for (std::int32_t year = 1; year <= 300; ++year) {
        model->project_step(year);
        model->advance_herd();
    }
    for (float v : model->herd())
        ASSERT_TRUE(std::isnan(v));
    // One more step from a herd that is all NaN: both counts come out as the mark to_count gives
    // for NaN.
    const StepCounts counts = model->project_step(301);
    EXPECT_EQ(counts.females, INT_MIN32);
    EXPECT_EQ(counts.males, INT_MIN32);
}

TEST(NumericEnvironment, RoundsToNearestWithExceptionsMasked)
{
    herd::set_numeric_environment();
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
#if defined(__GLIBC__)
    // fegetexcept is a glibc extension that returns the exceptions set to trap, so 0 means none.
    EXPECT_EQ(fegetexcept(), 0);
#endif
#if defined(__i386__) || defined(__x86_64__)
    std::uint16_t control = 0;
    asm volatile("fnstcw %0" : "=m"(control));
    // Bits 8 and 9 of the x87 control word select the precision, and the pattern 10 means a 53-bit
    // significand, that of a double.
    EXPECT_EQ(control & 0x0300, 0x0200);
#endif
    // Overflow and inf * 0 give their IEEE results rather than a trap.
    volatile float big = std::numeric_limits<float>::max();
    // volatile keeps the compiler from working out the products in advance, so the processor
    // computes them under the settings being tested.
    volatile float zero = 0.0f;
    const float infinite = big * 2.0f;
    EXPECT_TRUE(std::isinf(infinite));
    // In a dense product the same operation turns infinity into NaN, where an infinite count meets
    // a zero entry of the matrix.
    EXPECT_TRUE(std::isnan(infinite * zero));
}

}  // namespace
