#include "qt_console/clipboard_text.h"

#include "qt_console/latin1.h"

#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <climits>

namespace herd {

namespace {
bool available(const QClipboard* clipboard, QClipboard::Mode mode)
{
    return clipboard && (mode == QClipboard::Clipboard || (mode == QClipboard::Selection && clipboard->supportsSelection()));
}
}  // namespace

std::string clipboard_latin1(QClipboard::Mode mode, std::size_t limit)
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!available(clipboard, mode))
        return {};
    const QMimeData* mime = clipboard->mimeData(mode);
    if (mime == nullptr)
        return {};
    const qsizetype most = static_cast<qsizetype>(std::min<std::size_t>(limit, INT_MAX / 4));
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
