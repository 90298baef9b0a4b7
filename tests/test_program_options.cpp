// The option table read against command lines, and both programs answering
// --help, --version and a bad option before they start anything.
#include "process/program_options.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using herd::OptionKind;

// Feeds command lines to the option reader and checks whether the run goes on, the exit status and
// the exact text on both output streams. The first tests call the reader directly with a small
// option table, through parse(), which builds the argument array and captures both streams in
// temporary files. The later ones start the real programs through a shell with no display set and
// expect the same kind of answers from them.
constexpr herd::OptionFlag CHART{"--chart", "draw a chart"};
constexpr herd::OptionFlag QUIET{"--quiet", "say less"};
// The two kinds of foreign option are accepted but left to other code, so they have no help text
// and are not listed. One of them also takes a value, which must not be mistaken for an operand.
constexpr herd::ProgramOption OPTIONS[] = {
    {"--help", OptionKind::help, "show this help and exit"},
    {"--version", OptionKind::version, "show the version and exit"},
    CHART,
    QUIET,
    {"-platform", OptionKind::foreign_value, {}},
    {"-reverse", OptionKind::foreign, {}},
};
constexpr herd::ProgramDescription PROGRAM = {"prog", "Does things.\n", "Exit status: 0.\n", OPTIONS, true};
// Differs from PROGRAM in its last field alone, which decides whether operands are refused or left
// in place.
constexpr herd::ProgramDescription LENIENT = {"prog", "Does things.\n", "Exit status: 0.\n", OPTIONS, false};

// The stream was just written to, so it is flushed and rewound before it is read. The character is
// kept in an int because a char could not tell the byte 0xFF from the end of the file.
std::string contents(std::FILE* f)
{
    std::fflush(f);
    std::rewind(f);
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;)
        s += static_cast<char>(c);
    return s;
}

struct Parsed {
    herd::OptionsOutcome outcome;
    std::string out;
    std::string err;
};

Parsed parse(std::vector<std::string> args, const herd::ProgramDescription& program = PROGRAM)
{
    // The program name goes in before any pointer is taken, since inserting moves the strings and
    // would leave earlier pointers invalid. The arguments were passed by value, so the reader gets
    // writable text that lives until this function returns.
    args.insert(args.begin(), "prog");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // The two texts start empty and are filled in afterwards, because the streams hold nothing
    // until the reader has returned.
    Parsed p{herd::read_program_options(program, static_cast<int>(argv.size()), argv.data(), out, err), {}, {}};
    p.out = contents(out);
    p.err = contents(err);
    std::fclose(out);
    std::fclose(err);
    return p;
}

// LENIENT reads its line as herd does: words are left for the run, which
// uses none; PROGRAM refuses them, as herd-term does.
TEST(ProgramOptions, CommandLinesThatRun)
{
    const struct {
        const char* label;
        std::vector<std::string> args;
        bool chart;
        bool quiet;
        // A case that names no program gets PROGRAM through this default.
        const herd::ProgramDescription& program = PROGRAM;
    } cases[] = {
        {"nothing", {}, false, false},
        {"a flag", {"--chart"}, true, false},
        {"the other flag", {"--quiet"}, false, true},
        {"both, twice", {"--quiet", "--chart", "--quiet"}, true, true},
        {"-- with nothing after it", {"--chart", "--"}, true, false},
        {"foreign value in the next argument", {"-platform", "offscreen"}, false, false},
        {"foreign value after =", {"-platform=offscreen", "--chart"}, true, false},
        {"foreign option with two dashes", {"--platform", "xcb", "--reverse"}, false, false},
        {"words are left for the run", {"word", "-", "--chart"}, true, false, LENIENT},
        {"after -- nothing is an option", {"--", "--bogus", "--help"}, false, false, LENIENT},
    };
    for (const auto& c : cases) {
        const Parsed p = parse(c.args, c.program);
        EXPECT_TRUE(p.outcome.run) << c.label;
        EXPECT_EQ(p.outcome.has(CHART), c.chart) << c.label;
        EXPECT_EQ(p.outcome.has(QUIET), c.quiet) << c.label;
        // A line that is accepted must also be silent on both streams.
        EXPECT_EQ(p.out, "") << c.label;
        EXPECT_EQ(p.err, "") << c.label;
    }
}

