// A line longer than the view: the keys that scroll it sideways move the
// cells already drawn instead of drawing them all again, and what is on the
// screen afterwards must be what a fresh paint of the same state shows. On
// the offscreen platform, whose window keeps the pixels it was handed.
#include "tests/support/qt_test_host.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <string>

using namespace herd;

namespace {

class TextWindowSideways : public herd::test::QtHostFixture {
protected:
    // What the window shows in the console's view now, after the pending
    // paint, against a paint of the view from nothing.
    void expect_screen_is_a_fresh_paint(const std::string& step)
    {
        text()->flush();
        QCoreApplication::processEvents();
        QWidget* vp = text()->viewport();
        QWidget* top = vp->window();
        const QPoint at = vp->mapTo(top, QPoint(0, 0));
        const QImage shown = top->screen()
                                 ->grabWindow(top->winId(), at.x(), at.y(), vp->width(), vp->height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        const QImage fresh = vp->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), fresh.size()) << step;
        int differ = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                differ += shown.pixel(x, y) != fresh.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differ, 0) << step << ": pixels unlike a fresh paint, first column " << console().first_col();
    }
};

TEST_F(TextWindowSideways, ScrollingALongLineShowsWhatAFreshPaintShows)
{
    for (int i = 0; i < 3; ++i)
        console().console_write("          1          1          1          2\r\n", 46);
    const int cols = console().cols_fit();
    ASSERT_GT(cols, 4);
    // Typed one key at a time past the right edge: each scrolls by a column.
    for (int i = 0; i < cols + 12; ++i) {
        console().key_char(static_cast<unsigned char>('a' + i % 26));
        if (i >= cols - 2)
            expect_screen_is_a_fresh_paint("typed " + std::to_string(i + 1));
    }
    ASSERT_GT(console().first_col(), 0) << "the line never scrolled sideways";
    struct {
        const char* label;
        Key key;
        int times;
    } const steps[] = {
        {"Left across the left edge", Key::left, cols + 3},
        {"Right back", Key::right, 5},
        {"Home", Key::home, 1},
        {"End", Key::end, 1},
    };
    for (const auto& s : steps) {
        for (int i = 0; i < s.times; ++i) {
            console().key(s.key);
            expect_screen_is_a_fresh_paint(std::string(s.label) + " " + std::to_string(i + 1));
            if (HasFailure())
                return;
        }
    }
    // A new line resets the view to the first column.
    console().console_write("          4          1          1          2\r\n", 46);
    EXPECT_EQ(console().first_col(), 0);
    expect_screen_is_a_fresh_paint("a new line");
}

}  // namespace
