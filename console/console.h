// The console: its line store and the parts that work on it, wired together.
//
// One object per process (the host makes it; tests make fresh ones). It never
// touches a window itself: it tells its ConsoleHost what changed and asks it
// for events, dialogs, the clipboard and the end of the process. The parts,
// each in its own file pair:
//   View           rows and columns in view, the rules that keep the end shown
//   LineEntry      caret, fresh line, selection, the keys and Edit commands
//   Transcript     text_saved, the path, the caption, Save and Save As
//   OutputChannel  the record writers' buffers
//   ReaderState    what the reader keeps between reads (reader.h)
// Typed lines come from a LineSource: the window's wait for Enter unless the
// host hands the console a stream of its own.
#pragma once

#include "console_host.h"
#include "console_limits.h"
#include "line_entry.h"
#include "line_source.h"
#include "line_store.h"
#include "output_channel.h"
#include "reader.h"
#include "transcript.h"
#include "view.h"
#include "wait_for_enter.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace herd {

// The menu commands that the console carries out itself; the host does Print,
// About and the Window menu on its own.
enum class Command { save, save_as, exit, undo, cut, copy, paste, del };

// Codes of the conditions a console operation can raise.
enum ErrorCode : std::int32_t {
    BUFFER_ALLOCATION_FAILED = 10004,
    READ_PAST_END_OF_FILE = 10013,
    ILLEGAL_CHARACTER_IN_NUMERIC_INPUT = 10016,
};

class Console {
public:
    static constexpr int READ_ROOM = herd::READ_ROOM;  // console_read_line delivery
    static constexpr int PASTE_LIMIT = LineEntry::PASTE_LIMIT;

    explicit Console(ConsoleHost& host) : host_(host), keeps_lines_(host.shows_lines_again()) {}
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Obtain the line store; false when it cannot be had.
    bool open() { return store_.allocate(); }

    // Typed lines from `source` (kept by the caller) instead of the window;
    // nullptr goes back to the window's wait for Enter.
    void set_line_source(LineSource* source) { source_ = source != nullptr ? source : &window_source_; }

    // --- the two primitive operations ---------------------------------------
    // One new line from `text` minus one trailing LF, then one trailing CR.
    // Attends to events afterwards. Returns `length`.
    int console_write(const char* text, int length, Stream stream = Stream::output);
    // One line from the line source: at most 254 of its characters plus CR LF
    // into `buffer` (READ_ROOM bytes). The number delivered, 0 when the source
    // has run dry.
    int console_read_line(char* buffer);

    // --- the host feeds these from its events -------------------------------
    void key_char(unsigned char code) { entry_.key_char(code); }
    void key(Key k) { entry_.key(k); }
    void command(Command c);
    bool command_enabled(Command c) const;
    // Mouse positions are a store line and a character position on it.
    void mouse_press(int line, int pos) { entry_.mouse_press(line, pos); }
    void mouse_drag(int line, int pos) { entry_.mouse_drag(line, pos); }
    void mouse_double_click(int line, int pos) { entry_.mouse_double_click(line, pos); }
    // The middle button: `text` (the primary selection) pasted by Paste's
    // rules, whatever Paste's state.
    void paste_text(std::string_view text) { entry_.paste_text(text); }
    // The frame's close request and File, Exit.
    void request_close();
    // The desktop session is ending: the save prompt when the text is
    // unsaved, as closing asks. False when the user chose to stay (Cancel, or
    // Yes with a write that failed); true means the process may be ended, and
    // a close that follows asks nothing more.
    bool confirm_session_end();
    // The window's size in whole rows and columns of characters.
    void set_view_size(int rows, int cols);
    // Scroll bars; clamped to the view's ranges.
    void scroll_to(int first_row, int first_col);

    // --- what a host reads to draw ------------------------------------------
    const LineStore& store() const { return store_; }
    int first_row() const { return view_.first_row(); }
    int first_col() const { return view_.first_col(); }
    int rows_fit() const { return view_.rows_fit(); }
    int cols_fit() const { return view_.cols_fit(); }
    int max_first_row() const { return view_.max_first_row(); }
    int max_first_col() const { return view_.max_first_col(); }
    int caret_row() const { return entry_.caret_row(); }
    int caret_pos() const { return entry_.caret_pos(); }
    bool fresh_line() const { return entry_.fresh_line(); }
    bool read_pending() const { return entry_.read_pending(); }
    const Selection& selection() const { return entry_.selection(); }
    const std::string& caption() const { return transcript_.caption(); }

    // --- the end of the run ----------------------------------------------------
    // Never returns: the end-of-run wait, ended by closing the console or by
    // a host that will have no further event.
    [[noreturn]] void wait_for_close(int status);

private:
    // The record writers and the reader reach their parts through it
    // (console_parts.h).
    friend class ConsoleParts;

    void notify(unsigned what) { host_.console_changed(what, 0, -1); }
    // The save prompt unless the text is saved or closing was confirmed
    // already; true when closing may go on.
    bool confirm_close();
    // What stopping closes: a record still being built is completed and
    // shown, then the output channel's and the reader's buffers are released.
    void close_channels();

    ConsoleHost& host_;
    LineStore store_;
    View view_{store_};
    Transcript transcript_{store_, host_};
    LineEntry entry_{store_, view_, transcript_, host_};
    OutputChannel output_;
    ReaderState reader_;
    WaitForEnter window_source_{entry_, store_, host_};
    LineSource* source_ = &window_source_;

    // Whether written and read lines join the store (see ConsoleHost).
    const bool keeps_lines_;
    bool run_finished_ = false;
    bool close_confirmed_ = false;
    bool asking_close_ = false;  // confirm_close is putting its question
    int exit_status_ = 0;
};

}  // namespace herd
