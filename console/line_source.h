// Where typed lines come from when a read asks for one: the console's own
// window (the wait for Enter), or a stream such as standard input.
#pragma once

namespace herd {

class LineSource {
public:
    virtual ~LineSource() = default;

    // The next line: at most `room` of its characters into `buffer`, without
    // a terminator; the rest of a longer line is passed over. The number of
    // characters, or -1 once the source has run dry.
    virtual int next_line(char* buffer, int room) = 0;

    // True when the line is already the last line of the console's store
    // (typed there); otherwise the console adds it as a typed line.
    virtual bool typed_in_console() const { return false; }
};

}  // namespace herd
