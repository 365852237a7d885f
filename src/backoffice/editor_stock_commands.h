#pragma once

namespace core {
class Dispatcher;
}  // namespace core

namespace backoffice {
// Gives the table editor, stock and recipe commands their bodies: crud_list,
// crud_save, crud_delete, list_stock, adjust_stock, stock_moves, get_recipe,
// save_recipe and recipe_item_ids.
void register_table_editor_stock_and_recipe_commands(core::Dispatcher& dispatcher);
}  // namespace backoffice
