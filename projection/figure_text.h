// A figure as herd-term prints it, every digit right: the figures are worked
// out in DoubleDouble, and their text is rounded from that, never from a
// double, whose own rounding may already have crossed a decimal boundary.
#pragma once

#include "double_double.h"

#include <string>

namespace herd {

// How far from the true value a figure may be, relative to it. The figures
// of this folder keep well inside it: their worst case is near 1e-29.
inline constexpr double FIGURE_RELATIVE_ERROR = 1e-24;

// The decimals printed where the figure allows them.
inline constexpr int FIGURE_DECIMALS = 10;

// A whole number (held exactly) without decimals; any other value with
// `decimals` decimals, rounded to nearest from the figure within its error
// bound. Where the bound cannot settle the last digit (the figure lies
// within 1e-24 of a half-way point), fewer decimals, as many as it settles.
// A point for the decimals whatever the locale.
// `relative_error` is the figure's own bound where it is looser.
std::string figure_text(DoubleDouble value, int decimals = FIGURE_DECIMALS,
                        double relative_error = FIGURE_RELATIVE_ERROR);

}  // namespace herd
