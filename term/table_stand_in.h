// What herd-term's --summary and --ages share: the dialogue goes to standard
// error, and what stands in for the table is written to `out` once the last
// year is projected.
#pragma once

#include "term/term_host.h"
#include "projection/row_observer.h"

#include <cstdio>

namespace herd {

class TableStandIn : public RowObserver {
public:
    // Moves the host's output records to its error stream at once.
    TableStandIn(TermHost& host, std::FILE* out, std::FILE* err) : host_(host), out_(out)
    {
        host_.send_records_to(err);
    }

    // Neither the heading nor the rows are written.
    void table_begins() override { host_.send_records_to(nullptr); }

protected:
    void write_line(std::string_view line) { host_.write_line(out_, line, false); }

private:
    TermHost& host_;
    std::FILE* out_;
};

}  // namespace herd
