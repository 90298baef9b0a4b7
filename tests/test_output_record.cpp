/*
 * Checks which lines the console stores when records are written from item lists, from edit
 * patterns or as raw bytes. Each test drives the console inside a ScriptedHost and compares
 * host.lines() with text written out by hand or made by snprintf. The layout tests come first,
 * then those on splitting, buffer growth and attending to events. The last ones replace the
 * console's allocator before writing, so that memory runs out at a chosen point, and check that
 * the part already built and then the report appear before the run ends.
 */
#include "console/output_record.h"
#include "console/console_parts.h"
#include "tests/support/scripted_host.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include <cstdio>
#include <cstring>
#include <iterator>

using namespace herd;
using herd::test::ScriptedHost;

namespace {

// The write is kept as a function so that each case can be run later against a console of its own.
struct RecordCase {
    const char* label;
    std::function<void(Console&)> write;
    std::string expected;
};

// The blanks at both ends count. A free-form record puts one more blank in front, which is why the
// stored prompts begin with two.
const std::string FEMALE = " MOTHERS AGE WHEN FEMALE CALF ";
const std::string MALE = " MOTHERS AGE WHEN MALE CALF ";
const std::string BORN = " IS BORN";
const std::string HEADING = "      YEAR    FEMALES        MALES       TOTAL ";

// Four fields of width 11 make a line of 44 characters, with nothing added in front, unlike a
// free-form record.
void row(Console& c, std::int32_t a, std::int32_t b, std::int32_t d, std::int32_t e)
{
    write_with_pattern(c, TABLE_ROW_PATTERN, {a, b, d, e});
}

TEST(OutputRecord, LayoutsOfEveryRecordTheRunWrites)
{
    // In free form the record starts with a blank, and an integer takes one blank plus a place for
    // its sign, which stays blank unless negative. Text after an integer takes one blank, text
    // after text none. So -12, 0, "x" gives "  -12  0 x": the record's blank, " -12", "  0" and "
    // x".
    const RecordCase cases[] = {
        {"female prompt 1",
         [](Console& c) { write_free_form(c, {Item::of_text(FEMALE), Item::of_integer(1), Item::of_text(BORN)}); },
         "  MOTHERS AGE WHEN FEMALE CALF   1  IS BORN"},
        {"male prompt 3",
         [](Console& c) { write_free_form(c, {Item::of_text(MALE), Item::of_integer(3), Item::of_text(BORN)}); },
         "  MOTHERS AGE WHEN MALE CALF   3  IS BORN"},
        {"time steps", [](Console& c) { write_free_form(c, {Item::of_text(" ENTER No. OF TIME STEPS")}); },
         "  ENTER No. OF TIME STEPS"},
        {"heading", [](Console& c) { write_free_form(c, {Item::of_text(HEADING)}); },
         "       YEAR    FEMALES        MALES       TOTAL "},
        {"negative integer takes one blank",
         [](Console& c) { write_free_form(c, {Item::of_integer(-12), Item::of_integer(0), Item::of_text("x")}); },
         "  -12  0 x"},
        {"text after text has no blank",
         [](Console& c) { write_free_form(c, {Item::of_text("ab"), Item::of_text("cd")}); }, " abcd"},
        {"int32 extremes free-form",
         [](Console& c) { write_free_form(c, {Item::of_integer(INT_MIN), Item::of_integer(INT_MAX)}); },
         "  -2147483648  2147483647"},
        {"empty free-form record", [](Console& c) { write_free_form(c, {}); }, " "},
        {"row year 1", [](Console& c) { row(c, 1, 1, 0, 1); },
         "          1          1          0          1"},
        {"row negative", [](Console& c) { row(c, 56, -5, -123456, 7); },
         "         56         -5    -123456          7"},
        {"row int32 extremes touch", [](Console& c) { row(c, INT_MIN, INT_MIN, INT_MAX, 0); },
         "-2147483648-2147483648 2147483647          0"},
    };
    for (const RecordCase& rc : cases) {
        ScriptedHost host;
        rc.write(host.console);
        // The count is checked with an assertion because the next line reads the first entry.
        ASSERT_EQ(host.lines().size(), 1u) << rc.label;
        EXPECT_EQ(host.lines()[0], rc.expected) << rc.label;
    }
}

TEST(OutputRecord, PromptColumnsAndLengths)
{
    ScriptedHost host;
    for (int k = 1; k <= 3; ++k)
        write_free_form(host.console, {Item::of_text(MALE), Item::of_integer(k), Item::of_text(BORN)});
    write_free_form(host.console, {Item::of_text(HEADING)});
    row(host.console, 10, 52, 52, 104);
    const auto l = host.lines();
    // The length is 1 for the leading blank, 28 for the text, 3 for the number, 1 for the blank
    // after it and 8 for " IS BORN", together 41.
    EXPECT_EQ(l[2].size(), 41u);
    EXPECT_EQ(l[2][31], '3');  // column 32
    EXPECT_EQ(l[3].size(), 48u);
    // The heading's trailing blank must survive: its 47 characters and the leading blank make 48.
    EXPECT_EQ(l[3].back(), ' ');
    EXPECT_EQ(l[3].substr(7, 4), "YEAR");
    EXPECT_EQ(l[4].size(), 44u);
}

TEST(OutputRecord, PatternReadFromItsTextWhenNotPrepared)
{
    // These patterns carry only their text and no prepared steps, so the fields must be read from
    // the text. The digits before the parenthesis leave no trace in the output.
    const EditPattern from_text{"55(4I11)"};
    const EditPattern two_fields{"7(2I4)"};
    const EditPattern narrow{"(I3)"};
    const EditPattern min_digits{"(I6.3)"};
    ScriptedHost host;
    write_with_pattern(host.console, from_text, {1, 1, 0, 1});
    write_with_pattern(host.console, two_fields, {1, 2, 3});  // values remain: a second record
    // The number -1234 needs five characters and the field has three, so the whole field is filled
    // with asterisks and no digits are cut off.
    write_with_pattern(host.console, narrow, {-1234});
    // The minimum of three digits does not include the sign: -7 becomes "-007", which two blanks
    // bring to width 6.
    write_with_pattern(host.console, min_digits, {-7});
    const auto l = host.lines();
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[0], "          1          1          0          1");
    EXPECT_EQ(l[1], "   1   2");
    EXPECT_EQ(l[2], "   3");
    EXPECT_EQ(l[3], "***");
    EXPECT_EQ(l[4], "  -007");
}

