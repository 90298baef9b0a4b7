// The console's text window: keys become the console's codes, the view follows its size.
#include "frame/about_box.h"
#include "frame/main_window.h"
#include "frame/print_console.h"
#include "frame/qt_host.h"
#include "app/start_console_host.h"
#include "frame/text_sub_window.h"
#include "qt_console/text_window.h"
#include "tests/support/qt_test_host.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QScrollBar>
#include <QDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QFileDialog>
#include <QTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace herd;

namespace {

using TextWindowTest = herd::test::QtHostFixture;

}  // namespace

// The cases run one after another on the same console, with no Enter between them, so each relies
// on the prompt written before it to get a fresh line.
TEST_F(TextWindowTest, KeysBecomeTheConsolesCodes)
{
    struct Case {
        const char* label;
        std::function<void(QWidget*)> keys;
        std::string line;  // the line being typed afterwards
    };
    const Case cases[] = {
        {"letters", [](QWidget* w) { QTest::keyClicks(w, "ab1"); }, "ab1"},
        {"disabled Ctrl+Z, Ctrl+X, Ctrl+C, Ctrl+V type nothing",
         [](QWidget* w) {
             QTest::keyClicks(w, "a");
             // Typed between "a" and "b", so a control code that slipped through would show up in
             // the middle of the line.
             for (Qt::Key k : {Qt::Key_Z, Qt::Key_X, Qt::Key_C, Qt::Key_V})
                 QTest::keyClick(w, k, Qt::ControlModifier);
             QTest::keyClicks(w, "b");
         },
         "ab"},
        {"Ctrl+Enter is a line feed",
         [](QWidget* w) {
             QTest::keyClicks(w, "12");
             // The line feed goes into the line being typed and does not end it: "12\n34" is still
             // one line of the store.
             QTest::keyClick(w, Qt::Key_Return, Qt::ControlModifier);
             QTest::keyClicks(w, "34");
         },
         "12\n34"},
        {"Escape and Ctrl+A are inserted",
         [](QWidget* w) {
             QTest::keyClick(w, Qt::Key_Escape);
             QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
         },
         "\x1b\x01"},
        {"Tab to the next multiple of 8",
         [](QWidget* w) {
             QTest::keyClicks(w, "abc");
             // The caret stands at column 3 after "abc", so five spaces bring it to column 8,
             // where the "x" lands.
             QTest::keyClick(w, Qt::Key_Tab);
             QTest::keyClicks(w, "x");
         },
         "abc     x"},
        {"Backspace, Left, Delete, Insert",
         [](QWidget* w) {
             QTest::keyClicks(w, "abcd");
             // Backspace leaves "abc", two Lefts put the caret before "b", Delete takes the "b",
             // and Insert puts a space at the caret instead of switching a typing mode.
             QTest::keyClick(w, Qt::Key_Backspace);
             QTest::keyClick(w, Qt::Key_Left);
             QTest::keyClick(w, Qt::Key_Left);
             QTest::keyClick(w, Qt::Key_Delete);
             QTest::keyClick(w, Qt::Key_Insert);
         },
         "a c"},
        {"Latin-1 kept, anything beyond becomes ?",
         [](QWidget* w) {
             // Sent as a hand-made event because the text matters here, not the key. U+00E9 fits
             // Latin-1 and stays the single byte E9; U+20AC below does not fit and becomes "?".
             QKeyEvent e1(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\xc3\xa9"));
             QCoreApplication::sendEvent(w, &e1);
             QKeyEvent e2(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\xe2\x82\xac"));
             QCoreApplication::sendEvent(w, &e2);
         },
         "\xe9?"},
    };
    for (const Case& c : cases) {
        write("prompt");
        c.keys(text());
        EXPECT_EQ(last_line(), c.line) << c.label;
        // The prompt being next to last shows that the keys made exactly one line and left the one
        // above untouched.
        EXPECT_EQ(console().store().line(console().store().line_count() - 2), "prompt") << c.label;
    }
}

TEST_F(TextWindowTest, ScrollBarsFollowTheView)
{
    for (int i = 0; i < 100; ++i)
        write("row " + std::to_string(i));
    // Brings the scroll bar up to date now, without waiting for a paint.
    text()->flush();
    EXPECT_EQ(text()->verticalScrollBar()->maximum(), console().max_first_row());
    EXPECT_EQ(text()->verticalScrollBar()->value(), console().first_row());
    // Without this the two checks above could pass with every value at zero, when all rows fit.
    EXPECT_GT(console().first_row(), 0);

    text()->verticalScrollBar()->setValue(3);  // the user scrolls back
    EXPECT_EQ(console().first_row(), 3);
    write("newest");
    text()->flush();
    EXPECT_EQ(console().first_row(), console().max_first_row());
    EXPECT_EQ(text()->verticalScrollBar()->value(), console().first_row());
}

// Maximizing, restoring and shrinking the sub-window change the rows that
// fit; a view at the end keeps the caret row in sight through each.
TEST_F(TextWindowTest, SubWindowSizeChangesKeepTheEndInView)
{
    for (int i = 0; i < 40; ++i)
        write("row " + std::to_string(i));
    auto* sub = host->frame()->findChild<QMdiSubWindow*>();
    ASSERT_NE(sub, nullptr);
    // The order counts: each step must change the row count left by the one before, so "restored"
    // only means something after "maximized".
    struct {
        const char* label;
        std::function<void()> change;
    } const steps[] = {
        {"maximized", [&] { sub->showMaximized(); }},
        {"restored", [&] { sub->showNormal(); }},
        {"made small", [&] { sub->resize(262, 218); }},
        {"made large", [&] { sub->resize(900, 700); }},
    };
    int rows_before = console().rows_fit();
    for (const auto& step : steps) {
        step.change();
        // Lets pending resize and layout events arrive before the flush, so the checks see the new
        // size.
        QCoreApplication::processEvents();
        text()->flush();
        EXPECT_NE(console().rows_fit(), rows_before) << step.label << ": the rows that fit should change";
        rows_before = console().rows_fit();
        EXPECT_EQ(console().first_row(), console().max_first_row()) << step.label;
        // With first row 30 and 11 rows fitting, rows 30 to 40 are visible, so a caret on row 41
        // would fail.
        EXPECT_LT(console().caret_row(), console().first_row() + console().rows_fit()) << step.label;
        EXPECT_EQ(text()->verticalScrollBar()->value(), console().first_row()) << step.label;
    }
}
