#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>

namespace herd {

namespace {

// Qt writes a shortcut's key names through its translations: under de_DE the
// menus would read "Strg+Z" and "Umschalt+F5", where the frame's menus carry
// the keys as the program names them.
class QtTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override
    {
        if (context != nullptr && std::strcmp(context, "QShortcut") == 0)
            return {};
        return QTranslator::translate(context, source, disambiguation, n);
    }
};

}  // namespace

bool load_qt_translations()
{
    // Owned by the application: herd ends with std::exit from inside the
    // event loop, and the translator must outlive every dialog until then.
    auto* translator = new QtTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace herd
