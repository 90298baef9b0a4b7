// A scripted stand-in for the console's host: events are queued up front,
// dialogs answer from queues, redraws and notices are recorded, and ending the
// process throws ProcessEnded so a test can catch the status.
#pragma once

#include "console/console.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace herd::test {

struct ProcessEnded {
    int status;
};

// Thrown when the console waits for an event that the script does not have:
// a test that forgot to finish its script fails instead of hanging.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("the script has no further event") {}
};

struct Redraw {
    unsigned what;
    int first;
    int last;
};

class ScriptedHost : public ConsoleHost {
public:
    using Event = std::function<void(Console&)>;

    ScriptedHost() : console(*this)
    {
        if (!console.open())
            throw std::runtime_error("no line store");
    }

    Console console;

    // Events are handed over one at a time by wait_for_event. Events queued
    // with `now` set are pending already: attend_to_events takes them (keys
    // typed ahead while the run was busy).
    void push(Event e, bool now = false) { events_.push_back({std::move(e), now}); }
    void type(std::string_view text, bool now = false)
    {
        for (unsigned char c : text)
            push([c](Console& con) { con.key_char(c); }, now);
    }
    void enter(bool now = false) { type("\r", now); }
    void type_line(std::string_view text, bool now = false)
    {
        type(text, now);
        enter(now);
    }
    void press(Key k, bool now = false) { push([k](Console& con) { con.key(k); }, now); }
    void command(Command c, bool now = false) { push([c](Console& con) { con.command(c); }, now); }
    void close(bool now = false) { push([](Console& con) { con.request_close(); }, now); }
    std::size_t queued() const { return events_.size(); }

    // Dialog answers, taken in order; a dialog with no answer queued fails.
    std::deque<SaveAnswer> save_answers;
    std::deque<std::optional<std::string>> path_answers;

    // What the console did.
    std::vector<Redraw> redraws;
    std::vector<std::string> notices;
    std::vector<std::string> save_dialog_initial_paths;
    int save_questions = 0;
    std::string clipboard;
    int attends = 0;

    // Typed lines from a stream instead of the keys (the terminal front
    // end's shape): whole lines without terminators; an empty deque is dry.
    void feed_lines(std::deque<std::string> lines)
    {
        source_lines_.lines = std::move(lines);
        console.set_line_source(&source_lines_);
    }
    const std::deque<std::string>& source_lines() const { return source_lines_.lines; }
    // No event will ever come once the queue is empty (standard streams):
    // waits end instead of failing the test.
    bool no_more_events = false;
    std::vector<std::pair<std::string, Stream>> shown;

    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < console.store().line_count(); ++i)
            out.emplace_back(console.store().line(i));
        return out;
    }

    void attend_to_events() override
    {
        ++attends;
        while (!events_.empty() && events_.front().now)
            run_front();
    }
    bool wait_for_event() override
    {
        if (events_.empty()) {
            if (no_more_events)
                return false;
            throw ScriptExhausted();
        }
        run_front();
        return true;
    }
    void console_changed(unsigned what, int first, int last) override { redraws.push_back({what, first, last}); }
    void line_shown(std::string_view line, Stream s) override { shown.emplace_back(std::string(line), s); }
    std::string clipboard_text() override { return clipboard; }
    void set_clipboard_text(std::string_view t) override { clipboard = std::string(t); }
    SaveAnswer ask_save_question() override
    {
        ++save_questions;
        if (save_answers.empty())
            throw std::logic_error("save question without a scripted answer");
        SaveAnswer a = save_answers.front();
        save_answers.pop_front();
        return a;
    }
    void show_notice(std::string_view text) override { notices.emplace_back(text); }
    std::optional<std::string> ask_save_path(std::string_view initial) override
    {
        save_dialog_initial_paths.emplace_back(initial);
        if (path_answers.empty())
            throw std::logic_error("file dialog without a scripted answer");
        auto a = path_answers.front();
        path_answers.pop_front();
        return a;
    }
    [[noreturn]] void end_process(int status) override { throw ProcessEnded{status}; }

private:
    struct Queued {
        Event e;
        bool now;
    };
    void run_front()
    {
        Event e = std::move(events_.front().e);
        events_.pop_front();
        e(console);
    }
    std::deque<Queued> events_;

    struct Lines : LineSource {
        std::deque<std::string> lines;
        int next_line(char* buffer, int room) override
        {
            if (lines.empty())
                return -1;
            const std::string l = std::move(lines.front());
            lines.pop_front();
            const int n = std::min(static_cast<int>(l.size()), room);
            std::copy_n(l.data(), n, buffer);
            return n;
        }
    } source_lines_;
};

// Storage for the console's buffers that grants the first
// `granted_allocations` requests and refuses every later one.
inline int granted_allocations = 0;
inline void* refuse_after_granted(void* old, std::size_t size)
{
    if (size == 0) {
        std::free(old);
        return nullptr;
    }
    if (granted_allocations == 0)
        return nullptr;
    --granted_allocations;
    return std::realloc(old, size);
}

// Run `body`, which must end the process; the status it ended with.
template <class F>
int exit_status_of(F&& body)
{
    try {
        body();
    } catch (const ProcessEnded& e) {
        return e.status;
    }
    throw std::logic_error("the process did not end");
}

}  // namespace herd::test
