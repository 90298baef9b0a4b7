// herd-term --ages: in place of the table, the herd's age structure as
// `age,females,stable_share,reproductive_value` lines on standard output,
// one for each age 1 to AGE_CLASSES, while the dialogue goes to standard
// error.
#pragma once

#include "term/term_host.h"
#include "projection/age_structure.h"
#include "projection/row_observer.h"

#include <cstdio>

namespace herd {

class AgesRows : public RowObserver {
public:
    // Moves the host's output records to its error stream at once; when the
    // table ends, `out` carries the header and one line per age.
    AgesRows(TermHost& host, std::FILE* out, std::FILE* err);

    void answers_given(const RunAnswers& answers) override;
    void table_begins() override;
    void table_row(const TableRow& r) override;
    void table_ends() override;

private:
    TermHost& host_;
    std::FILE* out_;
    AgeStructure structure_;
    // The last year's females per age, as the model held them.
    HerdModel::AgeArray last_herd_ = {};
    bool any_year_ = false;
};

}  // namespace herd
