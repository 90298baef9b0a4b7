#include "reader.h"

#include "console.h"
#include "console_parts.h"
#include "end_of_run.h"

#include <cstddef>

namespace herd {

namespace {

// A record is rarely longer than one delivery; the step covers a delivery of
// tabs (254 of them expand to 2,032 blanks) in a single growth.
constexpr std::size_t BUFFER_FIRST = 256;
constexpr std::size_t BUFFER_STEP = 2048;

void make_room(Console& con, ByteBuffer& buffer, std::size_t needed)
{
    if (!buffer.reserve(needed, BUFFER_FIRST, BUFFER_STEP))
        report_run_error(con, BUFFER_ALLOCATION_FAILED, "READ");
}

// The next character of the delivered text, asking the console for another
// line once the text is used up.
char next_delivered(Console& con, ReaderState& state)
{
    while (state.delivered_pos >= state.delivered_length) {
        int n = con.console_read_line(state.delivered);
        if (n > Console::READ_ROOM)
            n = Console::READ_ROOM;
        state.delivered_pos = 0;
        state.delivered_length = n > 0 ? n : 0;
        if (n <= 0)
            report_run_error(con, READ_PAST_END_OF_FILE, "READ");
    }
    return state.delivered[state.delivered_pos++];
}

// Replace state.record by the next input record: delivered text up to its
// line feed, with carriage returns dropped and tabs opened out to blanks.
void build_record(Console& con, ReaderState& state)
{
    ByteBuffer& record = state.record;
    record.clear();
    make_room(con, record, 1);
    for (;;) {
        const char c = next_delivered(con, state);
        if (c == '\n')
            return;
        if (c == '\r')
            continue;
        if (c == '\t') {
            const std::size_t stop = (record.size() / TAB_STOP + 1) * TAB_STOP;
            make_room(con, record, stop);
            while (record.size() < stop)
                record.push_back(' ');
            continue;
        }
        make_room(con, record, record.size() + 1);
        record.push_back(c);
    }
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_integer_text(const char* text, std::size_t length)
{
    std::size_t i = 0;
    if (length > 0 && (text[0] == '+' || text[0] == '-'))
        i = 1;
    for (; i < length; ++i)
        if (!is_digit(text[i]))
            return false;
    return true;
}

// Decimal text modulo 2^32; the caller has checked it.
std::int32_t convert(const char* text, std::size_t length)
{
    std::uint32_t value = 0;
    std::size_t i = 0;
    const bool negative = length > 0 && text[0] == '-';
    if (length > 0 && (text[0] == '+' || text[0] == '-'))
        i = 1;
    for (; i < length; ++i)
        value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
    if (negative)
        value = 0u - value;
    return static_cast<std::int32_t>(value);
}

// The characters before an asterisk, taken as digits whatever they are.
std::int32_t repeat_count(const char* text, std::size_t length)
{
    std::uint32_t count = 0;
    for (std::size_t i = 0; i < length; ++i)
        count = count * 10u + static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])) - 48u;
    return static_cast<std::int32_t>(count);
}

}  // namespace

void read_integer(Console& con, std::int32_t& target)
{
    ReaderState& state = ConsoleParts::reader(con);
    ByteBuffer& record = state.record;
    ByteBuffer& value = state.value_text;

    // Every read takes a single value, so a repeat count changes nothing; it
    // is still taken as the form has it.
    [[maybe_unused]] std::int32_t repeat = 0;

    build_record(con, state);
    std::size_t pos = 0;
    for (;;) {
        // Blank space, across as many records as it takes.
        for (;;) {
            while (pos < record.size() && record.data()[pos] == ' ')
                ++pos;
            if (pos < record.size())
                break;
            build_record(con, state);
            pos = 0;
        }

        char c = record.data()[pos];
        if (c == '/' || c == ',')
            return;

        value.clear();
        bool repeated = false;
        for (;;) {
            make_room(con, value, value.size() + 1);
            value.push_back(c);
            ++pos;
            if (pos >= record.size())
                break;
            c = record.data()[pos];
            if (c == ' ' || c == ',' || c == '/')
                break;
            if (c == '*') {
                repeat = repeat_count(value.data(), value.size());
                ++pos;
                repeated = true;
                break;
            }
        }
        if (repeated)
            continue;

        if (!is_integer_text(value.data(), value.size()))
            report_run_error(con, ILLEGAL_CHARACTER_IN_NUMERIC_INPUT, "READ");
        target = convert(value.data(), value.size());
        return;
    }
}

}  // namespace herd
