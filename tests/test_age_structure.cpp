// The age structure against computations of its own: power iteration on the
// 200 x 200 female matrix for the two eigenvectors, the roots of the
// characteristic polynomial by the Durand-Kerner iteration in long double
// for the damping ratio, and a herd projected in long double for the
// convergence year.
#include "projection/age_structure.h"
#include "projection/figure_text.h"
#include "projection/herd_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using herd::AGE_CLASSES;

struct Ones {
    std::vector<std::pair<int, int>> at;  // (row, column), 0-based
};

Ones matrix_of(const std::int32_t female[3])
{
    const auto model = std::make_unique<herd::HerdModel>();
    model->set_up_herd(female);
    Ones m;
    for (int row = 1; row <= AGE_CLASSES; ++row)
        for (int col = 1; col <= AGE_CLASSES; ++col)
            if (model->transition_at(row, col) != 0.0f)
                m.at.emplace_back(row - 1, col - 1);
    return m;
}

// The dominant eigenvector of T (right) or of its transpose (left), by
// iterating v := (T + I) v: T + I has the dominant eigenvalue of T plus one
// as its only eigenvalue of largest modulus, even where T alone cycles.
std::vector<long double> power_vector(const Ones& m, bool left)
{
    std::vector<long double> v(AGE_CLASSES, 1.0L), next(AGE_CLASSES);
    for (int iteration = 0; iteration < 2000000; ++iteration) {
        next = v;
        for (const auto& [row, col] : m.at) {
            if (left)
                next[col] += v[row];
            else
                next[row] += v[col];
        }
        long double norm = 0.0L, change = 0.0L;
        for (const long double x : next)
            norm = std::max(norm, x);
        for (int a = 0; a < AGE_CLASSES; ++a) {
            const long double x = next[a] / norm;
            change = std::max(change, std::fabs(x - v[a]));
            v[a] = x;
        }
        if (change < 1e-17L)
            break;
    }
    return v;
}

// Every root of x^m - sum over D of x^(m-d), m the last age (Weierstrass'
// simultaneous iteration, from points on a circle slightly off the axes).
std::vector<std::complex<long double>> roots_of(const std::vector<int>& ages)
{
    const int m = *std::max_element(ages.begin(), ages.end());
    const auto p = [&](std::complex<long double> x) {
        std::complex<long double> v = std::pow(x, m);
        for (const int d : ages)
            v -= std::pow(x, m - d);
        return v;
    };
    std::vector<std::complex<long double>> z(static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k)
        z[static_cast<std::size_t>(k)] = std::polar(1.1L, 2.0L * 3.14159265358979323846L * (k + 0.25L) / m);
    for (int iteration = 0; iteration < 5000; ++iteration) {
        long double moved = 0.0L;
        for (std::size_t i = 0; i < z.size(); ++i) {
            std::complex<long double> denominator = 1.0L;
            for (std::size_t j = 0; j < z.size(); ++j)
                if (j != i)
                    denominator *= z[i] - z[j];
            const std::complex<long double> step = p(z[i]) / denominator;
            z[i] -= step;
            moved = std::max(moved, std::abs(step));
        }
        if (moved < 1e-19L)
            break;
    }
    return z;
}

struct Case {
    std::string label;
    std::int32_t female[3];
    std::int32_t years;
    bool periodic;  // a common divisor of the ages: damping ratio 1, never settles
    bool settles = !periodic;  // within the run
};

std::vector<int> distinct_ages(const std::int32_t female[3])
{
    std::vector<int> ages;
    for (int k = 0; k < 3; ++k)
        if (female[k] >= 1 && female[k] <= AGE_CLASSES &&
            std::find(ages.begin(), ages.end(), female[k]) == ages.end())
            ages.push_back(female[k]);
    return ages;
}

const std::vector<Case> CASES = {
    {"fast growth: 2,3,4", {2, 3, 4}, 60, false},
    {"slow growth: 60,80,100 (a common divisor, 20)", {60, 80, 100}, 2000, true},
    {"slow growth: 10,11,12", {10, 11, 12}, 800, false},
    {"periodic: 2,4,6", {2, 4, 6}, 300, true},
    {"1,2: two roots", {1, 2, 1}, 40, false},
    {"22,37: slow to settle", {22, 37, 37}, 300, false, false},
    {"199,200: the last ages", {199, 200, 199}, 300, false, false},
    {"a single age, 1", {1, 1, 1}, 300, false},
    {"a single age, 5", {5, 5, 5}, 300, true},
};

TEST(AgeStructure, EigenvectorsAgreeWithPowerIteration)
{
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.label);
        const herd::AgeStructure s = herd::age_structure(c.female);
        ASSERT_TRUE(s.stable_share && s.reproductive_value);
        const Ones m = matrix_of(c.female);
        const std::vector<long double> right = power_vector(m, false);
        const std::vector<long double> left = power_vector(m, true);
        long double total = 0.0L;
        for (const long double x : right)
            total += x;
        herd::DoubleDouble share_sum = 0.0;
        for (int a = 0; a < AGE_CLASSES; ++a) {
            const long double share = right[static_cast<std::size_t>(a)] / total;
            const long double worth = left[static_cast<std::size_t>(a)] / left[0];
            EXPECT_NEAR((*s.stable_share)[a].hi, static_cast<double>(share), 1e-13) << "age " << a + 1;
            EXPECT_NEAR((*s.reproductive_value)[a].hi, static_cast<double>(worth), 1e-12 * std::max(1.0L, worth))
                << "age " << a + 1;
            share_sum = share_sum + (*s.stable_share)[a];
        }
        EXPECT_EQ(herd::figure_text(share_sum), "1.0000000000");
        EXPECT_EQ(herd::figure_text((*s.reproductive_value)[0]), "1");
    }
}

