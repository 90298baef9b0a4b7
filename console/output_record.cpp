#include "output_record.h"

#include "console.h"
#include "console_parts.h"
#include "end_of_run.h"

#include <algorithm>
#include <cstring>

namespace herd {

namespace {

constexpr std::size_t RECORD_FIRST = 1024;
constexpr std::size_t RECORD_STEP = 8192;
constexpr std::size_t NUMBER_TEXT_SIZE = 1024;
constexpr int MAX_PATTERN_STEPS = 64;

constexpr PatternStep TABLE_ROW_STEPS[] = {
    {PatternStep::Kind::integer_field, 11, 1, 4},
    {PatternStep::Kind::end_of_pattern, 0, 0, 0},
};

[[noreturn]] void buffer_failed(Console& con)
{
    report_run_error(con, BUFFER_ALLOCATION_FAILED, "WRITE");
}

// Room for `more` further characters in the record.
void reserve_more(Console& con, std::size_t more)
{
    ByteBuffer& rec = ConsoleParts::output(con).record();
    if (!rec.reserve(rec.size() + more, RECORD_FIRST, RECORD_STEP))
        buffer_failed(con);
}

// The decimal text of `v` (a minus sign, then at least `min_digits` digits)
// in the number-text buffer; returns its length.
int number_text(Console& con, std::int32_t v, int min_digits)
{
    ByteBuffer& num = ConsoleParts::output(con).number();
    if (!num.reserve(NUMBER_TEXT_SIZE, NUMBER_TEXT_SIZE, NUMBER_TEXT_SIZE))
        buffer_failed(con);
    min_digits = std::clamp(min_digits, 1, static_cast<int>(NUMBER_TEXT_SIZE) - 2);
    // The magnitude in unsigned arithmetic: -2147483648 has no int32 negation.
    std::uint32_t m = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
    // Built from its end in a local array and copied once: a byte at a time
    // into the buffer would store its size after every digit.
    char text[NUMBER_TEXT_SIZE];
    char* const end = text + NUMBER_TEXT_SIZE;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m != 0);
    while (end - p < min_digits)
        *--p = '0';
    if (v < 0)
        *--p = '-';
    num.clear();
    num.append(p, static_cast<std::size_t>(end - p));
    return static_cast<int>(num.size());
}

// Hand `length` bytes of the record buffer over through the transfer buffer,
// then CR LF: a record longer than the buffer reaches the console as several
// lines. The record is emptied first, so that a close handled while the
// console attends to its events in between finds no record pending and never
// shows this one a second time.
void hand_over(Console& con, std::size_t length, bool add_terminator)
{
    ByteBuffer& rec = ConsoleParts::output(con).record();
    const char* data = rec.data();
    rec.clear();
    static constexpr char TERMINATOR[] = {'\r', '\n'};
    const std::size_t total = length + (add_terminator ? 2 : 0);
    char* transfer = ConsoleParts::output(con).transfer();
    if (!add_terminator && total <= OutputChannel::TRANSFER_SIZE) {
        // Every record this program writes: one write.
        std::memcpy(transfer, data, total);
        con.console_write(transfer, static_cast<int>(total));
        return;
    }
    for (std::size_t pos = 0; pos < total;) {
        const std::size_t chunk = std::min<std::size_t>(OutputChannel::TRANSFER_SIZE, total - pos);
        const std::size_t from_record = pos < length ? std::min(chunk, length - pos) : 0;
        if (from_record != 0)
            std::memcpy(transfer, data + pos, from_record);
        for (std::size_t i = from_record; i < chunk; ++i)
            transfer[i] = TERMINATOR[pos + i - length];
        pos += chunk;
        con.console_write(transfer, static_cast<int>(chunk));
    }
}

void end_record(Console& con)
{
    reserve_more(con, 2);
    ByteBuffer& rec = ConsoleParts::output(con).record();
    rec.push_back('\r');
    rec.push_back('\n');
    hand_over(con, rec.size(), /*add_terminator=*/false);
}

void begin_record(Console& con)
{
    ConsoleParts::host(con).attend_to_events();
    reserve_more(con, 0);
    ConsoleParts::output(con).record().clear();
}

// Callers have reserved the room.
void put_blanks(ByteBuffer& rec, int pad)
{
    static constexpr char BLANKS[] = "                                ";
    while (pad > 0) {
        const int run = std::min(pad, static_cast<int>(sizeof BLANKS - 1));
        rec.append(BLANKS, static_cast<std::size_t>(run));
        pad -= run;
    }
}

// A field with more digits than any int32 has, made through the number-text
// buffer.
void put_long_integer_field(Console& con, std::int32_t v, int width, int min_digits)
{
    const int n = number_text(con, v, min_digits);
    const std::size_t w = static_cast<std::size_t>(std::max(width, 0));
    reserve_more(con, w);
    ByteBuffer& rec = ConsoleParts::output(con).record();
    if (n > width) {
        for (std::size_t i = 0; i < w; ++i)
            rec.push_back('*');
        return;
    }
    put_blanks(rec, width - n);
    rec.append(ConsoleParts::output(con).number().data(), static_cast<std::size_t>(n));
}

// The longest decimal text of an int32 with a sign: "-2147483648".
constexpr int INT32_TEXT_MAX = 11;

// The decimal text of `v` ending just before `end`, two digits at a time
// (the table's fields are mostly ten digits); returns where it begins. Room
// for INT32_TEXT_MAX characters before `end`; min_digits at most one less.
char* decimal_text_before(char* end, std::int32_t v, int min_digits)
{
    static constexpr char PAIRS[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                    "8081828384858687888990919293949596979899";
    std::uint32_t m = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
    char* p = end;
    while (m >= 100) {
        const std::uint32_t pair = (m % 100) * 2;
        m /= 100;
        *--p = PAIRS[pair + 1];
        *--p = PAIRS[pair];
    }
    if (m >= 10) {
        *--p = PAIRS[m * 2 + 1];
        *--p = PAIRS[m * 2];
    } else {
        *--p = static_cast<char>('0' + m);
    }
    while (end - p < min_digits)
        *--p = '0';
    if (v < 0)
        *--p = '-';
    return p;
}

// The field of `v` in the `w` bytes at `field` (w = width, at least 0);
// min_digits at most INT32_TEXT_MAX - 1.
void make_field(char* field, std::size_t w, std::int32_t v, int width, int min_digits,
                OutputChannel::FieldMemo* memo)
{
    if (memo != nullptr && memo->width == width && memo->value == v && memo->min_digits == min_digits) {
        if (w == INT32_TEXT_MAX)
            std::memcpy(field, memo->text, INT32_TEXT_MAX);  // the table's width: copied inline
        else
            std::memcpy(field, memo->text, w);
        return;
    }
    if (width < INT32_TEXT_MAX) {
        // A field a text might not fit: made aside, then placed.
        char text[INT32_TEXT_MAX + 1];
        const int n = static_cast<int>(decimal_text_before(text + sizeof text, v, min_digits) - text);
        const int length = static_cast<int>(sizeof text) - n;
        if (length > width) {
            std::memset(field, '*', w);
            return;
        }
        std::memset(field, ' ', w - static_cast<std::size_t>(length));
        std::memcpy(field + (w - static_cast<std::size_t>(length)), text + n, static_cast<std::size_t>(length));
        return;
    }
    // Every text fits: made in place from the field's last column, the
    // blanks in front of it after.
    char* const first = decimal_text_before(field + w, v, min_digits);
    std::memset(field, ' ', static_cast<std::size_t>(first - field));
    if (memo != nullptr && w <= sizeof memo->text) {
        memo->value = v;
        memo->width = width;
        memo->min_digits = min_digits;
        std::memcpy(memo->text, field, w);
    }
}

// The field one more than the memo's value, from the memo's text: the year
// column counts up by one a row, and a carry rarely passes the last digit.
// Only for the table's width, where a blank always stands before a
// non-negative int32's digits (ten at most) for a carry to reach.
void count_on(OutputChannel::FieldMemo& memo, char* field)
{
    char* p = memo.text + INT32_TEXT_MAX;
    while (*--p == '9')
        *p = '0';
    *p = *p == ' ' ? '1' : static_cast<char>(*p + 1);
    ++memo.value;
    std::memcpy(field, memo.text, INT32_TEXT_MAX);
}

// The number-text buffer is taken at its first use by every record writer,
// also where the field is made in place.
void take_number_buffer(Console& con)
{
    ByteBuffer& num = ConsoleParts::output(con).number();
    if (!num.allocated() && !num.reserve(NUMBER_TEXT_SIZE, NUMBER_TEXT_SIZE, NUMBER_TEXT_SIZE))
        buffer_failed(con);
}

void put_integer_field(Console& con, std::int32_t v, int width, int min_digits,
                       OutputChannel::FieldMemo* memo = nullptr)
{
    if (min_digits > INT32_TEXT_MAX - 1) {
        put_long_integer_field(con, v, width, min_digits);
        return;
    }
    take_number_buffer(con);
    const std::size_t w = static_cast<std::size_t>(std::max(width, 0));
    reserve_more(con, w);
    make_field(ConsoleParts::output(con).record().extend(w), w, v, width, min_digits, memo);
}

// A record of one pattern step that takes every value (the table's rows),
// made in one piece where the record needs no more room than it has: the
// same bytes and the same storage as field by field. False when not.
bool put_single_record(Console& con, const PatternStep* steps, int step_count, const std::int32_t* values, int count)
{
    if (step_count != 2 || steps[0].kind != PatternStep::Kind::integer_field ||
        steps[1].kind != PatternStep::Kind::end_of_pattern || steps[0].repeat != count || count < 1 ||
        count > OutputChannel::MEMO_FIELDS || steps[0].width < 1 || steps[0].min_digits > INT32_TEXT_MAX - 1)
        return false;
    OutputChannel& out = ConsoleParts::output(con);
    ByteBuffer& rec = out.record();
    const std::size_t w = static_cast<std::size_t>(steps[0].width);
    const std::size_t total = w * static_cast<std::size_t>(count) + 2;
    if (rec.size() + total > rec.capacity())
        return false;
    take_number_buffer(con);
    char* at = rec.extend(total);
    static_assert(sizeof OutputChannel::FieldMemo{}.text >= INT32_TEXT_MAX);
    const int width = steps[0].width;
    const int min_digits = steps[0].min_digits;
    for (int i = 0; i < count; ++i, at += w) {
        // A field as it was in the row before is copied here, in line: the
        // columns of a herd that has left the range repeat year after year.
        OutputChannel::FieldMemo& memo = out.memo(i);
        const bool memo_fits = w == INT32_TEXT_MAX && memo.width == width && memo.min_digits == min_digits;
        if (memo_fits && memo.value == values[i])
            std::memcpy(at, memo.text, INT32_TEXT_MAX);
        else if (memo_fits && memo.value >= 0 && memo.value < values[i] && values[i] - memo.value == 1)
            count_on(memo, at);
        else
            make_field(at, w, values[i], width, min_digits, &memo);
    }
    at[0] = '\r';
    at[1] = '\n';
    hand_over(con, rec.size(), /*add_terminator=*/false);
    return true;
}

int read_number(std::string_view s, std::size_t& i)
{
    int v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 100000)
        v = v * 10 + (s[i++] - '0');
    return v;
}

// Prepare steps from a pattern's text: the label digits, then "(", a list of
// [repeat]Iw[.m] items separated by commas, and ")". Reading stops at the
// first thing it does not know; what was read before still counts.
int prepare_steps(std::string_view text, PatternStep* steps)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    int count = 0;
    if (i < text.size() && text[i] == '(') {
        ++i;
        while (i < text.size() && count < MAX_PATTERN_STEPS - 1) {
            const bool has_repeat = text[i] >= '0' && text[i] <= '9';
            const int repeat = has_repeat ? read_number(text, i) : 1;
            if (i >= text.size() || (text[i] != 'I' && text[i] != 'i'))
                break;
            ++i;
            const int width = read_number(text, i);
            int min_digits = 1;
            if (i < text.size() && text[i] == '.') {
                ++i;
                min_digits = read_number(text, i);
            }
            if (width == 0 || repeat == 0)
                break;
            steps[count++] = {PatternStep::Kind::integer_field, width, min_digits, repeat};
            if (i < text.size() && text[i] == ',')
                ++i;
        }
    }
    steps[count++] = {PatternStep::Kind::end_of_pattern, 0, 0, 0};
    return count;
}

}  // namespace

