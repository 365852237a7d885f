/*
 * Builds the table that links the page's command names to the menu functions. Each entry gives the
 * names of its arguments and a lambda that receives them typed, passes them on with the call's
 * database connection, and returns the function's result unchanged. Listing commands take the
 * writer just as the saving ones do.
 */
#include "menu/menu_commands.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "menu/categories.h"
#include "menu/floor_setup.h"
#include "menu/items.h"
#include "menu/menu_import.h"

namespace menu {

using core::Call;
using core::command;
using core::Runs;
using core::Takes;

// The types, the argument names and the lambda's parameters must stay in the same order: in
// set_special, "itemId" fills item_id and "on" fills on. The functions from items.h rely on their
// caller for the database lock.
std::vector<core::Command> menu_commands() {
  return {
      {"list_categories", Runs::Main, Takes::Writer, command<>({}, [](Call& c) { return list_categories(c.db()); })},
      {"save_category", Runs::Main, Takes::Writer,
       command<Category>({"category"}, [](Call& c, Category category) { return save_category(c.db(), category); })},
      {"delete_category", Runs::Main, Takes::Writer,
       command<std::int64_t>({"id"}, [](Call& c, std::int64_t id) { return delete_category(c.db(), id); })},
      {"list_items", Runs::Main, Takes::Writer, command<>({}, [](Call& c) { return list_items(c.db()); })},
      {"save_item", Runs::Main, Takes::Writer,
       command<Item>({"item"}, [](Call& c, Item item) { return save_item(c.db(), item); })},
      {"delete_item", Runs::Main, Takes::Writer,
       command<std::int64_t>({"id"}, [](Call& c, std::int64_t id) { return delete_item(c.db(), id); })},
      {"set_special", Runs::Main, Takes::Writer,
       command<std::int64_t, bool>(
           {"itemId", "on"}, [](Call& c, std::int64_t item_id, bool on) { return set_special(c.db(), item_id, on); })},
      // A long write: on a worker under the lock, so the window's thread goes
      // on with the till meanwhile.
      {"import_menu", Runs::Runtime, Takes::Writer,
       command<std::vector<ImportRow>, std::string>(
           {"rows", "mode"},
           [](Call& c, std::vector<ImportRow> rows, std::string mode) { return import_menu(c.db(), rows, mode); })},
      {"clear_menu", Runs::Main, Takes::Writer, command<>({}, [](Call& c) { return clear_menu(c.db()); })},
  };
}

}  // namespace menu
