// The console's working parts for the code built on it: the record writers
// build records in its output channel, the reader keeps its state between
// reads, and tests look into a part of a live console or swap its storage.
// Kept out of Console's own face, which holds only what a host feeds and
// draws.
#pragma once

#include "byte_buffer.h"
#include "console.h"

namespace herd {

class ConsoleParts {
public:
    static OutputChannel& output(Console& con) { return con.output_; }
    static ReaderState& reader(Console& con) { return con.reader_; }
    static Transcript& transcript(Console& con) { return con.transcript_; }

    // Storage for the record, number and reader buffers.
    static void set_allocator(Console& con, ReallocateFn fn)
    {
        con.output_.set_allocator(fn);
        con.reader_.set_allocator(fn);
    }
};

}  // namespace herd
