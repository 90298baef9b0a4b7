// The herd model: females counted per age, advanced one year per step through
// a fixed transition matrix, and the yearly counts of living females and males.
#pragma once

#include <cstdint>

namespace herd {

// Ages 1 to AGE_CLASSES; the extent of every array and of both matrix dimensions.
inline constexpr std::int32_t AGE_CLASSES = 200;
// Oldest counted female age and male-calf age; the founding male counts below it.
inline constexpr std::int32_t AGE_LIMIT = 100;

struct StepCounts {
    std::int32_t females;
    std::int32_t males;
};

// Truncates toward zero; a NaN, or a value whose truncation lies outside the
// 32-bit signed range, gives -2147483648.
std::int32_t to_count(double value);

// Ages are numbered from 1 in every operation and accessor; storage is 0-based:
// age a lives at index a - 1, and element (r, c) of the matrix at [r - 1][c - 1].
//
// About 162 kB of fixed arrays: take one object for the whole run (static or
// on the heap, once), never one per year. Nothing allocates after that.
//
// The arrays are reachable only read-only: the fast step relies on the
// per-row column lists that set_up_herd derives from `transition`, and on
// `herd` holding only values that the steps themselves produced.
class HerdModel {
public:
    using AgeArray = float[AGE_CLASSES];

    // Fills male_weight from the three male-calf ages; any 32-bit value is allowed.
    void build_male_weights(const std::int32_t male_calf_age[3]);

    // Clears the matrix and both herds, places one female of age 1, and sets the
    // ageing and birth elements. Female-calf ages outside 1..AGE_CLASSES select
    // no column: no calf is born at such an age.
    void set_up_herd(const std::int32_t female_calf_age[3]);

    // Computes next_herd from herd and returns the year's counts (year is 1-based).
    // Bit-identical to project_step_dense in every case, infinity and NaN included.
    StepCounts project_step(std::int32_t year);

    // The full 40,000-term product, zero elements included: the reference that
    // defines the bits project_step must give.
    StepCounts project_step_dense(std::int32_t year);

    // herd becomes an exact copy of next_herd.
    void advance_herd();

    float transition_at(std::int32_t row_age, std::int32_t column_age) const
    {
        return transition_[row_age - 1][column_age - 1];
    }
    const AgeArray& herd() const { return herd_; }
    const AgeArray& next_herd() const { return next_herd_; }
    const AgeArray& male_weight() const { return male_weight_; }

private:
    // After set-up a row of the matrix holds at most three 1.0 elements: row 1
    // the distinct birth ages, every other row the one age below it.
    static constexpr std::int32_t MAX_ROW_TERMS = 3;

    StepCounts count_herd(std::int32_t year) const;

    float transition_[AGE_CLASSES][AGE_CLASSES] = {};
    AgeArray herd_ = {};
    AgeArray next_herd_ = {};
    AgeArray male_weight_ = {};

    // 0-based columns of the nonzero elements of each row, ascending.
    std::uint8_t row_columns_[AGE_CLASSES][MAX_ROW_TERMS] = {};
    std::uint8_t row_column_count_[AGE_CLASSES] = {};
};

}  // namespace herd