// The same values row after row through patterns that differ only in width
// or minimum digits, in turn: each field is the one its own pattern makes,
// never one made for the row before. The expected text comes from printf,
// whose precision is the minimum number of digits.
TEST(OutputRecord, RepeatedValuesFollowEachPatternsWidthAndDigits)
{
    // The first and fourth patterns are alike, and the prepared table pattern has the same shape,
    // so a return to an earlier layout is tried as well as a change.
    const EditPattern patterns[] = {{"(4I11)"}, {"(4I12)"}, {"(4I11.10)"}, {"(4I11)"},
                                    {"(4I16)"}, {"(4I10)"}, {"(4I11.3)"},  TABLE_ROW_PATTERN};
    struct Field {
        int width;
        int digits;
    };
    // Entry for entry this must follow the patterns above, because both arrays are read with the
    // same index.
    const Field fields[] = {{11, 1}, {12, 1}, {11, 10}, {11, 1}, {16, 1}, {10, 1}, {11, 3}, {11, 1}};
    // The second row keeps the first row's 7, and the third keeps all but the first value of the
    // second, so some columns repeat while others change.
    const std::int32_t rows[][4] = {{7, INT_MIN, INT_MIN, INT_MIN}, {7, -5, 0, INT_MAX}, {123456, -5, 0, INT_MAX}};
    ScriptedHost host;
    std::vector<std::string> expected;
    for (const auto& values : rows) {
        for (int p = 0; p < static_cast<int>(std::size(patterns)); ++p) {
            write_with_pattern(host.console, patterns[p], {values[0], values[1], values[2], values[3]});
            std::string line;
            for (const std::int32_t v : values) {
                char text[64];
                std::snprintf(text, sizeof text, "%*.*d", fields[p].width, fields[p].digits, v);
                // Unlike the pattern, printf widens a field that is too narrow. INT_MIN takes 11
                // characters, so at width 10 ten asterisks are expected instead.
                line += std::strlen(text) > static_cast<std::size_t>(fields[p].width)
                            ? std::string(static_cast<std::size_t>(fields[p].width), '*')
                            : std::string(text);
            }
            expected.push_back(line);
        }
    }
    EXPECT_EQ(host.lines(), expected);
}

