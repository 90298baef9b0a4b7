#include "term/term_host.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace herd {

TermHost::TermHost(std::FILE* in, std::FILE* out, std::FILE* err)
    : lines_(in, [this] { flush_output(); }), out_(out), err_(err)
{
    const int fd = ::fileno(out_);
    line_by_line_ = fd >= 0 && ::isatty(fd);
    // A row per write would cost a system call per year; a block holds some
    // fifteen hundred rows.
    // Static: the stream is emptied once more as the process ends, after
    // this host is gone. One host per process.
    static char block[BLOCK];
    if (!line_by_line_)
        std::setvbuf(out_, block, _IOFBF, BLOCK);
}

void TermHost::line_shown(std::string_view line, Stream stream)
{
    std::FILE* f = stream == Stream::output ? records_ : err_;
    if (f == nullptr)
        return;
    // A person at a terminal sees each line as it is written.
    write_line(f, line, true);
}

void TermHost::write_line(std::FILE* f, std::string_view line, bool at_once)
{
    // Into one pipe (2>&1) the lines must come in the order written.
    if (f != out_)
        flush_output();
    const bool written = std::fwrite(line.data(), 1, line.size(), f) == line.size() &&
                         std::fputc('\n', f) != EOF && (!(at_once && line_by_line_) || std::fflush(f) == 0);
    // Rows that never arrive must not pass for a finished run. Standard error
    // has nowhere to report its own failure.
    if (!written && f == out_)
        output_failed(errno);
}

void TermHost::flush_output()
{
    if (std::fflush(out_) != 0)
        output_failed(errno);
}

void TermHost::output_failed(int error)
{
    std::fprintf(err_, "herd-term: cannot write to standard output: %s\n", std::strerror(error));
    std::fflush(err_);
    // What is still buffered would only fail again on the way out.
    std::_Exit(OUTPUT_FAILED);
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

int StreamLineSource::next_line(char* buffer, int room)
{
    // Only the first characters of a line are ever used, so a line of any
    // length costs no more memory than they do: the rest is read and dropped.
    if (before_read_)
        before_read_();
    int n = 0;
    bool any = false;
    int c;
    while ((c = getc_unlocked(in_)) != EOF && c != '\n') {
        any = true;
        if (n < room)
            buffer[n++] = static_cast<char>(c);
    }
    if (c == EOF && !any)
        return -1;
    return n;
}

}  // namespace herd
