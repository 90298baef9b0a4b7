// The window's line source: the read waits, handling the console's events,
// until an Enter clears the read-pending flag, and takes the last line of the
// store as it is then.
#pragma once

#include "console_host.h"
#include "line_entry.h"
#include "line_source.h"
#include "line_store.h"

namespace herd {

class WaitForEnter : public LineSource {
public:
    WaitForEnter(LineEntry& entry, const LineStore& store, ConsoleHost& host)
        : entry_(entry), store_(store), host_(host)
    {
    }

    // -1 only when the host says no event will ever come.
    int next_line(char* buffer, int room) override;
    bool typed_in_console() const override { return true; }

private:
    LineEntry& entry_;
    const LineStore& store_;
    ConsoleHost& host_;
};

}  // namespace herd
