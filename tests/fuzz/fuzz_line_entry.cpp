// Line entry over arbitrary sequences of keys, Edit commands, mouse actions,
// output lines and view changes. After every action the console's state must
// hold together: the caret on the line being typed, the selection on one
// existing line, the view within its ranges, the store within its bounds.
//
// Input: one byte choosing the starting store (odd: full to its character
// bound, so that every byte typed or inserted drops old lines), then byte
// pairs (action, argument).
#include "console/console_parts.h"
#include "tests/support/scripted_host.h"

#include <cstddef>
#include <cstdint>
#include <string>

using herd::Command;
using herd::Console;
using herd::Key;
using herd::LineStore;
using herd::SaveAnswer;
using herd::test::ProcessEnded;
using herd::test::ScriptedHost;

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

void check_invariants(const Console& con)
{
    const LineStore& store = con.store();
    const int count = store.line_count();
    check(count >= 0 && count <= LineStore::LINE_CAPACITY);
    check(store.char_count() >= 0 && store.char_count() <= LineStore::CHAR_CAPACITY);

    if (con.fresh_line()) {
        check(con.caret_pos() == 0);
        check(con.caret_row() == count);
    } else {
        check(count > 0);
        check(con.caret_pos() >= 0 && con.caret_pos() <= static_cast<int>(store.line(count - 1).size()));
        check(con.caret_row() == count - 1);
    }

    const herd::Selection& s = con.selection();
    if (s.line >= 0) {
        check(s.active());
        check(s.line < count);
        check(s.begin >= 0 && s.end <= static_cast<int>(store.line(s.line).size()));
        check(static_cast<int>(herd::ConsoleParts::entry(con).selected_text().size()) == s.end - s.begin);
    }
    check(con.command_enabled(Command::copy) == s.active());
    check(!con.command_enabled(Command::undo));

    check(con.rows_fit() >= 1 && con.cols_fit() >= 1);
    check(con.first_row() >= 0 && con.first_row() <= con.max_first_row());
    check(con.first_col() >= 0 && con.first_col() <= con.max_first_col());
}

const Key KEYS[] = {Key::left, Key::right, Key::insert, Key::del, Key::home,
                    Key::end, Key::page_up, Key::page_down, Key::up, Key::down};
const Command EDIT_COMMANDS[] = {Command::cut, Command::copy, Command::paste, Command::del, Command::undo};

std::string filler(std::size_t n, std::uint8_t seed)
{
    std::string s(n, ' ');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>("ab 1\t\r\b,x"[(i + seed) % 9]);
    return s;
}

void act(ScriptedHost& h, std::uint8_t action, std::uint8_t arg)
{
    Console& con = h.console;
    const int count = con.store().line_count();
    // A line near the end (or one past it, or none) and a position around
    // the line's extent.
    const int line = count - (arg >> 4);
    const int pos = (arg & 15) * 3 - 2;
    switch (action % 16) {
    case 0:
    case 1:
    case 2:
    case 3:
        con.key_char(arg);
        break;
    case 4:
        con.key_char(static_cast<unsigned char>("\r\t\b 7a\n,"[arg % 8]));
        break;
    case 5:
        con.key(KEYS[arg % 10]);
        break;
    case 6:
        con.command(EDIT_COMMANDS[arg % 5]);
        break;
    case 7:
        con.mouse_press(line, pos);
        break;
    case 8:
        con.mouse_drag(line - (arg & 1), pos + 5);
        break;
    case 9:
        con.mouse_double_click(line, pos);
        break;
    case 10:
        con.set_view_size(arg >> 4, (arg & 15) * 6);
        break;
    case 11:
        con.scroll_to(con.first_row() + (arg >> 4) - 8, con.first_col() + (arg & 15) - 8);
        break;
    case 12: {
        // An output record arriving while a line is being typed.
        const std::string text = filler(arg % 64, arg) + (arg & 1 ? "\n" : "");
        con.console_write(text.data(), static_cast<int>(text.size()));
        break;
    }
    case 13: {
        // Long output lines, to bring the store to its bounds.
        const std::string text(static_cast<std::size_t>(arg) * 1024 + 1, 'L');
        con.console_write(text.data(), static_cast<int>(text.size()));
        break;
    }
    case 14:
        h.clipboard = filler(static_cast<std::size_t>(arg) * 8, arg);
        break;
    case 15:
        // A close request: Cancel keeps the console, No ends the process.
        h.save_answers.push_back(arg == 0 ? SaveAnswer::no : SaveAnswer::cancel);
        con.request_close();
        h.save_answers.clear();
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    ScriptedHost host;
    Console& con = host.console;
    if (data[0] & 1) {
        // Few long lines fill it quickly; the table rows after them are what a
        // long run leaves at the end.
        const std::string filler_line(8000, 'F');
        for (int i = 0; i < LineStore::CHAR_CAPACITY / 8000; ++i)
            con.console_write(filler_line.data(), static_cast<int>(filler_line.size()));
        const std::string row = "          1          1          0          1";
        while (con.store().char_count() + static_cast<int>(row.size()) <= LineStore::CHAR_CAPACITY)
            con.console_write(row.data(), static_cast<int>(row.size()));
    }
    for (const char* l : {" MOTHERS AGE WHEN FEMALE CALF  1 IS BORN", "", "   two  words "})
        con.console_write(l, static_cast<int>(std::char_traits<char>::length(l)));
    check_invariants(con);
    try {
        for (std::size_t i = 1; i + 1 < size; i += 2) {
            act(host, data[i], data[i + 1]);
            check_invariants(con);
        }
    } catch (const ProcessEnded&) {
    }
    return 0;
}
