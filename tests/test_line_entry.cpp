/*
 * Drives a Console through a scripted host and checks what keys, mouse, clipboard and reads leave
 * in its lines, caret, view and selection. Output written first ends its own line, so the keys
 * that follow start a new last line, and the tests look at that line and the ones before it. Reads
 * take their input from what the host was given beforehand, which makes the moment of an Enter
 * matter: only a line ended while the read waits is delivered. Several tests repeat the work on a
 * store filled to its character bound, where each addition may drop old lines and shift row
 * numbers.
 */
#include "console/console_parts.h"
#include "console/output_record.h"
#include "tests/support/console_io.h"
#include "tests/support/scripted_host.h"

#include <gtest/gtest.h>

#include <string>

using namespace herd;
using herd::test::ScriptedHost;
using herd::test::write;

namespace {

// Gives the last line stored, whether or not it has been ended: after "42\r" it is still "42".
// With nothing stored it gives an empty string, since back() on an empty vector is undefined.
std::string typed(const ScriptedHost& h)
{
    return h.lines().empty() ? std::string() : h.lines().back();
}

void keys(Console& con, std::string_view s)
{
    // Taken as unsigned char so that a byte above 0x7f goes on as 128 to 255, not as a negative
    // number where plain char is signed.
    for (unsigned char c : s)
        con.key_char(c);
}

// Table rows up to the store's character bound, as a long run leaves it.
void fill_store(Console& con)
{
    // Ten rows more than the character bound holds, so the oldest are already gone and fewer than
    // 44 characters are free afterwards. The length matches the division below; change both
    // together.
    const std::string row(44, 'r');
    for (int i = 0; i < LineStore::CHAR_CAPACITY / 44 + 10; ++i)
        write(con, row);
}

TEST(LineEntry, EditingKeysOnTheLineBeingTyped)
{
    // Each act runs on a fresh console just after "prompt" was written, so line and caret describe
    // only what it typed. Tabs become blanks up to the next multiple of 8: from 3 that is 5
    // blanks, from 8 it is 8. In "delete at caret", Home leaves the caret at 3, two Lefts bring it
    // to 1, and Delete takes the "b", giving "ac".
    struct {
        const char* label;
        std::function<void(Console&)> act;
        std::string line;
        int caret;
    } const cases[] = {
        {"letters append", [](Console& c) { keys(c, "abc"); }, "abc", 3},
        {"backspace removes left", [](Console& c) { keys(c, "abc\b"); }, "ab", 2},
        {"left then insert char", [](Console& c) { keys(c, "ac"); c.key(Key::left); keys(c, "b"); }, "abc", 2},
        {"tab from 3 types 5 blanks", [](Console& c) { keys(c, "abc\t"); }, "abc     ", 8},
        {"tab at 0 types 8", [](Console& c) { keys(c, "\t"); }, "        ", 8},
        {"tab at 8 goes to 16", [](Console& c) { keys(c, "\t\t"); }, std::string(16, ' '), 16},
        {"insert key puts a blank, caret stays", [](Console& c) { keys(c, "ab"); c.key(Key::left); c.key(Key::insert); },
         "a b", 1},
        {"delete at caret", [](Console& c) { keys(c, "abc"); c.key(Key::home); c.key(Key::left); c.key(Key::left); c.key(Key::del); },
         "ac", 1},
        {"delete after last char does nothing", [](Console& c) { keys(c, "ab"); c.key(Key::del); }, "ab", 2},
        {"right stops at the end", [](Console& c) { keys(c, "ab"); c.key(Key::right); }, "ab", 2},
        {"left stops at the start", [](Console& c) { keys(c, "a"); c.key(Key::left); c.key(Key::left); }, "a", 0},
        {"escape and line feed are inserted", [](Console& c) { keys(c, "a\x1b\nb"); }, "a\x1b\nb", 4},
        {"backspace at the start does nothing", [](Console& c) { keys(c, "a"); c.key(Key::left); keys(c, "\b"); }, "a", 0},
    };
    // From an empty store and from a full one, where every byte typed or
    // inserted drops old lines and the view must follow.
    for (const bool full : {false, true}) {
        for (const auto& c : cases) {
            const std::string label = std::string(c.label) + (full ? " (full store)" : "");
            ScriptedHost h;
            // Ten rows by forty columns.
            h.console.set_view_size(10, 40);
            if (full)
                fill_store(h.console);
            // Counted before the prompt, so the bound below allows for two new lines: the prompt
            // and the line being typed. In a full store either may push out old rows, so only an
            // upper limit can be checked.
            const int lines_before = h.console.store().line_count();
            write(h.console, "prompt");
            c.act(h.console);
            EXPECT_EQ(typed(h), c.line) << label;
            EXPECT_EQ(h.console.caret_pos(), c.caret) << label;
            // Counted from the end, because dropped lines change the prompt's index but not its
            // place just above the typed line.
            EXPECT_EQ(h.lines()[h.lines().size() - 2], "prompt") << label;
            if (!full)
                EXPECT_EQ(h.lines().size(), 2u) << label;
            else
                EXPECT_LE(h.console.store().line_count(), lines_before + 2) << label;
            // Dropping lines lowers the greatest first row allowed; a view left where it was would
            // point past the end.
            EXPECT_LE(h.console.first_row(), h.console.max_first_row()) << label;
        }
    }
}

TEST(LineEntry, InsertIntoAFullStoreKeepsTheViewAndTheDragLine)
{
    // Two things hold row numbers while old lines vanish: the view and the line where a drag
    // began. Fewer than 44 characters are free at the start, so 200 inserted blanks must push out
    // at least four rows of 44, and both numbers have to move with the text.
    ScriptedHost h;
    Console& con = h.console;
    con.set_view_size(10, 40);
    fill_store(con);
    write(con, "prompt");
    keys(con, "abc");
    // The typed "abc" is the last line, which puts the prompt at line_count() - 2. The press must
    // come before the inserts, so that the drag's line is recorded under its old number.
    con.mouse_press(con.store().line_count() - 2, 0);  // on the prompt
    // Cleared here so that only redraws caused by the inserts can satisfy the check for
    // CHANGE_LINES.
    h.redraws.clear();
    const int lines_before = con.store().line_count();
    for (int i = 0; i < 200; ++i)
        con.key(Key::insert);
    EXPECT_EQ(typed(h), "abc" + std::string(200, ' '));
    EXPECT_EQ(con.caret_pos(), 3);
    ASSERT_LT(con.store().line_count(), lines_before);  // old lines made room
    // Within its range, still showing the line being typed and the row below.
    EXPECT_LE(con.first_row(), con.max_first_row());
    EXPECT_LE(con.first_row(), con.caret_row());
    // The last visible row is first_row + rows_fit - 1, so showing caret_row + 1 needs the sum to
    // reach caret_row + 2.
    EXPECT_GE(con.first_row() + con.rows_fit(), con.caret_row() + 2);
    bool lines_changed = false;
    for (const auto& r : h.redraws)
        lines_changed |= (r.what & CHANGE_LINES) != 0;
    EXPECT_TRUE(lines_changed) << "the host must learn that the line count moved";
    // Row 0 is far from the prompt, yet only the column counts: from column 0 up to, but not
    // including, 3 gives "pro". If the drag's line had kept its old number, another line's text or
    // none would be selected.
    con.mouse_drag(0, 3);
    EXPECT_EQ(ConsoleParts::entry(con).selected_text(), "pro") << "the drag stays on the line where it began";
}

TEST(LineEntry, KeysOnAFreshLineChangeNothing)
{
    // A fresh line has no entry in the store yet. Editing keys must not create one, or an empty
    // line would appear after "prompt".
    ScriptedHost h;
    write(h.console, "prompt");
    h.console.key(Key::right);
    h.console.key(Key::insert);
    h.console.key(Key::del);
    h.console.key_char('\b');
    EXPECT_EQ(h.lines(), std::vector<std::string>{"prompt"});
    EXPECT_TRUE(h.console.fresh_line());
    EXPECT_EQ(h.console.caret_pos(), 0);
}

TEST(LineEntry, EnterEndsTheLineAndOnAFreshLineAddsAnEmptyOne)
{
    ScriptedHost h;
    write(h.console, "prompt");
    EXPECT_FALSE(ConsoleParts::transcript(h.console).text_saved());
    keys(h.console, "42\r");
    EXPECT_TRUE(h.console.fresh_line());
    // Rows count from 0: "prompt" is 0, "42" is 1, and the fresh line below them is 2 although it
    // is not stored yet.
    EXPECT_EQ(h.console.caret_row(), 2);
    keys(h.console, "\r");
    EXPECT_EQ(h.lines(), (std::vector<std::string>{"prompt", "42", ""}));
    // Ended lines can no longer be changed by keys.
    keys(h.console, "x");
    EXPECT_EQ(h.lines().back(), "x");
    EXPECT_EQ(h.lines()[1], "42");
}

TEST(LineEntry, TypingBringsTheViewToTheEndAndScrollsSideways)
{
    ScriptedHost h;
    Console& con = h.console;
    // Five rows by ten columns, small enough for twenty rows to overflow it and for ten typed
    // characters to reach its width.
    con.set_view_size(5, 10);
    for (int i = 0; i < 20; ++i)
        write(con, "r");
    con.key(Key::home);
    keys(con, "123456789");
    EXPECT_LE(con.first_row(), con.caret_row());
    EXPECT_LT(con.caret_row(), con.first_row() + con.rows_fit());
    EXPECT_EQ(con.first_col(), 0);
    // Nine characters leave the caret at column 9, the last of columns 0 to 9. The tenth moves it
    // to 10, so the view shifts by one column.
    keys(con, "0");  // the caret reaches the view's width
    EXPECT_EQ(con.first_col(), 1);
}

TEST(LineEntry, EnterBeforeTheReadWaitsIsNotDelivered)
{
    // The line "early" is ended during the write, before the prompt is stored, so it comes first
    // in the lines. The read then waits for a new Enter and takes only "answer". The blank before
    // "prompt" comes from the free-form record.
    ScriptedHost h;
    h.type_line("early", /*now=*/true);
    write_free_form(h.console, {Item::of_text("prompt")});  // attends to the typed-ahead keys
    h.type_line("answer");
    char buf[Console::READ_ROOM];
    const int n = h.console.console_read_line(buf);
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), "answer\r\n");
    EXPECT_EQ(h.lines(), (std::vector<std::string>{"early", " prompt", "answer"}));
}

