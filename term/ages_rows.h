// herd-term --ages: in place of the table, the herd's age structure as
// `age,females,stable_share,reproductive_value` lines on standard output,
// one for each age 1 to AGE_CLASSES, while the dialogue goes to standard
// error.
#pragma once

#include "term/table_stand_in.h"
#include "projection/age_structure.h"

namespace herd {

class AgesRows : public TableStandIn {
public:
    // When the table ends, `out` carries the header and one line per age.
    using TableStandIn::TableStandIn;

    void answers_given(const RunAnswers& answers) override;
    void table_row(const TableRow& r) override;
    void table_ends() override;

private:
    AgeStructure structure_;
    // The last year's females per age, as the model held them.
    HerdModel::AgeArray last_herd_ = {};
    bool any_year_ = false;
};

}  // namespace herd
