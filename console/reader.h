// Free-form input of one integer from the console.
#pragma once

#include "byte_buffer.h"
#include "console_limits.h"

#include <cstdint>

namespace herd {

class Console;

// What the reader keeps from one read to the next: the latest delivery and
// how much of it is used (characters after an inner line feed wait there for
// the next record), and its growable record and value-text storage.
struct ReaderState {
    char delivered[READ_ROOM] = {};
    int delivered_length = 0;
    int delivered_pos = 0;
    ByteBuffer record;
    ByteBuffer value_text;

    void set_allocator(ReallocateFn fn)
    {
        record.set_allocator(fn);
        value_text.set_allocator(fn);
    }
    void release()
    {
        record.release();
        value_text.release();
    }
};

// Read one 32-bit integer into `target`, starting on a fresh input record and
// dropping whatever follows the value on its record. A null value (",") or a
// slash leaves `target` as it was. A failure never returns: it ends the run
// with the run-time error report (kind READ).
void read_integer(Console& con, std::int32_t& target);

}  // namespace herd
