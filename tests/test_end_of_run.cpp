/*
 * Runs a console to the end of its run against a scripted host, then checks the lines shown, the
 * saved file, the questions asked and the exit status. Calls such as close, type_line and command
 * on ScriptedHost queue events, while save_answers and path_answers hold the replies for the save
 * question and the save dialog. Queued events are handled once stop_run, report_run_error or
 * read_integer waits for input, so the script has to be complete before that call. Calls made
 * straight on the console act at once, and the end of the process reaches the test as a status.
 */
#include "console/end_of_run.h"
#include "console/reader.h"
#include "console/console_parts.h"
#include "tests/support/failing_write.h"
#include "tests/support/console_io.h"
#include "tests/support/files.h"
#include "tests/support/scripted_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace herd;
using herd::test::exit_status_of;
using herd::test::failing_write;
using herd::test::writes_before_failure;
using herd::test::ScriptedHost;
using herd::test::read_file;
using herd::test::write;
namespace fs = std::filesystem;

namespace {

class EndOfRun : public ::testing::Test {
protected:
    // Has to stay above dir: members are initialized in the order of declaration, and dir refers
    // to the path that temp holds.
    herd::test::TempDir temp;
    const fs::path& dir = temp.path();
    ScriptedHost host;
};

TEST_F(EndOfRun, StopLineWithTheRunsTextAndWithAnEmptyOne)
{
    struct {
        std::string text;
        // A text that is not empty follows " STOP" after one blank, so the single blank gives "
        // STOP" + " " + " ", two blanks at the end. An empty text adds nothing, not even the
        // separating blank.
        std::string line;
    } const cases[] = {{" ", " STOP  "}, {"", " STOP"}, {"done", " STOP done"}};
    for (const auto& c : cases) {
        ScriptedHost h;
        h.close();
        h.save_answers.push_back(SaveAnswer::no);
        EXPECT_EQ(exit_status_of([&] { stop_run(h.console, c.text); }), 0);
        EXPECT_EQ(h.lines(), std::vector<std::string>{c.line});
        // An assertion rather than an expectation, since the next line indexes the first element.
        ASSERT_EQ(h.shown.size(), 1u);
        EXPECT_EQ(h.shown[0].second, Stream::error);
    }
}

// The code chooses the message line and the kind chooses the last line: BUFFER_ALLOCATION_FAILED
// gives the same message for both kinds but ends in WRITE or READ. The report starts on a line of
// its own below what the run wrote.
TEST_F(EndOfRun, ReportLinesForEveryCodeAndKind)
{
    struct {
        std::int32_t code;
        const char* kind;
        const char* message;
        const char* last;
    } const cases[] = {
        {BUFFER_ALLOCATION_FAILED, "WRITE", "? Buffer allocation failed", "? WRITE(UNIT=*,..."},
        {BUFFER_ALLOCATION_FAILED, "READ", "? Buffer allocation failed", "? READ(UNIT=*,..."},
        {READ_PAST_END_OF_FILE, "READ", "? Attempt to read past end of file", "? READ(UNIT=*,..."},
        {ILLEGAL_CHARACTER_IN_NUMERIC_INPUT, "READ", "? Illegal character in numeric input", "? READ(UNIT=*,..."},
    };
    for (const auto& c : cases) {
        ScriptedHost h;
        write(h.console, "before");
        h.close();
        h.save_answers.push_back(SaveAnswer::no);
        EXPECT_EQ(exit_status_of([&] { report_run_error(h.console, c.code, c.kind); }), -1);
        EXPECT_EQ(h.lines(), (std::vector<std::string>{"before", "? MOLVANE Runtime Error:", c.message, c.last}));
    }
}

// The stop line is written before the queued events are handled, so it comes first in the saved
// file and the typed line second.
TEST_F(EndOfRun, ConsoleStaysUsableAfterTheStop)
{
    // Typing after the end edits the store; closing then asks, and Save As
    // from the menu still works.
    host.type_line("typed after");
    host.command(Command::save_as);
    host.path_answers.push_back((dir / "after.txt").string());
    host.close();  // saved and unchanged since: no question
    EXPECT_EQ(exit_status_of([&] { stop_run(host.console, " "); }), 0);
    EXPECT_EQ(host.save_questions, 0);
    EXPECT_EQ(read_file(dir / "after.txt"), " STOP  \r\ntyped after\r\n");
    // The caption takes the file's name without its folder.
    EXPECT_EQ(host.console.caption(), "after.txt");
}

// A yes whose save fails must not end the process or lose the text: one notice appears, the text
// still counts as unsaved and the console goes on. The cases run once with the run already over
// and once with a read pending, as the close is handled in a different wait.
TEST_F(EndOfRun, YesWithAFailedWriteKeepsTheConsoleOpen)
{
    struct {
        const char* label;
        bool path_set_before;  // saved once into dir/gone, which is then removed
        bool write_fails;      // else the file cannot be created
        const char* notice;
    } const cases[] = {
        {"path set, its folder removed", true, false, "Cannot create file"},
        {"path chosen in the dialog, no such folder", false, false, "Cannot create file"},
        {"path set, the write fails part-way", true, true, "I/O error while writing file"},
    };
    for (const auto& c : cases) {
        for (const bool run_ended : {true, false}) {
            const std::string label = std::string(c.label) + (run_ended ? ", after the run" : ", while a read waits");
            ScriptedHost h;
            // Made anew in each pass, because the pass before removed it.
            fs::create_directory(dir / "gone");
            write(h.console, "first line");
            if (c.path_set_before) {
                h.path_answers.push_back((dir / "gone" / "t.txt").string());
                // Called on the console itself, so the save happens here and takes the path queued
                // just above. The write after it makes the text differ from the file again;
                // without that, the close would have nothing to ask.
                h.console.command(Command::save);
                write(h.console, "changed");
            } else {
                h.path_answers.push_back((dir / "gone" / "missing" / "t.txt").string());
            }
            if (c.write_fails) {
                // This counter lives outside the host and is shared by the passes, so it is set
                // again each time. The folder is left in place here, so that the file can be
                // created and the failure comes from the writing.
                writes_before_failure = 0;
                ConsoleParts::transcript(h.console).set_writer(failing_write);
            } else {
                fs::remove_all(dir / "gone");
            }
            h.save_answers.push_back(SaveAnswer::yes);
            h.close();
            int status = -2;
            std::int32_t target = 0;
            if (run_ended) {
                // Save As elsewhere writes everything; closing then ends at once.
                h.push([](Console& con) { ConsoleParts::transcript(con).set_writer(nullptr); });
                // Replies are taken in order: where no path was set, the yes uses up the missing
                // folder's path first and Save As then gets this one.
                h.path_answers.push_back((dir / "else.txt").string());
                h.command(Command::save_as);
                h.close();
                status = exit_status_of([&] { stop_run(h.console, " "); });
            } else {
                // The read goes on waiting and gets the next typed line.
                h.type_line("7");
                read_integer(h.console, target);
            }
            EXPECT_EQ(h.notices, std::vector<std::string>{c.notice}) << label;
            // One question although the run_ended pass closes twice: Save As has stored the text
            // by the second close.
            EXPECT_EQ(h.save_questions, 1) << label;
            if (run_ended) {
                EXPECT_EQ(status, 0) << label;
                EXPECT_EQ(read_file(dir / "else.txt"), c.path_set_before ? "first line\r\nchanged\r\n STOP  \r\n"
                                                                         : "first line\r\n STOP  \r\n")
                    << label;
            } else {
                EXPECT_EQ(target, 7) << label;
                // A failed save must leave the text marked unsaved, and the yes must not count as
                // a confirmed close, or a later close would drop the text without asking.
                EXPECT_FALSE(ConsoleParts::transcript(h.console).text_saved()) << label;
                EXPECT_FALSE(ConsoleParts::close_confirmed(h.console)) << label;
            }
            std::error_code ec;
            fs::remove_all(dir / "gone", ec);
            // Removed so that a file left by one pass cannot satisfy the check of the next.
            fs::remove(dir / "else.txt", ec);
        }
    }
}

struct CloseCase {
    const char* label;
    std::vector<SaveAnswer> answers;
    // What counts is whether an entry is set: one that is set is replaced by the case's own path,
    // and nullopt is a cancelled dialog.
    std::vector<std::optional<std::string>> paths;  // "@" stands for the test folder
    bool path_set_before;
    int expected_status;  // -2: still waiting (Cancel)
    bool file_written;
    // Dialogs opened by the close alone; the one from the save that sets the path beforehand is
    // added in the check.
    int dialogs;
};

TEST_F(EndOfRun, ClosingWhileAReadWaits)
{
    const CloseCase cases[] = {
        {"No ends at once, status 0", {SaveAnswer::no}, {}, false, 0, false, 0},
        {"Yes without a path asks for one and writes", {SaveAnswer::yes}, {"@"}, false, 0, true, 1},
        {"Yes with the dialog cancelled closes unsaved", {SaveAnswer::yes}, {std::nullopt}, false, 0, false, 1},
        {"Yes with a path set writes without a dialog", {SaveAnswer::yes}, {}, true, 0, true, 0},
        {"Cancel leaves the read waiting", {SaveAnswer::cancel}, {}, false, -2, false, 0},
    };
    for (const CloseCase& c : cases) {
        ScriptedHost h;
        // The case's index in the array goes into the name, close-0.txt, close-1.txt and so on, so
        // no case finds a file written by another.
        const std::string path = (dir / (std::string("close-") + std::to_string(&c - cases) + ".txt")).string();
        write(h.console, " ENTER No. OF TIME STEPS");
        if (c.path_set_before) {
            h.path_answers.push_back(path);
            h.console.command(Command::save);
            write(h.console, "changed");
        }
        for (SaveAnswer a : c.answers)
            h.save_answers.push_back(a);
        for (const auto& p : c.paths)
            h.path_answers.push_back(p ? std::optional<std::string>(path) : std::nullopt);
        h.close();
        // A value no script types, so finding it unchanged shows that the read stored nothing.
        std::int32_t target = 99;
        int status = -2;
        try {
            // The end of the process arrives as ProcessEnded with its status. After Cancel the
            // read asks for another event, and the empty script shows up as ScriptExhausted.
            read_integer(h.console, target);
        } catch (const herd::test::ProcessEnded& e) {
            status = e.status;
        } catch (const herd::test::ScriptExhausted&) {
            status = -2;  // the read went on waiting
        }
        EXPECT_EQ(status, c.expected_status) << c.label;
        EXPECT_EQ(target, 99) << c.label;
        // With a path set the file exists from the earlier save, so its existence proves nothing;
        // "changed" was written after that save and is found only if the close wrote again.
        EXPECT_EQ(fs::exists(path) && read_file(path).find("changed") != std::string::npos, c.file_written && c.path_set_before)
            << c.label;
        if (c.file_written && !c.path_set_before) {
            EXPECT_EQ(read_file(path), " ENTER No. OF TIME STEPS\r\n") << c.label;
        }
        // For the case with a path set this is 0 + 1, the dialog of the first save; for a yes
        // without a path it is 1 + 0.
        EXPECT_EQ(h.save_dialog_initial_paths.size(), static_cast<std::size_t>(c.dialogs + (c.path_set_before ? 1 : 0)))
            << c.label;
        // No stop line and no report when the run is cut short.
        for (const auto& l : h.lines())
            EXPECT_TRUE(l.find("STOP") == std::string::npos && l.find("MOLVANE") == std::string::npos) << c.label;
    }
}

// Enter on an empty line adds a line to the store but does not make the text unsaved. The store
// therefore ends with one line more than the file, and closing asks nothing.
TEST_F(EndOfRun, EnterAloneAfterASaveNeedsNoPromptAndIsNotInTheFile)
{
    host.command(Command::save);
    host.path_answers.push_back((dir / "s.txt").string());
    host.enter();
    host.close();
    EXPECT_EQ(exit_status_of([&] { stop_run(host.console, " "); }), 0);
    EXPECT_EQ(host.save_questions, 0);
    EXPECT_EQ(read_file(dir / "s.txt"), " STOP  \r\n");
    EXPECT_EQ(host.lines(), (std::vector<std::string>{" STOP  ", ""}));
}

// One character is enough to make the text unsaved, even with no Enter after it. Answering no does
// not alter the status, which stays the -1 of the error.
TEST_F(EndOfRun, ACharacterTypedAfterTheSaveBringsThePromptBack)
{
    host.command(Command::save);
    host.path_answers.push_back((dir / "s.txt").string());
    host.type("z");
    host.close();
    host.save_answers.push_back(SaveAnswer::no);
    EXPECT_EQ(exit_status_of([&] { report_run_error(host.console, ILLEGAL_CHARACTER_IN_NUMERIC_INPUT, "READ"); }),
              -1);
    EXPECT_EQ(host.save_questions, 1);
}

// The status comes from how the run ended, not from how the window was closed: 0 after a stop, -1
// after an error.
TEST_F(EndOfRun, ExitStatusesOfEachEnd)
{
    {
        ScriptedHost h;
        h.command(Command::exit);
        h.save_answers.push_back(SaveAnswer::no);
        EXPECT_EQ(exit_status_of([&] { stop_run(h.console, " "); }), 0);
    }
    {
        ScriptedHost h;
        h.close();
        h.save_answers.push_back(SaveAnswer::no);
        EXPECT_EQ(exit_status_of([&] { report_run_error(h.console, READ_PAST_END_OF_FILE, "READ"); }), -1);
    }
    {
        // A host without a window ends with the run itself.
        ScriptedHost h;
        // No answer is queued: with no events to come, the report ends the process without asking,
        // though its lines were not saved.
        h.no_more_events = true;
        EXPECT_EQ(exit_status_of([&] { report_run_error(h.console, READ_PAST_END_OF_FILE, "READ"); }), -1);
        EXPECT_EQ(h.save_questions, 0);
    }
}

}  // namespace