void complete_pending_record(Console& con)
{
    // The storage the record could not grow into is not needed: the
    // terminator is added on the way through the transfer buffer.
    hand_over(con, ConsoleParts::output(con).record().size(), /*add_terminator=*/true);
}

const EditPattern TABLE_ROW_PATTERN = {"55(4I11)", TABLE_ROW_STEPS,
                                       static_cast<int>(std::size(TABLE_ROW_STEPS))};

void write_free_form(Console& con, std::initializer_list<Item> items)
{
    write_free_form(con, items.begin(), static_cast<int>(items.size()));
}

void write_free_form(Console& con, const Item* items, int count)
{
    begin_record(con);
    ByteBuffer& rec = ConsoleParts::output(con).record();
    reserve_more(con, 1);
    rec.push_back(' ');  // column 1 is a blank, and it is shown
    bool after_integer = false;
    for (int k = 0; k < count; ++k) {
        const Item& item = items[k];
        if (item.kind == Item::Kind::text) {
            reserve_more(con, item.text.size() + 1);
            if (after_integer)
                rec.push_back(' ');
            rec.append(item.text.data(), item.text.size());
            after_integer = false;
        } else {
            const int n = number_text(con, item.value, 1);
            reserve_more(con, static_cast<std::size_t>(n) + 2);
            rec.push_back(' ');
            if (item.value >= 0)
                rec.push_back(' ');
            rec.append(ConsoleParts::output(con).number().data(), static_cast<std::size_t>(n));
            after_integer = true;
        }
    }
    end_record(con);
}