// Values one more than the row before, as the year column is, across every
// carry a field can take (into a blank, through leading zeros, to ten
// digits), with a pattern of another width or minimum in between, a step
// back and a step of two: each field as printf makes it.
TEST(OutputRecord, ValuesCountingUpCarryAsPrintfDoes)
{
    const EditPattern patterns[] = {TABLE_ROW_PATTERN, {"(4I11.4)"}, {"(4I11.10)"}, {"(4I12)"}};
    const int widths[] = {11, 11, 11, 12};
    const int digits[] = {1, 4, 10, 1};
    // Each start is two below a change, or near it: -2 runs through -1 to 0, 8 to 10, 999999998 to
    // ten digits, and the last one ends exactly at INT_MAX.
    const std::int32_t starts[] = {-2, 8, 98, 998, 9998, 99999998, 999999998, INT_MAX - 2};
    ScriptedHost host;
    std::vector<std::string> expected;
    // The third column stays at 5 while the others count, so a field that does not change stands
    // between fields that do. All values fit their widths, so no asterisks are needed here.
    const auto put = [&](int p, std::int32_t v) {
        write_with_pattern(host.console, patterns[p], {v, v, 5, v});
        std::string line;
        for (const std::int32_t f : {v, v, 5, v}) {
            char text[64];
            std::snprintf(text, sizeof text, "%*.*d", widths[p], digits[p], f);
            line += text;
        }
        expected.push_back(line);
    };
    for (int p = 0; p < static_cast<int>(std::size(patterns)); ++p) {
        for (const std::int32_t start : starts) {
            for (std::int32_t k = 0; k < 3; ++k)
                put(p, start + k);
            // After start + 2 has been written with this pattern, the same value goes through
            // another one, and the next call steps back by one with the first pattern.
            put(p == 0 ? 1 : 0, start + 2);  // another pattern between, then on with this one
            put(p, start + 1);
            // This gives the step of two, from start + 1 to start + 3. For the start at INT_MAX -
            // 2 the sum would overflow, so that step is left out.
            if (start <= INT_MAX - 4)
                put(p, start + 3);
        }
    }
    EXPECT_EQ(host.lines(), expected);
}

TEST(ConsoleWrite, StripsOneLineFeedThenOneCarriageReturn)
{
    // At most one of each is removed, and the line feed is looked for first. In "a\n\r" the last
    // byte is not a line feed, so only the carriage return goes and "a\n" stays.
    struct {
        const char* in;
        const char* stored;
    } const cases[] = {
        {"a\r\n", "a"}, {"a\n", "a"}, {"a\r", "a"}, {"a\n\n", "a\n"}, {"a\r\n\r\n", "a\r\n"},
        {"a\n\r", "a\n"}, {"", ""}, {"\r\n", ""}, {"x\ny", "x\ny"},
    };
    for (const auto& c : cases) {
        ScriptedHost host;
        const int n = static_cast<int>(std::string(c.in).size());
        // The result counts the bytes handed in, not those stored: "a\r\n" returns 3 although only
        // "a" is kept.
        EXPECT_EQ(host.console.console_write(c.in, n), n) << c.in;
        // An empty write still adds a line, as does one holding nothing but the ending.
        ASSERT_EQ(host.lines().size(), 1u);
        EXPECT_EQ(host.lines()[0], c.stored);
    }
}

TEST(OutputRecord, LongRecordCrossesTheTransferBufferAsSeveralLines)
{
    ScriptedHost host;
    const std::string text(300, 'x');
    write_free_form(host.console, {Item::of_text(text)});
    const auto l = host.lines();
    // The blank and the 300 characters do not fit one transfer of 256 bytes. Each transfer is
    // stored as a line, so 45 characters are left for the second.
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].size(), 256u);  // the blank and 255 x
    EXPECT_EQ(l[1], std::string(45, 'x'));
}

TEST(OutputRecord, RecordBufferGrowsInSteps)
{
    ScriptedHost host;
    write_free_form(host.console, {Item::of_text("short")});
    EXPECT_EQ(ConsoleParts::output(host.console).record().capacity(), 1024u);
    write_free_form(host.console, {Item::of_text(std::string(5000, 'y'))});
    // The buffer is kept from the first record and grows by a whole step of 8192, not to the exact
    // size needed; the 9216 bytes then hold the long record with room to spare.
    EXPECT_EQ(ConsoleParts::output(host.console).record().capacity(), 1024u + 8192u);
    // The bytes make 19 full transfers and one of 139, hence 20 lines after the first record's
    // single one.
    EXPECT_EQ(host.lines().size(), 1u + 20u);  // 5003 bytes through 256-byte writes
}

