#include "console.h"

#include "output_record.h"

#include <algorithm>

namespace herd {

namespace {
constexpr int DELIVERED_LINE_MAX = Console::READ_ROOM - 2;  // room for CR LF
}  // namespace

int Console::console_write(const char* text, int length, Stream stream)
{
    std::string_view line(text, static_cast<std::size_t>(std::max(0, length)));
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (keeps_lines_)
        entry_.add_line(line);
    transcript_.mark_changed();
    host_.line_shown(line, stream);
    host_.attend_to_events();
    return length;
}

int Console::console_read_line(char* buffer)
{
    const int n = source_->next_line(buffer, DELIVERED_LINE_MAX);
    if (n < 0)
        return 0;
    if (!source_->typed_in_console()) {
        // The line joins the store as if it had been typed in the window.
        const std::string_view typed(buffer, static_cast<std::size_t>(n));
        if (keeps_lines_)
            entry_.add_line(typed);
        if (!typed.empty())
            transcript_.mark_changed();
    }
    buffer[n] = '\r';
    buffer[n + 1] = '\n';
    return n + 2;
}

void Console::set_view_size(int rows, int cols)
{
    view_.resize(rows, cols, entry_.caret_row());
    notify(CHANGE_VIEW);
}

void Console::scroll_to(int first_row, int first_col)
{
    if (view_.scroll_to(first_row, first_col))
        notify(CHANGE_VIEW);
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
        return entry_.selection().active();
    case Command::paste:
        return entry_.paste_enabled();
    }
    return false;
}

void Console::command(Command c)
{
    if (!command_enabled(c))
        return;
    switch (c) {
    case Command::save:
        transcript_.save();
        break;
    case Command::save_as:
        transcript_.save_as();
        break;
    case Command::exit:
        request_close();
        break;
    case Command::undo:
        break;
    case Command::cut:
        entry_.cut();
        break;
    case Command::copy:
        entry_.copy();
        break;
    case Command::paste:
        entry_.paste();
        break;
    case Command::del:
        entry_.delete_selection();
        break;
    }
}

void Console::close_channels()
{
    // Completion comes first because it needs the buffers released below.
    if (output_.record_pending())
        complete_pending_record(*this);
    output_.release();
    reader_.release();
}

void Console::wait_for_close(int status)
{
    // Set before the wait, since a close request handled inside it reads both fields to end the
    // process with this status.
    run_finished_ = true;
    exit_status_ = status;
    notify(CHANGE_COMMANDS);
    for (;;)
        if (!host_.wait_for_event())
            host_.end_process(status);
}

bool Console::confirm_close()
{
    if (close_confirmed_)
        return true;
    // A close requested while this question is being put (a signal, the
    // close box, File, Exit from inside the prompt's or the dialog's loop)
    // is the same close: the answer being given decides for both.
    if (asking_close_)
        return false;
    asking_close_ = true;
    const bool go_on = transcript_.text_saved() || transcript_.ask_to_save();
    asking_close_ = false;
    if (!go_on)
        return false;
    close_confirmed_ = true;
    return true;
}

bool Console::confirm_session_end()
{
    return confirm_close();
}

void Console::request_close()
{
    if (!confirm_close())
        return;
    if (run_finished_)
        host_.end_process(exit_status_);
    // The run is cut short where it stands: no stop line, no report.
    close_channels();
    host_.end_process(0);
}

}  // namespace herd
