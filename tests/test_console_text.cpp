// The reader's text without a window: the rows in view, offsets of caret and
// selection, pieces by character, word and line, and the edits between two
// texts that the screen-reader bridge sends as events.
#include "console/console_text.h"

#include "tests/support/scripted_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace herd;
using herd::test::ScriptedHost;

namespace {

// The views point into `rows`, which at the call sites is often a temporary gone by the next
// statement, while the RowText is still read after that; the tests therefore count on it having
// bytes of its own. The caret is not set here: tests that need one put it in afterwards.
RowText rows_of(std::int64_t first, const std::vector<std::string>& rows)
{
    std::vector<std::string_view> views(rows.begin(), rows.end());
    RowText t;
    t.assign(first, views);
    return t;
}

// Each call gives a finished row: writing "second" leaves "second" and a line feed in the text,
// with the caret on the fresh row below. The length goes along with the data, so no terminator is
// looked for.
void write(Console& con, const std::string& line)
{
    con.console_write(line.data(), static_cast<int>(line.size()));
}

// What a client that applies the edits in order ends up with.
std::string replay(std::string text, const std::vector<TextEdit>& edits)
{
    // Each position counts in the text as the edits before it left it, not in the starting text.
    // From "p1\na1\n", removing "p1\n" at 0 leaves "a1\n", and only then is 3 the end, where
    // "p2\n" goes in.
    for (const TextEdit& e : edits) {
        const auto at = static_cast<std::size_t>(e.position);
        if (e.kind == TextEdit::removed) {
            // The text a removal carries must be what stands there, so an edit with the right
            // length at the wrong place is caught too. A position past the end makes substr throw,
            // which also fails the test.
            EXPECT_EQ(text.substr(at, e.text.size()), e.text) << "removal at " << e.position;
            text.erase(at, e.text.size());
        } else {
            EXPECT_LE(at, text.size()) << "insertion at " << e.position;
            // The check above only reports and goes on; without the clamp, insert would throw for
            // a position past the end.
            text.insert(std::min(at, text.size()), e.text);
        }
    }
    return text;
}

// One question to the text of a fixed view: the piece of a given unit at, before or after an
// offset. The range is half open, so `end` is the offset after the last character; with no piece
// expected, `begin` and `end` are not looked at.
struct PieceCase {
    const char* label;
    int offset;
    TextUnit unit;
    enum { at, before, after } where;
    const char* text;  // nullptr: no piece
    int begin;
    int end;
};

}  // namespace

TEST(RowText, RowsJoinedByLineFeeds)
{
    // The 7 is the number of the first row in the whole console; the row arguments below count
    // from 0 within this text. The bytes are 7 characters and a feed at offset 7, then "xy" at 8
    // and 9 with its feed at 10, then the empty row at 11, which is also the length.
    const RowText t = rows_of(7, {"  AB CD", "xy", ""});
    EXPECT_EQ(t.bytes(), "  AB CD\nxy\n");
    EXPECT_EQ(t.rows(), 3);
    EXPECT_EQ(t.first_row(), 7);
    EXPECT_EQ(t.row_start(1), 8);
    // The end of a row leaves out its line feed, although row_at counts that feed as the row's
    // own.
    EXPECT_EQ(t.row_end(1), 10);
    EXPECT_EQ(t.row_start(3), 11);  // past the last row: the length
    EXPECT_EQ(t.row(2), "");
    EXPECT_EQ(t.row_at(7), 0);      // a row's line feed belongs to it
    EXPECT_EQ(t.row_at(8), 1);
    EXPECT_EQ(t.row_at(11), 2);
    EXPECT_EQ(t.slice(5, 9), "CD\nx");
    // Offsets outside the text are cut to it, below 0 as well as past the length.
    EXPECT_EQ(t.slice(-3, 99), t.bytes());

    // A text of no rows still answers for row 0, with an empty row and an empty piece, so these
    // questions need no check for emptiness first.
    const RowText none = rows_of(0, {});
    EXPECT_EQ(none.length(), 0);
    EXPECT_EQ(none.row_at(0), 0);
    EXPECT_EQ(none.row(0), "");
    EXPECT_EQ(none.piece_at(0, TextUnit::line), (TextRange{0, 0}));
}