void write_with_pattern(Console& con, const EditPattern& pattern, std::initializer_list<std::int32_t> values)
{
    write_with_pattern(con, pattern, values.begin(), static_cast<int>(values.size()));
}

void write_with_pattern(Console& con, const EditPattern& pattern, const std::int32_t* values, int count)
{
    PatternStep prepared[MAX_PATTERN_STEPS];
    const PatternStep* steps = pattern.steps;
    int step_count = pattern.step_count;
    if (steps == nullptr || step_count <= 0) {
        step_count = prepare_steps(pattern.text, prepared);
        steps = prepared;
    }
    const bool has_field = std::any_of(steps, steps + step_count, [](const PatternStep& s) {
        return s.kind == PatternStep::Kind::integer_field && s.repeat > 0;
    });

    begin_record(con);
    if (put_single_record(con, steps, step_count, values, count))
        return;
    int next = 0;
    for (int k = 0; k < step_count; ++k) {
        const PatternStep& s = steps[k];
        if (s.kind == PatternStep::Kind::integer_field) {
            for (int r = 0; r < s.repeat && next < count; ++r, ++next) {
                OutputChannel::FieldMemo* memo =
                    next < OutputChannel::MEMO_FIELDS ? &ConsoleParts::output(con).memo(next) : nullptr;
                put_integer_field(con, values[next], s.width, s.min_digits, memo);
            }
            if (next == count)
                break;
        } else {
            // A pattern without fields would take no value and loop forever.
            if (next == count || !has_field)
                break;
            end_record(con);
            k = -1;
        }
    }
    end_record(con);
}

}  // namespace herd
