/*
 * Works out the age structure from the female-calf ages, keeps the newest per-age counts as rows
 * pass, and writes everything as one line per age when the table ends.
 */
#include "term/ages_rows.h"

#include "projection/figure_text.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace herd {

void AgesRows::answers_given(const RunAnswers& answers) { structure_ = age_structure(answers.female_calf_age); }

void AgesRows::table_row(const TableRow& r)
{
    if (!r.females_by_age)
        return;
    // Each year overwrites the one before, so the last row with counts remains.
    std::copy(std::begin(*r.females_by_age), std::end(*r.females_by_age), std::begin(last_herd_));
    any_year_ = true;
}

void AgesRows::table_ends()
{
    write_line("age,females,stable_share,reproductive_value");
    for (std::int32_t a = 1; a <= AGE_CLASSES; ++a) {
        // The count as the table converts counts; none before the first year.
        std::string line = std::to_string(a) + ",";
        if (any_year_)
            line += std::to_string(to_count(last_herd_[a - 1]));
        line += ",";
        // A missing value leaves its field empty; the commas are written regardless, so columns
        // stay aligned.
        if (structure_.stable_share)
            line += figure_text((*structure_.stable_share)[a - 1]);
        line += ",";
        if (structure_.reproductive_value)
            line += figure_text((*structure_.reproductive_value)[a - 1]);
        write_line(line);
    }
}

}  // namespace herd
