// Start-up of the windowed console: the line store, the frame and the text
// window, then the run.
#pragma once

#include "console/console.h"

#include <QtCore/qnamespace.h>

#include <functional>
#include <string>
#include <string_view>

namespace herd {

class ChartWindow;
class QtHost;
class RowObserver;

// The run, given the console and the observer of its table rows (none
// unless an option asks for one).
using RunEntry = std::function<void(Console&, RowObserver*)>;

// What the command line adds to the windows.
struct HostOptions {
    bool chart = false;  // a "Chart" window beside Input/Output, fed the rows
};

// The start-up's windows, made in the order herd makes them: the frame (shown
// with `show_mode`), the "Input/Output" window, and the "Chart" window when
// the options ask for it (handed to the frame, which keeps it; `*chart` is
// set to it). 0 when every window was made, otherwise 6, the status the
// start-up then ends with. The widget tests and the benchmarks start here
// too, so that they see the windows a user sees.
int create_windows(QtHost& host, Qt::WindowStates show_mode, const HostOptions& options = {},
                   ChartWindow** chart = nullptr);

// Obtains the line store, creates the frame (shown with `show_mode`) and the
// "Input/Output" window, then calls `run` once. The run ends the process
// itself; this returns only when start-up fails, with the status the process
// then ends with: 0 (no line store, no application to hold windows) or 6 (a
// window could not be made). `command_tail` is kept for the run, which uses
// none. A QApplication must exist.
int start_console_host(const RunEntry& run, const std::string& command_tail, Qt::WindowStates show_mode,
                       const HostOptions& options = {});

// The command line with the program's own name skipped: a quoted name runs to
// its closing quote, any other to the first blank or tab; the blanks and tabs
// after it go too.
std::string command_line_tail(std::string_view command_line);

}  // namespace herd
