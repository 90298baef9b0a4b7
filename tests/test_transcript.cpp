/*
 * Drives Save and Save As through a scripted host and checks what reaches the disk. Each test
 * writes console lines, queues the path the dialog will answer with, issues the command, then
 * compares the file's bytes, the notices shown and the transcript's saved flag. A path once
 * answered stays with the transcript, even after a failed write, so a later Save goes straight to
 * it. The failure tests also look for leftovers in the folder.
 */
#include "console/console.h"
#include "console/console_parts.h"
#include "tests/support/console_io.h"
#include "tests/support/failing_write.h"
#include "tests/support/files.h"
#include "tests/support/scripted_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace herd;
using herd::test::as_unprivileged;
using herd::test::exit_status_of;
using herd::test::failing_write;
using herd::test::read_file;
using herd::test::writes_before_failure;
using herd::test::ScriptedHost;
using herd::test::write;
namespace fs = std::filesystem;

namespace {

// Save and Save As writing the transcript, and the ways a write fails.
class TranscriptFile : public ::testing::Test {
protected:
    // Declared before dir, which is initialised from it: members are initialised in declaration
    // order.
    herd::test::TempDir temp;
    const fs::path& dir = temp.path();
    ScriptedHost host;
};

TEST_F(TranscriptFile, TranscriptIsEveryLineWithCarriageReturnLineFeed)
{
    write(host.console, "A");
    write(host.console, "");
    host.path_answers.push_back((dir / "t.txt").string());
    host.console.command(Command::save);
    // The length is given because the check is on exact bytes: "A" takes three (41 0D 0A) and the
    // empty line still takes two (0D 0A), five in all.
    EXPECT_EQ(read_file(dir / "t.txt"), std::string("\x41\x0D\x0A\x0D\x0A", 5));
    EXPECT_TRUE(ConsoleParts::transcript(host.console).text_saved());
    EXPECT_EQ(host.save_dialog_initial_paths, std::vector<std::string>{""});

    // A second Save replaces the file without a dialog.
    write(host.console, "B");
    // One new line is enough to make the saved text out of date.
    EXPECT_FALSE(ConsoleParts::transcript(host.console).text_saved());
    host.console.command(Command::save);
    EXPECT_EQ(read_file(dir / "t.txt"), "A\r\n\r\nB\r\n");
    EXPECT_EQ(host.save_dialog_initial_paths.size(), 1u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(TranscriptFile, EmptyStoreGivesAnEmptyFile)
{
    host.path_answers.push_back((dir / "empty.txt").string());
    host.console.command(Command::save_as);
    // With no lines there is not even a lone line ending.
    EXPECT_EQ(read_file(dir / "empty.txt"), "");
    EXPECT_EQ(ConsoleParts::transcript(host.console).transcript_title(), "empty.txt");
}

TEST_F(TranscriptFile, FolderThatCannotBeWrittenGivesCannotCreateFile)
{
    // Root is not bound by permission bits, so the folder would refuse nothing if the test ran as
    // root.
    as_unprivileged(dir, [&] {
        fs::create_directory(dir / "ro");
        // Read and execute stay on so that the folder can still be entered and listed for the
        // count below; only creating entries is refused.
        fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
        write(host.console, "x");
        host.path_answers.push_back((dir / "ro" / "t.txt").string());
        host.console.command(Command::save);
        EXPECT_EQ(host.notices, std::vector<std::string>{"Cannot create file"});
        EXPECT_FALSE(ConsoleParts::transcript(host.console).text_saved());
        EXPECT_EQ(ConsoleParts::transcript(host.console).transcript_path(), (dir / "ro" / "t.txt").string());
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "ro"), fs::directory_iterator()), 0);
    });
}

TEST_F(TranscriptFile, PathThatIsAFolderGivesCannotCreateFile)
{
    fs::create_directory(dir / "sub");
    write(host.console, "x");
    host.path_answers.push_back((dir / "sub").string());
    host.console.command(Command::save);
    EXPECT_EQ(host.notices, std::vector<std::string>{"Cannot create file"});
    EXPECT_FALSE(ConsoleParts::transcript(host.console).text_saved());
}

TEST_F(TranscriptFile, MissingFolderGivesCannotCreateFileAndLaterSaveTriesAgain)
{
    write(host.console, "x");
    // The only answer queued: the second Save has to reuse this path, although the first attempt
    // at it failed.
    host.path_answers.push_back((dir / "nope" / "t.txt").string());
    host.console.command(Command::save);
    EXPECT_EQ(host.notices.size(), 1u);
    fs::create_directory(dir / "nope");
    host.console.command(Command::save);  // no dialog this time
    EXPECT_EQ(read_file(dir / "nope" / "t.txt"), "x\r\n");
    EXPECT_TRUE(ConsoleParts::transcript(host.console).text_saved());
}

TEST_F(TranscriptFile, WriteFailurePartWayKeepsTheOldFileAndTextSaved)
{
    const fs::path target = dir / "keep.txt";
    { std::ofstream(target, std::ios::binary) << "previous transcript\r\n"; }
    // Rows 0 to 4999 make 48,890 bytes with their line endings: 20,000 for "row ", 18,890 digits
    // and 10,000 for CR LF.
    for (int i = 0; i < 5000; ++i)
        write(host.console, "row " + std::to_string(i));
    host.path_answers.push_back(target.string());
    writes_before_failure = 3;
    ConsoleParts::transcript(host.console).set_writer(failing_write);
    host.console.command(Command::save);
    EXPECT_EQ(host.notices, std::vector<std::string>{"I/O error while writing file"});
    // The old text survives whole, so the target must not be truncated before the new text is
    // completely written.
    EXPECT_EQ(read_file(target), "previous transcript\r\n");
    EXPECT_FALSE(ConsoleParts::transcript(host.console).text_saved());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // Closing still asks, because nothing was saved.
    host.save_answers.push_back(SaveAnswer::no);
    EXPECT_EQ(exit_status_of([&] { host.console.request_close(); }), 0);
    EXPECT_EQ(host.save_questions, 1);
}

// Yes in the save prompt with a write that fails: the console stays open as
// after Cancel, so the text can be saved elsewhere; closing then asks again.

}  // namespace
