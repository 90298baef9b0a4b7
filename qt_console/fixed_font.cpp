#include "qt_console/fixed_font.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>

namespace herd {

namespace {

bool drawn(int c)
{
    return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF);
}

QFont in_family(const QFont& font, const QString& family)
{
    QFont f = font;
    f.setFamilies({family});
    return f;
}

}  // namespace

bool has_equal_advances(const QFont& font)
{
    // Measured through the font as drawn: a character the family lacks comes
    // from a fallback family, and its advance counts too.
    const QFontMetricsF fm(font);
    const qreal advance = fm.horizontalAdvance(QChar(u' '));
    if (advance <= 0)
        return false;
    for (int c = 0x21; c <= 0xFF; ++c) {
        if (drawn(c) && fm.horizontalAdvance(QChar(static_cast<char16_t>(c))) != advance)
            return false;
    }
    return true;
}

QFont with_equal_advances(const QFont& font)
{
    if (has_equal_advances(font))
        return font;
    for (const char* name : {"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono"}) {
        const QString family = QString::fromLatin1(name);
        if (QFontDatabase::hasFamily(family) && has_equal_advances(in_family(font, family)))
            return in_family(font, family);
    }
    // Reached only where none of those is installed: a look at each family.
    for (const QString& family : QFontDatabase::families(QFontDatabase::Latin)) {
        if (has_equal_advances(in_family(font, family)))
            return in_family(font, family);
    }
    return font;
}

QFont console_fixed_font()
{
    return with_equal_advances(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

}  // namespace herd
