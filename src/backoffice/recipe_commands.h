#pragma once

#include <vector>

namespace core {
struct Command;
}  // namespace core

namespace backoffice {
// The recipes' commands beside their bodies: get_recipe, save_recipe and
// recipe_item_ids.
std::vector<core::Command> recipe_commands();
}  // namespace backoffice
