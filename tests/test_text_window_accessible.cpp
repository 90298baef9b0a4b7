// The text window as assistive technology sees it: its interface (text,
// offsets, caret, selection) and the change events, on the offscreen platform.
#include "console/console_parts.h"
#include "frame/main_window.h"
#include "app/start_console_host.h"
#include "frame/qt_host.h"
#include "qt_console/text_window.h"
#include "qt_console/text_window_accessible.h"
#include "tests/support/qt_test_host.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

#include <algorithm>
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

// Only a hang runs into this: every wait below ends on an event.
constexpr int HANG_MS = 60000;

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
    // The rows in view, worked out here from the console's own view: each a
    // whole store line, the fresh row empty, joined by line feeds.
    QString expected_view()
    {
        const LineStore& s = console().store();
        const int rows = console().fresh_line() || s.line_count() == 0 ? s.line_count() + 1 : s.line_count();
        const int first = console().first_row();
        const int last = std::min(rows, first + console().rows_fit());
        QString out;
        for (int r = first; r < last; ++r) {
            if (r > first)
                out += QLatin1Char('\n');
            if (r < s.line_count()) {
                const std::string_view l = s.line(r);
                out += QString::fromLatin1(l.data(), static_cast<qsizetype>(l.size()));
            }
        }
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
    // What a focus sets going waits in the event loop, as a turn queued
    // behind it does: once that has come back, the focus has been taken.
    void round_trip()
    {
        bool came_back = false;
        QTimer::singleShot(0, host->text_window(), [&] { came_back = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return came_back; }, HANG_MS));
        QCoreApplication::processEvents();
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

TEST_F(AccessibleTextWindow, QtsBoundariesAreTheConsolesPieces)
{
    // The offsets themselves are the console's (test_console_text.cpp); here,
    // that each of Qt's questions reaches the right one.
    write("  AB CD");
    write("xy");
    ASSERT_EQ(all(), "  AB CD\nxy\n");
    using Q = QAccessible;
    enum Where { at, before, after };
    const struct {
        const char* label;
        int offset;
        Q::TextBoundaryType type;
        Where where;
        const char* text;
        int start;
        int end;
    } cases[] = {
        {"a line", 9, Q::LineBoundary, at, "xy\n", 8, 11},
        {"sentences are lines", 9, Q::SentenceBoundary, at, "xy\n", 8, 11},
        {"paragraphs are lines", 2, Q::ParagraphBoundary, after, "xy\n", 8, 11},
        {"a word", 3, Q::WordBoundary, at, "AB ", 2, 5},
        {"a character", 3, Q::CharBoundary, before, "A", 2, 3},
        {"everything", 4, Q::NoBoundary, at, "  AB CD\nxy\n", 0, 11},
        {"the caret (-2) is on the fresh row", -2, Q::LineBoundary, at, "", 11, 11},
        {"past the end", 12, Q::LineBoundary, at, "", -1, -1},
        {"nothing before the first line", 3, Q::LineBoundary, before, "", -1, -1},
        {"nothing after the end", 11, Q::CharBoundary, after, "", -1, -1},
    };
    for (const auto& c : cases) {
        int start = -7;
        int end = -7;
        QString got;
        switch (c.where) {
        case at:
            got = text->textAtOffset(c.offset, c.type, &start, &end);
            break;
        case before:
            got = text->textBeforeOffset(c.offset, c.type, &start, &end);
            break;
        case after:
            got = text->textAfterOffset(c.offset, c.type, &start, &end);
            break;
        }
        EXPECT_EQ(got, QString::fromLatin1(c.text)) << c.label;
        EXPECT_EQ(start, c.start) << c.label;
        EXPECT_EQ(end, c.end) << c.label;
    }
}

TEST_F(AccessibleTextWindow, SelectionAndCaretAreSetWhereTheConsoleAllows)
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
    // A span over two lines, or past the end, cannot be one console
    // selection: nothing changes.
    for (auto [from, to] : {std::pair{5, 10}, std::pair{8, 40}, std::pair{-1, 2}}) {
        text->setSelection(0, from, to);
        EXPECT_EQ(ConsoleParts::entry(console()).selected_text(), "xy") << from << ".." << to;
    }
    text->removeSelection(0);
    EXPECT_EQ(text->selectionCount(), 0);
    EXPECT_FALSE(console().selection().active());
    // Adding a selection where there is none makes one.
    text->addSelection(2, 4);
    EXPECT_EQ(ConsoleParts::entry(console()).selected_text(), "AB");

    // The caret moves along the line being typed, as Left and Right move it,
    // and nowhere else.
    type("12345");
    ASSERT_EQ(all(), "  AB CD\nxy\n12345");
    text->setCursorPosition(13);
    EXPECT_EQ(console().caret_pos(), 2);
    EXPECT_EQ(text->cursorPosition(), 13);
    text->setCursorPosition(16);
    EXPECT_EQ(console().caret_pos(), 5);
    for (int refused : {3, 9, 17, -1}) {
        text->setCursorPosition(refused);
        EXPECT_EQ(console().caret_pos(), 5) << refused;
    }
    type("\r");
    text->setCursorPosition(13);  // an ended line stays as it is
    EXPECT_EQ(console().caret_row(), 3);
    EXPECT_EQ(console().caret_pos(), 0);
}

