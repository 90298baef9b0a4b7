#pragma once

// What assistive technology is told of the frame's own parts beyond Qt's
// defaults: the client area as a filler, the message box's icon and button
// panel by name, and the menu items with their keys as paths through the menus.

namespace herd {

// The object name by which the frame's client area is known to its
// accessible interface.
inline constexpr char CLIENT_AREA_NAME[] = "herd_client_area";

// Installs the interfaces once per process; calling it again does nothing.
void install_frame_accessibility();

}  // namespace herd
