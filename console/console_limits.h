// Sizes and stops that several parts of the console must agree on.
#pragma once

namespace herd {

// What one console_read_line delivers at most: 254 characters and CR LF,
// with room to spare for the terminating byte.
inline constexpr int READ_ROOM = 256;

// Tab stops are every eight columns, for the typed Tab key and for a tab
// the reader meets in a record alike.
inline constexpr int TAB_STOP = 8;

}  // namespace herd
