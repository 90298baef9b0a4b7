// The one seam between the console's logic and whatever carries it: the Qt
// frame, the terminal front end, or the scripted double of the tests.
//
// The console calls these; the host calls back into the Console (keys, mouse,
// commands, close requests) only from inside attend_to_events() and
// wait_for_event(), on the one thread that runs everything.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace herd {

// What changed since the host last heard; a host may coalesce these.
enum Change : unsigned {
    CHANGE_TEXT = 1u << 0,      // characters of lines first_line..last_line
    CHANGE_LINES = 1u << 1,     // lines added or dropped: the line count moved
    CHANGE_VIEW = 1u << 2,      // first row/column or the rows/columns that fit
    CHANGE_CARET = 1u << 3,
    CHANGE_SELECTION = 1u << 4,
    CHANGE_COMMANDS = 1u << 5,  // an Edit command's enabled state may differ
    CHANGE_CAPTION = 1u << 6,   // the text window's caption
};

enum class Stream { output, error };

enum class SaveAnswer { yes, no, cancel };

class ConsoleHost {
public:
    virtual ~ConsoleHost() = default;

    // Handle the events that are pending now, then return.
    virtual void attend_to_events() = 0;
    // Block until at least one event has been handled; false, at once, when
    // this host will never have another event (standard streams), so a wait
    // that depends on one ends instead.
    virtual bool wait_for_event() = 0;

    // Lines first_line..last_line (store indices, inclusive; last < first when
    // none) and the parts named by `what` need drawing again.
    virtual void console_changed(unsigned what, int first_line, int last_line) = 0;
    // A line has entered the store through console_write. Only hosts that show
    // lines somewhere besides the store (the terminal) need this.
    virtual void line_shown(std::string_view /*line*/, Stream /*stream*/) {}
    // False for a host that never shows a line again once line_shown has
    // passed it on (the terminal): the console then keeps no lines for it.
    virtual bool shows_lines_again() const { return true; }

    virtual std::string clipboard_text() = 0;
    virtual void set_clipboard_text(std::string_view text) = 0;

    // "Save the Input/Output window?" owned by the frame.
    virtual SaveAnswer ask_save_question() = 0;
    // A notice with no owner window: "Cannot create file" and the like.
    virtual void show_notice(std::string_view text) = 0;
    // The file-save dialog; the full path chosen, or nothing when cancelled.
    virtual std::optional<std::string> ask_save_path(std::string_view initial_path) = 0;

    // Destroy the windows and end the process. Never returns.
    [[noreturn]] virtual void end_process(int status) = 0;
};

}  // namespace herd
