// Qt's own words in the user's language: the file and print dialogs, the
// standard buttons, the text fields' context menus. herd's own texts are
// none of them and stay as they are.
#pragma once

namespace herd {

// Installs Qt's translations for the user's locale (Qt's qtbase catalogue
// from its translations folder) in the running application, leaving out the
// names of keys, so that the menus show "Ctrl+Z" and "Shift+F5" in every
// locale. Nothing happens where the locale has no catalogue. Returns whether
// one was installed. A QCoreApplication must exist.
bool load_qt_translations();

}  // namespace herd
