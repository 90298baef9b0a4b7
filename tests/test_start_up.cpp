// The start-up's reading of the command line.
#include "app/start_console_host.h"

#include <gtest/gtest.h>

#include <utility>

using namespace herd;

TEST(CommandLineTail, SkipsTheProgramName)
{
    // An opening quote makes blanks part of the name up to the closing quote, so an unclosed one
    // takes the whole line and leaves an empty tail.
    const std::pair<const char*, const char*> cases[] = {
        {"herd", ""},
        {"herd  a b", "a b"},
        {"herd\t\t x", "x"},
        {"\"/opt/my apps/herd\" \t-x y", "-x y"},
        {"\"unclosed name", ""},
        {"", ""},
    };
    for (const auto& [line, tail] : cases)
        EXPECT_EQ(command_line_tail(line), tail) << line;
}