TEST(LineEntry, DeliveryIsAtMost254CharactersPlusCrLf)
{
    ScriptedHost h;
    h.type_line(std::string(300, '7'));
    char buf[Console::READ_ROOM];
    const int n = h.console.console_read_line(buf);
    // 254 characters plus "\r\n" make 256. The result is a length, so the buffer is compared by
    // count and not as a terminated string.
    EXPECT_EQ(n, 256);
    EXPECT_EQ(std::string(buf, 254), std::string(254, '7'));
    EXPECT_EQ(h.lines().back().size(), 300u);  // the rest stays on the console
}

TEST(LineEntry, SelectionCopyCutDeleteAndPaste)
{
    ScriptedHost h;
    Console& con = h.console;
    write(con, "  MOTHERS AGE");
    EXPECT_FALSE(con.command_enabled(Command::paste));
    EXPECT_FALSE(con.command_enabled(Command::copy));
    con.command(Command::paste);  // disabled: nothing
    EXPECT_EQ(h.lines().size(), 1u);

    // Column 4 lies in "MOTHERS", which fills columns 2 to 8. The double click takes the word
    // without the blanks around it, so deleting it later leaves the two blanks before and the one
    // after: "   AGE".
    con.mouse_double_click(0, 4);
    EXPECT_EQ(ConsoleParts::entry(con).selected_text(), "MOTHERS");
    EXPECT_TRUE(con.command_enabled(Command::cut) && con.command_enabled(Command::del));
    con.command(Command::copy);
    EXPECT_EQ(h.clipboard, "MOTHERS");
    EXPECT_TRUE(con.selection().active());
    EXPECT_TRUE(con.command_enabled(Command::paste));

    con.command(Command::del);  // on an output line
    EXPECT_EQ(h.lines()[0], "   AGE");
    EXPECT_FALSE(con.selection().active());
    EXPECT_FALSE(con.command_enabled(Command::copy));

    keys(con, "abcdef");
    // The drag's end is exclusive: columns 1 to 3 select "bc". The press does not move the typing
    // caret, which stays at 6, and the cut brings it back by the two characters removed, to 4.
    con.mouse_press(1, 1);
    con.mouse_drag(1, 3);
    EXPECT_EQ(ConsoleParts::entry(con).selected_text(), "bc");
    con.command(Command::cut);
    EXPECT_EQ(h.lines()[1], "adef");
    EXPECT_EQ(con.caret_pos(), 4);  // it stood after the selection
    EXPECT_EQ(h.clipboard, "bc");

    // Pasted text runs as keys from caret 4: "1" moves it to 5, the tab adds three blanks up to 8,
    // "2" follows, and the carriage return ends the line so that "3" starts the next.
    h.clipboard = "1\t2\r3";
    con.command(Command::paste);
    EXPECT_EQ(h.lines()[1], "adef1   2");
    EXPECT_EQ(h.lines()[2], "3");
    EXPECT_TRUE(con.command_enabled(Command::paste));  // for good
}