TEST(RowText, PiecesByCharacterWordAndLine)
{
    const RowText t = rows_of(0, {"  AB CD", "xy", ""});
    // The offsets in the table hold for exactly these bytes, so a different text ends the test
    // here.
    ASSERT_EQ(t.bytes(), "  AB CD\nxy\n");
    using U = TextUnit;
    // The table fixes how words divide a line: leading blanks are a piece of their own, a word
    // takes the blank after it, and the line feed stands alone. At the end of the text, `at` still
    // gives an empty piece, whereas `after` gives none. Before offset 5 the word is "AB ", 2 to 5,
    // since 5 begins "CD".
    const PieceCase cases[] = {
        {"first line, from its start", 0, U::line, PieceCase::at, "  AB CD\n", 0, 8},
        {"a line's feed is part of it", 7, U::line, PieceCase::at, "  AB CD\n", 0, 8},
        {"second line", 9, U::line, PieceCase::at, "xy\n", 8, 11},
        {"the fresh row is empty", 11, U::line, PieceCase::at, "", 11, 11},
        {"line before the second", 8, U::line, PieceCase::before, "  AB CD\n", 0, 8},
        {"line before the fresh row", 11, U::line, PieceCase::before, "xy\n", 8, 11},
        {"nothing before the first line", 3, U::line, PieceCase::before, nullptr, 0, 0},
        {"line after the first", 2, U::line, PieceCase::after, "xy\n", 8, 11},
        {"the fresh row after the last line", 8, U::line, PieceCase::after, "", 11, 11},
        {"nothing after the fresh row", 11, U::line, PieceCase::after, nullptr, 0, 0},
        {"leading blanks", 1, U::word, PieceCase::at, "  ", 0, 2},
        {"a word with its blank", 3, U::word, PieceCase::at, "AB ", 2, 5},
        {"the blank after a word", 4, U::word, PieceCase::at, "AB ", 2, 5},
        {"the last word of a line", 5, U::word, PieceCase::at, "CD", 5, 7},
        {"the line feed", 7, U::word, PieceCase::at, "\n", 7, 8},
        {"word before", 5, U::word, PieceCase::before, "AB ", 2, 5},
        {"word after", 2, U::word, PieceCase::after, "CD", 5, 7},
        {"a character", 3, U::character, PieceCase::at, "B", 3, 4},
        {"no character at the end", 11, U::character, PieceCase::at, "", 11, 11},
        {"character before the end", 11, U::character, PieceCase::before, "\n", 10, 11},
        {"no character after the end", 11, U::character, PieceCase::after, nullptr, 0, 0},
        {"before a negative offset", -1, U::line, PieceCase::before, nullptr, 0, 0},
        {"after the end", 12, U::line, PieceCase::after, nullptr, 0, 0},
        {"everything", 4, U::whole, PieceCase::at, "  AB CD\nxy\n", 0, 11},
    };
    for (const PieceCase& c : cases) {
        std::optional<TextRange> got;
        switch (c.where) {
        case PieceCase::at:
            got = t.piece_at(c.offset, c.unit);
            break;
        case PieceCase::before:
            got = t.piece_before(c.offset, c.unit);
            break;
        case PieceCase::after:
            got = t.piece_after(c.offset, c.unit);
            break;
        }
        if (c.text == nullptr) {
            EXPECT_FALSE(got.has_value()) << c.label;
            continue;
        }
        // An assertion, not an expectation, because the lines below read through the optional.
        ASSERT_TRUE(got.has_value()) << c.label;
        EXPECT_EQ(t.slice(got->begin, got->end), c.text) << c.label;
        EXPECT_EQ(got->begin, c.begin) << c.label;
        EXPECT_EQ(got->end, c.end) << c.label;
    }
}