TEST_F(AccessibleTextWindow, TheTextIsTheRowsInView)
{
    for (int i = 0; console().store().dropped() < 10; ++i)
        write("line " + std::to_string(i));
    ASSERT_GT(console().rows_fit(), 2);
    EXPECT_EQ(all(), expected_view());
    EXPECT_EQ(text->characterCount(), expected_view().size());
    EXPECT_TRUE(all().endsWith('\n'));  // the fresh row, where the caret is
    EXPECT_EQ(text->cursorPosition(), text->characterCount());

    // Scrolled back: the rows scrolled to, and no caret among them.
    console().key(Key::home);
    EXPECT_EQ(all(), expected_view());
    EXPECT_TRUE(all().startsWith("line 10\n"));
    EXPECT_EQ(text->cursorPosition(), -1);
    // An offset finds its row on the screen.
    int start = 0;
    int end = 0;
    const QRect r = text->characterRect(text->textAtOffset(0, QAccessible::LineBoundary, &start, &end).size());
    const QRect second_row_start(host->text_window()->viewport()->mapToGlobal(
                                     QPoint(0, host->text_window()->line_height())),
                                 QSize(host->text_window()->char_width(), host->text_window()->line_height()));
    EXPECT_EQ(r, second_row_start);
    EXPECT_EQ(text->offsetAtPoint(second_row_start.center()), 8);
}

TEST_F(AccessibleTextWindow, AListenerFromTheStartIsToldTheFirstPrompt)
{
    listening = true;
    // A client that asks reads only what it was told: nothing while the
    // change waits for its frame, the prompt once it is told (a change after
    // a still frame is flushed at once, so either may be the case here).
    write("  MOTHERS AGE WHEN FEMALE CALF   1  IS BORN");
    QString told_so_far;
    for (const Told& t : told())
        if (t.type == QAccessible::TextInserted)
            told_so_far.insert(t.position, t.text);
    EXPECT_EQ(all(), told_so_far);
    QString model;
    flush_and_replay(model);
    ASSERT_EQ(of_type(QAccessible::TextInserted).size(), 1u);
    EXPECT_EQ(of_type(QAccessible::TextInserted)[0].position, 0);
    EXPECT_EQ(of_type(QAccessible::TextInserted)[0].text, "  MOTHERS AGE WHEN FEMALE CALF   1  IS BORN\n");
    ASSERT_EQ(of_type(QAccessible::TextCaretMoved).size(), 1u);
    EXPECT_EQ(of_type(QAccessible::TextCaretMoved)[0].position, 44);
}

