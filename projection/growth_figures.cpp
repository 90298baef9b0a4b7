#include "growth_figures.h"

#include "herd_model.h"

#include <algorithm>

namespace herd {

namespace {

// x^-d by squaring: only the basic operations, so the start below is the
// same on every machine, whatever its C library's pow does.
double inverse_power(double x, std::int32_t d)
{
    double p = 1.0;
    for (double base = x; d > 0; d >>= 1, base *= base)
        if (d & 1)
            p *= base;
    return 1.0 / p;
}

// A start for Newton's method by bisection in doubles.
//
// excess(x) = sum over D of x^-d - 1 is strictly decreasing for x > 0,
// excess(1) = |D| - 1 >= 0 and excess(|D|^(1/min D)) <= 0, so the root lies
// in [1, 3]. 64 halvings leave the bracket at about one ulp; what is left is
// the error of evaluating excess in doubles, which puts the start within
// about 1e-13 of the root.
double bisected_root(const std::vector<std::int32_t>& ages)
{
    double below = 1.0;  // excess >= 0
    double above = 3.0;  // excess < 0
    for (int halving = 0; halving < 64; ++halving) {
        const double mid = below + (above - below) / 2.0;
        double sum = -1.0;
        for (const std::int32_t d : ages)
            sum += inverse_power(mid, d);
        (sum >= 0.0 ? below : above) = mid;
    }
    return below;
}

}  // namespace

std::vector<std::int32_t> birth_ages(const std::int32_t female_calf_age[3])
{
    std::vector<std::int32_t> ages;
    for (int k = 0; k < 3; ++k) {
        const std::int32_t d = female_calf_age[k];
        if (d >= 1 && d <= AGE_CLASSES && std::find(ages.begin(), ages.end(), d) == ages.end())
            ages.push_back(d);
    }
    std::sort(ages.begin(), ages.end());
    return ages;
}

// Newton's method in DoubleDouble from the bisected start. Each step squares
// the error (times f'' / 2f', below 200 here), so the second step already
// reaches what the evaluation allows: each power is within about 20 roundings
// of 2^-104 (5e-32), the excess within 1e-30, and the slope
// sum d x^(-d-1) = generation_time / x is at least 1/3, so the root is
// within about 3e-30; three steps leave no doubt. With one age the root is
// exactly 1.
DoubleDouble dominant_root(const std::vector<std::int32_t>& ages)
{
    if (ages.empty())
        return 0.0;
    if (ages.size() == 1)
        return 1.0;
    DoubleDouble x = bisected_root(ages);
    for (int step = 0; step < 3; ++step) {
        DoubleDouble excess = -1.0;
        DoubleDouble slope = 0.0;
        for (const std::int32_t d : ages) {
            const DoubleDouble inverse = DoubleDouble(1.0) / power(x, d);
            excess = excess + inverse;
            slope = slope + inverse * DoubleDouble(static_cast<double>(d));
        }
        x = x + excess * x / slope;
    }
    return x;
}

GrowthFigures growth_figures(const std::int32_t female_calf_age[3])
{
    const std::vector<std::int32_t> ages = birth_ages(female_calf_age);
    GrowthFigures g;
    g.net_reproduction = static_cast<std::int32_t>(ages.size());
    if (ages.empty())
        return g;
    const DoubleDouble lambda = dominant_root(ages);
    g.precise_growth_rate = lambda;
    g.growth_rate = lambda.hi;
    // ln 2 and ln lambda by the same series; lambda's own error of 3e-30
    // becomes at most 3e-30 / (lambda ln lambda) relative in the doubling
    // time, and ln lambda >= ln 2 / 200 for |D| >= 2, so within 1e-27.
    if (ages.size() >= 2) {
        const DoubleDouble doubling = log_of(DoubleDouble(2.0)) / log_of(lambda);
        g.precise_doubling_time = doubling;
        g.doubling_time = doubling.hi;
    }
    DoubleDouble generation = 0.0;
    for (const std::int32_t d : ages)
        generation = generation + DoubleDouble(static_cast<double>(d)) / power(lambda, d);
    g.precise_generation_time = generation;
    g.generation_time = generation.hi;
    return g;
}

}  // namespace herd