TEST(ConsoleText, TheRowsInViewWithTheCaretOnTheFreshRow)
{
    ScriptedHost host;
    Console& con = host.console;
    con.set_view_size(4, 40);
    ConsoleText text(con);

    EXPECT_EQ(text.now().bytes(), "");  // an empty console: the fresh row alone
    EXPECT_EQ(text.now().caret, 0);

    write(con, "  FIRST LINE");
    write(con, "second");
    EXPECT_EQ(text.now().bytes(), "  FIRST LINE\nsecond\n");
    // 12 characters and a feed make 13, "second" and its feed 7 more: the caret stands at the end,
    // on the empty fresh row.
    EXPECT_EQ(text.now().caret, 20);

    // Four rows fit; the view keeps the caret's row and the one below it in
    // sight, so the text is the last two lines and the fresh row.
    write(con, "third");
    write(con, "fourth");
    // The lines written are rows 0 to 3 and the fresh row is 4. With row 5 kept in sight below it,
    // a view of four rows begins at 2.
    EXPECT_EQ(con.first_row(), 2);
    EXPECT_EQ(text.now().bytes(), "third\nfourth\n");
    EXPECT_EQ(text.now().first_row(), 2);
    EXPECT_EQ(text.now().caret, 13);

    // Typing goes onto the fresh row; Latin-1 bytes stay as they are.
    con.key_char('4');
    con.key_char(0xE9);
    EXPECT_EQ(text.now().bytes(), "third\nfourth\n4\xE9");
    EXPECT_EQ(text.now().caret, 15);
    con.key(Key::left);
    EXPECT_EQ(text.now().caret, 14);

    // Scrolled back, the text is the rows scrolled to, and the caret is out
    // of view.
    con.key(Key::home);
    // No feed at the end this time: "fourth" is the last row in view, and feeds only stand between
    // rows.
    EXPECT_EQ(text.now().bytes(), "  FIRST LINE\nsecond\nthird\nfourth");
    EXPECT_EQ(text.now().caret, -1);
    // Row first, then column: "second" starts at offset 13, so 15 is its column 2.
    EXPECT_EQ(text.position_of(15), (std::pair{1, 2}));

    // A selection out of view is none; in view, offsets on its row.
    con.mouse_double_click(4, 0);
    // The double click was on row 4, the fresh row, while rows 0 to 3 are in view.
    EXPECT_EQ(text.now().selection, TextRange{});
    con.mouse_double_click(1, 2);
    // The whole word is selected, from 13 where the row starts to 19, just before its line feed.
    EXPECT_EQ(text.now().selection, (TextRange{13, 19}));
}

TEST(ConsoleText, AWindowOfOneRowShowsTheRowBelowTheCaret)
{
    ScriptedHost host;
    Console& con = host.console;
    con.set_view_size(1, 40);
    ConsoleText text(con);
    write(con, "a line");
    con.scroll_to(con.max_first_row(), 0);
    // The view holds only the empty row below the caret's: no text row.
    EXPECT_EQ(text.now().rows(), 0);
    // With the caret's row out of view there is no offset to give, and -1 stands for that; 0 would
    // be a real place.
    EXPECT_EQ(text.now().caret, -1);
    EXPECT_EQ(text.now().bytes(), "");
}

TEST(ConsoleText, AnEditThatKeepsEveryCountIsSeenOnceReported)
{
    ScriptedHost host;
    Console& con = host.console;
    ConsoleText text(con);
    con.key_char('a');
    con.key_char('b');
    // This reading has to come before the edit: it is the answer that a text judging by counts
    // alone would give again.
    ASSERT_EQ(text.now().bytes(), "ab");
    // Backspace and another letter: same length, lines and caret.
    con.key_char(8);
    con.key_char('c');
    // The report is what tells the two states apart, as both have two characters, one row and the
    // caret at 2.
    text.note_change(CHANGE_TEXT);
    EXPECT_EQ(text.now().bytes(), "ac");
}

