// The reader over arbitrary typed lines, checked against a plain model of the
// free-form rules written over whole strings.
//
// Input: lines separated by NUL bytes (so a line may hold LF, CR and tabs),
// handed to the reader through a line source that runs dry after the last.
#include "console/reader.h"
#include "console/console_parts.h"
#include "tests/support/scripted_host.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

using herd::ConsoleParts;
using herd::test::ProcessEnded;
using herd::test::ScriptedHost;

namespace {

constexpr int READS = 6;
// With CR and LF added, a delivered line is at most 256 characters, the bound checked on
// delivered_length below.
constexpr std::size_t DELIVERED_LINE_MAX = 254;

enum class Outcome { value, unchanged, illegal, past_end };

// What is left in `pending` lasts from one read to the next: a read drops the rest of its own
// record, but records after an LF inside the same delivered line are still to come, so a line
// "1\n2" gives 1, then 2.
struct Model {
    std::deque<std::string> lines;
    std::string pending;  // delivered, not yet used

    bool next_record(std::string& record)
    {
        record.clear();
        for (;;) {
            if (pending.empty()) {
                if (lines.empty())
                    return false;
                pending = lines.front().substr(0, DELIVERED_LINE_MAX) + "\r\n";
                lines.pop_front();
            }
            const std::size_t lf = pending.find('\n');
            const std::string part = pending.substr(0, lf);
            pending.erase(0, lf == std::string::npos ? std::string::npos : lf + 1);
            for (char c : part) {
                if (c == '\r')
                    continue;
                // A tab fills up to the next multiple of eight: with 3 characters in the record it
                // adds 5 blanks, with 8 it adds 8.
                if (c == '\t')
                    record.append(8 - record.size() % 8, ' ');
                else
                    record += c;
            }
            if (lf != std::string::npos)
                return true;
        }
    }

    Outcome read(std::int32_t& value)
    {
        std::string record;
        if (!next_record(record))
            return Outcome::past_end;
        std::size_t p = 0;
        for (;;) {
            p = record.find_first_not_of(' ', p);
            while (p == std::string::npos) {
                if (!next_record(record))
                    return Outcome::past_end;
                p = record.find_first_not_of(' ');
            }
            if (record[p] == '/' || record[p] == ',')
                return Outcome::unchanged;
            // The search starts past the first character, so a '*' that comes first stays in the
            // text: "*7" is illegal.
            const std::size_t e = record.find_first_of(" ,/*", p + 1);
            const std::string text = record.substr(p, e == std::string::npos ? std::string::npos : e - p);
            // What stands before the '*' is dropped unchecked and the value is sought after it, in
            // the next record if need be: "3*7" and "x*7" both give 7.
            if (e != std::string::npos && record[e] == '*') {
                p = e + 1;
                continue;
            }
            // A sign with no digits after it passes and gives 0.
            const std::size_t digits = (text[0] == '+' || text[0] == '-') ? 1 : 0;
            if (text.find_first_not_of("0123456789", digits) != std::string::npos)
                return Outcome::illegal;
            // Reduced modulo 2^32 at each digit, so a long number cannot overflow: 4294967297
            // gives 1, and 2147483648 becomes -2147483648 in the cast.
            std::uint64_t v = 0;
            for (std::size_t i = digits; i < text.size(); ++i)
                v = (v * 10 + static_cast<std::uint64_t>(text[i] - '0')) % (std::uint64_t{1} << 32);
            // The remainder brings -0 back from 2^32 to 0.
            if (text[0] == '-')
                v = ((std::uint64_t{1} << 32) - v) % (std::uint64_t{1} << 32);
            value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
            return Outcome::value;
        }
    }
};

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::deque<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(data[i]);
        }
    }
    // Text after the last NUL makes a line only if there is some; a lone NUL gives one empty line.
    if (!line.empty())
        lines.push_back(line);

    ScriptedHost host;
    host.feed_lines(lines);
    // Without this a wait on the empty script would throw ScriptExhausted, which is not caught
    // below.
    host.no_more_events = true;
    Model model{lines, {}};

    for (int r = 0; r < READS; ++r) {
        // Marks a target nobody wrote: after Outcome::unchanged both variables still hold it, so
        // one comparison serves both outcomes.
        constexpr std::int32_t SENTINEL = 0x5A5A5A5A;
        std::int32_t expected = SENTINEL;
        const Outcome outcome = model.read(expected);
        std::int32_t target = SENTINEL;
        try {
            herd::read_integer(host.console, target);
        } catch (const ProcessEnded& e) {
            check(e.status == -1);
            check(target == SENTINEL);
            const int n = host.console.store().line_count();
            check(n >= 3);
            const std::string_view message = host.console.store().line(n - 2);
            // The process may end only where the model foresaw it, with the message for that
            // outcome; if the model found a value, this fails.
            check(outcome == Outcome::illegal ? message == "? Illegal character in numeric input"
                                              : outcome == Outcome::past_end && message == "? Attempt to read past end of file");
            return 0;
        }
        check(outcome == Outcome::value || outcome == Outcome::unchanged);
        check(target == expected);
        const herd::ReaderState& s = ConsoleParts::reader(host.console);
        check(0 <= s.delivered_pos && s.delivered_pos <= s.delivered_length && s.delivered_length <= 256);
    }
    return 0;
}