TEST(OutputRecord, EventsAttendedAtRecordStartAndAfterEachLine)
{
    ScriptedHost host;
    host.type("k", /*now=*/true);  // typed ahead while the run was busy
    write_free_form(host.console, {Item::of_text("prompt")});
    // The typed-ahead key is echoed before the record, which starts below it.
    EXPECT_EQ(host.lines(), (std::vector<std::string>{"k", " prompt"}));
    // One attend comes at the start of the record and one after its only line. The first is what
    // lets the waiting key in ahead of the prompt.
    EXPECT_EQ(host.attends, 2);
}

// Nothing is ever allocated through it, so there is nothing to free either.
void* refuse_all(void*, std::size_t)
{
    return nullptr;
}

TEST(OutputRecord, BufferThatCannotBeHadEndsTheRunWithAReport)
{
    ScriptedHost host;
    // The allocator has to be replaced before the first write, since a record buffer obtained
    // earlier would already be large enough for this text.
    ConsoleParts::set_allocator(host.console, refuse_all);
    // The closing and the answer to the save question are prepared beforehand, because the run
    // ends inside the write and the test gets no turn in between.
    host.close();
    host.save_answers.push_back(SaveAnswer::no);
    const int status = herd::test::exit_status_of([&] { write_free_form(host.console, {Item::of_text("x")}); });
    EXPECT_EQ(status, -1);
    // The report appears although the allocator refuses every request, so showing it must not
    // depend on memory obtained that way.
    EXPECT_EQ(host.lines(), (std::vector<std::string>{"? MOLVANE Runtime Error:", "? Buffer allocation failed",
                                                       "? WRITE(UNIT=*,..."}));
    EXPECT_TRUE(ConsoleParts::run_finished(host.console));
}

TEST(OutputRecord, RecordThatCannotGrowIsShownAsBuiltBeforeTheReport)
{
    struct {
        const char* label;
        std::function<void(Console&)> write;
        std::string partial;
    } const cases[] = {
        // The record (1,024) and the number text are granted; the third text
        // needs the record to grow.
        {"free form", [](Console& c) {
             write_free_form(c, {Item::of_text(std::string(600, 'a')), Item::of_integer(7),
                                 Item::of_text(std::string(600, 'b'))});
         },
         " " + std::string(600, 'a') + "  7"},
        // Ninety fields of width 11 pass 1,024 characters after 93 of them.
        {"pattern", [](Console& c) {
             const std::vector<std::int32_t> values(100, 5);
             // A single step with a repeat count of 100 stands for all the fields, and the end
             // step closes the list; the count of 2 passed below covers both.
             const PatternStep steps[] = {{PatternStep::Kind::integer_field, 11, 1, 100},
                                          {PatternStep::Kind::end_of_pattern, 0, 0, 0}};
             write_with_pattern(c, EditPattern{"(100I11)", steps, 2}, values.data(), 100);
         },
         [] {
             std::string row;
             // The integer division gives 93 whole fields, or 1023 characters. The next field
             // would need 1034, so it is missing entirely and not cut in the middle.
             for (int i = 0; i < 1024 / 11; ++i)
                 row += std::string(10, ' ') + "5";
             return row;
         }()},
    };
    for (const auto& c : cases) {
        ScriptedHost host;
        // The number is set again for each case, so that one case's allocations do not reduce what
        // the next is granted.
        herd::test::granted_allocations = 2;
        ConsoleParts::set_allocator(host.console, herd::test::refuse_after_granted);
        host.close();
        host.save_answers.push_back(SaveAnswer::no);
        EXPECT_EQ(herd::test::exit_status_of([&] { c.write(host.console); }), -1) << c.label;
        // The part already built comes first, handed over as any record is
        // (through the 256-byte transfer buffer), then the report.
        std::string shown;
        const auto l = host.lines();
        // Three lines belong to the report and at least one to the partial record. With fewer,
        // stepping back three from the end below could leave the vector.
        ASSERT_GE(l.size(), 4u) << c.label;
        // Adding 3 to the index, instead of taking 3 from the unsigned size, keeps the comparison
        // from wrapping. The lines before the report are joined again, since the 604 characters of
        // the free-form case arrive as three lines.
        for (std::size_t i = 0; i + 3 < l.size(); ++i)
            shown += l[i];
        EXPECT_EQ(shown, c.partial) << c.label;
        EXPECT_EQ(std::vector<std::string>(l.end() - 3, l.end()),
                  (std::vector<std::string>{"? MOLVANE Runtime Error:", "? Buffer allocation failed",
                                            "? WRITE(UNIT=*,..."}))
            << c.label;
    }
}

}  // namespace
