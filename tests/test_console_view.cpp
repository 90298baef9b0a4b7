#include "tests/scripted_host.h"

#include <gtest/gtest.h>

#include <string>

using namespace herd;
using herd::test::ScriptedHost;

namespace {

void write(Console& con, const std::string& s)
{
    con.console_write(s.data(), static_cast<int>(s.size()));
}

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

}  // namespace
