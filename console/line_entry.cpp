/*
 * Turns keys, mouse actions and finished output lines into changes of the line store, and tells
 * the host what to draw again. Changes that may drop old lines pass the dropped count to
 * lines_dropped, so that the indexes held here still name the same text. While fresh_line_ is set,
 * the caret is on a row the store does not hold yet; the first typed character or Enter creates
 * it. Pasted characters take the same path as typed ones.
 */
#include "line_entry.h"
#include "console_limits.h"

#include "transcript.h"

#include <algorithm>

namespace herd {

namespace {
}  // namespace

// ---------------------------------------------------------------------------
// Lines

void LineEntry::lines_dropped(int n)
{
    if (n <= 0)
        return;
    view_.lines_dropped(n);
    if (selection_.line >= 0) {
        Selection s = selection_;
        s.line -= n;
        set_selection(s.line >= 0 ? s : Selection{});
    }
    if (drag_line_ >= 0)
        drag_line_ = std::max(-1, drag_line_ - n);
    notify(CHANGE_LINES | CHANGE_VIEW | CHANGE_TEXT, 0, store_.line_count() - 1);
}

void LineEntry::new_line_at_end(std::string_view text)
{
    lines_dropped(store_.append(text));
    const int last = store_.line_count() - 1;
    notify(CHANGE_LINES | CHANGE_TEXT, last, last);
}

void LineEntry::after_line_added()
{
    caret_ = 0;
    fresh_line_ = true;
    view_.line_added();
    notify(CHANGE_VIEW | CHANGE_CARET);
}

void LineEntry::add_line(std::string_view text)
{
    notify_view(view_.to_end(caret_row()));
    new_line_at_end(text);
    after_line_added();
}

void LineEntry::start_line_if_fresh()
{
    // Without a line of its own, the first typed character would be inserted into the finished
    // line above, because the store inserts only into its last line.
    if (!fresh_line_)
        return;
    new_line_at_end({});
    fresh_line_ = false;
    caret_ = 0;
}

// ---------------------------------------------------------------------------
// Keys

void LineEntry::edited_line(int line)
{
    transcript_.mark_changed();
    notify(CHANGE_TEXT | CHANGE_CARET, line, line);
}

bool LineEntry::insert_at_caret(char c, bool advance)
{
    const int dropped = store_.insert_in_last(caret_, c);
    if (dropped < 0)
        return false;  // the line being typed already fills the whole store
    lines_dropped(dropped);
    // Typing moves past the new character; the Insert key leaves the caret in front of the blank
    // it opened.
    if (advance)
        ++caret_;
    edited_line(store_.line_count() - 1);
    return true;
}

void LineEntry::type_char(unsigned char c)
{
    notify_view(view_.to_end(caret_row()));
    start_line_if_fresh();
    if (insert_at_caret(static_cast<char>(c), /*advance=*/true))
        notify_view(view_.step_right_for_caret(caret_));
}

void LineEntry::enter()
{
    notify_view(view_.to_end(caret_row()));
    // Text typed before Enter is already the last line of the store, so a line is added only when
    // nothing was typed, and it is empty.
    if (fresh_line_)
        new_line_at_end({});
    after_line_added();
    read_pending_ = false;
}

void LineEntry::key_char(unsigned char code)
{
    set_selection({});
    switch (code) {
    case '\b':
        if (caret_ > 0) {
            // Backspace is a step left and then a Delete: from caret 3 it removes the character at
            // position 2. On a fresh line the caret is 0, so the line above cannot be touched.
            --caret_;
            key(Key::del);
            notify_view(view_.show_caret_column(caret_));
        }
        break;
    case '\t': {
        // At least one blank; stop early only if the store refuses one.
        do {
            // An unmoved caret means the blank was refused; without this exit a caret between tab
            // stops would loop forever.
            const int before = caret_;
            type_char(' ');
            if (caret_ == before)
                break;
        } while (caret_ % TAB_STOP != 0);
        break;
    }
    case '\r':
        enter();
        break;
    default:
        type_char(code);
        break;
    }
}

void LineEntry::key(Key k)
{
    const int last = store_.line_count() - 1;
    // On a fresh line the last stored line is already finished, so its length must not let the
    // caret move or delete there.
    const int typed_length = fresh_line_ ? 0 : static_cast<int>(store_.line(last).size());
    const int row = view_.first_row();
    const int col = view_.first_col();
    switch (k) {
    case Key::left:
        set_selection({});
        if (caret_ > 0) {
            --caret_;
            notify(CHANGE_CARET);
            notify_view(view_.show_caret_column(caret_));
        }
        break;
    case Key::right:
        set_selection({});
        if (!fresh_line_ && caret_ < typed_length) {
            ++caret_;
            notify(CHANGE_CARET);
            notify_view(view_.show_caret_column(caret_));
        }
        break;
    case Key::insert:
        if (fresh_line_)
            break;
        set_selection({});
        insert_at_caret(' ', /*advance=*/false);
        break;
    case Key::del:
        if (fresh_line_ || caret_ >= typed_length)
            break;
        set_selection({});
        store_.erase(last, caret_, 1);
        edited_line(last);
        break;
    case Key::home:
        notify_view(view_.scroll_to(0, col));
        break;
    case Key::end:
        notify_view(view_.scroll_to(view_.max_first_row(), col));
        break;
    case Key::page_up:
        notify_view(view_.scroll_to(row - view_.rows_fit(), col));
        break;
    case Key::page_down:
        notify_view(view_.scroll_to(row + view_.rows_fit(), col));
        break;
    case Key::up:
        notify_view(view_.scroll_to(row - 1, col));
        break;
    case Key::down:
        notify_view(view_.scroll_to(row + 1, col));
        break;
    }
}

// ---------------------------------------------------------------------------
// Selection and the Edit commands

void LineEntry::set_selection(Selection s)
{
    // Empty ranges such as {4, 7, 7} all become the same default value, so changing one for
    // another sends no notice.
    if (!s.active())
        s = Selection{};
    const Selection old = selection_;
    if (old.line == s.line && old.begin == s.begin && old.end == s.end)
        return;
    selection_ = s;
    if (old.line >= 0)
        notify(CHANGE_SELECTION, old.line, old.line);
    if (s.line >= 0)
        notify(CHANGE_SELECTION, s.line, s.line);
    // The commands depend only on whether something is selected, so growing a selection during a
    // drag does not report them.
    if (old.active() != s.active())
        notify(CHANGE_COMMANDS);
}

std::string LineEntry::selected_text() const
{
    if (!selection_.active())
        return {};
    const std::string_view l = store_.line(selection_.line);
    return std::string(l.substr(static_cast<std::size_t>(selection_.begin),
                                static_cast<std::size_t>(selection_.end - selection_.begin)));
}

void LineEntry::mouse_press(int line, int pos)
{
    set_selection({});
    drag_line_ = -1;
    if (line < 0 || line >= store_.line_count())
        return;
    drag_line_ = line;
    // The anchor may equal the length, which is the position after the last character.
    drag_anchor_ = std::clamp(pos, 0, static_cast<int>(store_.line(line).size()));
}

void LineEntry::mouse_drag(int /*line*/, int pos)
{
    // A selection stays on the line where the drag began.
    if (drag_line_ < 0 || drag_line_ >= store_.line_count())
        return;
    const int length = static_cast<int>(store_.line(drag_line_).size());
    // The line may have become shorter since the press, so the anchor is limited again.
    drag_anchor_ = std::min(drag_anchor_, length);
    pos = std::clamp(pos, 0, length);
    // Dragging from 7 back to 3 selects begin 3, end 7; returning to the anchor gives an empty
    // range and clears the selection.
    set_selection({drag_line_, std::min(drag_anchor_, pos), std::max(drag_anchor_, pos)});
}

void LineEntry::mouse_double_click(int line, int pos)
{
    if (line < 0 || line >= store_.line_count())
        return;
    const std::string_view l = store_.line(line);
    const int length = static_cast<int>(l.size());
    if (pos < 0 || pos >= length || l[static_cast<std::size_t>(pos)] == ' ')
        return;
    // Grows the range both ways up to a blank or the line's end: in "ab cde", position 4 gives
    // begin 3 and end 6.
    int begin = pos;
    int end = pos + 1;
    while (begin > 0 && l[static_cast<std::size_t>(begin - 1)] != ' ')
        --begin;
    while (end < length && l[static_cast<std::size_t>(end)] != ' ')
        ++end;
    // Ends the drag the press began, so that a later mouse_drag does not replace the selected
    // word.
    drag_line_ = -1;
    set_selection({line, begin, end});
}

bool LineEntry::copy_selection()
{
    if (!selection_.active())
        return false;
    host_.set_clipboard_text(selected_text());
    // The first successful copy enables Paste, and nothing in this class disables it again.
    if (!paste_enabled_) {
        paste_enabled_ = true;
        notify(CHANGE_COMMANDS);
    }
    return true;
}

void LineEntry::copy()
{
    copy_selection();
}

void LineEntry::cut()
{
    if (copy_selection())
        delete_selection();
}

void LineEntry::delete_selection()
{
    if (!selection_.active())
        return;
    const Selection s = selection_;
    const int removed = s.end - s.begin;
    store_.erase(s.line, s.begin, removed);
    // The caret belongs to the line being typed, so removing text from a finished line must not
    // move it.
    const bool typed_line = !fresh_line_ && s.line == store_.line_count() - 1;
    if (typed_line) {
        // With 2 to 5 removed, a caret at 7 goes to 4, one at 4 goes to 2, and one at 1 stays.
        if (caret_ >= s.end)
            caret_ -= removed;
        else if (caret_ > s.begin)
            caret_ = s.begin;
    }
    set_selection({});
    edited_line(s.line);
}

void LineEntry::paste()
{
    if (!paste_enabled_)
        return;
    paste_text(host_.clipboard_text());
}

void LineEntry::paste_text(std::string_view text)
{
    // Going through key_char means that a '\r' in the text ends the line as Enter does, and a tab
    // becomes blanks.
    for (unsigned char c : text.substr(0, static_cast<std::size_t>(PASTE_LIMIT)))
        key_char(c);
}

}  // namespace herd
