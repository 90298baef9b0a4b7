// The console's characters are single bytes, Latin-1: byte b is the
// character b. These are the two ways between them and Qt's text.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace herd {

// Qt's text as the console's bytes: a character outside Latin-1 becomes '?'.
std::string to_latin1(const QString& text);

// The console's bytes as Qt's text.
inline QString from_latin1(std::string_view bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace herd
