// herd-term driven as a script would: answers on standard input, the table on
// standard output, the stop line or report on standard error.
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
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
         "generation_time,2.7511853401\nfirst_untrue_year,49\ndamping_ratio,1.4655712319\nconvergence_year,15\n"},
        {"exact before year 49", "2\n3\n4\n2\n3\n4\n48\n",
         "name,value\ngrowth_rate,1.4655712319\ndoubling_time,1.8133579900\nnet_reproduction,3\n"
         "generation_time,2.7511853401\nfirst_untrue_year,\ndamping_ratio,1.4655712319\nconvergence_year,15\n"},
        {"not yet settled", "2\n3\n4\n2\n3\n4\n14\n",
         "name,value\ngrowth_rate,1.4655712319\ndoubling_time,1.8133579900\nnet_reproduction,3\n"
         "generation_time,2.7511853401\nfirst_untrue_year,\ndamping_ratio,1.4655712319\nconvergence_year,\n"},
        {"one calf: no growth, a cycle", "3\n3\n3\n3\n3\n3\n10\n",
         "name,value\ngrowth_rate,1\ndoubling_time,\nnet_reproduction,1\ngeneration_time,3\nfirst_untrue_year,\n"
         "damping_ratio,1\nconvergence_year,\n"},
        {"no valid age, no years", "0\n-5\n201\n3\n3\n3\n0\n",
         "name,value\ngrowth_rate,0\ndoubling_time,\nnet_reproduction,0\ngeneration_time,\nfirst_untrue_year,\n"
         "damping_ratio,\nconvergence_year,\n"},
        // The total leaves the 32-bit range (-2124647176) in year 667, five
        // years before any per-age count rounds.
        {"the total wraps first", "1\n140\n193\n0\n0\n0\n700\n",
         "name,value\ngrowth_rate,1.0276970327\ndoubling_time,25.3710402644\nnet_reproduction,3\n"
         "generation_time,5.0179694070\nfirst_untrue_year,667\ndamping_ratio,1.0049720887\nconvergence_year,\n"},
        // Once printed 28.1619559903 (true 28.16195599024996).
        {"the tenth decimal", "22\n37\n0\n0\n0\n0\n1\n",
         "name,value\ngrowth_rate,1.0243361613\ndoubling_time,28.8273752121\nnet_reproduction,2\n"
         "generation_time,28.1619559902\nfirst_untrue_year,\ndamping_ratio,1.0002143189\nconvergence_year,\n"},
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

// --ages: the age structure in place of the table, one line per age, the
// dialogue on standard error as with --csv.
TEST(HerdTerm, AgesStandInForTheTable)
{
    struct Case {
        const char* label;
        std::string input;
        std::vector<std::string> lines;  // the lines of these ages, in order
        std::vector<int> ages;
    };
    const Case cases[] = {
        // Ages 1 and 2 hold more than 2^31 females in year 60, converted as
        // the table converts them; the founder is 61, the last calving age 4.
        {"the worked example", "2\n3\n4\n2\n3\n4\n60\n",
         {"1,-2147483648,0.3176721962,1", "2,-2147483648,0.2167565720,1.4655712319",
          "3,1544835328,0.1478990357,1.1478990357", "4,1054084096,0.1009156242,0.6823278038",
          "5,719230848,0.0688575362,0", "61,1,0.0000000000,0", "200,0,0.0000000000,0"},
         {1, 2, 3, 4, 5, 61, 200}},
        {"one age: a flat structure", "5\n5\n5\n3\n3\n3\n3\n",
         {"1,0,0.0050000000,1", "4,1,0.0050000000,1", "5,0,0.0050000000,1", "6,0,0.0050000000,0"}, {1, 4, 5, 6}},
        {"no valid age, no year", "0\n-5\n201\n3\n3\n3\n0\n", {"1,,,", "200,,,"}, {1, 200}},
    };
    for (const Case& c : cases) {
        const Result ages = run(c.input, "--ages");
        const Result csv = run(c.input, "--csv");
        EXPECT_EQ(ages.status, 0) << c.label;
        EXPECT_EQ(ages.err, csv.err) << c.label;
        std::vector<std::string> lines;
        std::istringstream in(ages.out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        ASSERT_EQ(lines.size(), 201u) << c.label;
        EXPECT_EQ(lines[0], "age,females,stable_share,reproductive_value") << c.label;
        for (std::size_t i = 0; i < c.ages.size(); ++i)
            EXPECT_EQ(lines[static_cast<std::size_t>(c.ages[i])], c.lines[i]) << c.label;
    }
    // An error before the table ends the run as without the option.
    const Result failed = run("2\nx\n", "--ages");
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.status, 255);
}

// herd-term on the far end of a pipe or a terminal, driven as a person would:
// each answer is written only once its prompt has arrived.
class Conversation {
public:
    enum class Via { pipe, terminal };

