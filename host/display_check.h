// Whether the window system can be reached, asked before Qt is started: a Qt
// that cannot open its display aborts the process, and herd must end with
// its own status instead.
#pragma once

#include <string>

namespace herd {

struct DisplayCheck {
    bool ok;
    std::string display;  // the display that could not be opened
};

// Looks at the platform Qt is going to use (its -platform option, else
// QT_QPA_PLATFORM) and, when that is X11, connects to the display Qt would
// connect to (its -display option, else DISPLAY) and lets go of it again.
// Platforms other than X11 are left to Qt.
DisplayCheck check_display(int argc, char** argv);

}  // namespace herd
