#include "console.h"

#include <algorithm>
#include <cstring>

namespace herd {

namespace {
constexpr int DELIVERED_LINE_MAX = Console::READ_ROOM - 2;  // room for CR LF
constexpr int TAB_STOP = 8;
}  // namespace

// ---------------------------------------------------------------------------
// View

int Console::max_first_row() const
{
    // The end of the text: the newest line and the empty row below it in view.
    return std::max(0, store_.line_count() + 2 - rows_fit_);
}

int Console::max_first_col() const
{
    return std::max(0, store_.widest() + 1 - cols_fit_);
}

bool Console::shows_end() const
{
    const int last = store_.line_count() - 1;
    return last < 0 || (first_row_ <= last && last < first_row_ + rows_fit_);
}

void Console::jump_to_end_if_out_of_view()
{
    if (shows_end())
        return;
    first_row_ = max_first_row();
    notify(CHANGE_VIEW);
}

void Console::after_line_added()
{
    caret_ = 0;
    fresh_line_ = true;
    first_col_ = 0;
    if (store_.line_count() + 2 > rows_fit_)
        ++first_row_;
    first_row_ = std::clamp(first_row_, 0, max_first_row());
    notify(CHANGE_VIEW | CHANGE_CARET);
}

void Console::set_view_size(int rows, int cols)
{
    rows_fit_ = std::max(1, rows);
    cols_fit_ = std::max(1, cols);
    first_row_ = std::clamp(first_row_, 0, max_first_row());
    first_col_ = std::clamp(first_col_, 0, max_first_col());
    notify(CHANGE_VIEW);
}

void Console::scroll_to(int first_row, int first_col)
{
    first_row = std::clamp(first_row, 0, max_first_row());
    first_col = std::clamp(first_col, 0, max_first_col());
    if (first_row == first_row_ && first_col == first_col_)
        return;
    first_row_ = first_row;
    first_col_ = first_col;
    notify(CHANGE_VIEW);
}

void Console::keep_caret_in_view()
{
    const int before = first_col_;
    if (caret_ < first_col_)
        first_col_ = caret_;
    else if (caret_ - first_col_ >= cols_fit_)
        first_col_ = caret_ - cols_fit_ + 1;
    if (first_col_ != before)
        notify(CHANGE_VIEW);
}

// ---------------------------------------------------------------------------
// Lines

void Console::lines_dropped(int n)
{
    if (n <= 0)
        return;
    first_row_ = std::max(0, first_row_ - n);
    if (selection_.line >= 0) {
        Selection s = selection_;
        s.line -= n;
        set_selection(s.line >= 0 ? s : Selection{});
    }
    if (drag_line_ >= 0)
        drag_line_ = std::max(-1, drag_line_ - n);
    notify(CHANGE_LINES | CHANGE_VIEW | CHANGE_TEXT, 0, store_.line_count() - 1);
}

void Console::add_line(std::string_view text)
{
    jump_to_end_if_out_of_view();
    lines_dropped(store_.append(text));
    const int last = store_.line_count() - 1;
    notify(CHANGE_LINES | CHANGE_TEXT, last, last);
    after_line_added();
}

int Console::console_write(const char* text, int length, Stream stream)
{
    std::string_view line(text, static_cast<std::size_t>(std::max(0, length)));
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    add_line(line);
    text_saved_ = false;
    host_.line_shown(line, stream);
    host_.attend_to_events();
    return length;
}

int Console::console_read_line(char* buffer)
{
    if (host_.has_line_source()) {
        const int n = host_.read_source_line(buffer, READ_ROOM);
        if (n > 0) {
            // The typed line joins the store as it would in the window.
            std::string_view typed(buffer, static_cast<std::size_t>(n));
            while (!typed.empty() && (typed.back() == '\n' || typed.back() == '\r'))
                typed.remove_suffix(1);
            add_line(typed);
            if (!typed.empty())
                text_saved_ = false;
        }
        return n;
    }

    read_pending_ = true;
    // Looked at only between events, so a paste is taken whole first.
    while (read_pending_)
        host_.wait_for_event();

    const std::string_view last = store_.line(store_.line_count() - 1);
    const int n = std::min(static_cast<int>(last.size()), DELIVERED_LINE_MAX);
    if (n != 0)
        std::memcpy(buffer, last.data(), static_cast<std::size_t>(n));
    buffer[n] = '\r';
    buffer[n + 1] = '\n';
    return n + 2;
}

// ---------------------------------------------------------------------------
// Line entry

void Console::edited_line(int line)
{
    text_saved_ = false;
    notify(CHANGE_TEXT | CHANGE_CARET, line, line);
}

void Console::start_line_if_fresh()
{
    if (!fresh_line_)
        return;
    lines_dropped(store_.append({}));
    fresh_line_ = false;
    caret_ = 0;
    const int last = store_.line_count() - 1;
    notify(CHANGE_LINES | CHANGE_TEXT, last, last);
}

void Console::type_char(unsigned char c)
{
    jump_to_end_if_out_of_view();
    start_line_if_fresh();
    const int dropped = store_.insert_in_last(caret_, static_cast<char>(c));
    if (dropped < 0)
        return;  // the line being typed already fills the whole store
    lines_dropped(dropped);
    ++caret_;
    edited_line(store_.line_count() - 1);
    if (caret_ - first_col_ >= cols_fit_) {
        ++first_col_;
        notify(CHANGE_VIEW);
    }
}

void Console::enter()
{
    jump_to_end_if_out_of_view();
    if (fresh_line_) {
        lines_dropped(store_.append({}));
        const int last = store_.line_count() - 1;
        notify(CHANGE_LINES | CHANGE_TEXT, last, last);
    }
    after_line_added();
    read_pending_ = false;
}

void Console::key_char(unsigned char code)
{
    set_selection({});
    switch (code) {
    case '\b':
        if (caret_ > 0) {
            --caret_;
            key(Key::del);
            keep_caret_in_view();
        }
        break;
    case '\t': {
        // At least one blank; stop early only if the store refuses one.
        do {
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

void Console::key(Key k)
{
    const int last = store_.line_count() - 1;
    const int typed_length = fresh_line_ ? 0 : static_cast<int>(store_.line(last).size());
    switch (k) {
    case Key::left:
        set_selection({});
        if (caret_ > 0) {
            --caret_;
            notify(CHANGE_CARET);
            keep_caret_in_view();
        }
        break;
    case Key::right:
        set_selection({});
        if (!fresh_line_ && caret_ < typed_length) {
            ++caret_;
            notify(CHANGE_CARET);
            keep_caret_in_view();
        }
        break;
    case Key::insert:
        if (fresh_line_)
            break;
        set_selection({});
        if (store_.insert_in_last(caret_, ' ') >= 0)
            edited_line(last);
        break;
    case Key::del:
        if (fresh_line_ || caret_ >= typed_length)
            break;
        set_selection({});
        store_.erase(last, caret_, 1);
        edited_line(last);
        break;
    case Key::home:
        scroll_to(0, first_col_);
        break;
    case Key::end:
        scroll_to(max_first_row(), first_col_);
        break;
    case Key::page_up:
        scroll_to(first_row_ - rows_fit_, first_col_);
        break;
    case Key::page_down:
        scroll_to(first_row_ + rows_fit_, first_col_);
        break;
    case Key::up:
        scroll_to(first_row_ - 1, first_col_);
        break;
    case Key::down:
        scroll_to(first_row_ + 1, first_col_);
        break;
    }
}

// ---------------------------------------------------------------------------
// Selection and the Edit commands

void Console::set_selection(Selection s)
{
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
    if (old.active() != s.active())
        set_commands_changed();
}

std::string Console::selected_text() const
{
    if (!selection_.active())
        return {};
    const std::string_view l = store_.line(selection_.line);
    return std::string(l.substr(static_cast<std::size_t>(selection_.begin),
                                static_cast<std::size_t>(selection_.end - selection_.begin)));
}

void Console::mouse_press(int line, int pos)
{
    set_selection({});
    drag_line_ = -1;
    if (line < 0 || line >= store_.line_count())
        return;
    drag_line_ = line;
    drag_anchor_ = std::clamp(pos, 0, static_cast<int>(store_.line(line).size()));
}

void Console::mouse_drag(int /*line*/, int pos)
{
    // A selection stays on the line where the drag began.
    if (drag_line_ < 0 || drag_line_ >= store_.line_count())
        return;
    const int length = static_cast<int>(store_.line(drag_line_).size());
    drag_anchor_ = std::min(drag_anchor_, length);
    pos = std::clamp(pos, 0, length);
    set_selection({drag_line_, std::min(drag_anchor_, pos), std::max(drag_anchor_, pos)});
}

void Console::mouse_double_click(int line, int pos)
{
    if (line < 0 || line >= store_.line_count())
        return;
    const std::string_view l = store_.line(line);
    const int length = static_cast<int>(l.size());
    if (pos < 0 || pos >= length || l[static_cast<std::size_t>(pos)] == ' ')
        return;
    int begin = pos;
    int end = pos + 1;
    while (begin > 0 && l[static_cast<std::size_t>(begin - 1)] != ' ')
        --begin;
    while (end < length && l[static_cast<std::size_t>(end)] != ' ')
        ++end;
    drag_line_ = -1;
    set_selection({line, begin, end});
}

bool Console::copy_selection()
{
    if (!selection_.active())
        return false;
    host_.set_clipboard_text(selected_text());
    if (!paste_enabled_) {
        paste_enabled_ = true;
        set_commands_changed();
    }
    return true;
}

void Console::delete_selection()
{
    if (!selection_.active())
        return;
    const Selection s = selection_;
    const int removed = s.end - s.begin;
    store_.erase(s.line, s.begin, removed);
    const bool typed_line = !fresh_line_ && s.line == store_.line_count() - 1;
    if (typed_line) {
        if (caret_ >= s.end)
            caret_ -= removed;
        else if (caret_ > s.begin)
            caret_ = s.begin;
    }
    set_selection({});
    edited_line(s.line);
}

void Console::paste()
{
    std::string text = host_.clipboard_text();
    if (text.size() > static_cast<std::size_t>(PASTE_LIMIT))
        text.resize(PASTE_LIMIT);
    for (unsigned char c : text)
        key_char(c);
}

bool Console::command_enabled(Command c) const
{
    switch (c) {
    case Command::save:
    case Command::save_as:
    case Command::exit:
        return true;
    case Command::undo:
        return false;
    case Command::cut:
    case Command::copy:
    case Command::del:
        return selection_.active();
    case Command::paste:
        return paste_enabled_;
    }
    return false;
}

void Console::command(Command c)
{
    if (!command_enabled(c))
        return;
    switch (c) {
    case Command::save:
        save();
        break;
    case Command::save_as:
        save_as();
        break;
    case Command::exit:
        request_close();
        break;
    case Command::undo:
        break;
    case Command::cut:
        if (copy_selection())
            delete_selection();
        break;
    case Command::copy:
        copy_selection();
        break;
    case Command::paste:
        paste();
        break;
    case Command::del:
        delete_selection();
        break;
    }
}

// ---------------------------------------------------------------------------
// Closing and the end of the run

void Console::set_allocator(ReallocateFn fn)
{
    record_.set_allocator(fn);
    number_.set_allocator(fn);
    reader_.record.set_allocator(fn);
    reader_.value_text.set_allocator(fn);
}

void Console::close_channels()
{
    record_.release();
    number_.release();
    reader_.record.release();
    reader_.value_text.release();
}

void Console::wait_for_close(int status)
{
    run_finished_ = true;
    exit_status_ = status;
    notify(CHANGE_COMMANDS);
    if (host_.ends_with_run())
        host_.end_process(status);
    for (;;)
        host_.wait_for_event();
}

void Console::request_close()
{
    if (!close_confirmed_) {
        if (!text_saved_ && !ask_to_save())
            return;
        close_confirmed_ = true;
    }
    if (run_finished_)
        host_.end_process(exit_status_);
    // The run is cut short where it stands: no stop line, no report.
    close_channels();
    host_.end_process(0);
}

bool Console::ask_to_save()
{
    switch (host_.ask_save_question()) {
    case SaveAnswer::yes:
        if (transcript_path_.empty()) {
            if (ask_transcript_name())
                write_transcript();
        } else {
            write_transcript();
        }
        return true;
    case SaveAnswer::no:
        return true;
    case SaveAnswer::cancel:
        return false;
    }
    return false;
}

bool Console::ask_transcript_name()
{
    std::optional<std::string> chosen = host_.ask_save_path(transcript_path_);
    if (!chosen || chosen->empty())
        return false;
    transcript_path_ = std::move(*chosen);
    const std::size_t slash = transcript_path_.find_last_of('/');
    transcript_title_ = slash == std::string::npos ? transcript_path_ : transcript_path_.substr(slash + 1);
    return true;
}

void Console::save()
{
    if (transcript_path_.empty())
        save_as();
    else
        write_transcript();
}

void Console::save_as()
{
    if (!ask_transcript_name())
        return;
    caption_ = transcript_title_;
    notify(CHANGE_CAPTION);
    write_transcript();
}

}  // namespace herd
