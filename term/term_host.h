// The console on standard streams, for pipes and scripts: output records go
// to standard output and the error stream (stop line, run-time error report)
// to standard error; typed lines come from standard input. On a terminal
// standard output is written a line at a time; into a pipe or a file in
// blocks of whole lines, emptied before every read (a prompt is out before
// its answer is awaited), before anything goes to standard error (the two
// keep their order where they meet) and at the end.
//
// SIGTERM (unless ignored at start) ends the process at the next line: what
// is held goes out first, so a table cut short ends on a whole row, and the
// process then dies of the signal as it would have without the host.
#pragma once

#include "console/console_host.h"
#include "console/line_source.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

namespace herd {

// Typed lines read from a stream; it runs dry at the stream's end.
// `before_read` is called before each line is read; `read_failed` with the
// error when the stream fails (a read error is not the end of input; EINTR
// when SIGTERM cut a read short), and without it a failure reads as the end.
class StreamLineSource : public LineSource {
public:
    explicit StreamLineSource(std::FILE* in, std::function<void()> before_read = {},
                              std::function<void(int)> read_failed = {})
        : in_(in), before_read_(std::move(before_read)), read_failed_(std::move(read_failed))
    {
    }

    int next_line(char* buffer, int room) override;

private:
    // A read that came back with an error: true when it is worth trying again.
    bool retry_after_error();

    std::FILE* in_;
    std::function<void()> before_read_;
    std::function<void(int)> read_failed_;
};

class TermHost : public ConsoleHost {
public:
    // The exit status when standard output cannot be written or standard
    // input cannot be read.
    static constexpr int OUTPUT_FAILED = 1;
    static constexpr int INPUT_FAILED = 1;

    // The size of the blocks written into a pipe or a file.
    static constexpr std::size_t BLOCK = 64 * 1024;

    // Before anything has been written to `out`: from here on the host
    // writes `out`'s descriptor itself.
    TermHost(std::FILE* in, std::FILE* out, std::FILE* err);
    ~TermHost() override;
    TermHost(const TermHost&) = delete;
    TermHost& operator=(const TermHost&) = delete;

    // Standard input, for Console::set_line_source.
    LineSource* line_source() { return &lines_; }

    void attend_to_events() override;
    // Standard streams bring no window events: the end-of-run wait ends at
    // once, and with it the process.
    bool wait_for_event() override { return false; }
    void console_changed(unsigned, int, int) override {}
    void line_shown(std::string_view line, Stream stream) override;
    // Once out, a line is never shown again: nothing is kept.
    bool shows_lines_again() const override { return false; }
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
    // One line on standard error saying why, then OUTPUT_FAILED or
    // INPUT_FAILED.
    [[noreturn]] void output_failed(int error);
    [[noreturn]] void input_failed(int error);
    // All of `n` bytes to standard output's descriptor, or the failure.
    void write_out(const char* data, std::size_t n);
    // SIGTERM came: what is held goes out, then the signal takes its course.
    [[noreturn]] void end_by_signal();
    void end_if_terminated();

    StreamLineSource lines_;
    std::FILE* out_;
    std::FILE* err_;
    std::FILE* records_ = out_;
    int out_fd_ = -1;
    bool line_by_line_ = false;  // standard output is a terminal
    std::unique_ptr<char[]> block_;
    std::size_t held_ = 0;       // bytes of whole lines in block_
};

}  // namespace herd
