// herd-term --summary: in place of the table, what the projection adds up to
// as `name,value` lines on standard output, while the dialogue goes to
// standard error.
#pragma once

#include "term/table_stand_in.h"
#include "projection/age_structure.h"
#include "projection/growth_figures.h"

#include <optional>

namespace herd {

class SummaryRows : public TableStandIn {
public:
    // When the table ends, `out` carries the header and one line per figure.
    using TableStandIn::TableStandIn;

    void answers_given(const RunAnswers& answers) override;
    void table_row(const TableRow& r) override;
    void table_ends() override;

private:
    GrowthFigures figures_;
    AgeStructure structure_;
    std::optional<ConvergenceWatch> convergence_;
    std::int32_t first_untrue_year_ = 0;
};

}  // namespace herd
