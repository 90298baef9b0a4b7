// The clipboard and the primary selection in the console's single bytes.
#pragma once

#include "console/line_entry.h"

#include <QClipboard>

#include <cstddef>
#include <string>
#include <string_view>

namespace herd {

// The first `limit` characters of the plain text that `mode` holds, as single
// bytes (a character outside Latin-1 becomes '?'); only those are converted,
// whatever it holds. Empty where the platform has no such clipboard. On X11
// another program's text is read from its owner only as far as that.
std::string clipboard_latin1(QClipboard::Mode mode, std::size_t limit = LineEntry::PASTE_LIMIT);

// The same taken through Qt's clipboard, which on X11 first fetches and
// decodes the whole of another program's text: for our own clipboard, for
// platforms other than X11 and for targets the reader of X11 does not read.
std::string qt_clipboard_latin1(QClipboard::Mode mode, std::size_t limit = LineEntry::PASTE_LIMIT);

// Hand `text` to `mode`; nothing where the platform has no such clipboard.
void set_clipboard_latin1(std::string_view text, QClipboard::Mode mode);

}  // namespace herd
