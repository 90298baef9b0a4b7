// Output records: the lines that the run writes, laid out and handed to the
// console through console_write.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace herd {

class Console;

// One item of a free-form record: a text with its declared length (every
// character counts, blanks included) or a 32-bit integer.
struct Item {
    enum class Kind { text, integer };
    Kind kind;
    std::string_view text;
    std::int32_t value;

    static Item of_text(std::string_view t) { return {Kind::text, t, 0}; }
    static Item of_integer(std::int32_t v) { return {Kind::integer, {}, v}; }
};

// A step of an edit pattern's prepared form.
struct PatternStep {
    enum class Kind { integer_field, end_of_pattern };
    Kind kind;
    int width;
    int min_digits;
    int repeat;
};

// An edit pattern: its stored text and, when made ahead, its prepared steps.
// Without steps, the text is read (its label digits before "(" skipped).
struct EditPattern {
    std::string_view text;
    const PatternStep* steps = nullptr;
    int step_count = 0;
};

// "55(4I11)": four right-justified integer fields of width 11.
extern const EditPattern TABLE_ROW_PATTERN;

// Free-form record: a leading blank, texts as given (one blank before a text
// that follows an integer), integers as two blanks (one when negative) and
// the digits. One record, one line.
void write_free_form(Console& con, std::initializer_list<Item> items);
void write_free_form(Console& con, const Item* items, int count);

// One record per use of the whole pattern; values beyond it start a new one.
void write_with_pattern(Console& con, const EditPattern& pattern, std::initializer_list<std::int32_t> values);
void write_with_pattern(Console& con, const EditPattern& pattern, const std::int32_t* values, int count);

// A record begun and not yet handed over (its buffer could not grow) is
// ended and shown as it stands; closing the channels does this first.
void complete_pending_record(Console& con);

}  // namespace herd
