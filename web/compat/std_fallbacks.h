// What Debian's Emscripten (its libc++ of the LLVM 14 days) lacks of C++20,
// put in front of every source of the page build by the compiler's -include,
// so the program's own sources stay as the native builds compile them. Each
// piece stands only where the library has none of its own.
#pragma once

#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <type_traits>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept
{
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if defined(HERD_WEB_NO_FLOAT_TO_CHARS)
namespace std {
// Fixed notation with `precision` decimals, correctly rounded as the
// standard's to_chars is: musl's printf converts exactly.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format, int precision)
{
    char text[512];
    const int n = std::snprintf(text, sizeof text, "%.*f", precision, value);
    if (n < 0 || n >= static_cast<int>(sizeof text) || n > last - first)
        return {last, errc::value_too_large};
    std::memcpy(first, text, static_cast<size_t>(n));
    return {first + n, errc{}};
}
}  // namespace std
#endif
