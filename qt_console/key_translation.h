// From a Qt key press to what the console is given: an edit key, characters
// to type, nothing at all, or nothing for the console (the key goes on to the
// frame, as Alt combinations must for the menu bar).
#pragma once

#include "console/console.h"

#include <QString>
#include <Qt>

#include <string>

namespace herd {

struct KeyTranslation {
    enum class Kind {
        pass_on,     // not the console's: left to the frame
        swallow,     // taken, and does nothing (a disabled shortcut)
        edit_key,    // an editing key without a character
        characters,  // bytes typed one at a time
    };
    Kind kind = Kind::pass_on;
    Key key = Key::left;     // edit_key only
    std::string characters;  // characters only; single Latin-1 bytes
};

// `key` is QKeyEvent::key(), `text` what the platform says the key types.
KeyTranslation translate_key(int key, Qt::KeyboardModifiers modifiers, const QString& text);

}  // namespace herd
