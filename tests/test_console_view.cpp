#include "tests/support/console_io.h"
#include "tests/support/scripted_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace herd;
using herd::test::ScriptedHost;
using herd::test::write;

namespace {

TEST(ConsoleView, ScrollsOneRowOnceLinesPlusTwoExceedTheRows)
{
    ScriptedHost host;
    Console& con = host.console;
    con.set_view_size(5, 40);
    for (int i = 1; i <= 3; ++i) {
        write(con, "line");
        EXPECT_EQ(con.first_row(), 0) << "after line " << i;
    }
    write(con, "line");  // 4 + 2 > 5
    EXPECT_EQ(con.first_row(), 1);
    write(con, "line");
    EXPECT_EQ(con.first_row(), 2);
    // The newest line and the caret row below it stay in view.
    EXPECT_LT(con.store().line_count() - 1, con.first_row() + con.rows_fit());
    EXPECT_EQ(con.caret_row(), con.store().line_count());
    EXPECT_EQ(con.caret_pos(), 0);
    EXPECT_TRUE(con.fresh_line());
}

TEST(ConsoleView, ScrolledBackViewJumpsToTheEndOnTheNextLine)
{
    ScriptedHost host;
    Console& con = host.console;
    con.set_view_size(5, 40);
    for (int i = 0; i < 20; ++i)
        write(con, "row " + std::to_string(i));
    const int at_end = con.first_row();
    EXPECT_EQ(at_end, con.max_first_row());
    con.key(Key::home);
    EXPECT_EQ(con.first_row(), 0);
    write(con, "newest");
    EXPECT_EQ(con.first_row(), con.max_first_row());
    EXPECT_EQ(con.first_row(), at_end + 1);
}

TEST(ConsoleView, SidewaysScrollIsResetByEachLine)
{
    ScriptedHost host;
    Console& con = host.console;
    con.set_view_size(10, 20);
    write(con, std::string(44, 'w'));
    EXPECT_EQ(con.max_first_col(), 44 + 1 - 20);
    con.scroll_to(0, 15);
    EXPECT_EQ(con.first_col(), 15);
    write(con, "x");
    EXPECT_EQ(con.first_col(), 0);
    EXPECT_EQ(con.store().widest(), 44);
}

TEST(ConsoleView, NavigationKeysMoveTheViewWithinItsRange)
{
    ScriptedHost host;
    Console& con = host.console;
    con.set_view_size(4, 40);
    for (int i = 0; i < 30; ++i)
        write(con, "r");
    const int end = con.max_first_row();
    con.key(Key::page_up);
    EXPECT_EQ(con.first_row(), end - 4);
    con.key(Key::up);
    EXPECT_EQ(con.first_row(), end - 5);
    con.key(Key::down);
    con.key(Key::page_down);
    con.key(Key::page_down);
    EXPECT_EQ(con.first_row(), end);
    con.key(Key::home);
    con.key(Key::up);
    EXPECT_EQ(con.first_row(), 0);
    con.key(Key::end);
    EXPECT_EQ(con.first_row(), end);
}

TEST(ConsoleView, EveryChangeTellsTheHostWhatToRedraw)
{
    ScriptedHost host;
    Console& con = host.console;
    write(con, "first");
    bool text = false, lines = false, caret = false;
    for (const auto& r : host.redraws) {
        if ((r.what & CHANGE_TEXT) && r.first == 0 && r.last == 0)
            text = true;
        lines |= (r.what & CHANGE_LINES) != 0;
        caret |= (r.what & CHANGE_CARET) != 0;
    }
    EXPECT_TRUE(text && lines && caret);
    host.redraws.clear();
    con.key_char('a');
    ASSERT_FALSE(host.redraws.empty());
    EXPECT_TRUE(host.redraws.back().what & CHANGE_TEXT);
    EXPECT_EQ(host.redraws.back().first, 1);
}

TEST(ConsoleView, FullStoreKeepsTheViewAtTheEnd)
{
    ScriptedHost host;
    Console& con = host.console;
    con.set_view_size(10, 80);
    const std::string row(44, 'r');
    for (int i = 0; i < LineStore::CHAR_CAPACITY / 44 + 500; ++i)
        write(con, row);
    EXPECT_EQ(con.store().line_count(), LineStore::CHAR_CAPACITY / 44);
    EXPECT_EQ(con.first_row(), con.max_first_row());
}

// A view of `rows` by `cols` after `lines` lines of output.
void after_a_run(Console& con, int rows, int cols, int lines)
{
    con.set_view_size(rows, cols);
    for (int i = 0; i < lines; ++i)
        write(con, "row " + std::to_string(i));
}

bool caret_row_in_view(const Console& con)
{
    return con.first_row() <= con.caret_row() && con.caret_row() < con.first_row() + con.rows_fit();
}

// The end of the text: the caret's row and the row below it.
bool end_in_view(const Console& con)
{
    return caret_row_in_view(con) && con.caret_row() + 1 < con.first_row() + con.rows_fit();
}

// Scrolled back by one or two rows, the newest line may still be in view
// while the caret row is at the bottom edge or below it: that is not the end.
TEST(ConsoleView, ViewOneOrTwoRowsBackReturnsToTheEnd)
{
    struct {
        const char* label;
        int rows_back;
        std::function<void(Console&)> then;
    } const cases[] = {
        {"line written, one row back", 1, [](Console& c) { write(c, "next"); }},
        {"line written, two rows back", 2, [](Console& c) { write(c, "next"); }},
        {"character typed, one row back", 1, [](Console& c) { c.key_char('7'); }},
        {"character typed, two rows back", 2, [](Console& c) { c.key_char('7'); }},
        {"enter, two rows back", 2, [](Console& c) { c.key_char('\r'); }},
    };
    for (const auto& c : cases) {
        ScriptedHost host;
        Console& con = host.console;
        after_a_run(con, 10, 40, 30);
        for (int i = 0; i < c.rows_back; ++i)
            con.key(Key::up);
        EXPECT_EQ(con.first_row(), con.max_first_row() - c.rows_back) << c.label;
        c.then(con);
        EXPECT_TRUE(end_in_view(con)) << c.label;
        // And it stays there as output goes on.
        for (int i = 0; i < 5; ++i)
            write(con, "more");
        EXPECT_EQ(con.first_row(), con.max_first_row()) << c.label;
    }
}

// A typed character moves the view one column right when the caret, counted
// from the start of the line, reaches the view's width, wherever the view
// had been scrolled to.
TEST(ConsoleView, TypedCharacterSidewaysRuleCountsFromTheStartOfTheLine)
{
    ScriptedHost host;
    Console& con = host.console;
    con.set_view_size(10, 10);
    write(con, std::string(44, 'w'));
    for (char ch : std::string("0123456789a"))
        con.key_char(static_cast<unsigned char>(ch));
    EXPECT_EQ(con.caret_pos(), 11);
    EXPECT_EQ(con.first_col(), 2);
    con.scroll_to(con.first_row(), 20);
    con.key_char('b');  // caret 12: beyond the width, so one column right
    EXPECT_EQ(con.first_col(), 21);
    for (int i = 0; i < 6; ++i)
        con.key(Key::left);  // caret 6
    con.scroll_to(con.first_row(), 0);
    con.key_char('c');  // caret 7: within the width, the view stays
    EXPECT_EQ(con.first_col(), 0);
}

// When the rows or columns that fit change (Cascade, Tile, maximize), a view
// at the end stays at the end; one scrolled elsewhere keeps its first row.
TEST(ConsoleView, SizeChangeKeepsTheEndOrTheFirstRow)
{
    struct {
        const char* label;
        int rows_back;  // -1: to the top
        int rows, cols;
        int expected_first;  // -1: the end
    } const cases[] = {
        {"at the end, shrink", 0, 8, 30, -1},
        {"at the end, grow", 0, 20, 100, -1},
        {"at the end, grow past the text", 0, 60, 100, -1},
        {"at the end, one row", 0, 1, 30, -1},
        {"scrolled to the top, shrink", -1, 8, 30, 0},
        {"scrolled to the top, grow", -1, 20, 100, 0},
        {"three rows back, shrink", 3, 8, 30, 30 + 2 - 12 - 3},
        {"three rows back, grow: clamped", 3, 20, 100, 30 + 2 - 20},
    };
    for (const auto& c : cases) {
        ScriptedHost host;
        Console& con = host.console;
        after_a_run(con, 12, 60, 30);
        if (c.rows_back < 0)
            con.key(Key::home);
        for (int i = 0; i < c.rows_back; ++i)
            con.key(Key::up);
        con.set_view_size(c.rows, c.cols);
        if (c.expected_first < 0) {
            EXPECT_EQ(con.first_row(), con.max_first_row()) << c.label;
            if (con.rows_fit() > 1) {
                EXPECT_TRUE(end_in_view(con)) << c.label;
            }
        } else {
            EXPECT_EQ(con.first_row(), std::min(c.expected_first, con.max_first_row())) << c.label;
        }
        // Back to the first size: the end is still the end.
        con.set_view_size(12, 60);
        if (c.expected_first < 0) {
            EXPECT_EQ(con.first_row(), con.max_first_row()) << c.label;
        }
    }
}

}  // namespace
