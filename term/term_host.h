// The console on standard streams, for pipes and scripts: output records go
// to standard output and the error stream (stop line, run-time error report)
// to standard error, a line at a time; typed lines come from standard input.
#pragma once

#include "console/console_host.h"
#include "console/line_source.h"

#include <cstdio>

namespace herd {

// Typed lines read from a stream; it runs dry at the stream's end.
class StreamLineSource : public LineSource {
public:
    explicit StreamLineSource(std::FILE* in) : in_(in) {}

    int next_line(char* buffer, int room) override;

private:
    std::FILE* in_;
};

class TermHost : public ConsoleHost {
public:
    // The exit status when standard output cannot be written.
    static constexpr int OUTPUT_FAILED = 1;

    TermHost(std::FILE* in, std::FILE* out, std::FILE* err) : lines_(in), out_(out), err_(err) {}

    // Standard input, for Console::set_line_source.
    LineSource* line_source() { return &lines_; }

    void attend_to_events() override {}
    // Standard streams bring no window events: the end-of-run wait ends at
    // once, and with it the process.
    bool wait_for_event() override { return false; }
    void console_changed(unsigned, int, int) override {}
    void line_shown(std::string_view line, Stream stream) override;
    std::string clipboard_text() override { return {}; }
    void set_clipboard_text(std::string_view) override {}
    SaveAnswer ask_save_question() override { return SaveAnswer::no; }
    void show_notice(std::string_view text) override;
    std::optional<std::string> ask_save_path(std::string_view) override { return std::nullopt; }
    [[noreturn]] void end_process(int status) override;

    // Where output records go: standard output unless moved (herd-term --csv
    // moves them to standard error, and drops the table's own lines, which
    // it writes as CSV instead); nullptr drops them.
    void send_records_to(std::FILE* f) { records_ = f; }
    // One line and its line end to `f`; flushed when a person may be waiting
    // for it.
    void write_line(std::FILE* f, std::string_view line, bool flush);

private:
    // One line on standard error saying why, then OUTPUT_FAILED.
    [[noreturn]] void output_failed(int error);

    StreamLineSource lines_;
    std::FILE* out_;
    std::FILE* err_;
    std::FILE* records_ = out_;
};

}  // namespace herd