TEST_F(AccessibleTextWindow, WhatWasToldBeforeTheFirstFocusIsToldAgainWithIt)
{
    host->frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host->frame()));
    host->frame()->menuBar()->setFocus();  // as while the window is still coming up
    listening = true;
    const QString prompt = "  MOTHERS AGE WHEN FEMALE CALF   1  IS BORN\n";
    write("  MOTHERS AGE WHEN FEMALE CALF   1  IS BORN");
    QString model;
    flush_and_replay(model);
    ASSERT_FALSE(host->text_window()->hasFocus());

    // A focus gone again before the event loop came round to it tells
    // nothing, to nobody: the focus that comes back does.
    host->text_window()->setFocus();
    host->frame()->menuBar()->setFocus();
    round_trip();
    EXPECT_TRUE(told().empty());

    host->text_window()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([] { return !told().empty(); }, HANG_MS))
        << "frame active " << host->frame()->isActiveWindow() << ", console focused "
        << host->text_window()->hasFocus() << ", focus in "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    flush_and_replay(model);
    ASSERT_EQ(of_type(QAccessible::TextRemoved).size(), 1u);
    EXPECT_EQ(of_type(QAccessible::TextRemoved)[0].text, prompt);
    ASSERT_EQ(of_type(QAccessible::TextInserted).size(), 1u);
    EXPECT_EQ(of_type(QAccessible::TextInserted)[0].text, prompt);
    EXPECT_EQ(of_type(QAccessible::TextInserted)[0].position, 0);

    // Only the first time: a focus that comes back tells nothing again.
    host->frame()->menuBar()->setFocus();
    host->text_window()->setFocus();
    ASSERT_TRUE(host->text_window()->hasFocus());
    round_trip();
    EXPECT_TRUE(told().empty());
}

TEST_F(AccessibleTextWindow, ChangesAreToldOncePerFlushAndReplayToTheText)
{
    listening = true;
    write("  MOTHERS AGE");
    QString model;
    flush_and_replay(model);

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

    // Once the view is full, each line scrolls the top row out and the new
    // one in; a full store dropping its oldest lines changes nothing more.
    while (console().store().dropped() == 0)
        console().console_write("0123456789012345678901234567890123456789", 40);
    // So many lines are bulk: the paint timer may have told some of them
    // already and the rest wait out the interval. The rows are all alike, so
    // what was told is up to date only once it begins where the view does.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            host->text_window()->flush();
            return host->text_window()->accessible_events().shown() == host->text_window()->console_text().now();
        },
        HANG_MS));
    flush_and_replay(model);
    write("newest");
    flush_and_replay(model);
    const auto removed = of_type(QAccessible::TextRemoved);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].position, 0);
    EXPECT_EQ(removed[0].text, "0123456789012345678901234567890123456789\n");
    ASSERT_EQ(of_type(QAccessible::TextInserted).size(), 1u);
    EXPECT_EQ(of_type(QAccessible::TextInserted)[0].text, "newest\n");
    EXPECT_EQ(of_type(QAccessible::TextInserted)[0].position, model.size() - 7);

    // Scrolling the view is told as the rows that leave it and come into it.
    console().key(Key::page_up);
    flush_and_replay(model);
    EXPECT_EQ(model, expected_view());
    console().key(Key::end);
    flush_and_replay(model);
    EXPECT_EQ(model, expected_view());
}

TEST_F(AccessibleTextWindow, OutputPouringInIsToldOnceItHasStopped)
{
    listening = true;
    write("  ENTER No. OF TIME STEPS");
    QString model;
    flush_and_replay(model);

    // Rows numbered as a table's years, written as the run writes them (the
    // console attends to its events between them, so frames are flushed).
    const int rows = 3 * AccessibleEvents::BULK_LINES;
    const QString last_row = QStringLiteral("row %1").arg(rows);
    for (int i = 1; i <= rows; ++i)
        write("row " + std::to_string(i));
    host->text_window()->flush();
    auto told_rows = [this](std::vector<int>& out) {
        for (const Told& t : told())
            if (t.type == QAccessible::TextInserted)
                for (const QString& line : t.text.split(QLatin1Char('\n')))
                    if (line.startsWith(QLatin1String("row ")))
                        out.push_back(line.mid(4).toInt());
    };
    std::vector<int> early;
    told_rows(early);
    EXPECT_TRUE(std::find(early.begin(), early.end(), rows) == early.end()) << "told while still pouring in";

    // Once it has stopped, the screen it ends on is told.
    auto told_last = [&] {
        std::vector<int> r;
        told_rows(r);
        return std::find(r.begin(), r.end(), rows) != r.end();
    };
    ASSERT_TRUE(QTest::qWaitFor(told_last, HANG_MS));
    std::vector<int> all_told;
    told_rows(all_told);
    flush_and_replay(model);
    EXPECT_EQ(model, expected_view());
    EXPECT_TRUE(model.contains(last_row));
    // Only what the first frame held before the output counted as bulk, and
    // the final screen once: no screen passed on the way.
    const int first_in_view = rows - console().rows_fit() + 1;
    for (int r : all_told)
        EXPECT_TRUE(r <= AccessibleEvents::BULK_LINES + 1 || r >= first_in_view) << "row " << r << " told";
    EXPECT_EQ(std::count(all_told.begin(), all_told.end(), rows), 1);
}

