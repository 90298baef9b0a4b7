// When the console's window paints: a change to a still screen at once, a
// change within a frame of the last paint at the end of that frame, so that a
// burst of lines costs one paint per frame; the frame's first picture with the
// first line. On the offscreen platform.
#include "console/output_record.h"
#include "frame/main_window.h"
#include "qt_console/text_window.h"
#include "tests/support/paint_counter.h"
#include "tests/support/qt_test_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWindow>

#include <string>

using namespace herd;
using herd::test::PaintCounter;

namespace {

class TextWindowPaint : public herd::test::QtHostFixture {
protected:
    using Clock = TextWindow::Clock;

    // Everything drawn, then a rest of more than a frame with no event
    // handled: the screen is still.
    void come_to_rest()
    {
        text()->flush();
        QCoreApplication::processEvents();
        QTest::qSleep(2 * std::chrono::duration_cast<std::chrono::milliseconds>(TextWindow::FRAME).count());
    }

    // A key as the window system hands it over, taken at the console's
    // attend point.
    void type(char c)
    {
        QWindow* w = host->frame()->windowHandle();
        const QString s = QString(QLatin1Char(c));
        const auto key = static_cast<Qt::Key>(s.toUpper().at(0).unicode());
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, s));
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, s));
        host->attend_to_events();
    }

    std::string last_line() { return std::string(console().store().line(console().store().line_count() - 1)); }
};

TEST_F(TextWindowPaint, AKeyToAStillScreenIsPaintedAtOnceAndTheNextWithinAFrameWaits)
{
    come_to_rest();
    PaintCounter counter(text()->viewport());

    // Painted within the attend point that took the key: no paint is left
    // pending for a timer.
    type('a');
    const Clock::time_point painted = Clock::now();
    ASSERT_EQ(last_line(), "a");
    EXPECT_GE(counter.paints, 1);
    EXPECT_EQ(text()->paint_due(), Clock::time_point::max());

    // The next key within that frame waits for its end (unless this machine
    // took longer than a frame to get here).
    const int after_first = counter.paints;
    type('b');
    ASSERT_EQ(last_line(), "ab");
    if (Clock::now() - painted < TextWindow::FRAME) {
        EXPECT_EQ(counter.paints, after_first);
        EXPECT_NE(text()->paint_due(), Clock::time_point::max());
        EXPECT_LE(text()->paint_due(), painted + TextWindow::FRAME);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > after_first; }));
    EXPECT_EQ(text()->paint_due(), Clock::time_point::max());
}

// The run's own lines take the same way: the first prompt after a rest is on
// screen when its attend point returns, and a burst of rows costs one paint
// for each frame it lasts, plus the first and the last.
TEST_F(TextWindowPaint, ALineAfterARestIsPaintedAtOnceAndABurstOncePerFrame)
{
    come_to_rest();
    PaintCounter counter(text()->viewport());
    write_free_form(console(), {Item::of_text(" ENTER No. OF TIME STEPS")});
    EXPECT_GE(counter.paints, 1);
    EXPECT_EQ(text()->paint_due(), Clock::time_point::max());

    come_to_rest();
    counter.paints = 0;
    const Clock::time_point start = Clock::now();
    for (int year = 1; year <= 2000; ++year)
        write_with_pattern(console(), TABLE_ROW_PATTERN, {year, year, year, 2 * year});
    const auto frames = (Clock::now() - start) / TextWindow::FRAME;
    EXPECT_TRUE(QTest::qWaitFor([&] { return text()->paint_due() == Clock::time_point::max(); }));
    QCoreApplication::processEvents();
    EXPECT_GE(counter.paints, 1);
    EXPECT_LE(counter.paints, 2 + frames) << "paints for a burst of " << frames << " frames";
}

// Start-up: the frame's first picture waits for the first line and carries
// it; with no line coming it is painted a frame later all the same.
TEST_F(TextWindowPaint, TheFirstPictureCarriesTheFirstLine)
{
    QWidget* frame = host->frame();
    PaintCounter counter(text()->viewport());
    text()->hold_first_picture();
    const Clock::time_point held = Clock::now();
    EXPECT_FALSE(frame->updatesEnabled());
    host->attend_to_events();
    if (Clock::now() - held < TextWindow::FRAME) {
        EXPECT_FALSE(frame->updatesEnabled());
        EXPECT_EQ(counter.paints, 0);
    }

    write_free_form(console(), {Item::of_text(" ENTER No. OF TIME STEPS")});
    EXPECT_TRUE(frame->updatesEnabled());
    EXPECT_GE(counter.paints, 1);
    EXPECT_EQ(text()->paint_due(), Clock::time_point::max());
}

TEST_F(TextWindowPaint, TheFirstPictureWaitsAFrameAtMost)
{
    text()->hold_first_picture();
    EXPECT_FALSE(host->frame()->updatesEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return host->frame()->updatesEnabled(); }));
}

}  // namespace