    explicit Conversation(Via via)
    {
        int to[2] = {-1, -1}, from[2] = {-1, -1};
        if (via == Via::pipe) {
            if (::pipe(to) != 0 || ::pipe(from) != 0)
                return;
        } else {
            // A raw terminal: no echo of the answers, no carriage returns added.
            termios raw{};
            ::cfmakeraw(&raw);
            if (::openpty(&from[0], &from[1], nullptr, &raw, nullptr) != 0)
                return;
            to[0] = ::dup(from[1]);
            to[1] = ::dup(from[0]);
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(to[0], 0);
            ::dup2(from[1], 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::closefrom(3);
            ::execl(HERD_TERM, HERD_TERM, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(to[0]);
        ::close(from[1]);
        in_ = to[1];
        out_ = from[0];
    }
    ~Conversation()
    {
        if (in_ >= 0)
            ::close(in_);
        if (out_ >= 0)
            ::close(out_);
        if (pid_ > 0 && status_ == -1000) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0 && in_ >= 0 && out_ >= 0; }

    // Reads until `text` has come, whatever came before it in `heard`;
    // false when it has not within a few seconds (herd-term waits for its
    // answer with the prompt still held back).
    bool await(const std::string& text)
    {
        while (heard.find(text) == std::string::npos) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                return false;
            char buf[4096];
            const ssize_t n = ::read(out_, buf, sizeof buf);
            if (n <= 0)
                return false;
            heard.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }
    void answer(const std::string& line) { ASSERT_EQ(::write(in_, line.data(), line.size()), static_cast<ssize_t>(line.size())); }
    int finish()
    {
        ::close(in_);
        in_ = -1;
        int raw = 0;
        ::waitpid(pid_, &raw, 0);
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(out_, buf, sizeof buf)) > 0)  // a terminal's end reads as EIO
            heard.append(buf, static_cast<std::size_t>(n));
        return status_;
    }

    std::string heard;

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int status_ = -1000;
};

TEST(HerdTerm, EveryPromptIsOutBeforeItsAnswerIsAwaited)
{
    struct {
        const char* label;
        Conversation::Via via;
    } const cases[] = {{"pipe", Conversation::Via::pipe}, {"terminal", Conversation::Via::terminal}};
    const std::string prompts[] = {
        "  MOTHERS AGE WHEN FEMALE CALF   1  IS BORN\n", "  MOTHERS AGE WHEN FEMALE CALF   2  IS BORN\n",
        "  MOTHERS AGE WHEN FEMALE CALF   3  IS BORN\n", "  MOTHERS AGE WHEN MALE CALF   1  IS BORN\n",
        "  MOTHERS AGE WHEN MALE CALF   2  IS BORN\n",   "  MOTHERS AGE WHEN MALE CALF   3  IS BORN\n",
        STEPS,
    };
    const char* answers[] = {"2\n", "3\n", "4\n", "2\n", "3\n", "4\n", "3\n"};
    for (const auto& c : cases) {
        Conversation talk(c.via);
        ASSERT_TRUE(talk.started()) << c.label;
        for (int i = 0; i < 7; ++i) {
            ASSERT_TRUE(talk.await(prompts[i])) << c.label << ": no prompt " << i + 1 << " before its answer; heard "
                                                << talk.heard;
            talk.answer(answers[i]);
        }
        EXPECT_EQ(talk.finish(), 0) << c.label;
        EXPECT_EQ(talk.heard, PROMPTS_F + PROMPTS_M + STEPS + HEADING +
                                  "          1          1          1          2\n"
                                  "          2          2          2          4\n"
                                  "          3          3          3          6\n")
            << c.label;
    }
}

// Both streams into one pipe: the table written in blocks still comes whole
// before the stop line or the report on standard error.
TEST(HerdTerm, StandardOutputAndErrorInOnePipeKeepTheirOrder)
{
    const std::string answers = "2\n3\n4\n2\n3\n4\n";
    for (const char* options : {"", "--csv"}) {
        // Some 3,000 rows: more than one block.
        const Result apart = run(answers + "3000\n", options);
        const Result together = herd::test::run_program(std::string("{ '") + HERD_TERM + "' " + options + " 2>&1; }",
                                                        answers + "3000\n");
        ASSERT_GT(apart.out.size(), 64u * 1024) << options;
        ASSERT_EQ(apart.err.substr(apart.err.size() - 8), " STOP  \n") << options;
        EXPECT_EQ(together.status, 0) << options;
        const std::string dialogue = apart.err.substr(0, apart.err.size() - 8);  // --csv only
        const std::string expected = dialogue + apart.out + " STOP  \n";
        // Where they part, not the whole 100 kB.
        const auto diverge = std::mismatch(expected.begin(), expected.end(), together.out.begin(), together.out.end());
        EXPECT_TRUE(diverge.first == expected.end() && diverge.second == together.out.end())
            << options << ": apart at byte " << diverge.first - expected.begin() << ": expected \""
            << expected.substr(static_cast<std::size_t>(diverge.first - expected.begin()), 60) << "\", got \""
            << together.out.substr(static_cast<std::size_t>(diverge.second - together.out.begin()), 60) << "\"";
    }
    const Result report = herd::test::run_program(std::string("{ '") + HERD_TERM + "' 2>&1; }", "2\nx\n");
    EXPECT_EQ(report.out, "  MOTHERS AGE WHEN FEMALE CALF   1  IS BORN\n"
                          "  MOTHERS AGE WHEN FEMALE CALF   2  IS BORN\n"
                          "? MOLVANE Runtime Error:\n? Illegal character in numeric input\n? READ(UNIT=*,...\n");
}

}  // namespace
