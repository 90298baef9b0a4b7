#include "term/term_host.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

namespace herd {

namespace {

volatile std::sig_atomic_t terminate_requested = 0;
// Set while a line is read: everything written before is out by then, so
// the signal may take its course at once, and a signal that comes just
// before the read blocks cannot be missed by it.
volatile std::sig_atomic_t reading_input = 0;

extern "C" void note_terminate(int)
{
    terminate_requested = 1;
    if (reading_input) {
        // Delivered, with its default action, once this handler returns.
        std::signal(SIGTERM, SIG_DFL);
        std::raise(SIGTERM);
    }
}

// Without SA_RESTART: a read that waits for a line comes back, so a process
// waiting for input ends too.
void catch_terminate()
{
    struct sigaction old {};
    if (::sigaction(SIGTERM, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
        return;  // ignored at start, as the parent asked
    struct sigaction sa {};
    sa.sa_handler = note_terminate;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace

TermHost::TermHost(std::FILE* in, std::FILE* out, std::FILE* err)
    : lines_(
          in, [this] { flush_output(); },
          [this](int error) {
              if (error == EINTR)
                  end_by_signal();
              input_failed(error);
          }),
      out_(out), err_(err)
{
    // Whatever stdio holds for the stream goes first; from here on the host
    // writes its descriptor itself, in whole lines.
    std::fflush(out_);
    out_fd_ = ::fileno(out_);
    line_by_line_ = out_fd_ >= 0 && ::isatty(out_fd_);
    // A row per write would cost a system call per year; a block holds some
    // fifteen hundred rows. Without it every line is written on its own.
    if (!line_by_line_)
        block_.reset(new (std::nothrow) char[BLOCK]);
    catch_terminate();
}

TermHost::~TermHost()
{
    if (held_ != 0)
        flush_output();
}

void TermHost::attend_to_events()
{
    // Twice a row: the flag is read here, not behind another call.
    if (terminate_requested)
        end_by_signal();
}

void TermHost::end_if_terminated()
{
    if (terminate_requested)
        end_by_signal();
}

void TermHost::end_by_signal()
{
    // Only whole lines are ever held, so the output ends on a whole line.
    flush_output();
    std::fflush(err_);
    std::signal(SIGTERM, SIG_DFL);
    std::raise(SIGTERM);
    std::_Exit(128 + SIGTERM);
}

void TermHost::line_shown(std::string_view line, Stream stream)
{
    std::FILE* f = stream == Stream::output ? records_ : err_;
    if (f == nullptr)
        return;
    // A person at a terminal sees each line as it is written.
    write_line(f, line, true);
}

void TermHost::write_out(const char* data, std::size_t n)
{
    while (n != 0) {
        const ssize_t w = ::write(out_fd_, data, n);
        if (w < 0) {
            // A signal in the middle of a block: the block is finished first.
            if (errno == EINTR)
                continue;
            output_failed(errno);
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
}

void TermHost::write_line(std::FILE* f, std::string_view line, bool at_once)
{
    if (f != out_) {
        // Into one pipe (2>&1) the lines must come in the order written.
        // Standard error has nowhere to report its own failure.
        flush_output();
        std::fwrite(line.data(), 1, line.size(), f);
        std::fputc('\n', f);
        return;
    }
    const std::size_t n = line.size() + 1;
    if (block_ && held_ + n > BLOCK)
        flush_output();
    if (block_ && n <= BLOCK) {
        std::memcpy(block_.get() + held_, line.data(), line.size());
        block_[held_ + line.size()] = '\n';
        held_ += n;
        return;
    }
    // A terminal, or a line longer than a block. On a terminal every line
    // goes out at once, as stdio's line buffering did there, whether or not
    // `at_once` asks for it; the line and its end in one write where it is
    // short, so another writer on the same terminal never cuts it.
    (void)at_once;
    char small[512];
    if (n <= sizeof small) {
        std::memcpy(small, line.data(), line.size());
        small[line.size()] = '\n';
        write_out(small, n);
    } else {
        write_out(line.data(), line.size());
        write_out("\n", 1);
    }
}

void TermHost::flush_output()
{
    const std::size_t n = held_;
    held_ = 0;
    if (n != 0)
        write_out(block_.get(), n);
}

void TermHost::output_failed(int error)
{
    std::fprintf(err_, "herd-term: cannot write to standard output: %s\n", std::strerror(error));
    std::fflush(err_);
    // What is still buffered would only fail again on the way out.
    std::_Exit(OUTPUT_FAILED);
}

void TermHost::input_failed(int error)
{
    // The rows and prompts so far are true: they go out before the message.
    flush_output();
    std::fprintf(err_, "herd-term: cannot read standard input: %s\n", std::strerror(error));
    std::fflush(err_);
    std::_Exit(INPUT_FAILED);
}

void TermHost::show_notice(std::string_view text)
{
    flush_output();
    std::fwrite(text.data(), 1, text.size(), err_);
    std::fputc('\n', err_);
    std::fflush(err_);
}

void TermHost::end_process(int status)
{
    flush_output();
    std::fflush(err_);
    std::exit(status);
}

bool StreamLineSource::retry_after_error()
{
    const int error = errno;
    if (error == EINTR && !terminate_requested) {
        std::clearerr(in_);
        return true;
    }
    if (read_failed_)
        read_failed_(error);
    return false;
}

int StreamLineSource::next_line(char* buffer, int room)
{
    // Only the first characters of a line are ever used, so a line of any
    // length costs no more memory than they do: the rest is read and dropped.
    if (before_read_)
        before_read_();
    struct Reading {
        Reading() { reading_input = 1; }
        ~Reading() { reading_input = 0; }
    } reading;
    if (terminate_requested)
        std::raise(SIGTERM);
    int n = 0;
    bool any = false;
    for (;;) {
        errno = 0;
        const int c = getc_unlocked(in_);
        if (c == '\n')
            return n;
        if (c == EOF) {
            if (std::ferror(in_) && retry_after_error())
                continue;
            return any ? n : -1;
        }
        any = true;
        if (n < room)
            buffer[n++] = static_cast<char>(c);
    }
}

}  // namespace herd
