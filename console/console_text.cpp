/*
 * Turns the rows a console has in view into one string with offsets, and works out what a screen
 * reader must be told when that string changes. The text in view is rebuilt from the store only
 * when a cached key differs. A caller that keeps the previously told text can compare it with the
 * new one to get removals followed by insertions, optionally reorder these so that the one ending
 * at the caret comes last, and then have each edit's text translated into reader characters. That
 * order matters, since the later steps rely on the edits' positions and on replaying them in
 * sequence.
 */
#include "console_text.h"

#include <algorithm>

namespace herd {

// ---------------------------------------------------------------------------
// RowText

char16_t reader_character(unsigned char c)
{
    if (c < 0x20)
        return static_cast<char16_t>(0x2400 + c);
    if (c == 0x7F)
        return u'\u2421';
    if (c >= 0x80 && c < 0xA0)
        return u'\uFFFD';
    // What remains is 0x20 to 0x7E and 0xA0 to 0xFF, where the Latin-1 code is also the Unicode
    // code point, so widening is the whole conversion.
    return static_cast<char16_t>(c);
}

// Builds the byte text and the reader text in step, one char16_t for each byte, so an offset into
// one is valid in the other. The caret and selection are left as they were, for the caller to set.
// The views in `rows` must not point into this object's own text, which is cleared first.
void RowText::assign(std::int64_t first, const std::vector<std::string_view>& rows)
{
    first_ = first;
    text_.clear();
    reader_.clear();
    starts_.clear();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // The feed goes before each row but the first, so an empty last row still has a start of
        // its own: "ab" and "" give "ab\n" with starts 0 and 3, the second equal to the length.
        if (r > 0) {
            text_.push_back('\n');
            reader_.push_back(u'\n');
        }
        starts_.push_back(static_cast<int>(text_.size()));
        text_.append(rows[r]);
        for (const char c : rows[r])
            reader_.push_back(reader_character(static_cast<unsigned char>(c)));
    }
}

int RowText::row_start(int r) const
{
    if (r < 0)
        return 0;
    return r < rows() ? starts_[static_cast<std::size_t>(r)] : length();
}