TEST(EditsBetween, RowsMatchedByTheirNumber)
{
    // Two views, each given by the number of its first row and its rows, and the exact edits that
    // lead from one to the other.
    struct Case {
        const char* label;
        std::int64_t from_first;
        std::vector<std::string> from;
        std::int64_t to_first;
        std::vector<std::string> to;
        std::vector<TextEdit> edits;
    };
    using E = TextEdit;
    // Rows are paired by number, not by place in the view. Scrolling from rows 5 and 6 to rows 4
    // and 5 keeps "f", which is row 5 in both: "\ng" goes from offset 1, then "e\n" comes in at 0.
    // In each case with both kinds, the removal precedes the insertion.
    const Case cases[] = {
        {"nothing told yet: the whole view", 0, {}, 3, {"a", "b", ""}, {{E::inserted, 0, "a\nb\n"}}},
        {"the same text: nothing", 3, {"a", "b"}, 3, {"a", "b"}, {}},
        {"a line written at the end, the view one row on",
         0, {"p1", "a1", ""}, 1, {"a1", "p2", ""},
         {{E::removed, 0, "p1\n"}, {E::inserted, 3, "p2\n"}}},
        {"typing on the fresh row", 4, {"x", ""}, 4, {"x", "12"}, {{E::inserted, 2, "12"}}},
        {"Backspace", 4, {"x", "12"}, 4, {"x", "1"}, {{E::removed, 3, "2"}}},
        {"a selection deleted in an older row",
         0, {"AB CD", "xy"}, 0, {"AB ", "xy"}, {{E::removed, 3, "CD"}}},
        {"scrolled up one row", 5, {"f", "g"}, 4, {"e", "f"},
         {{E::removed, 1, "\ng"}, {E::inserted, 0, "e\n"}}},
        {"scrolled a page: nothing in common", 0, {"a", "b"}, 9, {"j", "k"},
         {{E::removed, 0, "a\nb"}, {E::inserted, 0, "j\nk"}}},
        {"into a view of no rows", 0, {"a"}, 2, {}, {{E::removed, 0, "a"}}},
    };
    for (const Case& c : cases) {
        const RowText from = rows_of(c.from_first, c.from);
        const RowText to = rows_of(c.to_first, c.to);
        // The limit is far above the length of these texts, so no insertion is cut and the edits
        // can be compared exactly.
        const std::vector<TextEdit> got = edits_between(from, to, 4096);
        EXPECT_EQ(got, c.edits) << c.label;
        // Checks the table as well as the function: an expected list that did not lead to the new
        // text would fail here.
        EXPECT_EQ(replay(from.bytes(), got), to.bytes()) << c.label;
    }
}

TEST(EditsBetween, NoInsertionLongerThanItsLimitCutAtRows)
{
    // A long table scrolled into view at once, and one row longer than the
    // limit itself.
    std::vector<std::string> table;
    // Every row is 44 characters, 45 with its line feed, so 91 whole rows take 4095 bytes and a
    // 92nd would pass the limit.
    for (int i = 0; i < 300; ++i)
        table.push_back(std::string(43, ' ') + std::to_string(i % 10));
    // No cut between rows can bring this one under the limit, so it has to be divided within
    // itself.
    table.push_back(std::string(10000, 'x'));
    table.push_back("");
    const RowText from = rows_of(0, {"  ENTER No. OF TIME STEPS", ""});
    const RowText to = rows_of(1, table);
    const std::vector<TextEdit> edits = edits_between(from, to, 4096);
    int inserted = 0;
    for (const TextEdit& e : edits) {
        if (e.kind != TextEdit::inserted)
            continue;
        ++inserted;
        EXPECT_LE(e.text.size(), 4096u);
        // A piece cut from the table ends with a whole row.
        if (e.text.size() < 4096u && &e != &edits.back()) {
            // Only a piece filled to the limit may stop inside a row, as the long one requires.
            // The last piece is left out because it ends where the text ends.
            EXPECT_EQ(e.text.back(), '\n');
        }
    }
    // Guards against a pass with nothing cut: the table is 23501 bytes, which needs at least six
    // pieces of 4096.
    EXPECT_GT(inserted, 3);
    EXPECT_EQ(replay(from.bytes(), edits), to.bytes());
}

