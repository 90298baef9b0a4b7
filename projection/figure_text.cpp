#include "figure_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace herd {

namespace {

// n / 10^decimals in fixed notation.
std::string scaled_text(std::uint64_t n, int decimals)
{
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    std::string text(digits, end);
    if (decimals == 0)
        return text;
    if (text.size() <= static_cast<std::size_t>(decimals))
        text.insert(0, static_cast<std::size_t>(decimals) + 1 - text.size(), '0');
    text.insert(text.size() - static_cast<std::size_t>(decimals), 1, '.');
    return text;
}

}  // namespace

std::string figure_text(DoubleDouble value, int decimals, double relative_error)
{
    if (value.hi < 0.0)
        return "-" + figure_text(-value, decimals, relative_error);
    if (value.lo == 0.0 && value.hi == std::floor(value.hi) && value.hi < 1e15)
        return scaled_text(static_cast<std::uint64_t>(value.hi), 0);
    constexpr double EXACT_WHOLE_LIMIT = 4503599627370496.0;  // 2^52
    for (int k = decimals; k >= 0; --k) {
        double scale = 1.0;  // 10^k, exact up to 10^22
        for (int i = 0; i < k; ++i)
            scale *= 10.0;
        const DoubleDouble w = value * DoubleDouble(scale);
        if (!(w.hi < EXACT_WHOLE_LIMIT))
            continue;
        // w.hi - whole and that less a half are exact, so the sign of the
        // distance from the half-way point is the sign of the true one.
        const double whole = std::floor(w.hi);
        const double from_half = ((w.hi - whole) - 0.5) + w.lo;
        // The scaling's own rounding is far inside the bound.
        const double bound = w.hi * relative_error + 1e-30;
        if (std::fabs(from_half) <= bound && k > 0)
            continue;
        return scaled_text(static_cast<std::uint64_t>(whole) + (from_half > 0.0 ? 1 : 0), k);
    }
    return "?";  // only for a figure far beyond any this program forms
}

}  // namespace herd
