// The growth figures against the matrix itself: power iteration on the
// female part of the transition matrix that set_up_herd builds, with no use
// of the root finder.
#include "projection/growth_figures.h"
#include "projection/herd_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using herd::AGE_CLASSES;

struct PowerResult {
    double lambda = 0.0;
    double generation_time = 0.0;
    int birth_ages = 0;
};

// Iterates v := (T + I) v / |.|: T is nonnegative, so its dominant
// eigenvalue lambda is real and T + I has lambda + 1 as the only eigenvalue
// of largest modulus, even where the birth ages share a divisor and T alone
// would cycle. The stable vector gives the mean age of the mothers at birth.
PowerResult power_iteration(const std::int32_t female[3])
{
    herd::HerdModel model;
    model.set_up_herd(female);
    std::vector<std::pair<int, int>> ones;  // (row, column), 0-based
    PowerResult r;
    for (int row = 1; row <= AGE_CLASSES; ++row)
        for (int col = 1; col <= AGE_CLASSES; ++col)
            if (model.transition_at(row, col) != 0.0f)
                ones.emplace_back(row - 1, col - 1);
    for (const auto& [row, col] : ones)
        r.birth_ages += row == 0 ? 1 : 0;
    if (r.birth_ages == 0)
        return r;  // a nilpotent matrix: every eigenvalue is 0

    // Stops when every element grows by the same factor to 13 digits: the
    // smallest and largest ratio bracket the eigenvalue of T + I.
    std::vector<double> v(AGE_CLASSES, 1.0), next(AGE_CLASSES);
    double estimate = 0.0;
    for (int iteration = 0; iteration < 10000000; ++iteration) {
        next = v;
        for (const auto& [row, col] : ones)
            next[row] += v[col];
        double low = std::numeric_limits<double>::infinity(), high = 0.0, norm = 0.0;
        for (int a = 0; a < AGE_CLASSES; ++a) {
            low = std::min(low, next[a] / v[a]);
            high = std::max(high, next[a] / v[a]);
            norm = std::max(norm, next[a]);
        }
        for (int a = 0; a < AGE_CLASSES; ++a)
            v[a] = next[a] / norm;
        estimate = (low + high) / 2.0 - 1.0;
        if (high - low < 1e-13 * high)
            break;
    }
    r.lambda = estimate;
    double weighted = 0.0, mothers = 0.0;
    for (const auto& [row, col] : ones) {
        if (row == 0) {
            weighted += (col + 1) * v[col];
            mothers += v[col];
        }
    }
    r.generation_time = weighted / mothers;
    return r;
}

struct GrowthCase {
    std::string label;
    std::int32_t female[3];
};

TEST(GrowthFigures, AgreeWithPowerIterationOnTheMatrix)
{
    const std::vector<GrowthCase> cases = {
        {"fast growth 2,3,4", {2, 3, 4}},
        {"fastest: 1,2,3", {1, 2, 3}},
        {"slow growth 10,20,30 (a common divisor)", {10, 20, 30}},
        {"slow growth 30,31,32", {30, 31, 32}},
        {"a repeated age: 3,3,5", {3, 5, 3}},
        {"one age three times: 3,3,3", {3, 3, 3}},
        {"ages at 200", {150, 200, 200}},
        {"only 200", {200, 200, 200}},
        {"an age outside 1..200 is no birth age: 2,300,3", {2, 300, 3}},
        {"no valid age", {0, -5, 201}},
        {"the extremes of the 32-bit range", {std::numeric_limits<std::int32_t>::min(), 4,
                                               std::numeric_limits<std::int32_t>::max()}},
    };
    for (const GrowthCase& c : cases) {
        SCOPED_TRACE(c.label);
        const herd::GrowthFigures g = herd::growth_figures(c.female);
        const PowerResult p = power_iteration(c.female);

        EXPECT_EQ(g.net_reproduction, p.birth_ages);
        EXPECT_NEAR(g.growth_rate, p.lambda, 1e-10 * std::max(1.0, p.lambda));
        if (p.birth_ages == 0) {
            EXPECT_EQ(g.growth_rate, 0.0);
            EXPECT_FALSE(g.generation_time.has_value());
            EXPECT_FALSE(g.doubling_time.has_value());
            continue;
        }
        ASSERT_TRUE(g.generation_time.has_value());
        EXPECT_NEAR(*g.generation_time, p.generation_time, 1e-9 * p.generation_time);
        if (p.lambda > 1.0 + 1e-9) {
            ASSERT_TRUE(g.doubling_time.has_value());
            // The doubling time's condition number is 1 / ln lambda.
            const double expected = std::log(2.0) / std::log(p.lambda);
            EXPECT_NEAR(*g.doubling_time, expected, 1e-9 * expected / std::log(p.lambda));
        } else {
            EXPECT_FALSE(g.doubling_time.has_value());
        }
    }
}

TEST(GrowthFigures, WorkedValues)
{
    const std::int32_t fast[3] = {2, 3, 4};
    const herd::GrowthFigures g = herd::growth_figures(fast);
    EXPECT_NEAR(g.growth_rate, 1.4655712319, 5e-11);
    ASSERT_TRUE(g.doubling_time.has_value());
    EXPECT_NEAR(*g.doubling_time, 1.8133579900, 5e-11);
    EXPECT_EQ(g.net_reproduction, 3);
    ASSERT_TRUE(g.generation_time.has_value());
    EXPECT_NEAR(*g.generation_time, 2.7511853401, 5e-11);

    const std::int32_t flat[3] = {3, 3, 3};
    const herd::GrowthFigures f = herd::growth_figures(flat);
    EXPECT_EQ(f.growth_rate, 1.0);
    EXPECT_FALSE(f.doubling_time.has_value());
    EXPECT_EQ(f.net_reproduction, 1);
    ASSERT_TRUE(f.generation_time.has_value());
    EXPECT_EQ(*f.generation_time, 3.0);
}

}  // namespace
