#include "term_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/types.h>

namespace herd {

TermHost::~TermHost()
{
    std::free(line_);
}

void TermHost::wait_for_event()
{
    // Standard streams bring no window events; the run only waits in reads,
    // which the line source answers, and it ends with the run.
    end_process(0);
}

void TermHost::line_shown(std::string_view line, Stream stream)
{
    std::FILE* f = stream == Stream::output ? out_ : err_;
    std::fwrite(line.data(), 1, line.size(), f);
    std::fputc('\n', f);
    // A person at a terminal must see each prompt before answering it.
    std::fflush(f);
}

void TermHost::show_notice(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), err_);
    std::fputc('\n', err_);
    std::fflush(err_);
}

void TermHost::end_process(int status)
{
    std::fflush(out_);
    std::fflush(err_);
    std::exit(status);
}

int TermHost::read_source_line(char* buffer, int room)
{
    const ssize_t got = ::getline(&line_, &line_capacity_, in_);
    if (got <= 0)
        return 0;
    std::size_t n = static_cast<std::size_t>(got);
    if (line_[n - 1] == '\n')
        --n;
    // As in the window, only the first characters of a long line are delivered.
    n = std::min(n, static_cast<std::size_t>(room - 2));
    std::memcpy(buffer, line_, n);
    buffer[n] = '\r';
    buffer[n + 1] = '\n';
    return static_cast<int>(n + 2);
}

}  // namespace herd