TEST(EditsBetween, ConsoleViewsReplayToTheText)
{
    // Every step of a console that writes, types, selects, deletes, scrolls
    // and drops lines from a full store: the edits between the views, applied
    // in order, give the view that follows.
    ScriptedHost host;
    Console& con = host.console;
    con.set_view_size(6, 40);
    ConsoleText text(con);
    std::string model;
    // The view the model stands for, at first one of no rows, just as the model is empty.
    RowText told;
    // Plays the client through one change. The model is carried from step to step and never set
    // afresh from the console, so an edit that goes wrong shows at its own step. `told` must move
    // on last, since the edits are worked out from the view before.
    auto step = [&](const char* what) {
        text.note_change(CHANGE_TEXT);
        const RowText now = text.now();
        // A limit this small brings the cutting of long insertions into the run as well.
        model = replay(model, edits_between(told, now, 64));
        EXPECT_EQ(model, now.bytes()) << what;
        told = now;
    };
    step("empty");
    for (int i = 0; i < 10; ++i) {
        write(con, " line " + std::to_string(i));
        step("a line");
    }
    for (char c : std::string("42\b7"))
        con.key_char(static_cast<unsigned char>(c));
    step("typed");
    con.key_char('\r');
    step("Enter");
    // A double click makes the selection that the delete command then takes away, in a row above
    // the last.
    con.mouse_double_click(con.store().line_count() - 2, 1);
    con.command(Command::del);
    step("deleted");
    con.key(Key::page_up);
    step("page up");
    con.key(Key::up);
    step("up");
    con.key(Key::end);
    step("end");
    // Ends only when the store has dropped enough lines. No step is taken in between, so the one
    // after the loop has to bridge all these writes at once.
    while (con.store().dropped() < 40)
        write(con, std::string(4000, 'z'));
    step("a full store");
}

