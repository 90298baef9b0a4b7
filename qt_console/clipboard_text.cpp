#include "qt_console/clipboard_text.h"

#include "qt_console/latin1.h"
#include "qt_console/x11_selection.h"

#include <QGuiApplication>
#include <QMimeData>
#include <qguiapplication_platform.h>

#include <algorithm>
#include <climits>

namespace herd {

namespace {
bool available(const QClipboard* clipboard, QClipboard::Mode mode)
{
    return clipboard && (mode == QClipboard::Clipboard || (mode == QClipboard::Selection && clipboard->supportsSelection()));
}

std::size_t most_characters(std::size_t limit)
{
    return std::min<std::size_t>(limit, INT_MAX / 4);
}

// Decoded as Qt's clipboard decodes the same target: one NUL that ends the
// whole text of X's own string types is dropped, UTF-8 bytes are decoded by
// QString, STRING is Latin-1 already.
std::string from_x11(const X11SelectionText& text, std::size_t limit)
{
    std::string_view bytes = text.bytes;
    if (text.whole && text.encoding != X11SelectionText::UTF8_PLAIN && !bytes.empty() && bytes.back() == '\0')
        bytes.remove_suffix(1);
    std::string out = text.encoding == X11SelectionText::LATIN1
                          ? std::string(bytes)
                          : to_latin1(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (out.size() > limit)
        out.resize(limit);
    return out;
}
}  // namespace

std::string clipboard_latin1(QClipboard::Mode mode, std::size_t limit)
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!available(clipboard, mode))
        return {};
    // Another X client's text is asked for straight from its owner, only as
    // far as a paste uses it (the same bound on the UTF-8 bytes as below;
    // one byte more of Latin-1 tells whether a NUL ends the whole text).
    // Our own goes through Qt, which holds it already, and so does all of
    // it when Qt was given another display than $DISPLAY.
    const bool ours = mode == QClipboard::Clipboard ? clipboard->ownsClipboard() : clipboard->ownsSelection();
    if (!ours && QGuiApplication::platformName() == QLatin1String("xcb")) {
        const std::size_t most = most_characters(limit);
        const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* qt_display = x11 ? x11->connection() : nullptr;
        if (const auto text =
                read_x11_selection(mode == QClipboard::Clipboard, 4 * most, most + 1, SELECTION_PATIENCE_MS, qt_display))
            return from_x11(*text, limit);
    }
    return qt_clipboard_latin1(mode, limit);
}

std::string qt_clipboard_latin1(QClipboard::Mode mode, std::size_t limit)
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!available(clipboard, mode))
        return {};
    const QMimeData* mime = clipboard->mimeData(mode);
    if (mime == nullptr)
        return {};
    const auto most = static_cast<qsizetype>(most_characters(limit));
    std::string out;
    // Text offered as UTF-8 comes over as those bytes, never made into a
    // QString: only the bytes of the first `limit` characters are decoded. A
    // character takes one to four bytes, or one when it is not valid UTF-8,
    // so 4 * limit bytes hold at least `limit` characters, and a character
    // cut at the end lies past what is used.
    if (const QString utf8 = QStringLiteral("text/plain;charset=utf-8"); mime->hasFormat(utf8)) {
        const QByteArray bytes = mime->data(utf8);
        out = to_latin1(QString::fromUtf8(bytes.first(std::min(bytes.size(), 4 * most))));
    } else {
        // Plain text without a character set is decoded by Qt itself, which
        // it does for QMimeData::data() as well (and encodes again as UTF-8):
        // the text is taken as it is, shared, and only its first characters
        // are converted. A character takes one or two UTF-16 units.
        out = to_latin1(mime->text().left(2 * most));
    }
    if (out.size() > limit)
        out.resize(limit);
    return out;
}

void set_clipboard_latin1(std::string_view text, QClipboard::Mode mode)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (available(clipboard, mode))
        clipboard->setText(from_latin1(text), mode);
}

}  // namespace herd
