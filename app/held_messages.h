// Qt's messages while QApplication is being made. A platform Qt cannot start
// (no X display to connect to, a Wayland session without Qt's Wayland plugin)
// ends in Qt's fatal message, which aborts the process. Held here instead,
// the start-up ends with the status for windows that cannot be created, no
// message box, and one line for the user, who otherwise has nothing to go on;
// the messages of a start-up that succeeds are passed on as they came.
#pragma once

namespace herd {

// From here on Qt's messages are held; a fatal one ends the process with
// status 6 and one line naming the display.
void hold_start_up_messages();

// The status herd ends with when the display goes away while it runs.
inline constexpr int LOST_DISPLAY_STATUS = 7;

// Passes on what was held, in order, to Qt's own handler, which takes every
// later message too, except the platform's word that the display connection
// broke: herd then ends at once with LOST_DISPLAY_STATUS and one line.
void pass_on_start_up_messages();

}  // namespace herd
