// The herd model: females counted per age, advanced one year per step through
// a fixed transition matrix, and the yearly counts of living females and males.
#pragma once

#include <bitset>
#include <cstdint>

namespace herd {

// Ages 1 to AGE_CLASSES; the extent of every array and of both matrix dimensions.
inline constexpr std::int32_t AGE_CLASSES = 200;
// Oldest counted female age and male-calf age; the founding male counts below it.
inline constexpr std::int32_t AGE_LIMIT = 100;

struct StepCounts {
    std::int32_t females;
    std::int32_t males;
    // Whether the year's row is true (row_is_true): every per-age value of
    // next_herd is the exact whole number of females of that age (none
    // rounded, none descended from a rounded one), both counts are their
    // exact sums, every conversion in range, and so is their total.
    bool exact = false;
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
// The arrays are reachable only read-only: the fast step relies on the shape
// set_up_herd gives `transition` (ageing below the diagonal, births in row 1),
// and on `herd` holding only values that the steps themselves produced.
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

    // The full 40,000-term product, zero elements included, and the counts by
    // one conversion after every single addition: the reference that defines
    // the bits project_step must give. Its exactness report is project_step's.
    StepCounts project_step_dense(std::int32_t year);

    // The first year whose step reported counts that are not exact; 0 while
    // every year so far has been exact.
    std::int32_t first_untrue_year() const { return first_untrue_year_; }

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
    using AgeSet = std::bitset<AGE_CLASSES>;  // bit a - 1 for age a

    // How many elements of an array are infinite or NaN, and how many NaN.
    struct Census {
        std::int32_t nonfinite = 0;
        std::int32_t nan = 0;
        bool operator==(const Census&) const = default;
    };
    static Census census_of(const AgeArray& values);

    // The one row with more than one possible 1.0 element: the births.
    float birth_sum(bool& untrue) const;
    void step_past_finite();
    // Which ages of next_herd lose their exact count in this step, and the
    // year's report built on it.
    void track_exactness(bool herd_finite, bool births_untrue);
    // The counts are filled in place, and both are inlined into the step:
    // a small struct handed from call to call goes through memory in pieces,
    // which costs more than the step's arithmetic once the herd is all NaN.
    [[gnu::always_inline]] inline void report(std::int32_t year, StepCounts& counts);

    [[gnu::always_inline]] inline void count_herd(std::int32_t year, StepCounts& counts);
    StepCounts count_herd_literal(std::int32_t year) const;

    float transition_[AGE_CLASSES][AGE_CLASSES] = {};
    AgeArray herd_ = {};
    AgeArray next_herd_ = {};
    AgeArray male_weight_ = {};
    // 0-based ages [first, end) outside which every weight is 0.
    std::int32_t weighted_first_ = 0;
    std::int32_t weighted_end_ = AGE_CLASSES;

    // 0-based columns of the distinct birth ages, ascending, read back from
    // row 1 of the matrix; and the same as a set.
    std::uint8_t birth_columns_[3] = {};
    std::int32_t birth_column_count_ = 0;
    AgeSet birth_ages_;

    // Ages whose element holds a value that a rounding (or infinity, or NaN)
    // has made untrue, for herd and for next_herd.
    AgeSet herd_untrue_;
    AgeSet next_untrue_;
    std::int32_t first_untrue_year_ = 0;

    // Kept by every step and by advance_herd, so the fast step need not scan
    // the herd to learn which way it goes.
    Census herd_census_;
    Census next_census_;
    // Whether last year's counts stayed in range: only which way the next
    // count is found depends on them, never what it is.
    bool females_in_range_ = true;
    bool males_in_range_ = true;
};

}  // namespace herd
