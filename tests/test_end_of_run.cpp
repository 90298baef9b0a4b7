#include "console/end_of_run.h"
#include "console/reader.h"
#include "console/console_parts.h"
#include "tests/failing_write.h"
#include "tests/scripted_host.h"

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
namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write(Console& con, const std::string& s)
{
    con.console_write(s.data(), static_cast<int>(s.size()));
}

class EndOfRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/herd-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    ScriptedHost host;
};

TEST_F(EndOfRun, StopLineWithTheRunsTextAndWithAnEmptyOne)
{
    struct {
        std::string text;
        std::string line;
    } const cases[] = {{" ", " STOP  "}, {"", " STOP"}, {"done", " STOP done"}};
    for (const auto& c : cases) {
        ScriptedHost h;
        h.close();
        h.save_answers.push_back(SaveAnswer::no);
        EXPECT_EQ(exit_status_of([&] { stop_run(h.console, c.text); }), 0);
        EXPECT_EQ(h.lines(), std::vector<std::string>{c.line});
        ASSERT_EQ(h.shown.size(), 1u);
        EXPECT_EQ(h.shown[0].second, Stream::error);
    }
}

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
    EXPECT_EQ(host.console.caption(), "after.txt");
}

TEST_F(EndOfRun, TranscriptIsEveryLineWithCarriageReturnLineFeed)
{
    write(host.console, "A");
    write(host.console, "");
    host.path_answers.push_back((dir / "t.txt").string());
    host.console.command(Command::save);
    EXPECT_EQ(read_file(dir / "t.txt"), std::string("\x41\x0D\x0A\x0D\x0A", 5));
    EXPECT_TRUE(host.console.text_saved());
    EXPECT_EQ(host.save_dialog_initial_paths, std::vector<std::string>{""});

    // A second Save replaces the file without a dialog.
    write(host.console, "B");
    EXPECT_FALSE(host.console.text_saved());
    host.console.command(Command::save);
    EXPECT_EQ(read_file(dir / "t.txt"), "A\r\n\r\nB\r\n");
    EXPECT_EQ(host.save_dialog_initial_paths.size(), 1u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(EndOfRun, EmptyStoreGivesAnEmptyFile)
{
    host.path_answers.push_back((dir / "empty.txt").string());
    host.console.command(Command::save_as);
    EXPECT_EQ(read_file(dir / "empty.txt"), "");
    EXPECT_EQ(host.console.transcript_title(), "empty.txt");
}

// Runs `body` as an ordinary user: root passes every permission check, so
// under root the body runs in a child that has given its rights up first. The
// child's failures are printed by the child and fail the test here.
void as_unprivileged(const fs::path& dir, const std::function<void()>& body)
{
    if (geteuid() != 0) {
        body();
        return;
    }
    ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(2);
        body();
        std::fflush(stdout);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a check failed as uid 65534; 2: could not drop privileges";
}

TEST_F(EndOfRun, FolderThatCannotBeWrittenGivesCannotCreateFile)
{
    as_unprivileged(dir, [&] {
        fs::create_directory(dir / "ro");
        fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
        write(host.console, "x");
        host.path_answers.push_back((dir / "ro" / "t.txt").string());
        host.console.command(Command::save);
        EXPECT_EQ(host.notices, std::vector<std::string>{"Cannot create file"});
        EXPECT_FALSE(host.console.text_saved());
        EXPECT_EQ(host.console.transcript_path(), (dir / "ro" / "t.txt").string());
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "ro"), fs::directory_iterator()), 0);
    });
}

TEST_F(EndOfRun, PathThatIsAFolderGivesCannotCreateFile)
{
    fs::create_directory(dir / "sub");
    write(host.console, "x");
    host.path_answers.push_back((dir / "sub").string());
    host.console.command(Command::save);
    EXPECT_EQ(host.notices, std::vector<std::string>{"Cannot create file"});
    EXPECT_FALSE(host.console.text_saved());
}