TEST(LineEntry, DeleteWithTheCaretInsideTheSelection)
{
    ScriptedHost h;
    Console& con = h.console;
    keys(con, "abcdef");
    for (int i = 0; i < 3; ++i)
        con.key(Key::left);  // caret at 3
    // Columns 1 to 5 hold "bcde", with the caret at 3 among them. Its position disappears with the
    // text, so it must land on the selection's start, 1.
    con.mouse_press(0, 1);
    con.mouse_drag(0, 5);
    con.command(Command::del);
    EXPECT_EQ(h.lines()[0], "af");
    EXPECT_EQ(con.caret_pos(), 1);
}

TEST(LineEntry, ClickOrKeyRemovesTheSelectionAndItStaysOnOneLine)
{
    ScriptedHost h;
    Console& con = h.console;
    write(con, "first line");
    write(con, "second");
    con.mouse_press(0, 2);
    // Only the first row's text can be selected, so column 40 is cut to the line's length, 10, and
    // "rst line" runs from column 2 to the end.
    con.mouse_drag(1, 40);  // dragged onto another row: clamped to the first
    EXPECT_EQ(ConsoleParts::entry(con).selected_text(), "rst line");
    con.mouse_press(1, 0);
    EXPECT_FALSE(con.selection().active());
    con.mouse_double_click(1, 1);
    EXPECT_TRUE(con.selection().active());
    con.key_char('x');
    EXPECT_FALSE(con.selection().active());
    con.mouse_double_click(0, 5);  // on a blank: nothing
    EXPECT_FALSE(con.selection().active());
}

