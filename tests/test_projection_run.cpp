/*
 * Runs the projection on a scripted console and checks the lines left there, the exit status and
 * the calls to a row observer. The whole script, answers first, then the close and the reply to
 * the save question, is queued before the run starts, because nothing can be added while it reads.
 * Most tests do this through run_with and find the table by counting back from the closing STOP
 * line. HeardRows notes the console's line count at each call, which ties the observer's calls to
 * the lines.
 */
#include "projection/projection_run.h"
#include "projection/row_observer.h"
#include "tests/support/scripted_host.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace herd;
using herd::test::exit_status_of;
using herd::test::ScriptedHost;

namespace {

// Lines are compared whole, so the trailing blank counts. The last two titles do not end where the
// 11-wide numbers of row() end.
const std::string HEADING = "       YEAR    FEMALES        MALES       TOTAL ";

std::string female(int k)
{
    return "  MOTHERS AGE WHEN FEMALE CALF   " + std::to_string(k) + "  IS BORN";
}
std::string male(int k)
{
    return "  MOTHERS AGE WHEN MALE CALF   " + std::to_string(k) + "  IS BORN";
}

// Four fields of 11 make 44 characters; even the smallest int fits its field. The total is added
// as int, so f + m must stay in range.
std::string row(int year, int f, int m)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%11d%11d%11d%11d", year, f, m, f + m);
    return buf;
}

// Type the answers, let the run end, and close without saving.
std::vector<std::string> run_with(ScriptedHost& h, const std::vector<std::string>& answers, int* status = nullptr)
{
    // Each answer is echoed on the console, which is why the expected lines hold the answers
    // between the prompts.
    for (const auto& a : answers)
        h.type_line(a);
    h.close();
    h.save_answers.push_back(SaveAnswer::no);
    // The run finishes by ending the process; exit_status_of turns that into a number, so the
    // console can still be examined.
    const int s = exit_status_of([&] { run_projection(h.console); });
    if (status != nullptr)
        *status = s;
    return h.lines();
}

TEST(ProjectionRun, CompleteRunShowsEveryLineInOrder)
{
    ScriptedHost h;
    // Starts at 1 so that the 0 expected below must come from the run.
    int status = 1;
    const auto lines = run_with(h, {"2", "3", "4", "2", "3", "4", "10"}, &status);
    std::vector<std::string> expected = {female(1), "2", female(2), "3", female(3), "4",
                                         male(1),   "2", male(2),   "3", male(3),   "4",
                                         "  ENTER No. OF TIME STEPS", "10", HEADING};
    // From year 6 on, a year's gain is the sum of the gains 2, 3 and 4 years earlier, the ages
    // typed in. Year 10 gains 8 + 5 + 4 = 17, taking 35 to 52. Males match females because both
    // were given the same ages.
    const int counts[] = {1, 2, 3, 5, 7, 11, 16, 24, 35, 52};
    for (int y = 1; y <= 10; ++y)
        expected.push_back(row(y, counts[y - 1], counts[y - 1]));
    expected.push_back(" STOP  ");
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(h.save_questions, 1);
}

TEST(ProjectionRun, NoYearsWhenTimeStepsIsZeroOrNegative)
{
    for (const char* steps : {"0", "-3"}) {
        ScriptedHost h;
        const auto lines = run_with(h, {"2", "3", "4", "2", "3", "4", steps});
        // Guards the index below: size() - 2 is unsigned and would wrap on a shorter list.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], HEADING) << steps;
        EXPECT_EQ(lines.back(), " STOP  ") << steps;
    }
}

TEST(ProjectionRun, OneStepGivesExactlyYearOne)
{
    ScriptedHost h;
    const auto lines = run_with(h, {"2", "3", "4", "2", "3", "4", "1"});
    EXPECT_EQ(lines[lines.size() - 3], HEADING);
    EXPECT_EQ(lines[lines.size() - 2], row(1, 1, 1));
}

TEST(ProjectionRun, NullAnswersKeepTheSlotsDefaults)
{
    // "," for every female age: no calf at all, so the founding female alone;
    // "/" for the male ages: no male calves, only the founding male.
    ScriptedHost h;
    const auto lines = run_with(h, {",", ",", ",", "/", "/", "/", "3"});
    // STOP is last, so the three years sit at size - 4 to size - 2.
    EXPECT_EQ(lines[lines.size() - 4], row(1, 1, 1));
    EXPECT_EQ(lines[lines.size() - 2], row(3, 1, 1));
}

TEST(ProjectionRun, NullTimeStepsGivesTheHeadingOnly)
{
    ScriptedHost h;
    // The unanswered step count acts like 0: the heading stands directly before STOP.
    const auto lines = run_with(h, {"2", "3", "4", "2", "3", "4", ","});
    EXPECT_EQ(lines[lines.size() - 2], HEADING);
}

