// The program's icon, for the frame and the console's sub-window. The same
// drawing as data/herd.svg, which the desktop gets when herd is installed.
#pragma once

#include <QIcon>

namespace herd {

// Drawn at whatever size is asked for, when it is asked for: nothing is
// drawn while the program starts, and nothing needs Qt's SVG plugin.
QIcon herd_icon();

}  // namespace herd
