#include "growth_figures.h"

#include "herd_model.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace herd {

namespace {

// sum over D of lambda^-d, minus 1.
double excess(const std::vector<int>& ages, double lambda)
{
    double sum = 0.0;
    for (const int d : ages)
        sum += std::pow(lambda, -d);
    return sum - 1.0;
}

// The root of excess(lambda) = 0 by bisection.
//
// excess is strictly decreasing for lambda > 0, excess(1) = |D| - 1 >= 0 and
// excess(|D|^(1/min D)) <= |D| * |D|^-1 - 1 = 0, so the root lies in
// [1, 3]; with one age it is exactly 1, which is returned as such. The
// bracket is halved until its ends are at most neighbouring doubles, so
// bisection itself leaves at most one ulp (2^-51 near 3). What is left is the error of
// evaluating excess: at most three powers, each within 1 ulp (glibc), and
// three additions, so |computed - excess| <= 8 * 2^-53 < 1e-15, which may
// flip the sign only where |excess| < 1e-15. The slope there is
// -sum d lambda^(-d-1) = -generation_time / lambda, of magnitude at least
// 1 / 3, so the root found is within 3e-15 + 2^-51 < 4e-15 of the true one:
// over 14 significant digits for a root of at least 1.
double dominant_root(const std::vector<int>& ages)
{
    if (ages.size() == 1)
        return 1.0;
    // A fixed count of halvings rather than a test for neighbouring doubles:
    // 32-bit x87 code may compare the midpoint in extended precision, where
    // it always lies strictly between them. 2 * 2^-64 is below one ulp of 1.
    double below = 1.0;  // excess >= 0
    double above = 3.0;  // excess < 0
    for (int halving = 0; halving < 64; ++halving) {
        const double mid = below + (above - below) / 2.0;
        (excess(ages, mid) >= 0.0 ? below : above) = mid;
    }
    return below;
}

}  // namespace

GrowthFigures growth_figures(const std::int32_t female_calf_age[3])
{
    std::vector<int> ages;
    for (int k = 0; k < 3; ++k) {
        const std::int32_t d = female_calf_age[k];
        if (d >= 1 && d <= AGE_CLASSES && std::find(ages.begin(), ages.end(), d) == ages.end())
            ages.push_back(d);
    }

    GrowthFigures g;
    g.net_reproduction = static_cast<std::int32_t>(ages.size());
    if (ages.empty())
        return g;
    g.growth_rate = dominant_root(ages);
    if (g.growth_rate > 1.0 + 1e-9)
        g.doubling_time = std::log(2.0) / std::log(g.growth_rate);
    double generation = 0.0;
    for (const int d : ages)
        generation += d * std::pow(g.growth_rate, -d);
    g.generation_time = generation;
    return g;
}

}  // namespace herd
