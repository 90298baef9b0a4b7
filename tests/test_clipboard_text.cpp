// Paste's text taken from the clipboard: text offered as UTF-8 comes as bytes
// and only the first characters a paste can use are decoded. On the offscreen
// platform, with the clipboard set here.
#include "console/console.h"
#include "frame/qt_host.h"
#include "qt_console/clipboard_text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <string>

using namespace herd;

namespace {

const QString UTF8_PLAIN = QStringLiteral("text/plain;charset=utf-8");

void offer_utf8(const QByteArray& bytes)
{
    auto* mime = new QMimeData;
    mime->setData(UTF8_PLAIN, bytes);
    QGuiApplication::clipboard()->setMimeData(mime);
}

TEST(ClipboardText, Utf8BytesGiveTheirFirstCharactersAsSingleBytes)
{
    const std::size_t limit = Console::PASTE_LIMIT;
    const QByteArray cow("\xf0\x9f\x90\x84");  // four bytes, one character
    struct {
        const char* label;
        QByteArray offered;
        std::string expected;
    } const cases[] = {
        {"one-byte characters", QByteArray(3 * limit, 'a') + "z", std::string(limit, 'a')},
        {"four-byte characters", cow.repeated(3 * limit), std::string(limit, '?')},
        {"two-byte Latin-1 up to a four-byte one at the limit",
         QByteArray("\xc3\xa9").repeated(limit - 1) + cow + "bbb", std::string(limit - 1, '\xe9') + "?"},
        {"bytes that are not UTF-8", QByteArray("\xff\xfe" "ab"), "??ab"},
        {"shorter than the limit, with a carriage return", QByteArray("12\r34"), "12\r34"},
        {"nothing", QByteArray(), ""},
    };
    QtHost host;
    for (const auto& c : cases) {
        offer_utf8(c.offered);
        EXPECT_EQ(host.clipboard_text(), c.expected) << c.label;
    }
}

// What Qt gives as text when no UTF-8 is offered, its first characters only;
// nothing at all when the clipboard holds no text.
TEST(ClipboardText, PlainTextAndNoText)
{
    QGuiApplication::clipboard()->setText(QString(5000, QLatin1Char('x')) + "y");
    EXPECT_EQ(clipboard_latin1(QClipboard::Clipboard, 3), "xxx");
    EXPECT_EQ(clipboard_latin1(QClipboard::Clipboard, 0), "");

    auto* image_only = new QMimeData;
    image_only->setData(QStringLiteral("image/png"), QByteArray("\x89PNG"));
    QGuiApplication::clipboard()->setMimeData(image_only);
    EXPECT_EQ(clipboard_latin1(QClipboard::Clipboard, 10), "");
}

}  // namespace
