// Whether a year's row of the table is true: the one rule the model's report,
// the chart's mark and herd-term's summary share, so that all three name the
// same first untrue year.
#pragma once

#include <cstdint>

namespace herd {

// The table's total: the two counts added with 32-bit wrap-around, as the
// run prints it.
std::int32_t table_total(std::int32_t females, std::int32_t males);

// A row is true when `counts_exact` holds (the model's word that every
// per-age value is the exact whole number of females of that age and each
// count the exact sum of its terms, no conversion out of the 32-bit range)
// and the total as printed is the exact sum of the two counts: a total that
// left the 32-bit range, or a count that did (-2147483648), makes the row
// untrue whatever the model said.
bool row_is_true(bool counts_exact, std::int32_t females, std::int32_t males, std::int32_t total);

}  // namespace herd
