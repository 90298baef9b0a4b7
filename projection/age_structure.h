// What the herd will look like once it settles, from an eigen-analysis of
// the females' transition matrix: the share of each age in the stable
// herd, what a female of each age is worth to the herd's future, how fast
// other structures die away, and the year from which a run has settled.
// No I/O and no Qt; the model and the run do not need it, so a front end
// may leave it out.
#pragma once

#include "double_double.h"
#include "herd_model.h"

#include <array>
#include <cstdint>
#include <optional>

namespace herd {

using AgeFigures = std::array<DoubleDouble, AGE_CLASSES>;  // age a at [a - 1]

struct AgeStructure {
    // The dominant right eigenvector, its elements summing to 1: the share
    // of each age among the females once the herd's structure has settled.
    // None without a female-calf age (no growth rate, no stable structure).
    std::optional<AgeFigures> stable_share;
    // The dominant left eigenvector, scaled so that age 1 has the value 1:
    // the daughters a female of each age will yet bear, each counted at its
    // worth in the growing herd (lambda^-t for one born t years on).
    std::optional<AgeFigures> reproductive_value;
    // The growth rate over the largest modulus among the other nonzero
    // eigenvalues: how many times faster than any other the dominant
    // structure grows each year. Exactly 1 when the female-calf ages share a
    // common divisor (the structure keeps a cycle and never settles); none
    // when there is no other nonzero eigenvalue (no age, or age 1 alone).
    std::optional<DoubleDouble> damping_ratio;
    // damping_ratio's bound on its relative error, for printing it.
    double damping_error = 0.0;
};

// From the female-calf ages as set_up_herd takes them.
AgeStructure age_structure(const std::int32_t female_calf_age[3]);

// The females' shares counted as settled: half the sum over the ages of the
// absolute difference between the herd's own share and the stable one (0
// for the stable structure, 1 for one with no age in common with it) at
// most this.
inline constexpr double SETTLED_DISTANCE = 0.01;

// Whether `herd` is settled. A herd of no female, or one holding an
// infinite or NaN count, is not.
bool settled(const float (&herd)[AGE_CLASSES], const AgeFigures& stable_share);

// Follows a run year by year and names the first year from which the herd
// stays settled to the run's end.
class ConvergenceWatch {
public:
    explicit ConvergenceWatch(const AgeStructure& structure);

    // The herd of `year` (the model's next_herd), years in order.
    void year(std::int32_t year, const float (&herd)[AGE_CLASSES]);

    // The first year of the run from which every year is settled; none when
    // the last year is not (or there was no year, or no stable structure).
    std::optional<std::int32_t> convergence_year() const;

private:
    std::optional<AgeFigures> stable_;
    std::int32_t last_year_ = 0;
    std::int32_t last_unsettled_year_ = 0;
};

}  // namespace herd
