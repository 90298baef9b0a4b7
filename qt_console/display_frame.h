// One frame of the display: what the eye can tell apart, and so the pace at
// which a burst of changes is painted. Lines written within one frame share a
// paint; nothing written waits longer than a frame to be seen.
#pragma once

#include <chrono>

namespace herd {

inline constexpr std::chrono::milliseconds DISPLAY_FRAME{16};

}  // namespace herd
