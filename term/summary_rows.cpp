#include "term/summary_rows.h"

#include "projection/row_truth.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace herd {

std::string summary_value(double value)
{
    char text[64];
    const bool whole = value == std::floor(value) && std::abs(value) < 1e15;
    // to_chars, unlike printf, ignores the locale: always a decimal point.
    const auto end = whole ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 0)
                           : std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 10);
    return std::string(text, end.ptr);
}

namespace {

std::string optional_value(const std::optional<double>& value) { return value ? summary_value(*value) : ""; }

}  // namespace

SummaryRows::SummaryRows(TermHost& host, std::FILE* out, std::FILE* err) : host_(host), out_(out)
{
    host_.send_records_to(err);
}

void SummaryRows::answers_given(const RunAnswers& answers) { figures_ = growth_figures(answers.female_calf_age); }

void SummaryRows::table_begins()
{
    // Neither the heading nor the rows: the summary stands in for the table.
    host_.send_records_to(nullptr);
}

void SummaryRows::table_row(const TableRow& r)
{
    if (first_untrue_year_ == 0 && !row_is_true(r.exact, r.females, r.males, r.total))
        first_untrue_year_ = r.year;
}

void SummaryRows::table_ends()
{
    const std::string lines[] = {
        "name,value",
        "growth_rate," + summary_value(figures_.growth_rate),
        "doubling_time," + optional_value(figures_.doubling_time),
        "net_reproduction," + std::to_string(figures_.net_reproduction),
        "generation_time," + optional_value(figures_.generation_time),
        "first_untrue_year," + (first_untrue_year_ > 0 ? std::to_string(first_untrue_year_) : std::string()),
    };
    for (const std::string& line : lines)
        host_.write_line(out_, line, false);
}

}  // namespace herd
