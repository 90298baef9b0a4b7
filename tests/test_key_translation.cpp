// Qt key presses to the console's key codes and characters, without a window.
#include "qt_console/key_translation.h"

#include <gtest/gtest.h>

using namespace herd;

namespace {

using Kind = KeyTranslation::Kind;

// One row of the table: a key press as Qt reports it, then the translation expected. The edit key
// is compared only when the kind is edit_key, so the other rows carry Key::left as a filler. The
// characters are compared in every row, so rows that type nothing must leave them empty.
struct Case {
    const char* label;
    int key;
    Qt::KeyboardModifiers mods;
    const char* text;  // UTF-8, as the platform attaches it
    Kind kind;
    Key edit_key;
    std::string characters;
};

// Short names that keep each row of the table on one line; rows combine them with |, as in CTRL |
// ALT.
const Qt::KeyboardModifiers NONE = Qt::NoModifier;
const Qt::KeyboardModifiers CTRL = Qt::ControlModifier;
const Qt::KeyboardModifiers SHIFT = Qt::ShiftModifier;
const Qt::KeyboardModifiers ALT = Qt::AltModifier;

}  // namespace

TEST(KeyTranslation, TableOfKeys)
{
    // Several rows hold only if the key and modifiers count before the text. Delete arrives with
    // text "\x7f" but must be an edit key, and Ctrl+A has no text yet gives 1, the letter's place
    // in the alphabet, as Z gives 26 (0x1a). Shift decides between Ctrl+Z, swallowed despite its
    // text, and Ctrl+Shift+Z, which types. Alt alone passes "f" on, while Ctrl with Alt types "@".
    const Case cases[] = {
        {"letter", Qt::Key_A, NONE, "a", Kind::characters, Key::left, "a"},
        {"capital with Shift", Qt::Key_A, SHIFT, "A", Kind::characters, Key::left, "A"},
        {"digit on the keypad", Qt::Key_7, Qt::KeypadModifier, "7", Kind::characters, Key::left, "7"},
        {"Latin-1 kept", Qt::Key_unknown, NONE, "\xc3\xa9", Kind::characters, Key::left, "\xe9"},
        {"beyond Latin-1 is ?", Qt::Key_unknown, NONE, "\xe2\x82\xac", Kind::characters, Key::left, "?"},
        {"two characters from one key", Qt::Key_unknown, NONE, "a\xf0\x9f\x90\x84", Kind::characters, Key::left, "a?"},
        {"Enter", Qt::Key_Return, NONE, "\r", Kind::characters, Key::left, "\r"},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", Kind::characters, Key::left, "\r"},
        {"Ctrl+Enter is a line feed", Qt::Key_Return, CTRL, "", Kind::characters, Key::left, "\n"},
        {"Backspace", Qt::Key_Backspace, NONE, "\b", Kind::characters, Key::left, "\b"},
        {"Tab", Qt::Key_Tab, NONE, "\t", Kind::characters, Key::left, "\t"},
        {"Shift+Tab is a tab too", Qt::Key_Backtab, SHIFT, "", Kind::characters, Key::left, "\t"},
        {"Escape is inserted", Qt::Key_Escape, NONE, "\x1b", Kind::characters, Key::left, "\x1b"},
        {"Ctrl+A is code 1 whatever its text", Qt::Key_A, CTRL, "", Kind::characters, Key::left, "\x01"},
        {"Ctrl+Shift+Z is code 26, no shortcut", Qt::Key_Z, CTRL | SHIFT, "", Kind::characters, Key::left, "\x1a"},
        {"Ctrl+Z (disabled Undo) does nothing", Qt::Key_Z, CTRL, "\x1a", Kind::swallow, Key::left, ""},
        {"Ctrl+X", Qt::Key_X, CTRL, "\x18", Kind::swallow, Key::left, ""},
        {"Ctrl+C", Qt::Key_C, CTRL, "\x03", Kind::swallow, Key::left, ""},
        {"Ctrl+V", Qt::Key_V, CTRL, "\x16", Kind::swallow, Key::left, ""},
        {"Shift+F5", Qt::Key_F5, SHIFT, "", Kind::swallow, Key::left, ""},
        {"Shift+F4", Qt::Key_F4, SHIFT, "", Kind::swallow, Key::left, ""},
        {"F5 alone is nothing for the console", Qt::Key_F5, NONE, "", Kind::pass_on, Key::left, ""},
        {"Alt+F is the menu bar's", Qt::Key_F, ALT, "f", Kind::pass_on, Key::left, ""},
        {"AltGr (Ctrl+Alt) types its character", Qt::Key_unknown, CTRL | ALT, "@", Kind::characters, Key::left, "@"},
        {"a bare modifier", Qt::Key_Shift, SHIFT, "", Kind::pass_on, Key::left, ""},
        {"Left", Qt::Key_Left, NONE, "", Kind::edit_key, Key::left, ""},
        {"Right", Qt::Key_Right, NONE, "", Kind::edit_key, Key::right, ""},
        {"Insert", Qt::Key_Insert, NONE, "", Kind::edit_key, Key::insert, ""},
        {"Delete", Qt::Key_Delete, NONE, "\x7f", Kind::edit_key, Key::del, ""},
        {"Home", Qt::Key_Home, NONE, "", Kind::edit_key, Key::home, ""},
        {"End", Qt::Key_End, NONE, "", Kind::edit_key, Key::end, ""},
        {"Page Up", Qt::Key_PageUp, NONE, "", Kind::edit_key, Key::page_up, ""},
        {"Page Down", Qt::Key_PageDown, NONE, "", Kind::edit_key, Key::page_down, ""},
        {"Up", Qt::Key_Up, NONE, "", Kind::edit_key, Key::up, ""},
        {"Down on the keypad", Qt::Key_Down, Qt::KeypadModifier, "", Kind::edit_key, Key::down, ""},
    };
    for (const Case& c : cases) {
        // QString holds the four-byte sequence in the table as two UTF-16 units, yet the row
        // expects a single "?", so the translation must count the pair as one character.
        const KeyTranslation t = translate_key(c.key, c.mods, QString::fromUtf8(c.text));
        EXPECT_EQ(t.kind, c.kind) << c.label;
        // For the other kinds the key is not part of the result being tested, so comparing it with
        // the filler would tie the test to a meaningless value.
        if (c.kind == Kind::edit_key) {
            EXPECT_EQ(t.key, c.edit_key) << c.label;
        }
        // Checked for every kind, so a swallowed or passed-on key that still carried characters
        // would fail here.
        EXPECT_EQ(t.characters, c.characters) << c.label;
    }
}