TEST_F(AccessibleTextWindow, NothingIsToldWhileNoAssistiveTechnologyIsActive)
{
    listening = false;
    write("a line");
    type("typed");
    console().mouse_double_click(0, 1);
    host->text_window()->flush();
    EXPECT_TRUE(told().empty());
    // The interface still answers whoever asks, from the console as it is.
    EXPECT_EQ(all(), "a line\ntyped");
}

namespace {

class AccessibleTree : public herd::test::QtHostFixture {
protected:
    void SetUp() override {}  // each test starts the windows it needs
};

// Every object below `root` that reports itself focused.
void focused_below(QAccessibleInterface* root, std::vector<QAccessibleInterface*>& out)
{
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* c = root->child(i);
        if (!c)
            continue;
        if (c->state().focused)
            out.push_back(c);
        focused_below(c, out);
    }
}

}  // namespace

TEST_F(AccessibleTree, NamedFromTheFrameToTheConsoleWithOneFocus)
{
    start(false);
    ASSERT_FALSE(HasFatalFailure());
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(host->frame());
    QAccessibleInterface* console_iface = QAccessible::queryAccessibleInterface(host->text_window());
    ASSERT_TRUE(host->text_window()->hasFocus());

    // Each step up names itself and is found again among its parent's
    // children, where a reader looks for its index.
    std::vector<QAccessibleInterface*> chain;
    for (QAccessibleInterface* a = console_iface; a && a->object() != host->frame(); a = a->parent()) {
        chain.push_back(a);
        ASSERT_LT(chain.size(), 10u);
        QAccessibleInterface* up = a->parent();
        ASSERT_NE(up, nullptr);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << "role " << a->role();
        const int index = up->indexOfChild(a);
        ASSERT_GE(index, 0) << "role " << a->role();
        EXPECT_EQ(up->child(index), a);
    }
    ASSERT_EQ(chain.size(), 3u);  // the console, its sub-window, the client area
    EXPECT_EQ(chain[1]->role(), QAccessible::Pane);  // not a top-level window's frame
    EXPECT_EQ(chain[1]->text(QAccessible::Name), "Input/Output");
    EXPECT_EQ(chain[1]->childCount(), 1);
    EXPECT_EQ(chain[2]->role(), QAccessible::Client);  // a filler: layout, not spoken at every focus

    std::vector<QAccessibleInterface*> focused;
    focused_below(frame, focused);
    ASSERT_EQ(focused.size(), 1u);
    EXPECT_EQ(focused[0], console_iface);
}

TEST_F(AccessibleTree, EverySubWindowIsANamedPaneOfTheClientArea)
{
    start(true);
    ASSERT_FALSE(HasFatalFailure());
    QAccessibleInterface* area = QAccessible::queryAccessibleInterface(host->frame()->client_area());
    const QList<QMdiSubWindow*> subs = host->frame()->client_area()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(subs.size(), 2);
    for (QMdiSubWindow* sub : subs) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(sub);
        EXPECT_EQ(a->role(), QAccessible::Pane);
        EXPECT_EQ(a->text(QAccessible::Name), sub->windowTitle());
        EXPECT_EQ(a->parent(), area);
        EXPECT_EQ(a->parent()->indexOfChild(a), subs.indexOf(sub));
        EXPECT_FALSE(a->state().focused);
    }
}

