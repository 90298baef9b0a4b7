#include "herd_model.h"

#include "row_truth.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>

namespace herd {

namespace {

constexpr std::int32_t COUNT_OUT_OF_RANGE = std::numeric_limits<std::int32_t>::min();

// One term of a row: product and sum in double, rounded to binary32 on every
// store. The product of two binary32 values is exact in double, so the sum is
// the only rounding before the store.
inline float add_term(float sum, float herd_value, float element)
{
    return static_cast<float>(static_cast<double>(sum) +
                              static_cast<double>(herd_value) * static_cast<double>(element));
}

// Finite or not, and NaN or not, told by the bits: no floating-point
// operation touches a NaN.
inline bool nonfinite(float v) { return (std::bit_cast<std::uint32_t>(v) & 0x7f800000u) == 0x7f800000u; }
inline bool is_nan(float v) { return (std::bit_cast<std::uint32_t>(v) & 0x7fffffffu) > 0x7f800000u; }

constexpr double TWO_POW_32 = 4294967296.0;
constexpr double COUNT_MAX = 2147483647.0;
constexpr double COUNT_MIN = -2147483648.0;

// Whether big + small (finite, 0 <= small <= big) is exact in double: with
// the larger operand first, Fast2Sum's error term is exact.
inline bool exact_in_double(double big, double small, double sum) { return sum - big == small; }

// The counts as handed back, both counts put together in one register
// first: GCC otherwise stores them apart and loads them as one, a stall that
// costs more than an all-NaN year's arithmetic.
inline StepCounts returned(const StepCounts& counts)
{
    static_assert(offsetof(StepCounts, males) == sizeof(std::int32_t));
    const std::uint64_t both = static_cast<std::uint32_t>(counts.females) |
                               static_cast<std::uint64_t>(static_cast<std::uint32_t>(counts.males)) << 32;
    StepCounts r;
    std::memcpy(static_cast<void*>(&r), &both, sizeof both);
    r.exact = counts.exact;
    return r;
}

inline float add_one(float weight) { return static_cast<float>(static_cast<double>(weight) + 1.0); }
inline float subtract_one(float weight) { return static_cast<float>(static_cast<double>(weight) - 1.0); }

}  // namespace

std::int32_t to_count(double value)
{
    // Exactly the values whose truncation fits: both bounds are representable
    // in double, and a NaN fails both comparisons.
    if (value > -2147483649.0 && value < 2147483648.0)
        return static_cast<std::int32_t>(value);
    return COUNT_OUT_OF_RANGE;
}

void HerdModel::build_male_weights(const std::int32_t male_calf_age[3])
{
    // In 64 bits so that a typed age near the top of the 32-bit range does not
    // wrap its threshold round to a negative age.
    const std::int64_t gone[3] = {
        std::int64_t{male_calf_age[0]} + AGE_LIMIT,
        std::int64_t{male_calf_age[1]} + AGE_LIMIT,
        std::int64_t{male_calf_age[2]} + AGE_LIMIT,
    };
    for (std::int32_t a = 1; a <= AGE_CLASSES; ++a) {
        float weight = 0.0f;
        if (a > male_calf_age[0])
            weight = add_one(weight);
        if (a > male_calf_age[1])
            weight = add_one(weight);
        if (a > male_calf_age[2])
            weight = add_one(weight);
        if (a > gone[0])
            weight = subtract_one(weight);
        if (a > gone[1])
            weight = subtract_one(weight);
        // The third calf's end clears the weight altogether; with the calves in
        // the order of their births that is the same as subtracting one.
        if (a > gone[2])
            weight = 0.0f;
        male_weight_[a - 1] = weight;
    }
    // The ages that have a weight, widened to whole groups of four for the
    // plain sum's lanes.
    const auto weighted = [](float w) { return w != 0.0f; };
    const float* const first = std::find_if(std::begin(male_weight_), std::end(male_weight_), weighted);
    const float* const last = std::find_if(std::rbegin(male_weight_), std::rend(male_weight_), weighted).base();
    weighted_first_ = static_cast<std::int32_t>(first - male_weight_) / 4 * 4;
    weighted_end_ = std::max(weighted_first_, (static_cast<std::int32_t>(last - male_weight_) + 3) / 4 * 4);
}

void HerdModel::set_up_herd(const std::int32_t female_calf_age[3])
{
    std::fill(&transition_[0][0], &transition_[0][0] + AGE_CLASSES * AGE_CLASSES, 0.0f);
    std::fill(std::begin(herd_), std::end(herd_), 0.0f);
    std::fill(std::begin(next_herd_), std::end(next_herd_), 0.0f);
    herd_[0] = 1.0f;

    for (std::int32_t a = 2; a <= AGE_CLASSES; ++a)
        transition_[a - 1][a - 2] = 1.0f;
    for (std::int32_t k = 0; k < 3; ++k) {
        const std::int32_t age = female_calf_age[k];
        if (age >= 1 && age <= AGE_CLASSES)
            transition_[0][age - 1] = 1.0f;
    }

    // Read back from the matrix itself, so the list cannot disagree with it;
    // a birth age typed twice is one element and appears once.
    birth_column_count_ = 0;
    birth_ages_.reset();
    for (std::int32_t c = 0; c < AGE_CLASSES; ++c) {
        if (transition_[0][c] != 0.0f) {
            assert(birth_column_count_ < 3);
            birth_columns_[birth_column_count_++] = static_cast<std::uint8_t>(c);
            birth_ages_.set(static_cast<std::size_t>(c));
        }
    }
    herd_untrue_.reset();
    next_untrue_.reset();
    first_untrue_year_ = 0;
    herd_census_ = {};
    next_census_ = {};
    females_in_range_ = true;
    males_in_range_ = true;
}

HerdModel::Census HerdModel::census_of(const AgeArray& values)
{
    Census c;
    for (const float v : values) {
        c.nonfinite += nonfinite(v) ? 1 : 0;
        c.nan += is_nan(v) ? 1 : 0;
    }
    return c;
}

StepCounts HerdModel::project_step_dense(std::int32_t year)
{
    const bool herd_finite = census_of(herd_).nonfinite == 0;
    for (std::int32_t a = 0; a < AGE_CLASSES; ++a) {
        next_herd_[a] = 0.0f;
        for (std::int32_t s = 0; s < AGE_CLASSES; ++s)
            next_herd_[a] = add_term(next_herd_[a], herd_[s], transition_[a][s]);
    }
    next_census_ = census_of(next_herd_);
    bool births_untrue = false;
    if (herd_finite)
        birth_sum(births_untrue);
    track_exactness(herd_finite, births_untrue);
    StepCounts counts = count_herd_literal(year);
    report(year, counts);
    return counts;
}

// Why project_step gives the dense product's bits
// ===============================================
//
// What the values can be. The herd starts as 1.0 and 0.0, the matrix holds
// only 0.0 and 1.0, and male weights are whole numbers from 0 to 3. So every
// herd element is +0.0, a positive whole number (a sum of whole numbers stays
// whole when rounded to binary32: from 2^24 on, binary32 holds only whole
// numbers), +infinity, or a NaN. -0.0 never appears: sums start from +0.0,
// and +0.0 + +0.0 is +0.0.
//
// One NaN. The only operation that makes a NaN is infinity * 0.0, which gives
// the hardware's default NaN. Every later NaN descends from it: widening to
// double, narrowing to float, multiplying by 0.0 or 1.0 and adding all pass an
// operand NaN's bits through (the default NaN's payload is zero, so narrowing
// loses nothing), and when both operands are NaNs either choice gives the same
// bits. So NaN op x is that same NaN whatever x is and whichever operand order
// the compiler picks. A NaN must never come from a constant: GCC folds NaNs
// with the sign bit clear, while x86's default NaN has it set; the step takes
// the NaN from the herd itself, or makes it once by the real product.
//
// Rows with a finite herd. A zero element of the matrix gives the term +0.0,
// and a running sum x >= +0.0 plus +0.0 is x to the bit. So row a >= 2 is
// 0.0 + herd(a - 1) * 1.0 = herd(a - 1), and row 1 is the ordered sum of herd
// over the distinct birth ages (birth_sum), stored after every term as the
// dense loop does.
//
// Rows once the herd holds a nonfinite element (set N of its ages). A zero
// element in a column of N gives inf * 0.0 or NaN * 0.0: the NaN. A row whose
// zero columns meet N therefore ends as the NaN, whatever came before (inf +
// NaN is the NaN) or after it. Otherwise every column of N is one of the row's
// own 1.0 columns: row a >= 2 is then herd(a - 1) itself, a NaN's bits too
// (N is just {a - 1}),
// and row 1 the ordered sum over the birth ages with the nonfinite values in
// it. Those are the only two rows that can differ from the NaN, and next_herd
// is nonfinite throughout; a step later it is the NaN throughout. No NaN
// arithmetic is left to do, which matters where it is slow (x87 takes
// hundreds of cycles for every operation on a NaN).
//
// The counts. A count's chain is c := convert(c + x) for terms x >= +0.0
// (x = next_herd(a), times male_weight(a) for males), c starting at 0 or 1.
// A term that is a NaN, infinite, or at least 2^32 takes c out of the 32-bit
// range whatever c is (c >= -2^31), so c becomes -2147483648: such a term
// resets the chain, and only the terms after the last reset matter. Any other
// term is a whole number below 2^32, so c + x is exact in double and the step
// is c := c + x, or -2147483648 if that exceeds 2147483647. Summed without
// the per-term conversion, whole numbers >= 0 in any order give the exact sum
// while it stays below 2^31, and a result of at least 2^31 once the exact sum
// reaches it (rounding is monotone, and 2^31 is a double). So a plain sum
// that ends at or below 2147483647 equals the chain, and a block of terms
// whose sum keeps c in range needs no per-term steps; only a block in which
// c leaves the range is stepped term by term.
StepCounts HerdModel::project_step(std::int32_t year)
{
    assert(herd_census_ == census_of(herd_));
    if (herd_census_.nan == AGE_CLASSES && next_census_.nan == AGE_CLASSES) {
        // A year ago the step made the NaN throughout from a herd that was
        // already nonfinite: next_herd holds this year's herd to the bit, and
        // every flag is where this step would leave it (all untrue, both
        // counts out of range, the first untrue year long reported). Only the
        // counts are left to give: each chain ends on the NaN.
        return returned({COUNT_OUT_OF_RANGE, COUNT_OUT_OF_RANGE, false});
    }
    bool births_untrue = false;
    const bool herd_finite = herd_census_.nonfinite == 0;
    if (herd_finite) {
        std::copy(std::begin(herd_), std::end(herd_) - 1, std::begin(next_herd_) + 1);
        next_herd_[0] = birth_sum(births_untrue);
        // Sums of finite values >= 0 may overflow, but never give a NaN.
        next_census_ = {nonfinite(next_herd_[0]) ? 1 : 0, 0};
    } else {
        step_past_finite();
    }
    track_exactness(herd_finite, births_untrue);
    StepCounts counts;
    count_herd(year, counts);
    report(year, counts);
    return returned(counts);
}

float HerdModel::birth_sum(bool& untrue) const
{
    // The stored sum is rounded after every term, but only the value it ends
    // on counts: a rounding in the middle may be undone by the next (with
    // ages 2, 3, 4 that happens in year 48, whose counts are still true). So
    // the exact sum of the mothers is formed beside it, in double; a sum that
    // does not fit a double's 53 bits cannot fit a binary32 either.
    float sum = 0.0f;
    double exact = 0.0;
    bool fits = true;
    for (std::int32_t k = 0; k < birth_column_count_; ++k) {
        const std::int32_t s = birth_columns_[k];
        sum = add_term(sum, herd_[s], transition_[0][s]);
        const double mothers = herd_[s];
        const double before = exact;
        exact += mothers;
        fits = fits && exact_in_double(std::max(before, mothers), std::min(before, mothers), exact);
    }
    untrue = !fits || static_cast<double>(sum) != exact;
    return sum;
}

void HerdModel::step_past_finite()
{
    // Once the herd is the NaN throughout, so is every later year, and
    // next_herd already holds it from the year before: one NaN, so the same
    // bits (see above).
    if (herd_census_.nan == AGE_CLASSES && next_census_.nan == AGE_CLASSES)
        return;
    const auto first_of = [this](auto pred) {
        std::int32_t s = 0;
        while (!pred(herd_[s]))
            ++s;
        return s;
    };
    const auto nan = [](float v) { return is_nan(v); };
    const auto not_finite = [](float v) { return nonfinite(v); };
    const std::int32_t first_nonfinite = first_of(not_finite);
    const float the_nan = herd_census_.nan > 0
                              ? herd_[first_of(nan)]
                              : static_cast<float>(static_cast<double>(herd_[first_nonfinite]) * 0.0);

    std::fill(std::begin(next_herd_), std::end(next_herd_), the_nan);
    std::int32_t nan_count = AGE_CLASSES;
    if (herd_census_.nonfinite == 1 && first_nonfinite + 1 < AGE_CLASSES) {
        next_herd_[first_nonfinite + 1] = herd_[first_nonfinite];
        nan_count -= is_nan(herd_[first_nonfinite]) ? 0 : 1;
    }

    std::int32_t among_births = 0;
    for (std::int32_t k = 0; k < birth_column_count_; ++k)
        among_births += nonfinite(herd_[birth_columns_[k]]) ? 1 : 0;
    if (among_births == herd_census_.nonfinite) {
        bool rounded = false;
        next_herd_[0] = birth_sum(rounded);
        nan_count -= is_nan(next_herd_[0]) ? 0 : 1;
    }
    next_census_ = {AGE_CLASSES, nan_count};
}

void HerdModel::track_exactness(bool herd_finite, bool births_untrue)
{
    if (!herd_finite) {
        next_untrue_.set();
        return;
    }
    // Ageing copies a value; only the births can end on a rounded value
    // (infinity included), or inherit an untrue mother, whose error is taken
    // to carry over (only a lucky rounding could cancel it). An untrue value
    // stays in the herd for 200 years and passes through every birth age:
    // once untrue, a herd stays so.
    next_untrue_ = herd_untrue_ << 1;
    next_untrue_[0] = births_untrue || (herd_untrue_ & birth_ages_).any();
}

void HerdModel::report(std::int32_t year, StepCounts& counts)
{
    counts.exact = row_is_true(counts.exact && next_untrue_.none(), counts.females, counts.males,
                               table_total(counts.females, counts.males));
    if (!counts.exact && first_untrue_year_ == 0)
        first_untrue_year_ = year;
}

namespace {

struct Chain {
    std::int32_t count;
    bool in_range;  // no conversion left the 32-bit range
};

// The chain c := convert(c + term(i)) for i = 0..n-1, from `start`, by the
// rules of the argument above project_step. `value(i)` is the herd element
// behind term i: a nonfinite one resets without its term being formed.
template <class Value, class Term>
Chain count_chain(double start, std::int32_t first, std::int32_t n, Value value, Term term)
{
    std::int32_t i = n;
    while (i > first && !nonfinite(value(i - 1)) && term(i - 1) < TWO_POW_32)
        --i;
    double c = i > first ? COUNT_MIN : start;
    bool in_range = i == first;

    constexpr std::int32_t BLOCK = 8;
    for (; i < n; i += BLOCK) {
        const std::int32_t end = std::min(i + BLOCK, n);
        double block = 0.0;
        for (std::int32_t j = i; j < end; ++j)
            block += term(j);
        if (c + block <= COUNT_MAX) {
            c += block;
            continue;
        }
        in_range = false;
        for (std::int32_t j = i; j < end; ++j) {
            c += term(j);
            c = c > COUNT_MAX ? COUNT_MIN : c;
        }
    }
    return {static_cast<std::int32_t>(c), in_range};
}

// A plain sum in four independent lanes: exact whole numbers add the same in
// any order, and the lanes let the compiler use vector instructions.
template <class Term>
double plain_sum(std::int32_t first, std::int32_t n, Term term)
{
    double lane[4] = {};
    for (std::int32_t i = first; i < n; i += 4)
        for (std::int32_t k = 0; k < 4; ++k)
            lane[k] += term(i + k);
    return (lane[0] + lane[1]) + (lane[2] + lane[3]);
}

}  // namespace

void HerdModel::count_herd(std::int32_t year, StepCounts& counts)
{
    static_assert(AGE_LIMIT % 4 == 0 && AGE_CLASSES % 4 == 0);
    const auto value = [this](std::int32_t a) { return next_herd_[a]; };
    const auto female_term = [this](std::int32_t a) { return static_cast<double>(next_herd_[a]); };
    const auto male_term = [this](std::int32_t a) {
        return static_cast<double>(next_herd_[a]) * static_cast<double>(male_weight_[a]);
    };
    const double founder = year < AGE_LIMIT ? 1.0 : 0.0;
    const bool next_finite = next_census_.nonfinite == 0;
    if (next_census_.nan == AGE_CLASSES) {
        // Every chain's last term is the NaN, which leaves it at -2147483648.
        females_in_range_ = false;
        males_in_range_ = false;
        counts = {COUNT_OUT_OF_RANGE, COUNT_OUT_OF_RANGE, false};
        return;
    }

    // A finite herd gives the term +0.0 at every age of weight 0, and adding
    // +0.0 changes no count: the males' chain need only cover the ages that
    // have a weight (a NaN or infinity times 0.0 is a NaN, so only then).
    const std::int32_t male_first = next_finite ? weighted_first_ : 0;
    const std::int32_t male_end = next_finite ? weighted_end_ : AGE_CLASSES;

    // The plain sum is tried while last year's count was in range: a herd
    // that has left the range rarely comes back, and the chain is then the
    // shorter way. Either way gives the same count.
    Chain females{};
    if (next_finite && females_in_range_) {
        const double sum = plain_sum(0, AGE_LIMIT, female_term);
        females = {static_cast<std::int32_t>(sum <= COUNT_MAX ? sum : 0.0), sum <= COUNT_MAX};
    }
    if (!females.in_range)
        females = count_chain(0.0, 0, AGE_LIMIT, value, female_term);

    Chain males{};
    if (next_finite && males_in_range_) {
        const double sum = founder + plain_sum(male_first, male_end, male_term);
        males = {static_cast<std::int32_t>(sum <= COUNT_MAX ? sum : 0.0), sum <= COUNT_MAX};
    }
    if (!males.in_range)
        males = count_chain(founder, male_first, male_end, value, male_term);

    females_in_range_ = females.in_range;
    males_in_range_ = males.in_range;
    counts = {females.count, males.count, females.in_range && males.in_range};
}

StepCounts HerdModel::count_herd_literal(std::int32_t year) const
{
    // One conversion after every single addition: once a running sum has left
    // the 32-bit range it goes on from -2147483648, as the table shows. Sums
    // of counts are never negative, so the first -2147483648 marks the first
    // conversion out of range.
    bool in_range = true;
    std::int32_t females = 0;
    for (std::int32_t a = 0; a < AGE_LIMIT; ++a) {
        females = to_count(static_cast<double>(females) + static_cast<double>(next_herd_[a]));
        in_range = in_range && females != COUNT_OUT_OF_RANGE;
    }

    std::int32_t males = year < AGE_LIMIT ? 1 : 0;
    for (std::int32_t a = 0; a < AGE_CLASSES; ++a) {
        males = to_count(static_cast<double>(males) +
                         static_cast<double>(next_herd_[a]) * static_cast<double>(male_weight_[a]));
        in_range = in_range && males != COUNT_OUT_OF_RANGE;
    }
    return {females, males, in_range};
}

void HerdModel::advance_herd()
{
    // Two arrays of the one NaN are equal to the bit already.
    if (!(herd_census_.nan == AGE_CLASSES && next_census_.nan == AGE_CLASSES))
        std::copy(std::begin(next_herd_), std::end(next_herd_), std::begin(herd_));
    herd_untrue_ = next_untrue_;
    herd_census_ = next_census_;
}

}  // namespace herd
