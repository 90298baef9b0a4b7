// The frame's six keyboard shortcuts. The menu table binds them to its actions;
// the text window swallows them when their action is disabled, since Qt then
// hands the key on as a plain character (Ctrl+Z as code 26) that must never
// be typed.
#pragma once

#include <QKeyCombination>
#include <QKeyEvent>

#include <array>

namespace herd {

inline constexpr std::array<QKeyCombination, 6> SHORTCUT_KEYS = {
    QKeyCombination(Qt::ControlModifier, Qt::Key_Z),
    QKeyCombination(Qt::ControlModifier, Qt::Key_X),
    QKeyCombination(Qt::ControlModifier, Qt::Key_C),
    QKeyCombination(Qt::ControlModifier, Qt::Key_V),
    QKeyCombination(Qt::ShiftModifier, Qt::Key_F5),
    QKeyCombination(Qt::ShiftModifier, Qt::Key_F4),
};

// True when the key, with its modifiers (keypad flag aside), is one of the six.
inline bool is_shortcut_key(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    const QKeyCombination pressed(mods, static_cast<Qt::Key>(event.key()));
    for (const QKeyCombination& k : SHORTCUT_KEYS)
        if (k == pressed)
            return true;
    return false;
}

}  // namespace herd
