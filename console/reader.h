// Free-form input of one integer from the console.
#pragma once

#include <cstdint>

namespace herd {

class Console;

// Read one 32-bit integer into `target`, starting on a fresh input record and
// dropping whatever follows the value on its record. A null value (",") or a
// slash leaves `target` as it was. A failure never returns: it ends the run
// with the run-time error report (kind READ).
void read_integer(Console& con, std::int32_t& target);

}  // namespace herd
