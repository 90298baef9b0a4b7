/*
 * Turns the end of a run into lines on the console's error stream, followed by a wait that does
 * not return. Both ways out close the channels, but a stop shows its line before that and an error
 * report after it.
 */
#include "end_of_run.h"

#include "console.h"
#include "console_parts.h"

#include <string>

namespace herd {

namespace {

void show_error_line(Console& con, std::string line)
{
    // Callers pass the text without a line end; it is added here.
    line += '\n';
    con.console_write(line.data(), static_cast<int>(line.size()), Stream::error);
}

}  // namespace

std::string_view error_message(std::int32_t code)
{
    switch (code) {
    case BUFFER_ALLOCATION_FAILED:
        return "Buffer allocation failed";
    case READ_PAST_END_OF_FILE:
        return "Attempt to read past end of file";
    case ILLEGAL_CHARACTER_IN_NUMERIC_INPUT:
        return "Illegal character in numeric input";
    }
    return {};
}

void stop_run(Console& con, std::string_view stop_text)
{
    std::string line = " STOP";
    if (!stop_text.empty()) {
        line += ' ';
        line += stop_text;
    }
    show_error_line(con, std::move(line));
    ConsoleParts::close_channels(con);
    con.wait_for_close(0);
}

void report_run_error(Console& con, std::int32_t code, std::string_view operation)
{
    ConsoleParts::close_channels(con);
    std::string_view message = error_message(code);
    show_error_line(con, "? MOLVANE Runtime Error:");
    // A code the switch does not know gives an empty message, so its number is shown instead.
    show_error_line(con, message.empty() ? "? Error " + std::to_string(code) : "? " + std::string(message));
    show_error_line(con, "? " + std::string(operation) + "(UNIT=*,...");
    con.wait_for_close(-1);
}

}  // namespace herd
