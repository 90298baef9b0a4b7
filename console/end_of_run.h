// How a run ends: the stop line, or the run-time error report, and then the
// wait until the user closes the console.
#pragma once

#include <cstdint>
#include <string_view>

namespace herd {

class Console;

// Show " STOP" (plus a blank and the text when it is not empty), close the
// channels, then wait_for_close(0). Never returns.
[[noreturn]] void stop_run(Console& con, std::string_view stop_text);

// Close the channels, show the three report lines for `code` and the failed
// operation ("READ" or "WRITE"), then wait_for_close(-1). Never returns.
[[noreturn]] void report_run_error(Console& con, std::int32_t code, std::string_view operation);

// The text of an error code, empty for an unknown one.
std::string_view error_message(std::int32_t code);

}  // namespace herd
