// The events reaching the console one at a time, and the attend point that
// costs nothing while nothing is pending, on the offscreen platform.
#include "console/output_record.h"
#include "qt_console/event_gate.h"
#include "tests/support/user_event_counter.h"
#include "frame/main_window.h"
#include "frame/qt_host.h"
#include "qt_console/text_window.h"
#include "tests/support/qt_test_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>

#include <memory>
#include <string>
#include <vector>

using namespace herd;

namespace {

class EventGateTest : public herd::test::QtHostFixture {
protected:
    QWindow* window() { return host->frame()->windowHandle(); }

    std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        for (int i = 0; i < console().store().line_count(); ++i)
            out.emplace_back(console().store().line(i));
        return out;
    }

    std::string read_line()
    {
        char buf[Console::READ_ROOM];
        const int n = console().console_read_line(buf);
        return std::string(buf, static_cast<std::size_t>(n));
    }

    // Queued on the frame's window as the window system would hand them over,
    // none handled yet.
    void post_key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
    {
        QCoreApplication::postEvent(window(), new QKeyEvent(QEvent::KeyPress, key, mods, text));
        QCoreApplication::postEvent(window(), new QKeyEvent(QEvent::KeyRelease, key, mods, text));
    }
    void post_text(const char* s)
    {
        for (; *s; ++s)
            post_key(static_cast<Qt::Key>(QChar(QLatin1Char(*s)).toUpper().unicode()), Qt::NoModifier,
                     QString(QLatin1Char(*s)));
    }
    void post_enter() { post_key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); }
    // A double-click at character `col` of the first row of the text.
    void post_double_click(int col)
    {
        TextWindow* t = host->text_window();
        const QPointF at = t->viewport()->mapTo(host->frame(), QPoint(col * t->char_width() + 1, t->line_height() / 2));
        const QPointF global = host->frame()->mapToGlobal(at);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QCoreApplication::postEvent(window(), new QMouseEvent(type, at, at, global, Qt::LeftButton, held, Qt::NoModifier));
        }
    }
};

TEST_F(EventGateTest, TwoLinesInOneBurstGoOneToTheReadAndOneBeforeTheNextRecord)
{
    write_free_form(console(), {Item::of_text(" ENTER No. OF TIME STEPS")});
    post_text("2");
    post_enter();
    post_text("3");
    post_enter();

    EXPECT_EQ(read_line(), "2\r\n");
    // The Enter that released the read was the last event it took.
    EXPECT_EQ(lines(), (std::vector<std::string>{"  ENTER No. OF TIME STEPS", "2"}));
    EXPECT_EQ(host->event_gate().held_count(), 5u);  // with the release of that Enter

    // The next record attends first: the second line lands before it,
    // ended while no read waited.
    write_free_form(console(), {Item::of_text("HEADING")});
    EXPECT_EQ(host->event_gate().held_count(), 0u);
    EXPECT_EQ(lines(), (std::vector<std::string>{"  ENTER No. OF TIME STEPS", "2", "3", " HEADING"}));

    // It is never delivered: the next read waits for an Enter of its own.
    post_text("5");
    post_enter();
    EXPECT_EQ(read_line(), "5\r\n");
}

TEST_F(EventGateTest, MouseShortcutsAndPastesBehindTheEnterKeepTheirOrder)
{
    write_free_form(console(), {Item::of_text("hello world")});
    post_text("2");
    post_enter();
    // Cut is enabled only once the double-click has selected "hello", and
    // Paste only after the Cut: each shortcut is looked up when it is handled.
    post_double_click(3);
    post_key(Qt::Key_X, Qt::ControlModifier);
    post_key(Qt::Key_V, Qt::ControlModifier);
    post_key(Qt::Key_V, Qt::ControlModifier);
    post_enter();

    EXPECT_EQ(read_line(), "2\r\n");
    EXPECT_EQ(lines(), (std::vector<std::string>{" hello world", "2"}));

    host->attend_to_events();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello"));
    EXPECT_EQ(lines(), (std::vector<std::string>{"  world", "2", "hellohello"}));
    EXPECT_EQ(host->event_gate().held_count(), 0u);
}

TEST_F(EventGateTest, ABlankLineReleasesTheReadAndTheHeldEventsFeedTheNextOne)
{
    // The reader asks again after an empty line: the held events go to that
    // read one at a time, up to its Enter.
    post_enter();
    post_text("7");
    post_enter();
    post_text("8");
    post_enter();
    EXPECT_EQ(read_line(), "\r\n");
    EXPECT_EQ(read_line(), "7\r\n");
    EXPECT_EQ(lines(), (std::vector<std::string>{"", "7"}));
    EXPECT_EQ(host->event_gate().held_count(), 5u);  // with the release of that Enter
    host->attend_to_events();
    EXPECT_EQ(lines(), (std::vector<std::string>{"", "7", "8"}));
}

using Receiver = herd::test::UserEventCounter;

TEST_F(EventGateTest, AttendingLooksAtTheQueueOnlyWhenInputCameOrSomethingIsDue)
{
    using Clock = EventGate::Clock;
    EventGate& gate = host->event_gate();
    std::uint64_t bytes = 1;
    Clock::time_point deadline = Clock::time_point::max();
    gate.set_input_counter([&] { return bytes; });
    gate.set_deadline_source([&] { return deadline; });
    Receiver r;
    gate.attend();

    // Nothing came in and nothing is due: the posted event stays queued,
    // unless a frame has passed since the last look.
    Clock::time_point looked = Clock::now();
    QCoreApplication::postEvent(&r, new QEvent(QEvent::User));
    gate.attend();
    if (r.got != 0) {
        EXPECT_GE(Clock::now() - looked, EventGate::FRAME);
    }

    // Input counted: looked at and handled there.
    ++bytes;
    gate.attend();
    EXPECT_EQ(r.got, 1);

    // A paint that is due.
    QCoreApplication::postEvent(&r, new QEvent(QEvent::User));
    deadline = Clock::now();
    gate.attend();
    EXPECT_EQ(r.got, 2);
    deadline = Clock::time_point::max();

    // And at the latest a frame after the last look.
    QCoreApplication::postEvent(&r, new QEvent(QEvent::User));
    QTest::qSleep(20);
    gate.attend();
    EXPECT_EQ(r.got, 3);
}

}  // namespace