TEST(ProgramOptions, UsageErrorsAreOneLineAndStatusTwo)
{
    // The whole message is compared, with its line end. "--char" shows that a shortened name is
    // not completed to "--chart", and "---chart" that extra dashes are not ignored.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--bogus"}, "prog: unrecognized option '--bogus' (see --help)\n"},
        {{"-x"}, "prog: unrecognized option '-x' (see --help)\n"},
        {{"--char"}, "prog: unrecognized option '--char' (see --help)\n"},
        {{"---chart"}, "prog: unrecognized option '---chart' (see --help)\n"},
        {{"--chart=yes"}, "prog: option takes no value: '--chart=yes' (see --help)\n"},
        {{"-platform"}, "prog: option needs a value: '-platform' (see --help)\n"},
        // A mistake anywhere on the line wins over --help.
        {{"--help", "--bogus"}, "prog: unrecognized option '--bogus' (see --help)\n"},
        // A program that refuses operands: a word, "-", or anything after "--".
        {{"word"}, "prog: unexpected argument 'word'\nUsage: prog [OPTION]...\n"},
        {{"--chart", "-"}, "prog: unexpected argument '-'\nUsage: prog [OPTION]...\n"},
        {{"--", "--chart"}, "prog: unexpected argument '--chart'\nUsage: prog [OPTION]...\n"},
        {{"--", "word"}, "prog: unexpected argument 'word'\nUsage: prog [OPTION]...\n"},
        {{"--help", "word"}, "prog: unexpected argument 'word'\nUsage: prog [OPTION]...\n"},
        // A foreign option's value is its own, not an operand.
        {{"-platform", "xcb", "word"}, "prog: unexpected argument 'word'\nUsage: prog [OPTION]...\n"},
    };
    for (const auto& c : cases) {
        const Parsed p = parse(c.args);
        EXPECT_FALSE(p.outcome.run) << c.args[0];
        EXPECT_EQ(p.outcome.status, herd::USAGE_ERROR_STATUS) << c.args[0];
        EXPECT_EQ(p.out, "") << c.args[0];
        EXPECT_EQ(p.err, c.err);
    }
}

TEST(ProgramOptions, HelpListsTheOptionsButNotTheForeignOnes)
{
    // A valid flag before --help does not start a run: the help is printed and the status is 0.
    const Parsed p = parse({"--chart", "--help"});
    EXPECT_FALSE(p.outcome.run);
    EXPECT_EQ(p.outcome.status, 0);
    EXPECT_EQ(p.out, "Usage: prog [OPTION]...\n"
                     "Does things.\n"
                     "\n"
                     "  --help     show this help and exit\n"
                     "  --version  show the version and exit\n"
                     "  --chart    draw a chart\n"
                     "  --quiet    say less\n"
                     "\n"
                     "Exit status: 0.\n");
    EXPECT_EQ(p.err, "");
}

TEST(ProgramOptions, VersionIsTheProjectVersion)
{
    const Parsed p = parse({"--version"});
    EXPECT_FALSE(p.outcome.run);
    EXPECT_EQ(p.outcome.status, 0);
    EXPECT_EQ(p.out, "prog (herd) " HERD_VERSION "\n");
    EXPECT_EQ(herd::herd_version(), HERD_VERSION);
}

TEST(ProgramOptions, AFailedWriteOfTheHelpIsNotSuccess)
{
    // On Linux each write to this device fails for lack of space. Output is buffered, so the
    // failure may show up only at a flush, and the reader has to check for it before it reports
    // success. The status is 1, apart from the 2 of a usage error.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::FILE* err = std::tmpfile();
    char prog[] = "prog";
    char help[] = "--help";
    char* argv[] = {prog, help};
    const herd::OptionsOutcome o = herd::read_program_options(PROGRAM, 2, argv, full, err);
    EXPECT_FALSE(o.run);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(contents(err), "prog: write error on standard output\n");
    std::fclose(full);
    std::fclose(err);
}

// The programs themselves, started with no display at all.
using herd::test::Result;

