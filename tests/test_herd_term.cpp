// herd-term driven as a script would: answers on standard input, the table on
// standard output, the stop line or report on standard error.
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using herd::test::Result;
using herd::test::slurp;

Result run(const std::string& input, const std::string& options = "")
{
    return herd::test::run_program(std::string("'") + HERD_TERM + "' " + options, input);
}

const std::string PROMPTS_F = "  MOTHERS AGE WHEN FEMALE CALF   1  IS BORN\n"
                              "  MOTHERS AGE WHEN FEMALE CALF   2  IS BORN\n"
                              "  MOTHERS AGE WHEN FEMALE CALF   3  IS BORN\n";
const std::string PROMPTS_M = "  MOTHERS AGE WHEN MALE CALF   1  IS BORN\n"
                              "  MOTHERS AGE WHEN MALE CALF   2  IS BORN\n"
                              "  MOTHERS AGE WHEN MALE CALF   3  IS BORN\n";
const std::string STEPS = "  ENTER No. OF TIME STEPS\n";
const std::string HEADING = "       YEAR    FEMALES        MALES       TOTAL \n";

TEST(HerdTerm, CompleteRunThroughAPipe)
{
    const Result r = run("2\n3\n4\n2\n3\n4\n3\n");
    EXPECT_EQ(r.out, PROMPTS_F + PROMPTS_M + STEPS + HEADING +
                         "          1          1          1          2\n"
                         "          2          2          2          4\n"
                         "          3          3          3          6\n");
    EXPECT_EQ(r.err, " STOP  \n");
    EXPECT_EQ(r.status, 0);
}

TEST(HerdTerm, EndOfInputPartWayGivesTheReportAnd255)
{
    const Result r = run("2\n3\n");
    EXPECT_EQ(r.out, "  MOTHERS AGE WHEN FEMALE CALF   1  IS BORN\n"
                     "  MOTHERS AGE WHEN FEMALE CALF   2  IS BORN\n"
                     "  MOTHERS AGE WHEN FEMALE CALF   3  IS BORN\n");
    EXPECT_EQ(r.err, "? MOLVANE Runtime Error:\n? Attempt to read past end of file\n? READ(UNIT=*,...\n");
    EXPECT_EQ(r.status, 255);
}

TEST(HerdTerm, TimeStepsZeroOrNegativeGiveTheHeadingOnly)
{
    for (const char* steps : {"0", "-3"}) {
        const Result r = run(std::string("2\n3\n4\n2\n3\n4\n") + steps + "\n");
        EXPECT_EQ(r.out, PROMPTS_F + PROMPTS_M + STEPS + HEADING) << steps;
        EXPECT_EQ(r.err, " STOP  \n");
        EXPECT_EQ(r.status, 0);
    }
}

TEST(HerdTerm, NullAnswerForAFemaleAgeGoesOnToTheNextPrompt)
{
    // The slot keeps its initial value, an age that gives no calf: the table
    // is that of a run where 0 was typed, and not that of one with 2.
    const Result no_calf = run("0\n3\n4\n2\n3\n4\n6\n");
    const Result with_calf = run("2\n3\n4\n2\n3\n4\n6\n");
    ASSERT_NE(no_calf.out, with_calf.out);
    for (const char* null_answer : {",", "/", ",5", "/5"}) {
        const Result r = run(std::string(null_answer) + "\n3\n4\n2\n3\n4\n6\n");
        EXPECT_EQ(r.out, no_calf.out) << null_answer;
        EXPECT_EQ(r.status, 0);
    }
}

