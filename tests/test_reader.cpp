#include "console/reader.h"
#include "console/console_parts.h"
#include "term/term_host.h"
#include "tests/support/scripted_host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace herd;
using herd::test::exit_status_of;
using herd::test::ProcessEnded;
using herd::test::ScriptedHost;

namespace {

// A target value no row reads, so "unchanged" can be told from a value.
constexpr std::int32_t UNTOUCHED = -123456789;
const std::string UNCHANGED = "unchanged";
const std::string ILLEGAL = "? Illegal character in numeric input";
const std::string PAST_END = "? Attempt to read past end of file";
const std::string NO_BUFFER = "? Buffer allocation failed";

// Make the process end once the report is shown: closing asks to save, since
// the report changed the text.
void script_close(ScriptedHost& h)
{
    h.close();
    h.save_answers.push_back(SaveAnswer::no);
}

// The last three lines of the store must be a READ report; its message line.
std::string report_message(const ScriptedHost& h)
{
    const std::vector<std::string> l = h.lines();
    if (l.size() < 3)
        return "no report";
    const std::size_t n = l.size();
    EXPECT_EQ(l[n - 3], "? MOLVANE Runtime Error:");
    EXPECT_EQ(l[n - 1], "? READ(UNIT=*,...");
    return l[n - 2];
}

// `reads` reads in a row, each into a fresh UNTOUCHED target: the value read,
// UNCHANGED, or the message line of the report that ended the process.
std::vector<std::string> run_reads(ScriptedHost& h, int reads)
{
    std::vector<std::string> out;
    for (int i = 0; i < reads; ++i) {
        std::int32_t target = UNTOUCHED;
        try {
            read_integer(h.console, target);
        } catch (const ProcessEnded& e) {
            EXPECT_EQ(e.status, -1);
            EXPECT_EQ(target, UNTOUCHED) << "nothing is stored by a failing read";
            out.push_back(report_message(h));
            return out;
        }
        out.push_back(target == UNTOUCHED ? UNCHANGED : std::to_string(target));
    }
    return out;
}

std::vector<std::string> read_source(const std::vector<std::string>& lines, int reads, ScriptedHost& h)
{
    h.feed_lines(std::deque<std::string>(lines.begin(), lines.end()));
    script_close(h);
    return run_reads(h, reads);
}

struct TypedLines {
    const char* label;
    std::vector<std::string> lines;    // the line source, in order
    std::vector<std::string> results;  // one per read
};

// Every row must use up exactly its lines: a read that stopped early or
// wanted more shows up as lines left over or as a read past the end.
const TypedLines TYPED_LINES[] = {
    {"plain", {"42"}, {"42"}},
    {"plus sign", {"+42"}, {"42"}},
    {"leading zeros", {"0042"}, {"42"}},
    {"blanks around", {"  42  "}, {"42"}},
    {"negative", {"-7"}, {"-7"}},
    {"minus zero", {"-0"}, {"0"}},
    {"blank ends the value; rest dropped", {"12 34", "56"}, {"12", "56"}},
    {"comma ends the value; rest dropped", {"12,34", "56"}, {"12", "56"}},
    {"slash ends the value; rest dropped", {"12/34", "56"}, {"12", "56"}},
    {"empty and blank lines passed over", {"", "   ", "", "42"}, {"42"}},
    {"comma alone", {","}, {UNCHANGED}},
    {"comma then value", {",5"}, {UNCHANGED}},
    {"blanks then comma", {"   ,5"}, {UNCHANGED}},
    {"slash alone", {"/"}, {UNCHANGED}},
    {"slash then value", {"/5"}, {UNCHANGED}},
    {"slash after blank lines", {"", "  /", "8"}, {UNCHANGED, "8"}},
    {"repeat count", {"3*5"}, {"5"}},
    {"repeat count not examined", {"x*5"}, {"5"}},
    {"repeat count that wraps", {"99999999999*5"}, {"5"}},
    {"asterisk first is part of the count", {"**5"}, {"5"}},
    {"two repeat counts", {"3*4*5"}, {"5"}},
    {"repeat then blanks", {"3*   5"}, {"5"}},
    {"repeat, value on the next line", {"3*", "5"}, {"5"}},
    {"repeat, blank lines, value", {"3*  ", "", "  ", "7"}, {"7"}},
    {"repeat then comma", {"3*,"}, {UNCHANGED}},
    {"repeat then slash", {"3*/"}, {UNCHANGED}},
    {"asterisk first", {"*5"}, {ILLEGAL}},
    {"point", {"1.5"}, {ILLEGAL}},
    {"exponent", {"1e3"}, {ILLEGAL}},
    {"trailing letter", {"5a"}, {ILLEGAL}},
    {"hex", {"0x1F"}, {ILLEGAL}},
    {"two signs", {"++5"}, {ILLEGAL}},
    {"sign after digits", {"5-"}, {ILLEGAL}},
    {"apostrophes", {"'5'"}, {ILLEGAL}},
    {"repeat then bad value", {"3*x"}, {ILLEGAL}},
    {"bad value after a good read", {"1", "abc"}, {"1", ILLEGAL}},
    {"minus alone", {"-"}, {"0"}},
    {"plus alone", {"+"}, {"0"}},
    {"largest", {"2147483647"}, {"2147483647"}},
    {"wraps to smallest", {"2147483648"}, {"-2147483648"}},
    {"2^32 wraps to 0", {"4294967296"}, {"0"}},
    {"2^32+5", {"4294967301"}, {"5"}},
    {"below smallest wraps", {"-2147483649"}, {"2147483647"}},
    {"twenty digits", {"98765432109876543210"}, {"-450461974"}},
    {"254 nines", {std::string(254, '9')}, {"-1"}},
    {"254 blanks, then the value cut off", {std::string(254, ' ') + "7" + std::string(45, '8'), "9"}, {"9"}},
    {"line feed inside: rest is the next record", {"12\n34"}, {"12", "34"}},
    {"line feed inside, same read goes on", {"  \n 5"}, {"5"}},
    {"line feed inside after the value is dropped only to it", {"1 2\n3 4", "5"}, {"1", "3", "5"}},
    {"carriage return dropped", {"4\r2"}, {"42"}},
    {"carriage returns everywhere", {"\r\r-\r1\r"}, {"-1"}},
    {"tab is blank space", {"\t42"}, {"42"}},
    {"tab ends the value", {"4\t2", "6"}, {"4", "6"}},
    {"tabs past any first buffer size", {std::string(60, '\t') + "31"}, {"31"}},
    {"line source dry", {}, {PAST_END}},
    {"dry after blank lines", {"", "  "}, {PAST_END}},
    {"dry after a repeat count", {"3*"}, {PAST_END}},
    {"dry after a slash read", {"/"}, {UNCHANGED, PAST_END}},
};

TEST(Reader, TypedLinesFromALineSource)
{
    for (const TypedLines& row : TYPED_LINES) {
        ScriptedHost h;
        EXPECT_EQ(read_source(row.lines, static_cast<int>(row.results.size()), h), row.results) << row.label;
        EXPECT_TRUE(h.source_lines().empty()) << row.label << ": lines left unread";
    }
}

// herd-term's answers as they come on its standard input, through its own
// line source: lines ended by CR LF, as a Windows editor or a serial line
// writes them, read as if ended by LF alone (the CR is dropped).
struct StreamInput {
    const char* label;
    std::string input;
    std::vector<std::string> results;
};

const StreamInput STREAM_INPUT[] = {
    {"LF alone", "2\n3\n", {"2", "3"}},
    {"CR LF after each answer", "2\r\n3\r\n4\r\n", {"2", "3", "4"}},
    {"LF and CR LF mixed", "1\n2\r\n3\n", {"1", "2", "3"}},
    {"empty CR LF lines passed over", "\r\n\r\n7\r\n", {"7"}},
    {"blank CR LF line passed over", "   \r\n5\r\n", {"5"}},
    {"comma keeps the default", ",\r\n5\r\n", {UNCHANGED, "5"}},
    {"slash keeps the default", "/\r\n", {UNCHANGED}},
    {"blank ends the value, rest dropped", "12 34\r\n56\r\n", {"12", "56"}},
    {"repeat count, value on the next line", "3*\r\n5\r\n", {"5"}},
    {"CR CR LF", "9\r\r\n", {"9"}},
    {"CR inside a number dropped", "4\r2\r\n", {"42"}},
    {"letter after a CR is still illegal", "5\rx\r\n", {ILLEGAL}},
    {"last line ends in CR without LF", "2\r\n3\r", {"2", "3"}},
    {"CR LF only, then the end", "\r\n", {PAST_END}},
    {"end part-way through the answers", "2\r\n", {"2", PAST_END}},
    {"CR as the 254th character, dropped", std::string(252, ' ') + "7\r\n", {"7"}},
    {"CR as the 255th character, past what is read", std::string(253, ' ') + "7\r\n", {"7"}},
};

TEST(Reader, CrLfInputToTheTerminalProgram)
{
    for (const StreamInput& row : STREAM_INPUT) {
        std::string input = row.input;
        std::FILE* in = ::fmemopen(input.data(), input.size(), "r");
        ASSERT_NE(in, nullptr);
        StreamLineSource source(in);
        ScriptedHost h;
        h.console.set_line_source(&source);
        script_close(h);
        EXPECT_EQ(run_reads(h, static_cast<int>(row.results.size())), row.results) << row.label;
        EXPECT_EQ(std::fgetc(in), EOF) << row.label << ": input left unread";
        std::fclose(in);
    }
}

TEST(Reader, TabsOpenToTheNextMultipleOfEightInTheRecord)
{
    struct {
        const char* line;
        std::string record;
    } const cases[] = {
        {"\t5", std::string(8, ' ') + "5"},
        {"1\t5", "1" + std::string(7, ' ') + "5"},
        {"1234567\t5", "1234567 5"},
        {"12345678\t5", "12345678" + std::string(8, ' ') + "5"},
        {"1\r\t5", "1" + std::string(7, ' ') + "5"},  // the dropped CR takes no column
        {"\t\t5", std::string(16, ' ') + "5"},
    };
    for (const auto& c : cases) {
        ScriptedHost h;
        std::int32_t target = UNTOUCHED;
        h.feed_lines({c.line});
        read_integer(h.console, target);
        const ByteBuffer& record = ConsoleParts::reader(h.console).record;
        EXPECT_EQ(std::string(record.data(), record.size()), c.record) << c.line;
    }
}

// The same road through the real console: keys typed into the window, Enter
// releasing the waiting read.
TEST(Reader, TypedWithKeys)
{
    {
        ScriptedHost h;
        h.type_line("  -42 x");
        std::int32_t target = 0;
        read_integer(h.console, target);
        EXPECT_EQ(target, -42);
        EXPECT_EQ(h.lines(), std::vector<std::string>{"  -42 x"});
    }
    {
        // Ctrl+Enter puts a line feed inside the line: the second read takes
        // what follows it without waiting for another key.
        ScriptedHost h;
        h.type("12\n34");
        h.enter();
        std::int32_t first = 0;
        std::int32_t second = 0;
        read_integer(h.console, first);
        EXPECT_EQ(h.queued(), 0u);
        read_integer(h.console, second);  // the script is empty: a wait would throw
        EXPECT_EQ(first, 12);
        EXPECT_EQ(second, 34);
    }
    {
        // An empty line and a line of blanks: passed over, kept on the console.
        ScriptedHost h;
        h.enter();
        h.type_line("    ");
        h.type_line("8");
        std::int32_t target = 0;
        read_integer(h.console, target);
        EXPECT_EQ(target, 8);
        EXPECT_EQ(h.lines(), (std::vector<std::string>{"", "    ", "8"}));
    }
    {
        // 300 characters whose first 254 are blanks: only blanks are delivered.
        ScriptedHost h;
        h.type(std::string(254, ' ') + "7" + std::string(45, '8'));
        h.enter();
        h.type_line("9");
        std::int32_t target = 0;
        read_integer(h.console, target);
        EXPECT_EQ(target, 9);
        ASSERT_EQ(h.lines().size(), 2u);
        EXPECT_EQ(h.lines()[0].size(), 300u);  // the rest stays on the console
    }
    {
        // A line ended before the read waits is never delivered.
        ScriptedHost h;
        h.console.key_char('5');
        h.console.key_char('\r');
        h.type_line("6");
        std::int32_t target = 0;
        read_integer(h.console, target);
        EXPECT_EQ(target, 6);
    }
    {
        // A slash drops the rest of its line: the next read waits for keys.
        ScriptedHost h;
        h.type_line("12/34");
        std::int32_t target = 1;
        read_integer(h.console, target);
        EXPECT_EQ(target, 12);
        EXPECT_THROW(read_integer(h.console, target), herd::test::ScriptExhausted);
        EXPECT_EQ(target, 12);
    }
}

TEST(Reader, IllegalCharacterTypedEndsTheRunWithTheReport)
{
    ScriptedHost h;
    h.console.console_write(" ENTER No. OF TIME STEPS", 24);
    h.type_line("abc");
    script_close(h);
    std::int32_t target = 3;
    EXPECT_EQ(exit_status_of([&] { read_integer(h.console, target); }), -1);
    EXPECT_EQ(target, 3);
    EXPECT_EQ(h.lines(), (std::vector<std::string>{" ENTER No. OF TIME STEPS", "abc", "? MOLVANE Runtime Error:",
                                                   ILLEGAL, "? READ(UNIT=*,..."}));
    EXPECT_TRUE(ConsoleParts::run_finished(h.console));
}

TEST(Reader, DryLineSourceEndsTheRunWithTheReport)
{
    ScriptedHost h;
    h.feed_lines({});
    h.no_more_events = true;  // the terminal's shape: no window to leave open
    std::int32_t target = 3;
    EXPECT_EQ(exit_status_of([&] { read_integer(h.console, target); }), -1);
    EXPECT_EQ(target, 3);
    EXPECT_EQ(h.lines(), (std::vector<std::string>{"? MOLVANE Runtime Error:", PAST_END, "? READ(UNIT=*,..."}));
}

TEST(Reader, StorageThatCannotBeHadEndsTheRunWithTheReport)
{
    struct {
        const char* label;
        int allowed;
        std::string line;
    } const cases[] = {
        {"no record", 0, "42"},
        {"no value text", 1, "42"},
        {"record cannot grow", 1, std::string(40, '\t') + "1"},
    };
    for (const auto& c : cases) {
        ScriptedHost h;
        herd::test::granted_allocations = c.allowed;
        ConsoleParts::set_allocator(h.console, herd::test::refuse_after_granted);
        // A line source, so that tabs reach the reader as tabs.
        h.feed_lines({c.line});
        script_close(h);
        std::int32_t target = 3;
        EXPECT_EQ(exit_status_of([&] { read_integer(h.console, target); }), -1) << c.label;
        EXPECT_EQ(target, 3) << c.label;
        EXPECT_EQ(report_message(h), NO_BUFFER) << c.label;
        EXPECT_FALSE(ConsoleParts::reader(h.console).record.allocated()) << c.label << ": released by the report";
    }
}

TEST(Reader, BuffersAreKeptFromOneReadToTheNext)
{
    ScriptedHost h;
    h.feed_lines({"1", "2"});
    std::int32_t target = 0;
    read_integer(h.console, target);
    const char* record = ConsoleParts::reader(h.console).record.data();
    const char* value = ConsoleParts::reader(h.console).value_text.data();
    read_integer(h.console, target);
    EXPECT_EQ(target, 2);
    EXPECT_EQ(ConsoleParts::reader(h.console).record.data(), record);
    EXPECT_EQ(ConsoleParts::reader(h.console).value_text.data(), value);
}

}  // namespace
