#pragma once
// The main window's menus: every item with its name (the widget's object name), parent,
// caption and shortcut, in the order shown. Separators are the view's business.

#include <span>
#include <string_view>

namespace lodestar {

struct TMainMenuItem {
    std::string_view Name;
    std::string_view Parent;  // a menu of the menu bar, or a submenu item
    std::string_view Caption;
    std::string_view Shortcut;  // in QKeySequence's portable text
    bool SeparatorBefore = false;
};

struct TMainMenu {
    std::string_view Name;
    std::string_view Caption;
};

std::span<const TMainMenu> MainMenus();
std::span<const TMainMenuItem> MainMenuItems();

// The item of that name, or null.
const TMainMenuItem* FindMainMenuItem(std::string_view AName);

}  // namespace lodestar
