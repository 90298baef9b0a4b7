/*
 * Adds a row's counts and judges the printed sum.
 */
#include "row_truth.h"

namespace herd {

std::int32_t table_total(std::int32_t females, std::int32_t males)
{
    // Unsigned because signed overflow is undefined: 2147483647 + 1 gives -2147483648, which
    // row_is_true rejects.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(females) + static_cast<std::uint32_t>(males));
}

bool row_is_true(bool counts_exact, std::int32_t females, std::int32_t males, std::int32_t total)
{
    return counts_exact && females >= 0 && males >= 0 && std::int64_t{females} + males == total;
}

}  // namespace herd
