// The text window as assistive technology sees it: its interface (text,
// offsets, caret, selection) and the change events, on the offscreen platform.
#include "console/console_parts.h"
#include "frame/main_window.h"
#include "app/start_console_host.h"
#include "frame/qt_host.h"
#include "qt_console/text_window.h"
#include "qt_console/text_window_accessible.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace herd;

// Readable failures: the text, with its line feeds shown.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

struct Told {
    QAccessible::Event type;
    int position;
    QString text;
};

bool listening = false;
bool is_listening() { return listening; }

std::vector<Told>& told()
{
    static std::vector<Told> events;
    return events;
}

void record(QAccessibleEvent* event)
{
    switch (event->type()) {
    case QAccessible::TextInserted: {
        auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
        told().push_back({e->type(), e->changePosition(), e->textInserted()});
        break;
    }
    case QAccessible::TextRemoved: {
        auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
        told().push_back({e->type(), e->changePosition(), e->textRemoved()});
        break;
    }
    case QAccessible::TextCaretMoved:
        told().push_back({event->type(), static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition(), {}});
        break;
    case QAccessible::TextSelectionChanged: {
        auto* e = static_cast<QAccessibleTextSelectionEvent*>(event);
        told().push_back({e->type(), e->selectionStart(), QString::number(e->selectionEnd())});
        break;
    }
    default:
        break;
    }
}

class AccessibleTextWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        AccessibleEvents::set_delivery(is_listening, record);
        listening = false;
        told().clear();
        host = std::make_unique<QtHost>();
        ASSERT_TRUE(host->console().open());
        ASSERT_EQ(create_windows(*host, Qt::WindowNoState), 0);
        QCoreApplication::processEvents();
        iface = QAccessible::queryAccessibleInterface(host->text_window());
        ASSERT_NE(iface, nullptr);
        text = iface->textInterface();
        ASSERT_NE(text, nullptr);
    }
    void TearDown() override
    {
        AccessibleEvents::set_delivery(nullptr, nullptr);
    }

    Console& console() { return host->console(); }
    void write(const std::string& line) { console().console_write(line.data(), static_cast<int>(line.size())); }
    void type(const std::string& keys)
    {
        for (unsigned char c : keys)
            console().key_char(c);
    }
    QString all() const { return text->text(0, text->characterCount()); }
    // The store's lines joined by line feeds, with the fresh row after them.
    QString expected_text()
    {
        const LineStore& s = console().store();
        QString out;
        for (int i = 0; i < s.line_count(); ++i) {
            const std::string_view l = s.line(i);
            if (i > 0)
                out += QLatin1Char('\n');
            out += QString::fromLatin1(l.data(), static_cast<qsizetype>(l.size()));
        }
        if (console().fresh_line() && s.line_count() > 0)
            out += QLatin1Char('\n');
        return out;
    }
    // Flush, then replay what the window told on `model`: it must come out
    // as the text the interface reads now.
    void flush_and_replay(QString& model)
    {
        host->text_window()->flush();
        // The paint timer may have flushed already: everything since the last
        // replay counts.
        last = told();
        told().clear();
        for (const Told& t : last) {
            if (t.type == QAccessible::TextRemoved) {
                ASSERT_EQ(model.mid(t.position, t.text.size()), t.text) << "removal at " << t.position;
                model.remove(t.position, t.text.size());
            } else if (t.type == QAccessible::TextInserted) {
                ASSERT_LE(t.position, model.size());
                model.insert(t.position, t.text);
            }
        }
        EXPECT_EQ(model, all());
    }
    std::vector<Told> of_type(QAccessible::Event type) const
    {
        std::vector<Told> out;
        for (const Told& t : last)
            if (t.type == type)
                out.push_back(t);
        return out;
    }

    std::unique_ptr<QtHost> host;
    QAccessibleInterface* iface = nullptr;
    QAccessibleTextInterface* text = nullptr;
    std::vector<Told> last;
};

