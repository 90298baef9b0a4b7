// The console's text as a screen reader is given it, and the offset
// arithmetic over it: rows, words, characters. No window system here: the Qt
// bridge (qt_console/text_window_accessible.h) only hands these answers on.
//
// The reader's text is the rows the view holds, as a terminal's screen is:
// each row a whole line of the store (however far the view is scrolled
// sideways), joined by line feeds; below the last line the fresh row, empty,
// where the caret stands when no line is being typed. Offsets count Latin-1
// characters from the start of the top row in view. Scrolling the view
// changes the text, so what scrolls into view reaches the reader as new text,
// and a long table pouring through the window never amounts to more than the
// window holds.
//
// A reader is handed each byte as a character of its own, one to a column:
// a control code typed into a line (an Escape, the line feed of Ctrl+Enter),
// which the window paints as a blank, as a visible mark (reader_character),
// so the reader names it and a line feed inside a line never reads as the
// end of a row.
#pragma once

#include "console.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace herd {

// A run of offsets, begin inclusive, end exclusive.
struct TextRange {
    int begin = 0;
    int end = 0;
    bool operator==(const TextRange&) const = default;
};

// The pieces a reader asks for.
enum class TextUnit { character, word, line, whole };

// Rows of text joined by line feeds, with the caret and the selection as
// offsets: what a reader was told, or is to be told next.
class RowText {
public:
    // Rows of the console's text: `first` is the absolute row (lines dropped
    // from the store counted) of the first of `rows`.
    void assign(std::int64_t first, const std::vector<std::string_view>& rows);

    const std::string& bytes() const { return text_; }
    // The text as a reader is given it: the bytes as characters, control
    // codes within a row as their marks, the rows joined by line feeds.
    const std::u16string& reader_text() const { return reader_; }
    int length() const { return static_cast<int>(text_.size()); }
    int rows() const { return static_cast<int>(starts_.size()); }
    std::int64_t first_row() const { return first_; }
    int row_start(int r) const;  // clamped; rows() gives the length
    int row_end(int r) const { return row_start(r) + static_cast<int>(row(r).size()); }
    std::string_view row(int r) const;
    // The row holding `offset` (a row's line feed belongs to it).
    int row_at(int offset) const;
    // Characters begin..end, clamped to the text.
    std::string_view slice(int begin, int end) const;

    // The piece of `unit` that holds `offset` (0 <= offset <= length; at
    // the length, the empty piece there). Words are runs of non-blank
    // characters with the blanks after them, as the console's double-click
    // sees them; blanks that open a row are a piece of their own, and so is
    // each line feed.
    TextRange piece_at(int offset, TextUnit unit) const;
    // The piece before or after the one at `offset`; none at either end.
    std::optional<TextRange> piece_before(int offset, TextUnit unit) const;
    std::optional<TextRange> piece_after(int offset, TextUnit unit) const;

    int caret = -1;       // -1: the caret's row is not in view
    TextRange selection;  // empty: none

    bool operator==(const RowText& o) const
    {
        return first_ == o.first_ && text_ == o.text_ && caret == o.caret && selection == o.selection;
    }

private:
    std::int64_t first_ = 0;
    std::string text_;
    std::u16string reader_;
    std::vector<int> starts_;  // one per row
};

// The character a reader is given for a byte of a row: the Latin-1 character
// of that code, but a control code as a mark one column wide: C0 codes as
// their control pictures (U+2400 + code: Escape U+241B, line feed U+240A),
// DEL as U+2421, and the C1 codes 0x80 to 0x9F, which have no picture, as
// U+FFFD.
char16_t reader_character(unsigned char c);

// Where a reader's caret stands in `now` while the console's caret is out of
// view (the user has scrolled the view away from the line being typed): at
// the end of the lowest row that has come into view since `told`, so the
// rows that scrolled in end at the caret, which a screen reader takes as the
// cause to speak them, as it speaks a terminal's output. With no row new it
// stays at the end of the row it stood on; failing that, the end of the last
// row. -1 when there are no rows.
int scrolled_caret(const RowText& told, const RowText& now);



// The reader's text of a console, worked out again only when something it
// shows has changed.
class ConsoleText {
public:
    explicit ConsoleText(const Console& console) : console_(console) {}

    // The window reports every change; anything that may move characters
    // makes the text stale (the rest is seen in the cache's key).
    void note_change(unsigned what)
    {
        if (what & (CHANGE_TEXT | CHANGE_LINES))
            ++revision_;
    }

    // The rows in view now, with the caret and selection on them.
    const RowText& now() const;
    // Rows of the whole console (the store's lines and the fresh row) and
    // the first of them in view.
    int console_rows() const;
    int first_in_view() const;
    // The store line and position of an offset into now(); the line may be
    // the fresh row (one past the store's last line).
    std::pair<int, int> position_of(int offset) const;

    const Console& console() const { return console_; }

private:
    struct CacheKey {
        std::uint64_t revision = ~std::uint64_t{0};
        std::int64_t dropped = -1;
        int lines = -1;
        int chars = -1;
        bool fresh = false;
        int first_row = -1;
        int rows_fit = -1;
        int caret_row = -1;
        int caret_pos = -1;
        Selection selection;
        bool operator==(const CacheKey& o) const
        {
            return revision == o.revision && dropped == o.dropped && lines == o.lines && chars == o.chars &&
                   fresh == o.fresh && first_row == o.first_row && rows_fit == o.rows_fit &&
                   caret_row == o.caret_row && caret_pos == o.caret_pos && selection.line == o.selection.line &&
                   selection.begin == o.selection.begin && selection.end == o.selection.end;
        }
    };
    CacheKey key() const;

    const Console& console_;
    std::uint64_t revision_ = 0;
    mutable CacheKey cached_;
    mutable RowText now_;
};

// One change of a reader's text: characters removed or inserted at an offset.
struct TextEdit {
    enum Kind { removed, inserted } kind;
    int position;
    std::string text;
    bool operator==(const TextEdit&) const = default;
};

// The removals and insertions that turn `from` into `to`, in the order to
// apply them. Rows are matched by their absolute number, so a view that
// scrolls by a row costs that row out and the new one in, not the screen; a
// row in both that differs costs one removal and one insertion where it
// differs. No insertion is longer than `max_insert` characters: a longer one
// is cut into pieces, at line feeds where it can be.
std::vector<TextEdit> edits_between(const RowText& from, const RowText& to, int max_insert);

// The insertion that ends at `caret` (the rows that scrolled into view) made
// the last edit told, and begun where its first row begins: a line feed that
// joins it to the rows above, and any text after the caret, are told just
// before it, apart. The edits still turn the same text into the same.
void end_insertions_at(std::vector<TextEdit>& edits, int caret);

// The reader's text of each edit (as RowText::reader_text gives it), edit
// by edit, for the edits that turn `from` into `to`.
std::vector<std::u16string> reader_texts(const RowText& from, const RowText& to, const std::vector<TextEdit>& edits);

}  // namespace herd
