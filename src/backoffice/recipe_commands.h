#pragma once

namespace core {
class Dispatcher;
}  // namespace core

namespace backoffice {
// The recipes' commands beside their bodies: get_recipe, save_recipe and
// recipe_item_ids.
void register_recipe_commands(core::Dispatcher& dispatcher);
}  // namespace backoffice
