#pragma once
// The page's commands for the menu: categories, items and specials, the import
// of a whole menu and the emptying of it.

#include <vector>

namespace core {
struct Command;
}  // namespace core

namespace menu {
std::vector<core::Command> menu_commands();
}  // namespace menu
