// The console on standard streams, for pipes and scripts: output records go
// to standard output and the error stream (stop line, run-time error report)
// to standard error; typed lines come from standard input. On a terminal
// standard output is written a line at a time; into a pipe or a file in
// blocks, emptied before every read (a prompt is out before its answer is
// awaited), before anything goes to standard error (the two keep their order
// where they meet) and at the end.
#pragma once

#include "console/console_host.h"
#include "console/line_source.h"

#include <cstdio>
#include <functional>
#include <utility>

namespace herd {

// Typed lines read from a stream; it runs dry at the stream's end.
// `before_read` is called before each line is read.
class StreamLineSource : public LineSource {
public:
    explicit StreamLineSource(std::FILE* in, std::function<void()> before_read = {})
        : in_(in), before_read_(std::move(before_read))
    {
    }

    int next_line(char* buffer, int room) override;

private:
    std::FILE* in_;
    std::function<void()> before_read_;
};

class TermHost : public ConsoleHost {
public:
    // The exit status when standard output cannot be written.
    static constexpr int OUTPUT_FAILED = 1;

    // The size of the blocks written into a pipe or a file.
    static constexpr std::size_t BLOCK = 64 * 1024;

    // Before anything has been written to `out`: it is given its block
    // buffer here.
    TermHost(std::FILE* in, std::FILE* out, std::FILE* err);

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
    // One line and its line end to `f`. `at_once`: a person may be waiting
    // for it, so on a terminal it goes out now.
    void write_line(std::FILE* f, std::string_view line, bool at_once);
    // What standard output holds goes out now.
    void flush_output();

private:
    // One line on standard error saying why, then OUTPUT_FAILED.
    [[noreturn]] void output_failed(int error);

    StreamLineSource lines_;
    std::FILE* out_;
    std::FILE* err_;
    std::FILE* records_ = out_;
    bool line_by_line_ = false;  // standard output is a terminal
};

}  // namespace herd
