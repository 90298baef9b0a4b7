#include "process/numeric_environment.h"

#include <cfenv>
#include <cstdint>

namespace herd {

namespace {

#if defined(__i386__) || defined(__x86_64__)
// The SSE unit always works in the operands' own precision, but x87 code
// (long double, or a 32-bit build without SSE) would otherwise round to 64
// bits: precision control 10b gives the 53-bit significand of binary64.
void set_x87_double_precision()
{
    constexpr std::uint16_t PRECISION_CONTROL_MASK = 0x0300;
    constexpr std::uint16_t PRECISION_53_BITS = 0x0200;
    std::uint16_t control = 0;
    asm volatile("fnstcw %0" : "=m"(control));
    control = static_cast<std::uint16_t>((control & ~PRECISION_CONTROL_MASK) | PRECISION_53_BITS);
    asm volatile("fldcw %0" : : "m"(control));
}
#endif

}  // namespace

void set_numeric_environment()
{
    // Start from the default environment so that flush-to-zero or a rounding
    // mode inherited from elsewhere cannot survive.
    std::fesetenv(FE_DFL_ENV);
    std::fesetround(FE_TONEAREST);
    std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__GLIBC__)
    fedisableexcept(FE_ALL_EXCEPT);
#endif
#if defined(__i386__) || defined(__x86_64__)
    set_x87_double_precision();
#endif
}

}  // namespace herd
