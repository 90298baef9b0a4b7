// The console carried by a web page: the page's script holds the frame, the
// menus, the text window's canvas and the dialogs; this host is the console's
// side of it, in WebAssembly.
//
// The page's event handlers only queue what happened (keys, mouse, menu
// commands, scrolling, a new window size); the console takes those events
// here, one at a time, when it attends to its events or waits for one, as on
// the desktop. Attending and waiting hand control back to the browser
// (Asyncify), which is the only way its events can arrive at all: while the
// run computes, the page is given a turn about once a frame, so it paints
// and answers a menu click.
#pragma once

#include "console/console.h"
#include "console/console_host.h"
#include "console/console_text.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace herd {

class WebChart;

// Hands a saved transcript (its path in the page, its bytes) to the browser:
// written into the file the user picked, or offered as a download. False
// when the picked file could not be written; a download cannot be followed.
bool deliver_transcript(const std::string& path, std::string_view bytes);

// The kinds of queued events, as the page's script numbers them.
enum class PageEvent : int {
    none = 0,
    character = 1,  // a: the byte
    key = 2,        // a: a Key
    command = 3,    // a: a Command; a paste carries its clipboard text
    press = 4,      // a, b: pixels in the text window
    drag = 5,
    double_click = 6,
    view_size = 7,  // a, b: rows and columns that fit
    scroll = 8,     // a, b: first row and column
    close = 9,      // File, Exit and the page's own close
    print = 10,     // File, Print...: the lines are handed to the page
};

class WebHost : public ConsoleHost {
public:
    WebHost();

    Console& console() { return console_; }

    void attend_to_events() override;
    bool wait_for_event() override;
    void console_changed(unsigned what, int first_line, int last_line) override;
    std::string clipboard_text() override;
    void set_clipboard_text(std::string_view text) override;
    SaveAnswer ask_save_question() override;
    void show_notice(std::string_view text) override;
    std::optional<std::string> ask_save_path(std::string_view initial_path) override;
    [[noreturn]] void end_process(int status) override;

    // What the page draws and reads, handed over before each turn.
    void paint();

    // The chart window's data, drawn with the console's text; none without
    // one.
    void set_chart(WebChart* chart) { chart_ = chart; }

private:
    // The events queued now, one at a time. A batch that begins while a read
    // waits for its Enter stops right after that Enter: what was typed behind
    // it waits for the next attend point. True when any was handled.
    bool handle_queued();
    // Paint, then let the browser run what it has queued.
    void give_turn();
    void handle(PageEvent kind, int a, int b);
    // A transcript written since the last look goes to the page, which
    // downloads it or writes it to the file the user picked.
    void tell_accessible();

    Console console_{*this};
    ConsoleText accessible_{console_};
    RowText told_;
    unsigned changed_ = ~0u;  // everything is drawn the first time
    double next_turn_ = 0;    // when the page is next given a turn, in ms
    int attend_stride_ = 0;
    bool maybe_queued_ = true;  // the page may hold events the console has not taken
    std::string paste_;       // the clipboard text of the paste being handled
    std::string clipboard_;   // what Copy and Cut put there, should the page's clipboard refuse
    WebChart* chart_ = nullptr;
    bool accessible_due_ = true;  // painted since the reader's text was last brought up to date
    double next_tell_ = 0;
};

}  // namespace herd