TEST(LineEntry, PasteIsLimitedTo1024Characters)
{
    ScriptedHost h;
    Console& con = h.console;
    write(con, "x");
    // Paste stays disabled until something was cut or copied, so one copy is needed before the
    // clipboard is replaced by the long text.
    con.mouse_double_click(0, 0);
    con.command(Command::copy);
    h.clipboard = std::string(2000, 'p');
    con.command(Command::paste);
    EXPECT_EQ(h.lines().back().size(), 1024u);
}

TEST(LineEntry, SelectionPasteTypesByPastesRulesAndLeavesPasteAlone)
{
    ScriptedHost h;
    Console& con = h.console;
    // The limit counts characters of the pasted text, not what they become: "7" and the tab use 2
    // of 1024 and leave 1022 for the "p"s. The tab widens to seven blanks, so the line ends up
    // 1030 long.
    write(con, "x");
    // Before any Cut or Copy: Paste stays disabled, the middle button works.
    con.paste_text("7\t" + std::string(2000, 'p'));
    EXPECT_FALSE(con.command_enabled(Command::paste));
    // The tab typed as Tab, then the rest up to 1024 characters in all.
    EXPECT_EQ(h.lines().back(), "7       " + std::string(1022, 'p'));
    EXPECT_FALSE(con.command_enabled(Command::paste));

    // A carriage return is an Enter: the line before it stays as it was.
    con.paste_text("\r42");
    EXPECT_EQ(h.lines().back(), "42");
    EXPECT_EQ(h.lines().at(h.lines().size() - 2), "7       " + std::string(1022, 'p'));
}

TEST(LineEntry, PasteWhileAReadWaitsDeliversTheLastLineAfterTheWholePaste)
{
    ScriptedHost h;
    Console& con = h.console;
    write(con, "x");
    con.mouse_double_click(0, 0);
    con.command(Command::copy);
    h.clipboard = "12\r34\r";
    // Given to the host and not to the console directly, so that the paste runs while the read
    // waits; an Enter handled earlier would not be delivered.
    h.command(Command::paste);
    char buf[Console::READ_ROOM];
    const int n = con.console_read_line(buf);
    // Both Enters ran inside the one paste; "12" was ended inside it and is
    // never delivered, "34" is the last line when the read looks.
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), "34\r\n");
}

TEST(LineEntry, UndoIsNeverEnabledAndDoesNothing)
{
    ScriptedHost h;
    Console& con = h.console;
    keys(con, "ab");
    con.mouse_double_click(0, 0);
    con.command(Command::copy);
    EXPECT_FALSE(con.command_enabled(Command::undo));
    con.command(Command::undo);
    EXPECT_EQ(h.lines(), std::vector<std::string>{"ab"});
}

TEST(LineEntry, TypingIntoAFullStoreDropsOldestLines)
{
    ScriptedHost h;
    Console& con = h.console;
    const std::string row(44, 'r');
    // Stops at the rows that fit, so nothing is dropped yet and fewer than 44 characters are free.
    // The 100 keys must then push out at least two rows, while the typed line itself adds at most
    // one to the count.
    for (int i = 0; i < LineStore::CHAR_CAPACITY / 44; ++i)
        write(con, row);
    const int before = con.store().line_count();
    keys(con, std::string(100, 'k'));
    EXPECT_EQ(con.store().line(con.store().line_count() - 1), std::string(100, 'k'));
    EXPECT_LE(con.store().char_count(), LineStore::CHAR_CAPACITY);
    EXPECT_LE(con.store().line_count(), before + 1);
}

}  // namespace