struct Piece {
    const char* label;
    int offset;
    QAccessible::TextBoundaryType type;
    enum { at, before, after } where;
    const char* text;
    int start;
    int end;
};

}  // namespace

TEST_F(AccessibleTextWindow, ATerminalNamedInputOutput)
{
    EXPECT_EQ(iface->role(), QAccessible::Terminal);
    EXPECT_EQ(iface->text(QAccessible::Name), "Input/Output");
    const QAccessible::State s = iface->state();
    EXPECT_TRUE(s.editable);
    EXPECT_TRUE(s.multiLine);
    EXPECT_TRUE(s.focusable);
    EXPECT_EQ(text->characterCount(), 0);
    EXPECT_EQ(text->cursorPosition(), 0);
    EXPECT_EQ(text->selectionCount(), 0);

    // Its children are the two scroll bars' containers, not the viewport.
    ASSERT_EQ(iface->childCount(), 2);
    for (int i = 0; i < iface->childCount(); ++i) {
        EXPECT_NE(iface->child(i)->object(), host->text_window()->viewport());
        EXPECT_EQ(iface->indexOfChild(iface->child(i)), i);
    }
}

TEST_F(AccessibleTextWindow, TextIsTheLinesJoinedWithTheCaretOnTheFreshRow)
{
    write("  FIRST LINE");
    write("second");
    EXPECT_EQ(all(), "  FIRST LINE\nsecond\n");
    EXPECT_EQ(text->cursorPosition(), 20);
    EXPECT_EQ(text->characterCount(), 20);

    type("42");
    EXPECT_EQ(all(), "  FIRST LINE\nsecond\n42");
    EXPECT_EQ(text->cursorPosition(), 22);
    console().key(Key::left);
    EXPECT_EQ(text->cursorPosition(), 21);
    type("\r");
    EXPECT_EQ(all(), "  FIRST LINE\nsecond\n42\n");
    EXPECT_EQ(text->cursorPosition(), 23);

    // Latin-1 bytes are the characters of the same codes.
    write("caf\xE9");
    EXPECT_EQ(text->text(23, 27), QString::fromUtf8("café"));
    EXPECT_EQ(text->text(2, 7), "FIRST");
    EXPECT_EQ(text->text(10, 15), "NE\nse");
}

