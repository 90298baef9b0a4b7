// What the console's window shows after a change, drawn in part (rows moved
// by a scroll, the damaged rows and cells painted again), is what a fresh
// paint of the whole window gives for the same state; and a selection shows
// as many white-on-blue cells as it holds characters. On the offscreen
// platform, whose screen is the windows' own pixels as last handed over.
#include "qt_console/text_window.h"
#include "tests/support/qt_test_host.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>

#include <functional>
#include <string>

using namespace herd;

namespace {

class TextWindowPicture : public herd::test::QtHostFixture {
protected:
    // The viewport's pixels on the screen, as its paints so far left them.
    QImage shown()
    {
        QWidget* vp = text()->viewport();
        const QPoint at = vp->mapTo(host->frame(), QPoint(0, 0));
        const QPixmap p = QGuiApplication::primaryScreen()->grabWindow(host->frame()->winId(), at.x(), at.y(),
                                                                       vp->width(), vp->height());
        return p.toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The same state painted whole, into an image of its own.
    QImage painted_whole() { return text()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Changes drawn as the event loop draws them, then handed to the screen.
    void settle()
    {
        text()->flush();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Cells in view on the selection's line whose paper is the selection's
    // blue (each cell's top left pixel, above any glyph).
    int blue_cells(const QImage& image)
    {
        const Selection& sel = console().selection();
        if (sel.line < console().first_row())
            return 0;
        const int y = (sel.line - console().first_row()) * text()->line_height();
        int n = 0;
        for (int x = 0; x + text()->char_width() <= image.width() && y < image.height(); x += text()->char_width())
            n += image.pixel(x, y) == qRgb(0, 0, 255) ? 1 : 0;
        return n;
    }

    // Cells in view filled black as the caret's is (top left pixel again).
    int black_cells(const QImage& image)
    {
        int n = 0;
        for (int y = 0; y + text()->line_height() <= image.height(); y += text()->line_height())
            for (int x = 0; x + text()->char_width() <= image.width(); x += text()->char_width())
                n += image.pixel(x, y) == qRgb(0, 0, 0) ? 1 : 0;
        return n;
    }

    QScrollBar* rows_bar() { return text()->verticalScrollBar(); }
    QScrollBar* cols_bar() { return text()->horizontalScrollBar(); }
};

TEST_F(TextWindowPicture, WhatIsShownAfterEachChangeIsAFreshPaintOfIt)
{
    // Lines told apart in every column, and one wider than the window.
    for (int i = 0; i < 60; ++i) {
        std::string line = "  LINE " + std::to_string(i) + " ";
        for (int k = 0; k < 10 + i % 7; ++k)
            line += static_cast<char>('A' + (i * 3 + k) % 26);
        write(line);
    }
    write(std::string(200, '=') + "#");
    write("  ENTER No. OF TIME STEPS");
    const int tail = console().store().line_count() - 3;

    struct Step {
        const char* label;
        std::function<void()> change;
        int selected;  // cells the selection holds afterwards
    };
    const Step steps[] = {
        {"the end in view", [] {}, 0},
        {"typed", [&] { for (char c : std::string("12345")) console().key_char(static_cast<unsigned char>(c)); }, 0},
        {"caret left", [&] { console().key(Key::left); console().key(Key::left); }, 0},
        {"caret right", [&] { console().key(Key::right); }, 0},
        {"three rows up", [&] { rows_bar()->setValue(rows_bar()->value() - 3); }, 0},
        {"one row up", [&] { rows_bar()->setValue(rows_bar()->value() - 1); }, 0},
        {"two rows down", [&] { rows_bar()->setValue(rows_bar()->value() + 2); }, 0},
        {"selection made",
         [&] {
             console().mouse_press(tail, 2);
             console().mouse_drag(tail, 9);
         },
         7},
        {"selection grown", [&] { console().mouse_drag(tail, 14); }, 12},
        {"selection shrunk", [&] { console().mouse_drag(tail, 5); }, 3},
        {"one row down, the selection with it", [&] { rows_bar()->setValue(rows_bar()->value() + 1); }, 3},
        {"a page up", [&] { console().key(Key::page_up); }, -1},
        {"a row up from the top of the page", [&] { rows_bar()->setValue(rows_bar()->value() - 1); }, -1},
        {"sideways", [&] { cols_bar()->setValue(cols_bar()->value() + 5); }, -1},
        {"back", [&] { cols_bar()->setValue(0); }, -1},
        {"the end again, a key typed", [&] { console().key_char('6'); }, -1},
        {"deleted back", [&] { console().key_char('\b'); console().key_char('\b'); }, -1},
        {"a line written", [&] { write("  NEXT"); }, -1},
    };
    settle();
    for (const Step& s : steps) {
        s.change();
        settle();
        const QImage screen = shown();
        const QImage whole = painted_whole();
        ASSERT_EQ(screen.size(), whole.size()) << s.label;
        ASSERT_FALSE(screen.isNull()) << s.label;
        int differ = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                differ += screen.pixel(x, y) != whole.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differ, 0) << s.label << ": pixels that a fresh paint draws otherwise";
        // One caret, where the caret is, or none when it is out of view.
        const int caret_line = console().caret_row() - console().first_row();
        const int caret_col = console().caret_pos() - console().first_col();
        const bool caret_in_view = caret_line >= 0 && caret_line < whole.height() / text()->line_height() &&
                                   caret_col >= 0 && caret_col < whole.width() / text()->char_width();
        EXPECT_EQ(black_cells(screen), caret_in_view ? 1 : 0) << s.label;
        if (caret_in_view) {
            EXPECT_EQ(screen.pixel(caret_col * text()->char_width(), caret_line * text()->line_height()), qRgb(0, 0, 0))
                << s.label;
        }
        if (s.selected >= 0) {
            const Selection& sel = console().selection();
            EXPECT_EQ(sel.end - sel.begin, s.selected) << s.label;
            EXPECT_EQ(blue_cells(whole), s.selected) << s.label;
        }
    }
}

}  // namespace
