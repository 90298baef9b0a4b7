#include "display_check.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace herd {

namespace {

// The value after a Qt option such as -platform, which may also be written
// with two dashes.
const char* option_value(int argc, char** argv, std::string_view name)
{
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view a = argv[i];
        if (a.size() > 2 && a.substr(0, 2) == "--")
            a.remove_prefix(1);
        if (a == name)
            return argv[i + 1];
    }
    return nullptr;
}

const char* env(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// Qt goes for X11 when it is named first, or when nothing is named and no
// Wayland session would draw it to Wayland instead.
bool qt_will_use_x11(const char* platform)
{
    if (platform)
        return std::string_view(platform).substr(0, 3) == "xcb";
    if (env("WAYLAND_DISPLAY"))
        return false;
    const char* session = env("XDG_SESSION_TYPE");
    return !(session && std::strcmp(session, "wayland") == 0);
}

}  // namespace

DisplayCheck check_display(int argc, char** argv)
{
    const char* platform = option_value(argc, argv, "-platform");
    if (!platform)
        platform = env("QT_QPA_PLATFORM");
    if (!qt_will_use_x11(platform))
        return {true, {}};
    const char* display = option_value(argc, argv, "-display");
    if (!display)
        display = env("DISPLAY");
    if (!display)
        return {false, {}};
    xcb_connection_t* c = xcb_connect(display, nullptr);
    const bool ok = c && xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    return {ok, display};
}

}  // namespace herd