TEST_F(AccessibleTextWindow, PiecesByCharacterWordAndLine)
{
    write("  AB CD");
    write("xy");
    ASSERT_EQ(all(), "  AB CD\nxy\n");
    using Q = QAccessible;
    const Piece cases[] = {
        {"first line, from its start", 0, Q::LineBoundary, Piece::at, "  AB CD\n", 0, 8},
        {"a line's feed is part of it", 7, Q::LineBoundary, Piece::at, "  AB CD\n", 0, 8},
        {"second line", 9, Q::LineBoundary, Piece::at, "xy\n", 8, 11},
        {"the fresh row is empty", 11, Q::LineBoundary, Piece::at, "", 11, 11},
        {"line before the second", 8, Q::LineBoundary, Piece::before, "  AB CD\n", 0, 8},
        {"line before the fresh row", 11, Q::LineBoundary, Piece::before, "xy\n", 8, 11},
        {"nothing before the first line", 3, Q::LineBoundary, Piece::before, "", -1, -1},
        {"line after the first", 2, Q::LineBoundary, Piece::after, "xy\n", 8, 11},
        {"the fresh row after the last line", 8, Q::LineBoundary, Piece::after, "", 11, 11},
        {"nothing after the fresh row", 11, Q::LineBoundary, Piece::after, "", -1, -1},
        {"leading blanks", 1, Q::WordBoundary, Piece::at, "  ", 0, 2},
        {"a word with its blank", 3, Q::WordBoundary, Piece::at, "AB ", 2, 5},
        {"the blank after a word", 4, Q::WordBoundary, Piece::at, "AB ", 2, 5},
        {"the last word of a line", 5, Q::WordBoundary, Piece::at, "CD", 5, 7},
        {"the line feed", 7, Q::WordBoundary, Piece::at, "\n", 7, 8},
        {"word before", 5, Q::WordBoundary, Piece::before, "AB ", 2, 5},
        {"word after", 2, Q::WordBoundary, Piece::after, "CD", 5, 7},
        {"a character", 3, Q::CharBoundary, Piece::at, "B", 3, 4},
        {"no character at the end", 11, Q::CharBoundary, Piece::at, "", 11, 11},
        {"character before the end", 11, Q::CharBoundary, Piece::before, "\n", 10, 11},
        {"no character after the end", 11, Q::CharBoundary, Piece::after, "", -1, -1},
        {"the caret (-2) is on the fresh row", -2, Q::LineBoundary, Piece::at, "", 11, 11},
        {"past the end", 12, Q::LineBoundary, Piece::at, "", -1, -1},
        {"everything", 4, Q::NoBoundary, Piece::at, "  AB CD\nxy\n", 0, 11},
    };
    for (const Piece& c : cases) {
        int start = -7;
        int end = -7;
        QString got;
        switch (c.where) {
        case Piece::at:
            got = text->textAtOffset(c.offset, c.type, &start, &end);
            break;
        case Piece::before:
            got = text->textBeforeOffset(c.offset, c.type, &start, &end);
            break;
        case Piece::after:
            got = text->textAfterOffset(c.offset, c.type, &start, &end);
            break;
        }
        EXPECT_EQ(got, QString::fromLatin1(c.text)) << c.label;
        EXPECT_EQ(start, c.start) << c.label;
        EXPECT_EQ(end, c.end) << c.label;
    }
}

TEST_F(AccessibleTextWindow, SelectionIsTheConsolesSelection)
{
    write("  AB CD");
    write("xy");
    console().mouse_double_click(0, 5);
    ASSERT_EQ(text->selectionCount(), 1);
    int start = 0;
    int end = 0;
    text->selection(0, &start, &end);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(end, 7);

    text->setSelection(0, 8, 10);
    EXPECT_EQ(ConsoleParts::entry(console()).selected_text(), "xy");
    EXPECT_EQ(console().selection().line, 1);
    // A span over two lines cannot be one console selection.
    text->setSelection(0, 5, 10);
    EXPECT_EQ(ConsoleParts::entry(console()).selected_text(), "xy");
    text->removeSelection(0);
    EXPECT_EQ(text->selectionCount(), 0);
    EXPECT_FALSE(console().selection().active());
}

TEST_F(AccessibleTextWindow, AFullStoreReadsAsItsLines)
{
    for (int i = 0; console().store().dropped() < 10; ++i)
        write("line " + std::to_string(i));
    const LineStore& s = console().store();
    EXPECT_EQ(all(), expected_text());
    EXPECT_EQ(text->characterCount(), s.char_count() + s.line_count());
    EXPECT_EQ(text->cursorPosition(), text->characterCount());

    for (int line : {0, s.line_count() / 2, s.line_count() - 1}) {
        int start = 0;
        int end = 0;
        // An offset in the middle of the line finds it whole.
        int probe = 0;
        text->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
        for (int i = 0; i < line; ++i)
            text->textAfterOffset(start, QAccessible::LineBoundary, &start, &end);
        probe = start + 2;
        const QString got = text->textAtOffset(probe, QAccessible::LineBoundary, &start, &end);
        const std::string_view l = s.line(line);
        EXPECT_EQ(got, QString::fromLatin1(l.data(), static_cast<qsizetype>(l.size())) + "\n") << line;
    }
}

