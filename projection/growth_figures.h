// What a projection adds up to, from the female-calf ages alone: how fast the
// herd grows in the long run, how soon it doubles, how many daughters a
// female bears and at what mean age. No I/O; herd-term --summary and the
// chart's legend print them.
#pragma once

#include <cstdint>
#include <optional>

namespace herd {

struct GrowthFigures {
    // The dominant eigenvalue of the female part of the transition matrix:
    // with D the distinct female-calf ages in 1..AGE_CLASSES, the positive
    // root of sum over d in D of growth_rate^-d = 1; 0 when D is empty.
    double growth_rate = 0.0;
    // ln 2 / ln growth_rate in years; none unless growth_rate > 1 + 1e-9.
    std::optional<double> doubling_time;
    // The female calves a female bears in her life: |D|.
    std::int32_t net_reproduction = 0;
    // The mean age of mothers at birth in the stable population,
    // sum over d in D of d * growth_rate^-d; none when growth_rate is 0.
    std::optional<double> generation_time;
};

// Ages outside 1..AGE_CLASSES select no column, and an age typed twice is
// one birth age, as in set_up_herd.
GrowthFigures growth_figures(const std::int32_t female_calf_age[3]);

}  // namespace herd