TEST(AgeStructure, DampingRatioAgreesWithTheRootsOfThePolynomial)
{
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.label);
        const herd::AgeStructure s = herd::age_structure(c.female);
        const std::vector<int> ages = distinct_ages(c.female);
        if (ages == std::vector<int>{1}) {
            EXPECT_FALSE(s.damping_ratio.has_value());  // no other nonzero eigenvalue
            continue;
        }
        ASSERT_TRUE(s.damping_ratio.has_value());
        if (c.periodic) {
            EXPECT_EQ(herd::figure_text(*s.damping_ratio), "1");
            continue;
        }
        std::vector<long double> moduli;
        for (const auto& z : roots_of(ages))
            moduli.push_back(std::abs(z));
        std::sort(moduli.rbegin(), moduli.rend());
        ASSERT_GE(moduli.size(), 2u);
        EXPECT_GT(moduli[0] - moduli[1], 1e-9L);  // a dominant root of its own
        const long double expected = moduli[0] / moduli[1];
        EXPECT_NEAR(s.damping_ratio->hi, static_cast<double>(expected), 1e-12 * static_cast<double>(expected));
    }
    // Worked by hand: x^4 - x^2 - x - 1 = (x + 1)(x^3 - x^2 - 1), whose other
    // roots have modulus 1 and lambda^-1/2; and x^2 - x - 1 has the golden
    // ratio and minus its inverse, so the ratio is its square.
    const std::int32_t fast[3] = {2, 3, 4};
    EXPECT_EQ(herd::figure_text(herd::age_structure(fast).damping_ratio.value()), "1.4655712319");
    const std::int32_t golden[3] = {1, 2, 2};
    EXPECT_EQ(herd::figure_text(herd::age_structure(golden).damping_ratio.value()), "2.6180339887");
}

// The first year from which the shares stay within 0.01 of the stable ones,
// from a herd projected in long double (ageing and births alone) against the
// power iteration's shares; none when they are still farther in the last year.
std::optional<std::int32_t> projected_convergence(const Case& c)
{
    const std::vector<int> ages = distinct_ages(c.female);
    const std::vector<long double> right = power_vector(matrix_of(c.female), false);
    long double total = 0.0L;
    for (const long double x : right)
        total += x;
    std::vector<long double> herd(AGE_CLASSES, 0.0L), next(AGE_CLASSES);
    herd[0] = 1.0L;
    std::int32_t last_unsettled = 0;
    for (std::int32_t year = 1; year <= c.years; ++year) {
        std::fill(next.begin(), next.end(), 0.0L);
        for (const int d : ages)
            next[0] += herd[static_cast<std::size_t>(d - 1)];
        for (int a = 1; a < AGE_CLASSES; ++a)
            next[static_cast<std::size_t>(a)] = herd[static_cast<std::size_t>(a - 1)];
        herd = next;
        long double sum = 0.0L, distance = 0.0L;
        for (const long double x : herd)
            sum += x;
        for (int a = 0; a < AGE_CLASSES; ++a)
            distance += std::fabs(herd[static_cast<std::size_t>(a)] / sum - right[static_cast<std::size_t>(a)] / total);
        if (distance / 2.0L > 0.01L)
            last_unsettled = year;
    }
    if (last_unsettled == c.years)
        return std::nullopt;
    return last_unsettled + 1;
}

TEST(AgeStructure, ConvergenceYearAgreesWithAProjectedHerd)
{
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.label);
        const herd::AgeStructure s = herd::age_structure(c.female);
        herd::ConvergenceWatch watch(s);
        const auto model = std::make_unique<herd::HerdModel>();
        const std::int32_t male[3] = {2, 3, 4};
        model->build_male_weights(male);
        model->set_up_herd(c.female);
        for (std::int32_t year = 1; year <= c.years; ++year) {
            model->project_step(year);
            watch.year(year, model->next_herd());
            model->advance_herd();
        }
        const std::optional<std::int32_t> expected = projected_convergence(c);
        EXPECT_EQ(watch.convergence_year(), expected);
        EXPECT_EQ(expected.has_value(), c.settles);
    }
    // Age 1 alone fills one more age each year: 200 - (year + 1) of the 200
    // stable shares are still empty, so the herd is settled from year 197.
    const std::int32_t one[3] = {1, 1, 1};
    EXPECT_EQ(projected_convergence({"1", {1, 1, 1}, 300, false}), 197);
    herd::ConvergenceWatch short_run(herd::age_structure(one));
    EXPECT_EQ(short_run.convergence_year(), std::nullopt);  // no year at all
}

TEST(AgeStructure, NoBirthAgeHasNoStructure)
{
    const std::int32_t none[3] = {0, -5, 201};
    const herd::AgeStructure s = herd::age_structure(none);
    EXPECT_FALSE(s.stable_share.has_value());
    EXPECT_FALSE(s.reproductive_value.has_value());
    EXPECT_FALSE(s.damping_ratio.has_value());
    herd::ConvergenceWatch watch(s);
    herd::HerdModel::AgeArray herd = {1.0f};
    watch.year(1, herd);
    EXPECT_EQ(watch.convergence_year(), std::nullopt);
}

}  // namespace
