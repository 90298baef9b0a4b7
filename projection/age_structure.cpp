#include "age_structure.h"

#include "figure_text.h"
#include "growth_figures.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>
#include <vector>

namespace herd {

namespace {

// The eigenvectors in closed form. With lambda the growth rate, the
// matrix's ageing rows give v(a) = v(a - 1) / lambda for the right
// eigenvector, so the stable shares fall as lambda^-(a-1); its birth row
// holds because sum over D of lambda^-d = 1. For the left one,
// lambda u(c) = u(1) [c in D] + u(c + 1), whose solution with u(1) = 1 is
// u(a) = sum over d in D, d >= a, of lambda^(a-1-d): 0 above the last
// female-calf age.
void eigenvectors(const std::vector<std::int32_t>& ages, DoubleDouble lambda, AgeStructure& s)
{
    std::array<DoubleDouble, AGE_CLASSES + 1> inverse_power{};  // lambda^-k at [k]
    inverse_power[0] = 1.0;
    for (std::int32_t k = 1; k <= AGE_CLASSES; ++k)
        inverse_power[k] = inverse_power[k - 1] / lambda;

    DoubleDouble total = 0.0;
    for (std::int32_t a = 0; a < AGE_CLASSES; ++a)
        total = total + inverse_power[a];
    AgeFigures& share = s.stable_share.emplace();
    for (std::int32_t a = 0; a < AGE_CLASSES; ++a)
        share[a] = inverse_power[a] / total;

    AgeFigures value{};
    for (std::int32_t a = 1; a <= AGE_CLASSES; ++a)
        for (const std::int32_t d : ages)
            if (d >= a)
                value[a - 1] = value[a - 1] + inverse_power[d - a + 1];
    // Divided by the computed value of age 1 (its true value is 1), so that
    // age 1 is exactly 1.
    const DoubleDouble first = value[0];
    AgeFigures& worth = s.reproductive_value.emplace();
    for (std::int32_t a = 0; a < AGE_CLASSES; ++a)
        worth[a] = value[a] / first;
}

struct Complex {
    DoubleDouble re, im;
};

Complex operator*(const Complex& a, const Complex& b)
{
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

Complex operator/(const Complex& a, const Complex& b)
{
    const DoubleDouble norm = b.re * b.re + b.im * b.im;
    return {(a.re * b.re + a.im * b.im) / norm, (a.im * b.re - a.re * b.im) / norm};
}

Complex complex_power(Complex z, std::int32_t n)
{
    Complex result{1.0, 0.0};
    for (; n > 0; n >>= 1) {
        if (n & 1)
            result = result * z;
        z = z * z;
    }
    return result;
}

DoubleDouble modulus(const Complex& z) { return sqrt_of(z.re * z.re + z.im * z.im); }

struct Refined {
    DoubleDouble modulus;
    double relative_error;
};

// A root of 1 - sum over D of z^-d, from Eigen's double estimate, by Newton's
// method in DoubleDouble. Its error is what the last step moved it plus
// what the evaluation may miss (about 1e-30 of the largest term) over the
// slope. A step that strays from the estimate keeps the estimate, with the
// error of a double eigenvalue.
Refined refine_root(std::complex<double> estimate, const std::vector<std::int32_t>& ages)
{
    Complex z{estimate.real(), estimate.imag()};
    double step_size = 0.0;
    double error_of_value = 0.0;
    for (int step = 0; step < 8; ++step) {
        Complex g{1.0, 0.0};
        Complex slope{0.0, 0.0};
        double largest = 1.0;
        for (const std::int32_t d : ages) {
            const Complex inverse = Complex{1.0, 0.0} / complex_power(z, d);
            g = {g.re - inverse.re, g.im - inverse.im};
            const Complex term = inverse / z;
            slope = {slope.re + term.re * DoubleDouble(d), slope.im + term.im * DoubleDouble(d)};
            largest = std::max(largest, modulus(inverse).hi);
        }
        const Complex delta = g / slope;
        z = {z.re - delta.re, z.im - delta.im};
        step_size = modulus(delta).hi;
        error_of_value = 1e-30 * largest / modulus(slope).hi;
    }
    const double size = modulus(z).hi;
    if (std::abs(std::complex<double>(z.re.hi, z.im.hi) - estimate) > 1e-6 * size)
        return {DoubleDouble(std::abs(estimate)), 1e-9};
    return {modulus(z), (step_size + error_of_value) / size};
}

// The eigenvalues other than zero are the roots of sum over D of x^-d = 1:
// those of the matrix cut to the ages up to the last female-calf age m, the
// older ones being transient. Eigen finds them as the eigenvalues of that
// m x m block (ones below the diagonal, the birth row on top: a companion
// matrix of x^m - sum x^(m-d)) in doubles; the dominant one is dropped, and
// those that come near the largest modulus of the rest are refined, so that
// the largest is picked and known to DoubleDouble's digits. Its printed
// digits are settled by 1000 times the refinement's own error estimate (at
// least FIGURE_RELATIVE_ERROR); over 21,861 answer sets spread over all of
// them the estimate stayed below 1e-27, so ten decimals are printed. Eigen's
// doubles alone came within 1.3e-14 of the refined moduli (2,766 sets):
// near enough to pick the root, not to vouch for a tenth decimal.
void damping(const std::vector<std::int32_t>& ages, DoubleDouble lambda, AgeStructure& s)
{
    const std::int32_t m = ages.back();
    Eigen::MatrixXd block = Eigen::MatrixXd::Zero(m, m);
    for (std::int32_t a = 1; a < m; ++a)
        block(a, a - 1) = 1.0;
    for (const std::int32_t d : ages)
        block(0, d - 1) = 1.0;
    const Eigen::EigenSolver<Eigen::MatrixXd> solver(block, false);
    std::vector<std::complex<double>> roots(solver.eigenvalues().begin(), solver.eigenvalues().end());
    const auto dominant = std::min_element(roots.begin(), roots.end(), [&](const auto& x, const auto& y) {
        return std::abs(x - lambda.hi) < std::abs(y - lambda.hi);
    });
    roots.erase(dominant);
    if (roots.empty())
        return;
    double largest = 0.0;
    for (const auto& r : roots)
        largest = std::max(largest, std::abs(r));
    Refined best{0.0, 0.0};
    for (const auto& r : roots) {
        if (std::abs(r) < largest * (1.0 - 1e-6) || r.imag() < 0.0)
            continue;  // far from the largest, or the conjugate of another
        const Refined refined = refine_root(r, ages);
        if (best.modulus < refined.modulus)
            best = refined;
    }
    s.damping_ratio = lambda / best.modulus;
    // lambda's error is below 1e-29; the margin covers the error estimate's
    // own roughness.
    s.damping_error = std::max(FIGURE_RELATIVE_ERROR, 1000.0 * best.relative_error);
}

}  // namespace

AgeStructure age_structure(const std::int32_t female_calf_age[3])
{
    AgeStructure s;
    const std::vector<std::int32_t> ages = birth_ages(female_calf_age);
    if (ages.empty())
        return s;
    const DoubleDouble lambda = dominant_root(ages);
    eigenvectors(ages, lambda, s);
    std::int32_t divisor = 0;
    for (const std::int32_t d : ages)
        divisor = std::gcd(divisor, d);
    if (divisor > 1) {
        // x^-d = 1 is then a polynomial in x^divisor: every root turned by a
        // divisor-th root of unity is a root, lambda's turns too, of modulus lambda.
        s.damping_ratio = 1.0;
    } else if (ages.size() > 1) {
        damping(ages, lambda, s);
    }
    return s;
}

bool settled(const float (&herd)[AGE_CLASSES], const AgeFigures& stable_share)
{
    double total = 0.0;
    for (const float v : herd)
        total += v;
    if (!(total > 0.0) || !std::isfinite(total))
        return false;
    double sum = 0.0;
    for (std::int32_t a = 0; a < AGE_CLASSES; ++a)
        sum += std::fabs(herd[a] / total - stable_share[a].hi);
    const double distance = sum / 2.0;
    if (std::fabs(distance - SETTLED_DISTANCE) > 1e-12)
        return distance <= SETTLED_DISTANCE;
    // So near the mark that the doubles' rounding would decide (a herd of
    // age 1 alone lies on it exactly in year 197): once more in DoubleDouble,
    // against 0.01 itself (its double lies 2e-19 above), on the mark
    // counting as within.
    DoubleDouble exact_total = 0.0;
    for (const float v : herd)
        exact_total = exact_total + DoubleDouble(v);
    DoubleDouble precise = 0.0;
    for (std::int32_t a = 0; a < AGE_CLASSES; ++a) {
        const DoubleDouble difference = DoubleDouble(herd[a]) / exact_total - stable_share[a];
        precise = precise + (difference.hi < 0.0 ? -difference : difference);
    }
    const DoubleDouble mark(0.01, -2.0816681711721685e-19);
    return (precise / DoubleDouble(2.0) - mark).hi <= FIGURE_RELATIVE_ERROR;
}

ConvergenceWatch::ConvergenceWatch(const AgeStructure& structure) : stable_(structure.stable_share) {}

void ConvergenceWatch::year(std::int32_t year, const float (&herd)[AGE_CLASSES])
{
    last_year_ = year;
    if (!stable_)
        return;
    if (!settled(herd, *stable_))
        last_unsettled_year_ = year;
}

std::optional<std::int32_t> ConvergenceWatch::convergence_year() const
{
    if (!stable_ || last_year_ == 0 || last_unsettled_year_ == last_year_)
        return std::nullopt;
    return last_unsettled_year_ + 1;
}

}  // namespace herd
