// herd-term: the projection run on standard input and output.
#include "console/console.h"
#include "app/numeric_environment.h"
#include "app/program_options.h"
#include "term/csv_rows.h"
#include "term/summary_rows.h"
#include "term/term_host.h"
#include "projection/projection_run.h"

#include <cstdio>
#include <optional>

namespace {

constexpr herd::OptionFlag CSV{"--csv", "the table as CSV on standard output, all else on standard error"};
constexpr herd::OptionFlag SUMMARY{"--summary", "in place of the table, its growth figures as CSV (see below)"};

constexpr herd::ProgramOption OPTIONS[] = {
    {"--help", herd::OptionKind::help, "show this help and exit"},
    {"--version", herd::OptionKind::version, "show the version and exit"},
    CSV,
    SUMMARY,
};

constexpr herd::ProgramDescription PROGRAM = {
    "herd-term",
    "Project the size of a herd year by year. The seven answers (three female-calf\n"
    "ages, three male-calf ages, the number of time steps) are read from standard\n"
    "input, one integer per line; the prompts and the table go to standard output,\n"
    "the stop line and any run-time error report to standard error.\n",
    "With --summary, standard output carries 'name,value' and one line each:\n"
    "  growth_rate        how many times larger the herd grows each year in the long\n"
    "                     run (the dominant eigenvalue of the females' matrix)\n"
    "  doubling_time      years until the herd doubles; empty unless it grows\n"
    "  net_reproduction   female calves a female bears in her life\n"
    "  generation_time    mean age of the mothers at a birth, in the long run\n"
    "  first_untrue_year  first year whose counts are not exact (a per-age count\n"
    "                     past what binary32 holds, or a count out of the 32-bit\n"
    "                     range); empty when every year of the run is exact\n"
    "\n"
    "Exit status: 0 after the stop line; 255 after a run-time error report (an answer\n"
    "that is not an integer, or the end of input); 1 when standard output cannot be\n"
    "written; 2 for a bad option.\n",
    OPTIONS,
    /*refuses_operands=*/true,
};

}  // namespace

int main(int argc, char** argv)
{
    herd::set_numeric_environment();
    const herd::OptionsOutcome options = herd::read_program_options(PROGRAM, argc, argv, stdout, stderr);
    if (!options.run)
        return options.status;
    herd::TermHost host(stdin, stdout, stderr);
    herd::Console console(host);
    console.set_line_source(host.line_source());
    if (options.has(CSV) && options.has(SUMMARY)) {
        std::fputs("herd-term: options '--csv' and '--summary' exclude each other (see --help)\n", stderr);
        return herd::USAGE_ERROR_STATUS;
    }
    std::optional<herd::CsvRows> csv;
    std::optional<herd::SummaryRows> summary;
    herd::RowObserver* rows = nullptr;
    if (options.has(CSV))
        rows = &csv.emplace(host, stdout, stderr);
    else if (options.has(SUMMARY))
        rows = &summary.emplace(host, stdout, stderr);
    if (!console.open())
        return 0;
    herd::run_projection(console, rows);
}
