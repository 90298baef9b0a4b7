#include "qt_console/key_translation.h"

#include "qt_console/latin1.h"
#include "qt_console/menu_table.h"

#include <QList>

namespace herd {

namespace {

struct KeyMap {
    Qt::Key qt;
    Key key;
};

constexpr KeyMap EDIT_KEYS[] = {
    {Qt::Key_Left, Key::left},       {Qt::Key_Right, Key::right},   {Qt::Key_Insert, Key::insert},
    {Qt::Key_Delete, Key::del},      {Qt::Key_Home, Key::home},     {Qt::Key_End, Key::end},
    {Qt::Key_PageUp, Key::page_up},  {Qt::Key_PageDown, Key::page_down},
    {Qt::Key_Up, Key::up},           {Qt::Key_Down, Key::down},
};

KeyTranslation typed(std::string bytes)
{
    return {KeyTranslation::Kind::characters, Key::left, std::move(bytes)};
}

}  // namespace

KeyTranslation translate_key(int key, Qt::KeyboardModifiers mods, const QString& text)
{
    // A shortcut reaches the text window only when its command is disabled,
    // and Qt then hands it on as a plain character (Ctrl+Z as code 26) that
    // must never be typed.
    if (is_shortcut_key(key, mods))
        return {KeyTranslation::Kind::swallow, Key::left, {}};
    for (const KeyMap& m : EDIT_KEYS)
        if (key == m.qt)
            return {KeyTranslation::Kind::edit_key, m.key, {}};
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return typed((mods & Qt::ControlModifier) ? "\n" : "\r");
    case Qt::Key_Backspace:
        return typed("\b");
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return typed("\t");
    case Qt::Key_Escape:
        return typed("\x1b");
    default:
        break;
    }
    // Ctrl with a letter is that letter's control code, whatever text the
    // platform attaches to it.
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return typed(std::string(1, static_cast<char>(key - Qt::Key_A + 1)));
    // Alt combinations belong to the menu bar, as on other desktops.
    if (text.isEmpty() || ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier)))
        return {};
    return typed(to_latin1(text));
}

}  // namespace herd
