// The frame's menus as one table: every item with its text, what it does and
// its shortcut key. The menu bar, the shortcuts and the text window's filter
// for disabled shortcuts are all read from it.
#pragma once

#include "console/console.h"

#include <QKeyCombination>

#include <optional>
#include <vector>

namespace herd {

// What a menu item does; the console's own commands go to Console::command.
enum class MenuAction {
    separator, save, save_as, print, about, exit,
    undo, cut, copy, paste, del,
    cascade, tile, arrange_icons,
};

struct MenuItem {
    // The item's name; the '&' marks its mnemonic, as the platform writes it.
    // The shortcut is not part of it: the menu shows the key after a tab.
    const char* text;
    MenuAction action;
    std::optional<QKeyCombination> shortcut = std::nullopt;
};

struct MenuDef {
    const char* title;
    std::vector<MenuItem> items;
    // The frame's window menu: the list of open sub-windows goes below its items.
    bool window_menu = false;
};

// The frame's menus in order, each with its items in order.
const std::vector<MenuDef>& menu_table();

// The console command behind a menu action, if it is one.
std::optional<Command> console_command(MenuAction a);

// True when the key with these modifiers is the shortcut of an item of the
// table. The keypad flag is ignored.
bool is_shortcut_key(int key, Qt::KeyboardModifiers modifiers);

}  // namespace herd