TEST(ProjectionRun, IllegalFirstAnswerEndsTheRunWithTheReport)
{
    ScriptedHost h;
    int status = 0;
    const auto lines = run_with(h, {"abc"}, &status);
    // The report follows the bad answer at once, with no second prompt and no STOP line.
    EXPECT_EQ(lines, (std::vector<std::string>{female(1), "abc", "? MOLVANE Runtime Error:",
                                               "? Illegal character in numeric input", "? READ(UNIT=*,..."}));
    EXPECT_EQ(status, -1);
}

TEST(ProjectionRun, ClosingWhileAReadWaitsEndsWithStatusZeroAndNoStopLine)
{
    ScriptedHost h;
    // Only one answer is typed, so the close reaches the read that waits behind the second prompt.
    h.type_line("2");
    h.close();
    h.save_answers.push_back(SaveAnswer::no);
    EXPECT_EQ(exit_status_of([&] { run_projection(h.console); }), 0);
    EXPECT_EQ(h.lines(), (std::vector<std::string>{female(1), "2", female(2)}));
}

TEST(ProjectionRun, TotalWrapsAndRunGoesOnPastTheExactRange)
{
    ScriptedHost h;
    // 56 steps reach both stages. In year 55 each count still fits in 32 bits but their sum does
    // not; in year 56 the counts themselves have wrapped.
    const auto lines = run_with(h, {"2", "3", "4", "2", "3", "4", "56"});
    const std::string& y55 = lines[lines.size() - 3];
    const std::string& y56 = lines[lines.size() - 2];
    // Cuts out the k-th field of a row: k = 3 takes the 11 characters from 33, the total. stol
    // skips the leading blanks.
    auto field = [](const std::string& r, int k) { return std::stol(r.substr(static_cast<std::size_t>(11 * k), 11)); };
    EXPECT_EQ(field(y55, 0), 55);
    EXPECT_GT(field(y55, 1), 0);
    EXPECT_LT(field(y55, 3), 0);  // only the wrapped total is negative
    EXPECT_LT(field(y56, 1), 0);
    EXPECT_LT(field(y56, 2), 0);
}

// What a row observer heard, with the console's line count at each call, so
// the order against the console's own lines shows.
struct HeardRows : RowObserver {
    explicit HeardRows(ScriptedHost& h) : host(h) {}
    // The count before the heading is written is also the index the heading will get.
    void table_begins() override { begins_at.push_back(host.lines().size()); }
    void row(std::int32_t year, std::int32_t f, std::int32_t m, std::int32_t total) override
    {
        rows.push_back({year, f, m, total});
        row_at.push_back(host.lines().size());
    }
    // Held by reference, so the host must outlive the observer.
    ScriptedHost& host;
    std::vector<std::size_t> begins_at;
    std::vector<std::array<std::int32_t, 4>> rows;
    std::vector<std::size_t> row_at;
};

TEST(ProjectionRun, RowObserverHearsEveryRowAsWrittenAndNothingElse)
{
    struct Case {
        const char* label;
        std::vector<std::string> answers;
        int begins;  // table_begins calls
        int rows;
    };
    const Case cases[] = {
        {"ten years", {"2", "3", "4", "2", "3", "4", "10"}, 1, 10},
        {"past the 32-bit range", {"2", "3", "4", "2", "3", "4", "60"}, 1, 60},
        {"no years", {"2", "3", "4", "2", "3", "4", "0"}, 1, 0},
        {"error before the table", {"2", "x"}, 0, 0},
    };
    for (const Case& c : cases) {
        ScriptedHost h;
        HeardRows heard(h);
        for (const auto& a : c.answers)
            h.type_line(a);
        h.close();
        h.save_answers.push_back(SaveAnswer::no);
        // The status is ignored because the rows end differently, the error case with a report.
        exit_status_of([&] { run_projection(h.console, &heard); });
        const auto lines = h.lines();
        // These two stop the test on a wrong count, before begins_at[0] is read.
        ASSERT_EQ(heard.begins_at.size(), static_cast<std::size_t>(c.begins)) << c.label;
        ASSERT_EQ(heard.rows.size(), static_cast<std::size_t>(c.rows)) << c.label;
        if (c.begins == 1) {  // just before the heading
            EXPECT_EQ(lines.at(heard.begins_at[0]), HEADING) << c.label;
        }
        for (std::size_t i = 0; i < heard.rows.size(); ++i) {
            const auto& r = heard.rows[i];
            EXPECT_EQ(r[0], static_cast<std::int32_t>(i + 1)) << c.label;
            // Called once the row is on the console, with its very numbers.
            char text[64];
            // Uses the total the observer was given; row() would add f + m and overflow int in the
            // 60-year case.
            std::snprintf(text, sizeof text, "%11d%11d%11d%11d", r[0], r[1], r[2], r[3]);
            EXPECT_EQ(lines.at(heard.row_at[i] - 1), text) << c.label << " year " << r[0];
        }
    }
}

}  // namespace
