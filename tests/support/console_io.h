// Writing to a console as the run does, from a test.
#pragma once

#include "console/console.h"

#include <string_view>

namespace herd::test {

// `s` through console_write: records, line ends and all.
inline void write(Console& con, std::string_view s)
{
    con.console_write(s.data(), static_cast<int>(s.size()));
}

}  // namespace herd::test
