// What a projection adds up to, from the female-calf ages alone: how fast the
// herd grows in the long run, how soon it doubles, how many daughters a
// female bears and at what mean age. No I/O; herd-term --summary and the
// chart's legend print them.
#pragma once

#include "double_double.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace herd {

struct GrowthFigures {
    // The dominant eigenvalue of the female part of the transition matrix:
    // with D the distinct female-calf ages in 1..AGE_CLASSES, the positive
    // root of sum over d in D of growth_rate^-d = 1; 0 when D is empty.
    double growth_rate = 0.0;
    // ln 2 / ln growth_rate in years; none unless the herd grows (|D| >= 2).
    std::optional<double> doubling_time;
    // The female calves a female bears in her life: |D|.
    std::int32_t net_reproduction = 0;
    // The mean age of mothers at birth in the stable population,
    // sum over d in D of d * growth_rate^-d; none when growth_rate is 0.
    std::optional<double> generation_time;

    // The same figures to about 30 digits, within FIGURE_RELATIVE_ERROR of
    // the true values, for printing; the doubles above are their nearest.
    DoubleDouble precise_growth_rate;
    std::optional<DoubleDouble> precise_doubling_time;
    std::optional<DoubleDouble> precise_generation_time;
};

// Ages outside 1..AGE_CLASSES select no column, and an age typed twice is
// one birth age, as in set_up_herd.
GrowthFigures growth_figures(const std::int32_t female_calf_age[3]);

// The distinct female-calf ages within 1..AGE_CLASSES, ascending: the
// columns of the matrix's birth row.
std::vector<std::int32_t> birth_ages(const std::int32_t female_calf_age[3]);

// The positive root of sum over `ages` of x^-d = 1 (0 for no age), within
// 1e-28 of its true value: the dominant eigenvalue.
DoubleDouble dominant_root(const std::vector<std::int32_t>& ages);

}  // namespace herd
