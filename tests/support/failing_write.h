// A write(2) for a transcript's or a save's writer hook that fails with a full
// disk once writes_before_failure calls have gone through, and writes only
// half of each chunk before that, so the failure strikes part-way through a
// file.
#pragma once

#include <cerrno>
#include <unistd.h>

namespace herd::test {

inline int writes_before_failure = 0;

inline long failing_write(int fd, const void* data, unsigned long size)
{
    if (writes_before_failure-- <= 0) {
        errno = ENOSPC;
        return -1;
    }
    return static_cast<long>(::write(fd, data, size > 8 ? size / 2 : size));
}

}  // namespace herd::test