TEST_F(AccessibleTextWindow, ChangesAreToldOncePerFlushAndReplayToTheText)
{
    listening = true;
    write("  MOTHERS AGE");
    host->text_window()->flush();  // the first flush while active only takes note
    QString model = all();

    write("second");
    flush_and_replay(model);
    ASSERT_EQ(of_type(QAccessible::TextInserted).size(), 1u);
    EXPECT_EQ(of_type(QAccessible::TextInserted)[0].position, 14);
    EXPECT_EQ(of_type(QAccessible::TextInserted)[0].text, "second\n");
    ASSERT_EQ(of_type(QAccessible::TextCaretMoved).size(), 1u);
    EXPECT_EQ(of_type(QAccessible::TextCaretMoved)[0].position, model.size());

    // Keys between two frames are one insertion at the end.
    type("12345678901234567890");
    flush_and_replay(model);
    ASSERT_EQ(of_type(QAccessible::TextInserted).size(), 1u);
    EXPECT_EQ(of_type(QAccessible::TextInserted)[0].text, "12345678901234567890");

    type("\b");
    flush_and_replay(model);
    EXPECT_EQ(of_type(QAccessible::TextRemoved).size(), 1u);
    type("\r");
    flush_and_replay(model);

    // Delete of a selection inside an older line.
    console().mouse_double_click(0, 4);
    flush_and_replay(model);
    EXPECT_EQ(of_type(QAccessible::TextSelectionChanged).size(), 1u);
    console().command(Command::del);
    flush_and_replay(model);
    EXPECT_EQ(of_type(QAccessible::TextRemoved).size(), 1u);
    EXPECT_EQ(of_type(QAccessible::TextSelectionChanged).size(), 1u);

    // A full store drops its oldest lines: a removal at the start.
    while (console().store().dropped() == 0)
        console().console_write("0123456789012345678901234567890123456789", 40);
    flush_and_replay(model);
    const std::int64_t dropped = console().store().dropped();
    write("newest");
    flush_and_replay(model);
    ASSERT_GT(console().store().dropped(), dropped);
    const auto removed = of_type(QAccessible::TextRemoved);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].position, 0);
    EXPECT_TRUE(removed[0].text.endsWith('\n'));
    ASSERT_EQ(of_type(QAccessible::TextInserted).size(), 1u);
    EXPECT_EQ(of_type(QAccessible::TextInserted)[0].text, "newest\n");
    EXPECT_EQ(of_type(QAccessible::TextInserted)[0].position, model.size() - 7);
}

TEST_F(AccessibleTextWindow, OutputPouringInIsHeldBackBetweenBulkEvents)
{
    listening = true;
    write("  ENTER No. OF TIME STEPS");
    host->text_window()->flush();  // the first flush while active only takes note
    QString model = all();
    // Typed lines, so no event is handled in between.
    auto burst = [this] {
        for (int i = 0; i <= AccessibleEvents::BULK_LINES; ++i)
            type("x\r");
    };

    burst();
    flush_and_replay(model);  // the first bulk goes out at once
    ASSERT_EQ(of_type(QAccessible::TextInserted).size(), 1u);
    const auto told_at = std::chrono::steady_clock::now();

    burst();
    host->text_window()->flush();
    const bool soon = std::chrono::steady_clock::now() - told_at <
                      std::chrono::milliseconds(AccessibleEvents::BULK_INTERVAL_MS / 2);
    if (soon) {
        EXPECT_TRUE(told().empty()) << "a second bulk within the interval was told at once";
    }

    // It goes out by itself once the interval is over.
    for (int i = 0; i < 500 && told().empty(); ++i)
        QTest::qWait(10);
    flush_and_replay(model);
    EXPECT_EQ(of_type(QAccessible::TextInserted).size(), 1u);
}

TEST_F(AccessibleTextWindow, NothingIsToldWhileNoAssistiveTechnologyIsActive)
{
    listening = false;
    write("a line");
    type("typed");
    console().mouse_double_click(0, 1);
    host->text_window()->flush();
    EXPECT_TRUE(told().empty());
    // The interface still answers whoever asks.
    EXPECT_EQ(all(), "a line\ntyped");
}