TEST(ReaderText, ControlCodesInARowAreMarksOfOneColumn)
{
    // Codes 0 to 31 are shown at U+2400 plus the code, so 27 gives U+241B; 127 has its own mark,
    // U+2421. The two ends tested of 0x80 to 0x9F give the replacement character, while 0xA0 and
    // 0xE9 keep their Latin-1 values.
    const struct {
        unsigned char byte;
        char16_t shown;
    } cases[] = {
        {'A', u'A'},     {' ', u' '},          {0xE9, u'\u00E9'}, {0xA0, u'\u00A0'}, {27, u'\u241B'},
        {10, u'\u240A'}, {0, u'\u2400'},       {31, u'\u241F'},   {127, u'\u2421'},  {0x80, u'\uFFFD'},
        {0x9F, u'\uFFFD'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reader_character(c.byte), c.shown) << int{c.byte};

    // Within a row a line feed is a mark; between rows it joins them.
    const RowText t = rows_of(0, {"\x1b" "2", "a\nb", ""});
    EXPECT_EQ(t.reader_text(), u"\u241B2\na\u240Ab\n");
    EXPECT_EQ(t.rows(), 3);
    // One UTF-16 unit for each byte is what lets positions counted in bytes serve for the reader's
    // text too.
    EXPECT_EQ(t.reader_text().size(), t.bytes().size());
}

TEST(ReaderText, EditsCarryTheMarks)
{
    // What the events carry replays, on the reader's text, to the reader's
    // text of the view that follows.
    const RowText from = rows_of(0, {"x", "\x1b"});
    const RowText to = rows_of(0, {"x", "\x1b" "\x1b", "q\tz"});
    const std::vector<TextEdit> edits = edits_between(from, to, 4096);
    // Both views go in along with the edits: from an edit's bytes alone, a line feed within a row,
    // shown as a mark, could not be told from one that joins two rows. The result has one text for
    // each edit, in the same order.
    const std::vector<std::u16string> texts = reader_texts(from, to, edits);
    ASSERT_EQ(texts.size(), edits.size());
    std::u16string model = from.reader_text();
    for (std::size_t i = 0; i < edits.size(); ++i) {
        const auto at = static_cast<std::size_t>(edits[i].position);
        if (edits[i].kind == TextEdit::removed) {
            EXPECT_EQ(model.substr(at, texts[i].size()), texts[i]);
            // The length comes from the reader's text but the position from the byte edit; this
            // works only while a mark takes one unit.
            model.erase(at, texts[i].size());
        } else {
            model.insert(at, texts[i]);
        }
    }
    EXPECT_EQ(model, to.reader_text());
}

TEST(ScrolledCaret, AtTheEndOfTheLowestRowThatCameIntoView)
{
    // `caret` is the offset expected in the new view, or -1 when that has no rows; `told` is the
    // view and caret the reader last heard of.
    struct Case {
        const char* label;
        std::int64_t told_first;
        std::vector<std::string> told;
        int told_caret;
        std::int64_t now_first;
        std::vector<std::string> now;
        int caret;
    };
    // New rows are those whose numbers were not in the told view. Paging from rows 2 to 4 up to
    // rows 0 to 2 brings in 0 and 1; the lower, "b", ends at offset 3 + 1 + 1 = 5. With no new row
    // the caret's old row decides: offset 5 was in row 5, now "longer", which ends at 3 + 6 = 9.
    const Case cases[] = {
        {"Home: every row new, the last of them", 40, {"r40", "r41", ""}, 8, 0, {"h0", "r1", "r2"}, 8},
        {"Up: the row above", 5, {"r5", "r6", "r7"}, 2, 4, {"r4", "r5", "r6"}, 2},
        {"Down: the row below", 4, {"r4", "r5", "r6"}, 2, 5, {"r5", "r6", "r7"}, 8},
        {"a page up that meets the top", 2, {"c", "d", "e"}, 1, 0, {"top", "b", "c"}, 5},
        {"no row new: the row it stood on", 4, {"r4", "r5"}, 5, 4, {"r4", "longer"}, 9},
        {"nothing told yet", 0, {}, -1, 7, {"a", "bb"}, 4},
        {"no rows", 0, {"a"}, 1, 0, {}, -1},
    };
    for (const Case& c : cases) {
        RowText told = rows_of(c.told_first, c.told);
        told.caret = c.told_caret;
        EXPECT_EQ(scrolled_caret(told, rows_of(c.now_first, c.now)), c.caret) << c.label;
    }
}

TEST(ScrolledCaret, TheRowsThatCameIntoViewAreToldLastEndingAtTheCaret)
{
    struct Case {
        const char* label;
        std::int64_t from_first;
        std::vector<std::string> from;
        std::int64_t to_first;
        std::vector<std::string> to;
        std::string last;  // the last insertion told
    };
    // For Up, "f\ng" becomes "e\nf" with the caret at 1. Inserting "e\n" whole would end at 2,
    // past the caret, so the feed goes in by itself first and "e" follows at 0, ending at 1.
    const Case cases[] = {
        {"Up: the row, then its line feed apart", 5, {"f", "g"}, 4, {"e", "f"}, "e"},
        {"Down: the row, without the line feed before it", 4, {"e", "f"}, 5, {"f", "g"}, "g"},
        {"Home: the whole view", 9, {"j", "k", ""}, 0, {"a", "b", "c"}, "a\nb\nc"},
        {"a page up that keeps a row", 3, {"c", "d", "e"}, 1, {"a", "b", "c"}, "a\nb"},
        {"a page down that keeps a row", 0, {"a", "b", "c"}, 2, {"c", "d", "e"}, "d\ne"},
    };
    for (const Case& c : cases) {
        RowText from = rows_of(c.from_first, c.from);
        // Each case brings at least one row into view, so by the rule tested above the old caret
        // does not decide the new one.
        from.caret = 0;
        RowText to = rows_of(c.to_first, c.to);
        to.caret = scrolled_caret(from, to);
        std::vector<TextEdit> edits = edits_between(from, to, 4096);
        // Has to come before reader_texts, whose results are matched to the edits by index:
        // dividing or moving an insertion afterwards would put them out of step.
        end_insertions_at(edits, to.caret);
        // back() on an empty vector is undefined, so the case must stop here if there are no
        // edits.
        ASSERT_FALSE(edits.empty()) << c.label;
        const TextEdit& last = edits.back();
        EXPECT_EQ(last.kind, TextEdit::inserted) << c.label;
        EXPECT_EQ(last.text, c.last) << c.label;
        EXPECT_EQ(last.position + static_cast<int>(last.text.size()), to.caret) << c.label;
        // Reordering the insertions must not change where they lead: the positions have to suit
        // the new order.
        EXPECT_EQ(replay(from.bytes(), edits), to.bytes()) << c.label;
        const std::vector<std::u16string> texts = reader_texts(from, to, edits);
        std::u16string model = from.reader_text();
        for (std::size_t i = 0; i < edits.size(); ++i) {
            const auto at = static_cast<std::size_t>(edits[i].position);
            if (edits[i].kind == TextEdit::removed)
                model.erase(at, texts[i].size());
            else
                model.insert(at, texts[i]);
        }
        EXPECT_EQ(model, to.reader_text()) << c.label;
    }
}