namespace {

// A desktop session that ends asks as closing does, and only once: after a
// yes, the close that follows ends without a second question.
TEST_F(EndOfRun, SessionEndAsksLikeClosing)
{
    struct {
        const char* label;
        bool saved_before;
        SaveAnswer answer;
        bool go_on;
        bool asked;
    } const cases[] = {
        {"unsaved, Cancel", false, SaveAnswer::cancel, false, true},
        {"unsaved, No", false, SaveAnswer::no, true, true},
        {"unsaved, Yes", false, SaveAnswer::yes, true, true},
        {"saved", true, SaveAnswer::cancel, true, false},
    };
    for (const auto& c : cases) {
        ScriptedHost h;
        write(h.console, "text");
        if (c.saved_before) {
            h.path_answers.push_back((dir / "saved.txt").string());
            // Saves at once, so that confirm_session_end finds nothing unsaved. The Cancel queued
            // next is there to show up a needless question: it would be used up and turn the
            // result to false.
            h.console.command(Command::save);
        }
        h.save_answers.push_back(c.answer);
        if (c.answer == SaveAnswer::yes)
            h.path_answers.push_back((dir / "at-logout.txt").string());
        EXPECT_EQ(h.console.confirm_session_end(), c.go_on) << c.label;
        // One answer is queued per case, so an empty queue means the question was asked.
        EXPECT_EQ(h.save_answers.empty(), c.asked) << c.label;
        // The consent is remembered in the console, which is what lets the following close pass
        // without asking; after Cancel it must stay unset.
        EXPECT_EQ(ConsoleParts::close_confirmed(h.console), c.go_on) << c.label;
        if (c.answer == SaveAnswer::yes) {
            EXPECT_EQ(read_file(dir / "at-logout.txt"), "text\r\n") << c.label;
        }
    }
}

}  // namespace
