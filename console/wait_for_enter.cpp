#include "wait_for_enter.h"

#include <algorithm>
#include <cstring>

namespace herd {

int WaitForEnter::next_line(char* buffer, int room)
{
    entry_.set_read_pending();
    // Looked at only between events, so a paste is taken whole first.
    while (entry_.read_pending())
        if (!host_.wait_for_event())
            return -1;

    const std::string_view last = store_.line(store_.line_count() - 1);
    const int n = std::min(static_cast<int>(last.size()), room);
    if (n != 0)
        std::memcpy(buffer, last.data(), static_cast<std::size_t>(n));
    return n;
}

}  // namespace herd
