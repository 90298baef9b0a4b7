// Numbers of about 32 significant digits as the unevaluated sum of two
// doubles (hi + lo, |lo| <= half an ulp of hi), from IEEE additions and
// multiplications alone: the same digits on every machine that rounds each
// double operation once to 53 bits, which the numeric environment makes so
// (x87 code included). The figures that herd-term prints are worked out in
// these, so that the ten decimals they show can be rounded correctly.
#pragma once

#include <cmath>
#include <cstdint>

namespace herd {

struct DoubleDouble {
    double hi = 0.0;
    double lo = 0.0;

    constexpr DoubleDouble() = default;
    constexpr DoubleDouble(double value) : hi(value) {}
    constexpr DoubleDouble(double high, double low) : hi(high), lo(low) {}
};

namespace dd_detail {

// a + b exactly as hi + lo (Knuth's TwoSum).
inline DoubleDouble two_sum(double a, double b)
{
    const double s = a + b;
    const double bb = s - a;
    const double err = (a - (s - bb)) + (b - bb);
    return {s, err};
}

// a + b exactly as hi + lo, when |a| >= |b| (Dekker's Fast2Sum).
inline DoubleDouble quick_two_sum(double a, double b)
{
    const double s = a + b;
    return {s, b - (s - a)};
}

// a as two halves of 26 bits each, whose products are exact (Veltkamp).
inline DoubleDouble split(double a)
{
    const double c = 134217729.0 * a;  // 2^27 + 1
    const double high = c - (c - a);
    return {high, a - high};
}

// a * b exactly as hi + lo (Dekker), for the moderate magnitudes used here.
// Not by fma: 32-bit glibc forms it in x87 long doubles, which the 53-bit
// precision of the numeric environment would round.
inline DoubleDouble two_prod(double a, double b)
{
    const double p = a * b;
    const DoubleDouble x = split(a);
    const DoubleDouble y = split(b);
    const double err = ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo;
    return {p, err};
}

}  // namespace dd_detail

inline DoubleDouble operator+(DoubleDouble a, DoubleDouble b)
{
    const DoubleDouble s = dd_detail::two_sum(a.hi, b.hi);
    const DoubleDouble t = dd_detail::two_sum(a.lo, b.lo);
    DoubleDouble r = dd_detail::quick_two_sum(s.hi, s.lo + t.hi);
    return dd_detail::quick_two_sum(r.hi, r.lo + t.lo);
}

inline DoubleDouble operator-(DoubleDouble a) { return {-a.hi, -a.lo}; }
inline DoubleDouble operator-(DoubleDouble a, DoubleDouble b) { return a + (-b); }

inline DoubleDouble operator*(DoubleDouble a, DoubleDouble b)
{
    DoubleDouble p = dd_detail::two_prod(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return dd_detail::quick_two_sum(p.hi, p.lo);
}

inline DoubleDouble operator/(DoubleDouble a, DoubleDouble b)
{
    // Two corrections of the double quotient, each by the exact remainder.
    const double q1 = a.hi / b.hi;
    DoubleDouble r = a - b * DoubleDouble(q1);
    const double q2 = r.hi / b.hi;
    r = r - b * DoubleDouble(q2);
    const double q3 = r.hi / b.hi;
    return DoubleDouble(dd_detail::quick_two_sum(q1, q2)) + DoubleDouble(q3);
}

inline bool operator<(DoubleDouble a, DoubleDouble b) { return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo); }

// x^n for n >= 0 by squaring: at most 16 products for n up to 255.
inline DoubleDouble power(DoubleDouble x, std::int32_t n)
{
    DoubleDouble result = 1.0;
    for (; n > 0; n >>= 1) {
        if (n & 1)
            result = result * x;
        x = x * x;
    }
    return result;
}

// The square root of x >= 0: the double root, corrected once by Newton's
// method in DoubleDouble.
inline DoubleDouble sqrt_of(DoubleDouble x)
{
    if (x.hi <= 0.0)
        return 0.0;
    const double s = std::sqrt(x.hi);
    return DoubleDouble(s) + (x - DoubleDouble(s) * DoubleDouble(s)) / DoubleDouble(2.0 * s);
}

// The natural logarithm of x >= 1/2 and at most a few, by the series
// ln x = 2 (z + z^3/3 + z^5/5 + ...) with z = (x - 1) / (x + 1), |z| <= 1/3:
// summed until a term no longer reaches the last digit.
inline DoubleDouble log_of(DoubleDouble x)
{
    const DoubleDouble z = (x - DoubleDouble(1.0)) / (x + DoubleDouble(1.0));
    const DoubleDouble z2 = z * z;
    DoubleDouble odd_power = z;
    DoubleDouble sum = z;
    for (int k = 3; k < 400; k += 2) {
        odd_power = odd_power * z2;
        const DoubleDouble term = odd_power / DoubleDouble(static_cast<double>(k));
        sum = sum + term;
        if (std::fabs(term.hi) <= std::fabs(sum.hi) * 1e-34)
            break;
    }
    return sum * DoubleDouble(2.0);
}

}  // namespace herd
