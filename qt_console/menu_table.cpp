/*
 * Defines the menus and answers two questions about them: which console command an action stands
 * for, and whether a key press is a listed shortcut. The key test scans the menu table itself, so
 * a shortcut added to an item is recognised with no second list to update.
 */
#include "qt_console/menu_table.h"

namespace herd {

namespace {
constexpr QKeyCombination ctrl(Qt::Key k) { return QKeyCombination(Qt::ControlModifier, k); }
constexpr QKeyCombination shift(Qt::Key k) { return QKeyCombination(Qt::ShiftModifier, k); }
}  // namespace

const std::vector<MenuDef>& menu_table()
{
    // Built on the first call and kept until exit, so the returned reference stays valid between
    // calls.
    static const std::vector<MenuDef> table = {
        {"&File",
         {
             {"&Save", MenuAction::save},
             {"Save As...", MenuAction::save_as},
             {nullptr, MenuAction::separator},
             {"Print...", MenuAction::print},
             {nullptr, MenuAction::separator},
             {"&About...", MenuAction::about},
             {nullptr, MenuAction::separator},
             {"E&xit", MenuAction::exit},
         }},
        {"&Edit",
         {
             {"&Undo", MenuAction::undo, ctrl(Qt::Key_Z)},
             {nullptr, MenuAction::separator},
             {"Cu&t", MenuAction::cut, ctrl(Qt::Key_X)},
             {"&Copy", MenuAction::copy, ctrl(Qt::Key_C)},
             {"&Paste", MenuAction::paste, ctrl(Qt::Key_V)},
             {"De&lete", MenuAction::del},
         }},
        {"&Window",
         {
             {"&Cascade", MenuAction::cascade, shift(Qt::Key_F5)},
             {"&Tile", MenuAction::tile, shift(Qt::Key_F4)},
             {"&Arrange Icons", MenuAction::arrange_icons},
         },
         true},
    };
    return table;
}

std::optional<Command> console_command(MenuAction a)
{
    switch (a) {
    case MenuAction::save: return Command::save;
    case MenuAction::save_as: return Command::save_as;
    case MenuAction::exit: return Command::exit;
    case MenuAction::undo: return Command::undo;
    case MenuAction::cut: return Command::cut;
    case MenuAction::copy: return Command::copy;
    case MenuAction::paste: return Command::paste;
    case MenuAction::del: return Command::del;
    // Separators, print, about and the window actions end here, as does a newly added action until
    // it gets its own case.
    default: return std::nullopt;
    }
}

bool is_shortcut_key(int key, Qt::KeyboardModifiers modifiers)
{
    // Modifiers other than the keypad flag must match exactly: Ctrl+Shift+Z is not taken for
    // Ctrl+Z.
    const QKeyCombination pressed(modifiers & ~Qt::KeypadModifier, static_cast<Qt::Key>(key));
    // An item without a shortcut holds nullopt, which equals no key, so separators need no test of
    // their own.
    for (const MenuDef& menu : menu_table())
        for (const MenuItem& item : menu.items)
            if (item.shortcut == pressed)
                return true;
    return false;
}

}  // namespace herd
