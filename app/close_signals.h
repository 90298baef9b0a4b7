// SIGTERM, SIGHUP and SIGINT as the frame's close request. A desktop, a
// terminal that goes away or a `kill` asks herd to end as the close button
// does: the save prompt when the text is unsaved, otherwise the normal end.
// SIGINT ignored when herd started (a background job) stays ignored.
//
// The handler only writes the signal's number into a pipe; the event loop
// reads it and posts a close request to the frame's window, which then takes
// its place among the other input events (held behind an Enter a read takes).
#pragma once

class QWidget;

namespace herd {

// From now on the signals above close `frame` (a later call names another
// frame). False when the pipe or a handler could not be set up (the signals
// then keep their default action).
bool close_on_signals(QWidget* frame);

}  // namespace herd