TEST_F(EndOfRun, MissingFolderGivesCannotCreateFileAndLaterSaveTriesAgain)
{
    write(host.console, "x");
    host.path_answers.push_back((dir / "nope" / "t.txt").string());
    host.console.command(Command::save);
    EXPECT_EQ(host.notices.size(), 1u);
    fs::create_directory(dir / "nope");
    host.console.command(Command::save);  // no dialog this time
    EXPECT_EQ(read_file(dir / "nope" / "t.txt"), "x\r\n");
    EXPECT_TRUE(host.console.text_saved());
}

TEST_F(EndOfRun, WriteFailurePartWayKeepsTheOldFileAndTextSaved)
{
    const fs::path target = dir / "keep.txt";
    { std::ofstream(target, std::ios::binary) << "previous transcript\r\n"; }
    for (int i = 0; i < 5000; ++i)
        write(host.console, "row " + std::to_string(i));
    host.path_answers.push_back(target.string());
    writes_before_failure = 3;
    ConsoleParts::transcript(host.console).set_writer(failing_write);
    host.console.command(Command::save);
    EXPECT_EQ(host.notices, std::vector<std::string>{"I/O error while writing file"});
    EXPECT_EQ(read_file(target), "previous transcript\r\n");
    EXPECT_FALSE(host.console.text_saved());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // Closing still asks, because nothing was saved.
    host.save_answers.push_back(SaveAnswer::no);
    EXPECT_EQ(exit_status_of([&] { host.console.request_close(); }), 0);
    EXPECT_EQ(host.save_questions, 1);
}

// Yes in the save prompt with a write that fails: the console stays open as
// after Cancel, so the text can be saved elsewhere; closing then asks again.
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
            fs::create_directory(dir / "gone");
            write(h.console, "first line");
            if (c.path_set_before) {
                h.path_answers.push_back((dir / "gone" / "t.txt").string());
                h.console.command(Command::save);
                write(h.console, "changed");
            } else {
                h.path_answers.push_back((dir / "gone" / "missing" / "t.txt").string());
            }
            if (c.write_fails) {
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
            EXPECT_EQ(h.save_questions, 1) << label;
            if (run_ended) {
                EXPECT_EQ(status, 0) << label;
                EXPECT_EQ(read_file(dir / "else.txt"), c.path_set_before ? "first line\r\nchanged\r\n STOP  \r\n"
                                                                         : "first line\r\n STOP  \r\n")
                    << label;
            } else {
                EXPECT_EQ(target, 7) << label;
                EXPECT_FALSE(h.console.text_saved()) << label;
                EXPECT_FALSE(h.console.close_confirmed()) << label;
            }
            std::error_code ec;
            fs::remove_all(dir / "gone", ec);
            fs::remove(dir / "else.txt", ec);
        }
    }
}

struct CloseCase {
    const char* label;
    std::vector<SaveAnswer> answers;
    std::vector<std::optional<std::string>> paths;  // "@" stands for the test folder
    bool path_set_before;
    int expected_status;  // -2: still waiting (Cancel)
    bool file_written;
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
        std::int32_t target = 99;
        int status = -2;
        try {
            read_integer(h.console, target);
        } catch (const herd::test::ProcessEnded& e) {
            status = e.status;
        } catch (const herd::test::ScriptExhausted&) {
            status = -2;  // the read went on waiting
        }
        EXPECT_EQ(status, c.expected_status) << c.label;
        EXPECT_EQ(target, 99) << c.label;
        EXPECT_EQ(fs::exists(path) && read_file(path).find("changed") != std::string::npos, c.file_written && c.path_set_before)
            << c.label;
        if (c.file_written && !c.path_set_before) {
            EXPECT_EQ(read_file(path), " ENTER No. OF TIME STEPS\r\n") << c.label;
        }
        EXPECT_EQ(h.save_dialog_initial_paths.size(), static_cast<std::size_t>(c.dialogs + (c.path_set_before ? 1 : 0)))
            << c.label;
        // No stop line and no report when the run is cut short.
        for (const auto& l : h.lines())
            EXPECT_TRUE(l.find("STOP") == std::string::npos && l.find("MOLVANE") == std::string::npos) << c.label;
    }
}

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
        h.no_more_events = true;
        EXPECT_EQ(exit_status_of([&] { report_run_error(h.console, READ_PAST_END_OF_FILE, "READ"); }), -1);
        EXPECT_EQ(h.save_questions, 0);
    }
}

}  // namespace