TEST(HerdTerm, IllegalAnswerAndOverlongLine)
{
    Result r = run("abc\n");
    EXPECT_EQ(r.err, "? MOLVANE Runtime Error:\n? Illegal character in numeric input\n? READ(UNIT=*,...\n");
    EXPECT_EQ(r.status, 255);

    // 254 blanks and then a digit: only the blanks are delivered, so the read
    // goes on to the next line.
    r = run(std::string(254, ' ') + "9\n2\n3\n4\n2\n3\n4\n1\n");
    EXPECT_NE(r.out.find("          1          1          1          2\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0);
}

// Standard output that takes nothing: the rows are lost, so the run must not
// pass for a success. One line on standard error says what and why.
TEST(HerdTerm, FailedWriteToStandardOutputIsReportedWithStatus1)
{
    struct {
        const char* label;
        const char* redirect;
        const char* reason;
    } const cases[] = {
        {"full disk", "> /dev/full", "No space left on device"},
        {"closed", ">&-", "Bad file descriptor"},
    };
    const std::string err = "/tmp/herd-term-test-" + std::to_string(::getpid()) + ".err";
    for (const auto& c : cases) {
        const std::string cmd = std::string("printf '2\\n3\\n4\\n2\\n3\\n4\\n3\\n' | '") + HERD_TERM + "' " + c.redirect +
                                " 2> " + err;
        const int raw = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << c.label;
        EXPECT_EQ(WEXITSTATUS(raw), 1) << c.label;
        EXPECT_EQ(slurp(err), std::string("herd-term: cannot write to standard output: ") + c.reason + "\n") << c.label;
    }
    std::remove(err.c_str());
}

// A line of 100 MB is read in the room of its first 254 characters: the read
// drops the rest and goes on with the next line.
TEST(HerdTerm, HundredMegabyteLineInBoundedMemory)
{
    const std::string base = "/tmp/herd-term-test-" + std::to_string(::getpid());
    const std::string cmd = "{ head -c 100000000 /dev/zero | tr '\\0' ' '; printf '9\\n2\\n3\\n4\\n2\\n3\\n4\\n1\\n'; } | '" +
                            std::string(HERD_TERM) + "' > " + base + ".out 2> " + base + ".err";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    EXPECT_EQ(slurp(base + ".err"), " STOP  \n");
    EXPECT_NE(slurp(base + ".out").find("          1          1          1          2\n"), std::string::npos);
    // The largest of the processes run so far (herd-term, the shell, head, tr):
    // nowhere near the line's size.
    struct rusage usage {};
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 20 * 1024) << "kilobytes resident";
    for (const char* ext : {".out", ".err"})
        std::remove((base + ext).c_str());
}

// --csv against the same run without it: standard output holds the table's
// rows as CSV, standard error the rest of what the plain run shows, in order,
// and the exit status is the same.
TEST(HerdTerm, CsvCarriesTheTableAndTheDialogueGoesToStandardError)
{
    struct Case {
        const char* label;
        std::string input;
    };
    const Case cases[] = {
        {"README example", "2\n3\n4\n2\n3\n4\n100\n"},
        {"past the 32-bit range", "1\n2\n3\n1\n2\n3\n60\n"},
        {"no years", "2\n3\n4\n2\n3\n4\n0\n"},
        {"illegal answer", "2\nx\n"},
        {"end of input before the table", "2\n3\n"},
    };
    for (const Case& c : cases) {
        const Result plain = run(c.input);
        const Result csv = run(c.input, "--csv");
        EXPECT_EQ(csv.status, plain.status) << c.label;

        std::istringstream lines(plain.out);
        std::string line, dialogue, table;
        bool in_table = false;
        while (std::getline(lines, line)) {
            if (line + "\n" == HEADING) {
                in_table = true;
                table = "year,females,males,total\n";
                continue;
            }
            if (!in_table) {
                dialogue += line + "\n";
                continue;
            }
            ASSERT_EQ(line.size(), 44u) << c.label;
            for (int k = 0; k < 4; ++k)
                table += std::to_string(std::stol(line.substr(static_cast<std::size_t>(11 * k), 11))) + (k < 3 ? "," : "\n");
        }
        EXPECT_EQ(csv.out, table) << c.label;
        EXPECT_EQ(csv.err, dialogue + plain.err) << c.label;
    }
    // Rows held back for one large write still fail as loudly as any line.
    const int raw = std::system((std::string("printf '2\\n3\\n4\\n2\\n3\\n4\\n3\\n' | '") + HERD_TERM +
                                 "' --csv > /dev/full 2> /dev/null")
                                    .c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
}

// --summary: the figures in place of the table, the dialogue and the stop
// line on standard error exactly as --csv leaves them there.
TEST(HerdTerm, SummaryStandsInForTheTable)
{
    struct Case {
        const char* label;
        std::string input;
        std::string out;
    };
    const Case cases[] = {
        {"fast growth, untrue from year 49", "2\n3\n4\n2\n3\n4\n60\n",
         "name,value\ngrowth_rate,1.4655712319\ndoubling_time,1.8133579900\nnet_reproduction,3\n"
         "generation_time,2.7511853401\nfirst_untrue_year,49\n"},
        {"exact before year 49", "2\n3\n4\n2\n3\n4\n48\n",
         "name,value\ngrowth_rate,1.4655712319\ndoubling_time,1.8133579900\nnet_reproduction,3\n"
         "generation_time,2.7511853401\nfirst_untrue_year,\n"},
        {"one calf: no growth", "3\n3\n3\n3\n3\n3\n10\n",
         "name,value\ngrowth_rate,1\ndoubling_time,\nnet_reproduction,1\ngeneration_time,3\nfirst_untrue_year,\n"},
        {"no valid age, no years", "0\n-5\n201\n3\n3\n3\n0\n",
         "name,value\ngrowth_rate,0\ndoubling_time,\nnet_reproduction,0\ngeneration_time,\nfirst_untrue_year,\n"},
    };
    for (const Case& c : cases) {
        const Result plain = run(c.input);
        const Result csv = run(c.input, "--csv");
        const Result summary = run(c.input, "--summary");
        EXPECT_EQ(summary.out, c.out) << c.label;
        EXPECT_EQ(summary.err, csv.err) << c.label;
        EXPECT_EQ(summary.status, plain.status) << c.label;
    }
    // An error before the table ends the run as without the option: no summary.
    const Result failed = run("2\nx\n", "--summary");
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.status, 255);
}

}  // namespace
