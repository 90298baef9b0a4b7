#include "qt_console/clipboard_text.h"

#include "console/line_entry.h"

#include <QGuiApplication>

namespace herd {

std::string to_latin1(const QString& text)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (char32_t c : text.toUcs4())
        out.push_back(c <= 0xFF ? static_cast<char>(static_cast<unsigned char>(c)) : '?');
    return out;
}

namespace {
bool available(const QClipboard* clipboard, QClipboard::Mode mode)
{
    return clipboard && (mode == QClipboard::Clipboard || (mode == QClipboard::Selection && clipboard->supportsSelection()));
}
}  // namespace

std::string clipboard_latin1(QClipboard::Mode mode)
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!available(clipboard, mode))
        return {};
    // A paste uses at most PASTE_LIMIT characters, so only those are
    // converted, whatever the clipboard holds. A character takes one or two
    // UTF-16 units: twice the limit in units holds at least the limit in
    // characters, and a pair cut at the end lies past what is used.
    return to_latin1(clipboard->text(mode).left(2 * LineEntry::PASTE_LIMIT));
}

void set_clipboard_latin1(std::string_view text, QClipboard::Mode mode)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (available(clipboard, mode))
        clipboard->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), mode);
}

}  // namespace herd
