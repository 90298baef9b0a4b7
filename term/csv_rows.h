// herd-term --csv: the yearly table as comma-separated values on standard
// output, for spreadsheets and scripts, while the dialogue goes to standard
// error.
#pragma once

#include "term/term_host.h"
#include "projection/row_observer.h"

#include <cstdio>

namespace herd {

class CsvRows : public RowObserver {
public:
    // Moves the host's output records to its error stream at once; from the
    // table on, `out` carries the header and one line per year.
    CsvRows(TermHost& host, std::FILE* out, std::FILE* err);

    void table_begins() override;
    void row(std::int32_t year, std::int32_t females, std::int32_t males, std::int32_t total) override;

private:
    TermHost& host_;
    std::FILE* out_;
};

}  // namespace herd
