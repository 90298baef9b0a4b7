// The console carried by Qt: the frame window with its menus, the text window,
// the message boxes, the file-save dialog and the clipboard.
//
// One per process. It owns the Console and the frame; everything runs on the
// thread that made it, and events are handled only when the console asks.
#pragma once

#include "console/console.h"
#include "console/console_host.h"
#include "qt_console/event_gate.h"

#include <QtCore/qnamespace.h>

#include <memory>
#include <string>

namespace herd {

class MainWindow;
class TextWindow;

class QtHost : public ConsoleHost {
public:
    QtHost();
    ~QtHost() override;
    QtHost(const QtHost&) = delete;
    QtHost& operator=(const QtHost&) = delete;

    Console& console() { return console_; }

    // Start-up: the frame with its menu bar and shortcuts, shown with
    // `show_mode`; then the "Input/Output" text window inside it. Each is
    // false when its window cannot be made.
    bool create_frame(Qt::WindowStates show_mode);
    bool create_text_window();

    MainWindow* frame() const { return frame_.get(); }
    TextWindow* text_window() const { return text_window_; }

    void attend_to_events() override;
    bool wait_for_event() override;
    void console_changed(unsigned what, int first_line, int last_line) override;
    std::string clipboard_text() override;
    void set_clipboard_text(std::string_view text) override;
    SaveAnswer ask_save_question() override;
    void show_notice(std::string_view text) override;
    std::optional<std::string> ask_save_path(std::string_view initial_path) override;
    [[noreturn]] void end_process(int status) override;

    EventGate& event_gate() { return gate_; }

private:
    Console console_{*this};
    EventGate gate_;
    std::unique_ptr<MainWindow> frame_;
    TextWindow* text_window_ = nullptr;  // owned by the frame's client area
};

}  // namespace herd
