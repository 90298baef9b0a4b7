// herd-term's standard streams: when output goes out on a terminal and into
// a pipe, a read error against the end of input, and SIGTERM.
#include "term/term_host.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using herd::TermHost;

// What can be read from `fd` within `wait_ms` (0: what is there now).
std::string readable(int fd, int wait_ms)
{
    std::string got;
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, got.empty() ? wait_ms : 0) > 0) {
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

// A person at a terminal sees each line as it is written; into a pipe the
// lines wait for the block (or a read, or the end). Either choice the other
// way round fails one of the two.
TEST(TermStreams, ALineReachesATerminalAtOnceAndAPipeWithItsBlock)
{
    for (const bool terminal : {true, false}) {
        SCOPED_TRACE(terminal ? "terminal" : "pipe");
        int reader = -1;
        int writer = -1;
        if (terminal) {
            termios raw{};
            ::cfmakeraw(&raw);
            ASSERT_EQ(::openpty(&reader, &writer, nullptr, &raw, nullptr), 0);
        } else {
            int p[2];
            ASSERT_EQ(::pipe(p), 0);
            reader = p[0];
            writer = p[1];
        }
        std::FILE* out = ::fdopen(writer, "w");
        std::FILE* in = std::fopen("/dev/null", "r");
        ASSERT_NE(out, nullptr);
        ASSERT_NE(in, nullptr);
        {
            TermHost host(in, out, stderr);
            host.line_shown("          1          1          1          2", herd::Stream::output);
            if (terminal) {
                EXPECT_EQ(readable(reader, 5000), "          1          1          1          2\n");
            } else {
                EXPECT_EQ(readable(reader, 0), "") << "a row written on its own into a pipe";
                host.flush_output();
                EXPECT_EQ(readable(reader, 5000), "          1          1          1          2\n");
            }
        }
        std::fclose(out);
        std::fclose(in);
        ::close(reader);
    }
}

// A read that fails is no end of input: one line says why, the status is
// not the report's 255, and what was written before stays.
TEST(TermStreams, ReadErrorIsReportedAsSuchAndTheEndOfInputAsBefore)
{
    struct {
        const char* label;
        const char* input;
        const char* err;
        int status;
    } const cases[] = {
        {"a folder", "/", "herd-term: cannot read standard input: Is a directory\n", TermHost::INPUT_FAILED},
        {"nothing", "/dev/null",
         "? MOLVANE Runtime Error:\n? Attempt to read past end of file\n? READ(UNIT=*,...\n", 255},
    };
    for (const auto& c : cases) {
        // The group's own redirection is the one herd-term gets.
        const herd::test::Result r =
            herd::test::run_program(std::string("{ '") + HERD_TERM + "' < " + c.input + "; }");
        EXPECT_EQ(r.err, c.err) << c.label;
        EXPECT_EQ(r.out, "  MOTHERS AGE WHEN FEMALE CALF   1  IS BORN\n") << c.label;
        EXPECT_EQ(r.status, c.status) << c.label;
    }
    EXPECT_NE(TermHost::INPUT_FAILED, 255);
}

// herd-term started with its streams as given; the pid.
pid_t start_term(int in, int out, int err)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::closefrom(3);
        ::execl(HERD_TERM, HERD_TERM, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// SIGTERM in the middle of a table into a file: the file ends on a whole
// row, every row is there up to it, and the process dies of the signal as
// before.
TEST(TermStreams, SigtermInATableIntoAFileEndsOnAWholeRow)
{
    const std::string path = "/tmp/herd-term-sigterm-" + std::to_string(::getpid()) + ".out";
    int answers[2];
    ASSERT_EQ(::pipe(answers), 0);
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open("/dev/null", O_WRONLY);
    ASSERT_GE(out, 0);
    const pid_t pid = start_term(answers[0], out, err);
    ASSERT_GT(pid, 0);
    ::close(answers[0]);
    ::close(out);
    ::close(err);
    const std::string typed = "2\n3\n4\n2\n3\n4\n50000000\n";
    ASSERT_EQ(::write(answers[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    ::close(answers[1]);

    // Some blocks into the table: the file is growing while it is cut short.
    // Each block written is an event to wait for.
    struct stat st {};
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, path.c_str(), IN_MODIFY), 0);
    while (::stat(path.c_str(), &st) == 0 && st.st_size < 1 << 20) {
        pollfd p{watch, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0)
            break;
        char events[4096];
        [[maybe_unused]] const ssize_t n = ::read(watch, events, sizeof events);
    }
    ::close(watch);
    ASSERT_GE(st.st_size, 1 << 20) << "the table never got going";
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int raw = 0;
    ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGTERM) << "wait status " << raw;

    const std::string text = herd::test::slurp(path);
    std::remove(path.c_str());
    const std::string heading = "       YEAR    FEMALES        MALES       TOTAL \n";
    const std::size_t table = text.find(heading);
    ASSERT_NE(table, std::string::npos);
    const std::size_t rows = text.size() - (table + heading.size());
    ASSERT_EQ(rows % 45, 0u) << "the last row is cut: it ends \"" << text.substr(text.size() - 30) << "\"";
    ASSERT_GT(rows, 0u);
    const std::size_t last = text.size() - 45;
    EXPECT_EQ(text[text.size() - 1], '\n');
    EXPECT_EQ(std::stol(text.substr(last, 11)), static_cast<long>(rows / 45)) << "rows missing before the last";
}

// SIGTERM while an answer is awaited ends the process as well; the read it
// cuts short is not taken for the end of input.
TEST(TermStreams, SigtermWhileAnAnswerIsAwaitedEndsWithoutAReport)
{
    int answers[2];
    int prompts[2];
    ASSERT_EQ(::pipe(answers), 0);
    ASSERT_EQ(::pipe(prompts), 0);
    const std::string err_path = "/tmp/herd-term-sigterm-" + std::to_string(::getpid()) + ".err";
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(err, 0);
    const pid_t pid = start_term(answers[0], prompts[1], err);
    ASSERT_GT(pid, 0);
    ::close(answers[0]);
    ::close(prompts[1]);
    ::close(err);
    EXPECT_EQ(readable(prompts[0], 10000), "  MOTHERS AGE WHEN FEMALE CALF   1  IS BORN\n");
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int raw = 0;
    ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGTERM) << "wait status " << raw;
    EXPECT_EQ(herd::test::slurp(err_path), "");
    std::remove(err_path.c_str());
    ::close(answers[1]);
    ::close(prompts[0]);
}

}  // namespace