Result run(const std::string& program, const std::string& args)
{
    // With these variables removed, a program that tried to open a window before answering would
    // find no display. The program path is quoted but the arguments are not, so a caller can pass
    // several words or a redirection.
    return herd::test::run_program("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" + program + "' " + args);
}

std::vector<std::string> programs()
{
    std::vector<std::string> p{HERD_TERM};
#ifdef HERD
    // The second program is included only when the build defines its path.
    p.push_back(HERD);
#endif
    return p;
}

TEST(Programs, HelpAndVersionOnStandardOutput)
{
    for (const std::string& prog : programs()) {
        // Takes the part after the last slash. Without a slash rfind() gives npos, and adding 1
        // wraps round to 0, which keeps the whole string.
        const std::string name = prog.substr(prog.rfind('/') + 1);
        const Result help = run(prog, "--help");
        EXPECT_EQ(help.status, 0) << name;
        // Searching backwards from position 0 can match only there, so this tests that the output
        // starts with the usage line.
        EXPECT_EQ(help.out.rfind("Usage: " + name + " [OPTION]...\n", 0), 0u) << help.out;
        EXPECT_NE(help.out.find("  --version"), std::string::npos) << name;
        // Each program's own option, listed without a display.
        EXPECT_NE(help.out.find(name == "herd" ? "  --chart  " : "  --csv  "), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "") << name;

        const Result version = run(prog, "--version");
        EXPECT_EQ(version.status, 0) << name;
        // The program called herd prints its name once; any other puts the project's name in
        // parentheses after its own.
        EXPECT_EQ(version.out, (name == "herd" ? name : name + " (herd)") + " " HERD_VERSION "\n");
        EXPECT_EQ(version.err, "") << name;
    }
}

TEST(Programs, AnUnknownOptionEndsWithStatusTwoBeforeAnythingStarts)
{
    for (const std::string& prog : programs()) {
        const std::string name = prog.substr(prog.rfind('/') + 1);
        const Result r = run(prog, "--bogus");
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_EQ(r.out, "") << name;
        EXPECT_EQ(r.err, name + ": unrecognized option '--bogus' (see --help)\n");
    }
}

TEST(Programs, AnArgumentThatIsNoOptionIsRefusedWithTheUsageLine)
{
    // herd leaves its words alone, as a program that takes none and runs the
    // same with or without them: only herd-term, for scripts, refuses them.
    for (const std::string& prog : {std::string(HERD_TERM)}) {
        const std::string name = prog.substr(prog.rfind('/') + 1);
        const std::string own = "--csv";
        // A bare word, the program's own option after "--", and a word after a valid option. In
        // the second case "--csv" is itself the operand, so it is the word the message must name.
        for (const std::string& args : {std::string("foo"), "-- " + own, own + " foo"}) {
            // herd-term would wait for its answers, had it started.
            const Result r = run(prog, args + " < /dev/null");
            EXPECT_EQ(r.status, 2) << name << " " << args;
            EXPECT_EQ(r.out, "") << name << " " << args;
            const std::string word = args == "-- " + own ? own : "foo";
            EXPECT_EQ(r.err, name + ": unexpected argument '" + word + "'\nUsage: " + name + " [OPTION]...\n");
        }
    }
}

// Two ways to fill standard output cannot both have it.
TEST(Programs, HerdTermCsvAndSummaryExcludeEachOther)
{
    const Result r = run(HERD_TERM, "--csv --summary");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "herd-term: options '--csv' and '--summary' exclude each other (see --help)\n");
    // For these pairs the order on the command line varies, and just the end of the message is
    // checked.
    for (const char* args : {"--ages --csv", "--summary --ages"}) {
        const Result other = run(HERD_TERM, args);
        EXPECT_EQ(other.status, 2) << args;
        EXPECT_EQ(other.out, "") << args;
        EXPECT_NE(other.err.find("' exclude each other (see --help)\n"), std::string::npos) << args;
    }
    // The message names --csv first although --ages was typed first, so here the names do not
    // follow the order of the command line.
    EXPECT_EQ(run(HERD_TERM, "--ages --csv").err,
              "herd-term: options '--csv' and '--ages' exclude each other (see --help)\n");
}

}  // namespace
