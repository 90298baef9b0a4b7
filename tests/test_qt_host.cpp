// The Qt host: the clipboard as the console takes it, on the offscreen platform.
#include "frame/about_box.h"
#include "frame/main_window.h"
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


// Only the characters a paste uses are converted, and they are the first
// PASTE_LIMIT characters whether they take one UTF-16 unit or two.
TEST(Latin1, ClipboardGivesItsFirstCharactersOnly)
{
    const QString cow = QString::fromUtf8("\xf0\x9f\x90\x84");  // two UTF-16 units
    const std::size_t limit = Console::PASTE_LIMIT;
    struct {
        const char* label;
        QString clipboard;
        std::string first;  // what the first PASTE_LIMIT bytes must be
    } const cases[] = {
        {"one-unit characters", QString(3 * Console::PASTE_LIMIT, QLatin1Char('a')) + "z", std::string(limit, 'a')},
        {"two-unit characters", cow.repeated(3 * Console::PASTE_LIMIT), std::string(limit, '?')},
        {"a pair at the limit", QString(Console::PASTE_LIMIT - 1, QChar(0xe9)) + cow + "bbb",
         std::string(limit - 1, '\xe9') + "?"},
        {"shorter than the limit", QStringLiteral("12\r34"), "12\r34"},
    };
    QtHost host;
    for (const auto& c : cases) {
        QGuiApplication::clipboard()->setText(c.clipboard);
        const std::string got = host.clipboard_text();
        ASSERT_GE(got.size(), c.first.size()) << c.label;
        EXPECT_EQ(got.substr(0, limit), c.first) << c.label;
        EXPECT_LE(got.size(), 2 * limit) << c.label << ": converted more than a paste can use";
    }
}
