// herd-term: the projection run on standard input and output.
#include "console/console.h"
#include "process/numeric_environment.h"
#include "process/program_options.h"
#include "term/ages_rows.h"
#include "term/csv_rows.h"
#include "term/summary_rows.h"
#include "term/term_host.h"
#include "projection/projection_run.h"

#include <cstdio>
#include <optional>

namespace {

// These three are told apart by address further down (output == &CSV), so OUTPUT_FLAGS must point
// at these objects and not at copies.
constexpr herd::OptionFlag CSV{"--csv", "the table as CSV on standard output, all else on standard error"};
constexpr herd::OptionFlag SUMMARY{"--summary", "in place of the table, its growth figures as CSV (see below)"};
constexpr herd::OptionFlag AGES{"--ages", "in place of the table, the herd's age structure as CSV (see below)"};

constexpr herd::ProgramOption OPTIONS[] = {
    {"--help", herd::OptionKind::help, "show this help and exit"},
    {"--version", herd::OptionKind::version, "show the version and exit"},
    CSV,
    SUMMARY,
    AGES,
};

// Each of these fills standard output on its own.
constexpr const herd::OptionFlag* OUTPUT_FLAGS[] = {&CSV, &SUMMARY, &AGES};

// The names, columns and their order are typed here by hand and must follow what
// SummaryRows::table_ends and AgesRows::table_ends write; so must the 200, which is AGE_CLASSES
// there. The sample figures can be checked against each other: ln 2 / ln 1.4655712319 is about
// 1.81336, the doubling time.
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
    "                     past what binary32 holds, or a count or the total out\n"
    "                     of the 32-bit range); empty when every year is exact\n"
    "  damping_ratio      growth_rate over the largest modulus of the other nonzero\n"
    "                     eigenvalues: how fast the herd forgets its start; 1 when\n"
    "                     the female-calf ages share a divisor (it never settles);\n"
    "                     empty when there is no other (no age, or age 1 alone)\n"
    "  convergence_year   first year from which the females' age shares stay\n"
    "                     within 0.01 of the stable shares (half the sum of the\n"
    "                     differences) to the end of the run; empty if none\n"
    "Every digit printed is right: ten decimals, correctly rounded.\n"
    "For the answers 2 3 4 2 3 4 60: 1.4655712319, 1.8133579900, 3, 2.7511853401,\n"
    "49, 1.4655712319 and 15.\n"
    "\n"
    "With --ages, standard output carries 'age,females,stable_share,reproductive_value'\n"
    "and one line for each age 1 to 200:\n"
    "  females             the females of that age in the last year, as the model\n"
    "                      holds them (converted as the table's counts)\n"
    "  stable_share        the share of that age among the females once the herd\n"
    "                      has settled (the stable age distribution; sums to 1)\n"
    "  reproductive_value  what a female of that age is worth to the herd's\n"
    "                      future, age 1 being 1; 0 past the last calving age\n"
    "The last two are empty when no female-calf age lies in 1 to 200.\n"
    "\n"
    "Exit status: 0 after the stop line; 255 after a run-time error report (an answer\n"
    "that is not an integer, or the end of input); 1 when standard output cannot be\n"
    "written or standard input cannot be read; 2 for a bad option.\n",
    OPTIONS,
    /*refuses_operands=*/true,
};

}  // namespace

int main(int argc, char** argv)
{
    // Called first, so that what it sets is in force before any figure is computed or printed.
    herd::set_numeric_environment();
    const herd::OptionsOutcome options = herd::read_program_options(PROGRAM, argc, argv, stdout, stderr);
    // When the options leave nothing to run, their status is passed on before a host exists or an
    // answer is read.
    if (!options.run)
        return options.status;
    // The host is declared before the console and the row observers that refer to it, so it is
    // destroyed after them.
    herd::TermHost host(stdin, stdout, stderr);
    herd::Console console(host);
    console.set_line_source(host.line_source());
    const herd::OptionFlag* output = nullptr;
    // Finds the one output flag given, or leaves `output` null. With --ages --csv, CSV is found
    // first and AGES then meets it, so the message names them in the order of OUTPUT_FLAGS, not of
    // the command line. One flag given twice is no conflict, since each is visited once.
    for (const herd::OptionFlag* flag : OUTPUT_FLAGS) {
        if (!options.has(*flag))
            continue;
        if (output) {
            // The names are printed by length, which does not rely on a terminating zero; the
            // precision argument must be an int, hence the casts.
            std::fprintf(stderr, "herd-term: options '%.*s' and '%.*s' exclude each other (see --help)\n",
                         static_cast<int>(output->name.size()), output->name.data(),
                         static_cast<int>(flag->name.size()), flag->name.data());
            return herd::USAGE_ERROR_STATUS;
        }
        output = flag;
    }
    // At most one of these is filled. They live in main so that the observer `rows` points to
    // lasts through run_projection.
    std::optional<herd::CsvRows> csv;
    std::optional<herd::SummaryRows> summary;
    std::optional<herd::AgesRows> ages;
    // Stays null when no output flag was given, and the projection then runs without an observer.
    herd::RowObserver* rows = nullptr;
    // Made before the console is opened, because constructing the observer already moves the
    // host's output: CsvRows sends the records to stderr at once, which keeps the dialogue out of
    // the CSV.
    if (output == &CSV)
        rows = &csv.emplace(host, stdout, stderr);
    else if (output == &SUMMARY)
        rows = &summary.emplace(host, stdout, stderr);
    else if (output == &AGES)
        rows = &ages.emplace(host, stdout, stderr);
    if (!console.open())
        return 0;
    // When this returns, main ends without a return statement, which means status 0. The 255 that
    // the help text gives for a run-time error is not returned from here.
    herd::run_projection(console, rows);
}
