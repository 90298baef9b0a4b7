/*
 * Narrows Qt text to one byte per code point, so a surrogate pair gives one '?', not two.
 */
#include "qt_console/latin1.h"

#include <QList>

namespace herd {

std::string to_latin1(const QString& text)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (char32_t c : text.toUcs4())
        out.push_back(c <= 0xFF ? static_cast<char>(static_cast<unsigned char>(c)) : '?');
    return out;
}

}  // namespace herd
