/*
 * Gathers the figures for a whole run and writes them as name,value lines when the table ends. The
 * growth figures and age structure come from the answers alone, while the first untrue year and
 * the convergence year are followed row by row.
 */
#include "term/summary_rows.h"

#include "projection/figure_text.h"
#include "projection/row_truth.h"

#include <optional>

namespace herd {

namespace {

std::string optional_text(const std::optional<DoubleDouble>& value) { return value ? figure_text(*value) : ""; }

}  // namespace

void SummaryRows::answers_given(const RunAnswers& answers)
{
    figures_ = growth_figures(answers.female_calf_age);
    structure_ = age_structure(answers.female_calf_age);
    // Built from structure_, so it must come after the line that fills it.
    convergence_.emplace(structure_);
}

void SummaryRows::table_row(const TableRow& r)
{
    // 0 means no untrue year so far; once set, later years leave it alone.
    if (first_untrue_year_ == 0 && !row_is_true(r.exact, r.females, r.males, r.total))
        first_untrue_year_ = r.year;
    if (convergence_ && r.females_by_age)
        convergence_->year(r.year, *r.females_by_age);
}

void SummaryRows::table_ends()
{
    // Without a watch there is no year, and the value after the comma stays empty.
    const std::optional<std::int32_t> year = convergence_ ? convergence_->convergence_year() : std::nullopt;
    const std::string lines[] = {
        "name,value",
        "growth_rate," + figure_text(figures_.precise_growth_rate),
        "doubling_time," + optional_text(figures_.precise_doubling_time),
        "net_reproduction," + std::to_string(figures_.net_reproduction),
        "generation_time," + optional_text(figures_.precise_generation_time),
        "first_untrue_year," + (first_untrue_year_ > 0 ? std::to_string(first_untrue_year_) : std::string()),
        "damping_ratio," +
            (structure_.damping_ratio
                 ? figure_text(*structure_.damping_ratio, FIGURE_DECIMALS, structure_.damping_error)
                 : std::string()),
        "convergence_year," + (year ? std::to_string(*year) : std::string()),
    };
    for (const std::string& line : lines)
        write_line(line);
}

}  // namespace herd
