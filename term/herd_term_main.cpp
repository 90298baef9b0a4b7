// herd-term: the projection run on standard input and output.
#include "console/console.h"
#include "term/csv_rows.h"
#include "app/numeric_environment.h"
#include "app/program_options.h"
#include "term/term_host.h"
#include "projection/projection_run.h"

#include <cstdio>
#include <optional>

namespace {

constexpr herd::ProgramOption OPTIONS[] = {
    {"--help", herd::OptionKind::help, "show this help and exit"},
    {"--version", herd::OptionKind::version, "show the version and exit"},
    {"--csv", herd::OptionKind::flag, "the table as CSV on standard output, all else on standard error"},
};

constexpr herd::ProgramDescription PROGRAM = {
    "herd-term",
    "Project the size of a herd year by year. The seven answers (three female-calf\n"
    "ages, three male-calf ages, the number of time steps) are read from standard\n"
    "input, one integer per line; the prompts and the table go to standard output,\n"
    "the stop line and any run-time error report to standard error.\n",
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
    std::optional<herd::CsvRows> rows;
    if (options.has("--csv"))
        rows.emplace(host, stdout, stderr);
    if (!console.open())
        return 0;
    herd::run_projection(console, rows ? &*rows : nullptr);
}
