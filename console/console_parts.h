// The console's working parts for the code built on it: the record writers
// build records in its output channel and attend through its host, the
// reader keeps its state between reads, the end of the run closes its
// channels, and tests look into a part of a live console (the transcript's
// flag and path, the selection's text, how the run ended) or swap its storage.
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
    static const Transcript& transcript(const Console& con) { return con.transcript_; }
    static const LineEntry& entry(const Console& con) { return con.entry_; }
    static ConsoleHost& host(Console& con) { return con.host_; }

    static bool run_finished(const Console& con) { return con.run_finished_; }
    static bool close_confirmed(const Console& con) { return con.close_confirmed_; }
    static void close_channels(Console& con) { con.close_channels(); }

    // Storage for the record, number and reader buffers.
    static void set_allocator(Console& con, ReallocateFn fn)
    {
        con.output_.set_allocator(fn);
        con.reader_.set_allocator(fn);
    }
};

}  // namespace herd
