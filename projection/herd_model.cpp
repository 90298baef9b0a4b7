#include "herd_model.h"

#include <algorithm>
#include <cassert>
#include <cmath>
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

    // Read back from the matrix itself, so the lists cannot disagree with it;
    // a birth age typed twice is one element and appears once.
    for (std::int32_t r = 0; r < AGE_CLASSES; ++r) {
        std::uint8_t count = 0;
        for (std::int32_t c = 0; c < AGE_CLASSES; ++c) {
            if (transition_[r][c] != 0.0f) {
                assert(count < MAX_ROW_TERMS);
                row_columns_[r][count++] = static_cast<std::uint8_t>(c);
            }
        }
        row_column_count_[r] = count;
    }
}

StepCounts HerdModel::project_step_dense(std::int32_t year)
{
    for (std::int32_t a = 0; a < AGE_CLASSES; ++a) {
        next_herd_[a] = 0.0f;
        for (std::int32_t s = 0; s < AGE_CLASSES; ++s)
            next_herd_[a] = add_term(next_herd_[a], herd_[s], transition_[a][s]);
    }
    return count_herd(year);
}

// Why skipping terms gives the dense product's bits:
//
// Every herd element is >= +0.0 (sums of products of such values with 0.0
// and 1.0). While all of them are finite, a zero element of the matrix gives
// the term +0.0, and a row's running sum (starting at +0.0, never -0.0) plus
// +0.0 is the same sum to the bit. So a row is the ordered sum over its
// nonzero columns alone, stored after every term as the dense loop does.
//
// A herd element that is infinite or NaN is not skippable in a zero column:
// inf * 0.0 is a NaN, and NaN * 0.0 is that NaN. Such columns are therefore
// merged, in ascending order, into the row's own columns, and their terms are
// formed by the real product with the matrix element at run time. A NaN must
// never come from a constant: GCC folds NaNs with the sign bit clear, while
// the x86 hardware's default NaN (the one inf * 0.0 gives) has it set.
//
// Once a row's sum is a NaN, no later term can change its bits, so the row
// stops there. That rests on there being one NaN pattern in the whole model:
// the herd starts from 0.0 and 1.0 and the matrix holds only 0.0 and 1.0, so
// the only operation that makes a NaN is inf * 0.0, which gives the hardware
// default NaN. Every other NaN descends from it: widening to double, narrowing
// to float, multiplying by 0.0 or 1.0 and adding all pass an operand NaN's
// sign and payload through (the default NaN's payload is zero, so narrowing
// loses nothing), and when both operands are NaNs either choice is the same
// bits. Hence NaN + x = that same NaN whatever x is, and whichever operand
// order the compiler picks. (A NaN of another pattern put into the herd from
// outside would break this; that is one reason the arrays are read-only.)
//
// Row by row this costs at most the row's three columns, the nonfinite
// columns that coincide with them, and one more: a handful of terms in place
// of 200.
StepCounts HerdModel::project_step(std::int32_t year)
{
    // One cheap scan per step decides between the two ways; the columns are
    // collected without a branch per element.
    std::uint8_t nonfinite[AGE_CLASSES];
    std::int32_t nonfinite_count = 0;
    for (std::int32_t s = 0; s < AGE_CLASSES; ++s) {
        nonfinite[nonfinite_count] = static_cast<std::uint8_t>(s);
        nonfinite_count += std::isfinite(herd_[s]) ? 0 : 1;
    }

    if (nonfinite_count == 0) {
        for (std::int32_t a = 0; a < AGE_CLASSES; ++a) {
            float sum = 0.0f;
            for (std::int32_t k = 0; k < row_column_count_[a]; ++k) {
                const std::int32_t s = row_columns_[a][k];
                sum = add_term(sum, herd_[s], transition_[a][s]);
            }
            next_herd_[a] = sum;
        }
        return count_herd(year);
    }

    for (std::int32_t a = 0; a < AGE_CLASSES; ++a) {
        float sum = 0.0f;
        std::int32_t k = 0;
        std::int32_t j = 0;
        const std::int32_t row_count = row_column_count_[a];
        while (k < row_count || j < nonfinite_count) {
            const std::int32_t own = k < row_count ? row_columns_[a][k] : AGE_CLASSES;
            const std::int32_t other = j < nonfinite_count ? nonfinite[j] : AGE_CLASSES;
            const std::int32_t s = std::min(own, other);
            k += s == own ? 1 : 0;
            j += s == other ? 1 : 0;
            sum = add_term(sum, herd_[s], transition_[a][s]);
            if (std::isnan(sum))
                break;
        }
        next_herd_[a] = sum;
    }
    return count_herd(year);
}

StepCounts HerdModel::count_herd(std::int32_t year) const
{
    // One conversion after every single addition: once a running sum has left
    // the 32-bit range it goes on from -2147483648, as the table shows.
    std::int32_t females = 0;
    for (std::int32_t a = 0; a < AGE_LIMIT; ++a)
        females = to_count(static_cast<double>(females) + static_cast<double>(next_herd_[a]));

    std::int32_t males = year < AGE_LIMIT ? 1 : 0;
    for (std::int32_t a = 0; a < AGE_CLASSES; ++a)
        males = to_count(static_cast<double>(males) +
                         static_cast<double>(next_herd_[a]) * static_cast<double>(male_weight_[a]));
    return {females, males};
}

void HerdModel::advance_herd()
{
    std::copy(std::begin(next_herd_), std::end(next_herd_), std::begin(herd_));
}

}  // namespace herd
