// herd-term --summary: in place of the table, what the projection adds up to
// as `name,value` lines on standard output, while the dialogue goes to
// standard error.
#pragma once

#include "term/term_host.h"
#include "projection/age_structure.h"
#include "projection/growth_figures.h"
#include "projection/row_observer.h"

#include <cstdio>
#include <optional>
#include <string>

namespace herd {

class SummaryRows : public RowObserver {
public:
    // Moves the host's output records to its error stream at once; when the
    // table ends, `out` carries the header and one line per figure.
    SummaryRows(TermHost& host, std::FILE* out, std::FILE* err);

    void answers_given(const RunAnswers& answers) override;
    void table_begins() override;
    void table_row(const TableRow& r) override;
    void table_ends() override;

private:
    TermHost& host_;
    std::FILE* out_;
    GrowthFigures figures_;
    AgeStructure structure_;
    std::optional<ConvergenceWatch> convergence_;
    std::int32_t first_untrue_year_ = 0;
};

}  // namespace herd
