// The clipboard and the primary selection in the console's single bytes.
#pragma once

#include <QClipboard>
#include <QString>

#include <string>
#include <string_view>

namespace herd {

// `text` as the console's single bytes: a character outside Latin-1 becomes
// '?'.
std::string to_latin1(const QString& text);

// The plain text that `mode` holds, as far as a paste can use it (its first
// LineEntry::PASTE_LIMIT characters at least), in single bytes. Empty where
// the platform has no such clipboard.
std::string clipboard_latin1(QClipboard::Mode mode);

// Hand `text` to `mode`; nothing where the platform has no such clipboard.
void set_clipboard_latin1(std::string_view text, QClipboard::Mode mode);

}  // namespace herd