std::string_view RowText::row(int r) const
{
    if (r < 0 || r >= rows())
        return {};
    const int start = starts_[static_cast<std::size_t>(r)];
    // The next row's start less one leaves out the joining line feed; the last row has none and
    // runs to the end.
    const int end = r + 1 < rows() ? starts_[static_cast<std::size_t>(r) + 1] - 1 : length();
    return std::string_view(text_).substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

int RowText::row_at(int offset) const
{
    if (rows() == 0)
        return 0;
    // Finds the first start beyond `offset` and steps back one. With starts 0 and 3, offset 2 (the
    // line feed) gives row 0 and offset 3 gives row 1. The clamp turns a negative offset into row
    // 0.
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return std::clamp(static_cast<int>(it - starts_.begin()) - 1, 0, rows() - 1);
}

std::string_view RowText::slice(int begin, int end) const
{
    begin = std::clamp(begin, 0, length());
    end = std::clamp(end, begin, length());
    return std::string_view(text_).substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

TextRange RowText::piece_at(int offset, TextUnit unit) const
{
    const int len_all = length();
    switch (unit) {
    case TextUnit::whole:
        return {0, len_all};
    case TextUnit::character:
        return {offset, std::min(offset + 1, len_all)};
    case TextUnit::line: {
        const int r = row_at(offset);
        // The next row's start is used as the end, so the range takes in the row's line feed.
        return {row_start(r), std::min(row_start(r + 1), len_all)};
    }
    case TextUnit::word:
        break;
    }
    const int r = row_at(offset);
    const int start = row_start(r);
    const std::string_view t = row(r);
    const int len = static_cast<int>(t.size());
    const int pos = offset - start;
    if (pos >= len)
        return {offset, std::min(offset + 1, len_all)};  // the line feed, or the end
    auto blank = [&t](int i) { return t[static_cast<std::size_t>(i)] == ' '; };
    int b = pos;
    // From a blank, goes back to the first blank of its run. In "  ab  cd", offset 5 goes to 4,
    // then the next loop goes on to the word's start at 2, and the forward loops end at 6: the
    // piece is 2 to 6.
    while (b > 0 && blank(b - 1) && blank(b))
        --b;
    int e = b;
    // A run of blanks that reaches the row's start has no word before it to belong to, so it
    // stands alone: offset 1 in "  ab" gives 0 to 2.
    if (b == 0 && blank(0)) {
        while (e < len && blank(e))
            ++e;
        return {start, start + e};
    }
    while (b > 0 && !blank(b - 1))
        --b;
    e = b;
    while (e < len && !blank(e))
        ++e;
    while (e < len && blank(e))
        ++e;
    return {start + b, start + e};
}

std::optional<TextRange> RowText::piece_before(int offset, TextUnit unit) const
{
    if (offset < 0 || offset > length())
        return std::nullopt;
    const TextRange at = piece_at(offset, unit);
    if (at.begin == 0)
        return std::nullopt;
    // Pieces of a unit adjoin, so the character just before this piece lies in the previous one.
    return piece_at(at.begin - 1, unit);
}

std::optional<TextRange> RowText::piece_after(int offset, TextUnit unit) const
{
    if (offset < 0 || offset > length())
        return std::nullopt;
    const TextRange at = piece_at(offset, unit);
    if (at.begin == at.end)
        return std::nullopt;  // the end: nothing after it
    const TextRange next = piece_at(at.end, unit);
    if (next.begin == next.end) {
        // After a final line feed there is still the empty row below it.
        if (unit != TextUnit::line || rows() < 2 || row_start(rows() - 1) != length())
            return std::nullopt;
    }
    return next;
}

// ---------------------------------------------------------------------------
// ConsoleText

ConsoleText::CacheKey ConsoleText::key() const
{
    const LineStore& s = console_.store();
    // The counts and positions are cheap to compare but miss an edit that leaves them all equal,
    // such as one character replaced by another. Only revision_ shows that, so note_change must be
    // told of text changes or now() returns stale rows.
    return {revision_,           s.dropped(),         s.line_count(),       s.char_count(),
            console_.fresh_line(), console_.first_row(), console_.rows_fit(), console_.caret_row(),
            console_.caret_pos(),  console_.selection()};
}

int ConsoleText::console_rows() const
{
    const int lines = console_.store().line_count();
    // An empty store still has one row, the empty one where the caret stands.
    return console_.fresh_line() || lines == 0 ? lines + 1 : lines;
}

int ConsoleText::first_in_view() const
{
    return std::clamp(console_.first_row(), 0, console_rows());
}

// The reference is to the cached object, which a later call may rewrite; a caller that wants to
// compare old text with new must keep a copy.
const RowText& ConsoleText::now() const
{
    const CacheKey k = key();
    if (k == cached_)
        return now_;
    cached_ = k;

    const LineStore& store = console_.store();
    const int first = first_in_view();
    // At least one row is asked for even when none fits. The result can still have no rows, when
    // the view's first row is at the console's end.
    const int last = std::min(console_rows(), first + std::max(1, console_.rows_fit()));
    std::vector<std::string_view> rows;
    rows.reserve(static_cast<std::size_t>(std::max(0, last - first)));
    for (int r = first; r < last; ++r)
        rows.push_back(r < store.line_count() ? store.line(r) : std::string_view());
    // Adding the dropped lines gives a row a number that outlives the store's renumbering: index 5
    // after 100 drops is row 105, and still 105 as index 2 after 103. edits_between matches rows
    // by it.
    now_.assign(store.dropped() + first, rows);

    auto offset_in_view = [&](int line, int pos) {
        const int r = line - first;
        return now_.row_start(r) + std::clamp(pos, 0, static_cast<int>(now_.row(r).size()));
    };
    const int caret_row = console_.caret_row();
    now_.caret = caret_row >= first && caret_row < last ? offset_in_view(caret_row, console_.caret_pos()) : -1;
    const Selection& sel = console_.selection();
    now_.selection = sel.active() && sel.line >= first && sel.line < last
                         ? TextRange{offset_in_view(sel.line, sel.begin), offset_in_view(sel.line, sel.end)}
                         : TextRange{};
    return now_;
}

std::pair<int, int> ConsoleText::position_of(int offset) const
{
    const RowText& t = now();
    const int r = t.row_at(offset);
    return {first_in_view() + r, offset - t.row_start(r)};
}

// ---------------------------------------------------------------------------
// edits_between

namespace {

void insert_in_pieces(std::vector<TextEdit>& out, int position, std::string_view text, int max_insert)
{
    // At least one character is taken each time round, so a limit of zero or less cannot stall the
    // loop.
    const std::size_t most = static_cast<std::size_t>(std::max(1, max_insert));
    while (!text.empty()) {
        std::size_t take = std::min(text.size(), most);
        if (take < text.size()) {
            // A piece ends with a whole row where one fits.
            const std::size_t feed = text.substr(0, take).rfind('\n');
            // With a limit of 5, "ab\ncdef" goes out as "ab\n" and then "cdef" three characters
            // further on, not as "ab\nc" and a remainder.
            if (feed != std::string_view::npos)
                take = feed + 1;
        }
        out.push_back({TextEdit::inserted, position, std::string(text.substr(0, take))});
        position += static_cast<int>(take);
        text.remove_prefix(take);
    }
}

}  // namespace

// Removals come first, placed in the old text as it shrinks; insertions follow, placed in the new
// text from front to back. For rows 10 to 12 "a", "b", "c" becoming rows 11 to 13 "b", "c", "d",
// the common core is "b\nc": "a\n" is removed at 0, then "\nd" inserted at 3.
std::vector<TextEdit> edits_between(const RowText& from, const RowText& to, int max_insert)
{
    std::vector<TextEdit> out;
    const std::int64_t lo = std::max(from.first_row(), to.first_row());
    const std::int64_t hi = std::min(from.first_row() + from.rows(), to.first_row() + to.rows());
    if (lo >= hi) {
        // No row in common: the whole view is new.
        if (from.length() > 0)
            out.push_back({TextEdit::removed, 0, from.bytes()});
        insert_in_pieces(out, 0, to.bytes(), max_insert);
        return out;
    }

    // Each side in three: rows above the common ones, the common rows, rows
    // below them (with the line feed that joins them to the common rows).
    struct Parts {
        std::string_view head, core, tail;
    };
    auto split = [lo, hi](const RowText& t) {
        const int first_common = static_cast<int>(lo - t.first_row());
        const int last_common = static_cast<int>(hi - t.first_row()) - 1;
        const int core_begin = t.row_start(first_common);
        // row_end stops before the line feed, so a tail begins with one, while a head ends with
        // its own.
        const int core_end = t.row_end(last_common);
        return Parts{t.slice(0, core_begin), t.slice(core_begin, core_end), t.slice(core_end, t.length())};
    };
    const Parts was = split(from);
    const Parts is = split(to);

    if (!was.head.empty())
        out.push_back({TextEdit::removed, 0, std::string(was.head)});
    // The head is already gone by now, so the tail starts right where the core ends.
    if (!was.tail.empty())
        out.push_back({TextEdit::removed, static_cast<int>(was.core.size()), std::string(was.tail)});

    // The common rows differ in one span at most: typing edits the last
    // row, Delete one row's span, the fresh row becomes a line.
    const std::size_t common = std::min(was.core.size(), is.core.size());
    std::size_t p = 0;
    while (p < common && was.core[p] == is.core[p])
        ++p;
    std::size_t s = 0;
    // The suffix may not overlap the prefix, hence the bound. For "aa" becoming "aaa" the prefix
    // takes 2, the suffix 0, and a single "a" is inserted at 2.
    while (s < common - p && was.core[was.core.size() - 1 - s] == is.core[is.core.size() - 1 - s])
        ++s;
    if (was.core.size() - s > p)
        out.push_back({TextEdit::removed, static_cast<int>(p), std::string(was.core.substr(p, was.core.size() - s - p))});

    // Insertions in the order of their place in the new text; ones that
    // meet are one.
    std::vector<TextEdit> ins;
    const int head = static_cast<int>(is.head.size());
    if (!is.head.empty())
        ins.push_back({TextEdit::inserted, 0, std::string(is.head)});
    if (is.core.size() - s > p)
        ins.push_back({TextEdit::inserted, head + static_cast<int>(p), std::string(is.core.substr(p, is.core.size() - s - p))});
    if (!is.tail.empty())
        ins.push_back({TextEdit::inserted, head + static_cast<int>(is.core.size()), std::string(is.tail)});
    std::vector<TextEdit> merged;
    for (TextEdit& e : ins) {
        // Rows "ab", "" becoming "ab", "cd", "" yield "cd" at 3 and "\n" at 5; they touch, so one
        // insertion "cd\n" is told. Cutting to max_insert comes after this, so merged text obeys
        // the limit too.
        if (!merged.empty() && merged.back().position + static_cast<int>(merged.back().text.size()) == e.position)
            merged.back().text += e.text;
        else
            merged.push_back(std::move(e));
    }
    for (const TextEdit& e : merged)
        insert_in_pieces(out, e.position, e.text, max_insert);
    return out;
}

// ---------------------------------------------------------------------------
// The reader's caret while the view is away from the line being typed

int scrolled_caret(const RowText& told, const RowText& now)
{
    if (now.rows() == 0)
        return -1;
    const std::int64_t told_first = told.first_row();
    const std::int64_t told_end = told_first + told.rows();
    // Searching upward finds the lowest new row whichever way the view moved. Told rows 10 to 14
    // and now 7 to 11, rows 11 and 10 are known and the caret goes to the end of row 9.
    for (int r = now.rows() - 1; r >= 0; --r) {
        const std::int64_t row = now.first_row() + r;
        if (told.rows() == 0 || row < told_first || row >= told_end)
            return now.row_end(r);
    }
    if (told.caret >= 0 && told.caret <= told.length()) {
        const std::int64_t row = told_first + told.row_at(told.caret);
        if (row >= now.first_row() && row < now.first_row() + now.rows())
            return now.row_end(static_cast<int>(row - now.first_row()));
    }
    return now.row_end(now.rows() - 1);
}

// Expects edits as edits_between orders them: with insertions running front to back, each position
// is already the final one and can be compared with `caret`. Example: "\nab\ncd" at 5 with caret 8
// becomes "\ncd" at 5, "\n" at 5 and lastly "ab" at 6, which rebuilds the same text.
void end_insertions_at(std::vector<TextEdit>& edits, int caret)
{
    std::size_t x = edits.size();
    for (std::size_t i = 0; i < edits.size(); ++i) {
        const TextEdit& e = edits[i];
        const int end = e.position + static_cast<int>(e.text.size());
        // The strict comparison passes over a piece that begins at the caret, so where two pieces
        // meet there the one ending at it is chosen.
        if (e.kind == TextEdit::inserted && e.position < caret && caret <= end)
            x = i;
    }
    if (x == edits.size())
        return;
    TextEdit last = edits[x];
    edits.erase(edits.begin() + static_cast<std::ptrdiff_t>(x));
    const std::size_t cut = static_cast<std::size_t>(caret - last.position);
    std::vector<TextEdit> before_it;
    // Text after the caret goes in first, where the insertion begins; the
    // insertion told last then stands before it.
    if (cut < last.text.size()) {
        before_it.push_back({TextEdit::inserted, last.position, last.text.substr(cut)});
        last.text.resize(cut);
    }
    // A reader takes an insertion from the row of its first character.
    if (last.text.size() > 1 && last.text.front() == '\n') {
        // A lone line feed is left whole, as splitting it would leave an empty last edit.
        before_it.push_back({TextEdit::inserted, last.position, "\n"});
        last.text.erase(0, 1);
        ++last.position;
    }
    // The insertions after it were placed with it already in the text.
    const int moved = static_cast<int>(last.text.size());
    // The erase has moved the following edit to index x. Those insertions now happen before the
    // last one, so they shift back by its length; making it at the end pushes them to their places
    // again.
    for (std::size_t i = x; i < edits.size(); ++i)
        if (edits[i].kind == TextEdit::inserted)
            edits[i].position -= moved;
    edits.insert(edits.begin() + static_cast<std::ptrdiff_t>(x), before_it.begin(), before_it.end());
    edits.push_back(std::move(last));
}

std::vector<std::u16string> reader_texts(const RowText& from, const RowText& to, const std::vector<TextEdit>& edits)
{
    // Replayed on the reader's text: a removal takes what the text holds
    // there; an insertion's characters are `to`'s where they end up, once the
    // insertions after it are made.
    std::u16string model = from.reader_text();
    std::vector<std::u16string> out;
    out.reserve(edits.size());
    // Where each insertion ends up: later insertions before it push it on.
    std::vector<int> final_at(edits.size(), 0);
    for (std::size_t i = 0; i < edits.size(); ++i) {
        if (edits[i].kind != TextEdit::inserted)
            continue;
        int at = edits[i].position;
        // For "\ncd" at 5, "\n" at 5, "ab" at 6, the first is pushed to 6 and then to 8, where the
        // new text does hold it. Only insertions are counted, which relies on removals coming
        // first.
        for (std::size_t j = i + 1; j < edits.size(); ++j)
            if (edits[j].kind == TextEdit::inserted && edits[j].position <= at)
                at += static_cast<int>(edits[j].text.size());
        final_at[i] = at;
    }
    const std::u16string& result = to.reader_text();
    for (std::size_t i = 0; i < edits.size(); ++i) {
        const TextEdit& e = edits[i];
        const std::size_t pos = static_cast<std::size_t>(std::max(0, e.position));
        const std::size_t len = e.text.size();
        if (e.kind == TextEdit::removed) {
            // The text is taken from the model, not converted from the edit's bytes, because a
            // '\n' byte may be a row's end or a code inside a row, and only its place tells which.
            // The clamp matters as substr and erase throw for a start beyond the end.
            out.push_back(model.substr(std::min(pos, model.size()), len));
            model.erase(std::min(pos, model.size()), len);
        } else {
            out.push_back(result.substr(std::min(static_cast<std::size_t>(final_at[i]), result.size()), len));
            model.insert(std::min(pos, model.size()), out.back());
        }
    }
    return out;
}

}  // namespace herd
