/*
 * Connects command names to the functions that carry out the menu and floor work. Each entry gives
 * a name, where it runs, what it takes and a body built by command, which lists the JSON argument
 * names and a lambda. When a call arrives, its arguments are turned into typed values and the
 * lambda passes them on with *c.state as the database connection. The rules themselves live in the
 * functions called, so the lambdas stay thin. import_menu is the one entry marked Runs::Runtime;
 * the others are marked Runs::Main.
 */
#include "menu/commands.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "menu/areas.h"
#include "menu/categories.h"
#include "menu/floor_setup.h"
#include "menu/floor_status.h"
#include "menu/items.h"
#include "menu/menu_import.h"
#include "menu/tables.h"

namespace menu {

using core::Call;
using core::command;

// In each entry the argument names, the template types and the lambda's parameters after the call
// must line up in order: set_special pairs itemId with the integer and on with the bool. The names
// are the JSON keys that callers send, and they also appear in the refusal messages that
// commands_test.cpp compares word for word, so renaming one breaks both.
void register_commands(core::Dispatcher& d) {
  // Floor plan
  d.add({
      {"list_areas", core::Runs::Main, core::Takes::State, command<>({}, [](Call& c) { return list_areas(*c.state); })},
      {"save_area", core::Runs::Main, core::Takes::State,
       command<Area>({"area"}, [](Call& c, Area area) { return save_area(*c.state, area); })},
      {"delete_area", core::Runs::Main, core::Takes::State,
       command<std::int64_t>({"id"}, [](Call& c, std::int64_t id) { return delete_area(*c.state, id); })},
      {"list_tables", core::Runs::Main, core::Takes::State,
       command<>({}, [](Call& c) { return list_tables(*c.state); })},
      {"save_table", core::Runs::Main, core::Takes::State,
       command<DiningTable>({"table"}, [](Call& c, DiningTable table) { return save_table(*c.state, table); })},
      {"delete_table", core::Runs::Main, core::Takes::State,
       command<std::int64_t>({"id"}, [](Call& c, std::int64_t id) { return delete_table(*c.state, id); })},
      {"table_status", core::Runs::Main, core::Takes::State,
       command<>({}, [](Call& c) { return table_status(*c.state); })},

      // Menu
      {"list_categories", core::Runs::Main, core::Takes::State,
       command<>({}, [](Call& c) { return list_categories(*c.state); })},
      {"save_category", core::Runs::Main, core::Takes::State,
       command<Category>({"category"}, [](Call& c, Category category) { return save_category(*c.state, category); })},
      {"delete_category", core::Runs::Main, core::Takes::State,
       command<std::int64_t>({"id"}, [](Call& c, std::int64_t id) { return delete_category(*c.state, id); })},
      {"list_items", core::Runs::Main, core::Takes::State, command<>({}, [](Call& c) { return list_items(*c.state); })},
      {"save_item", core::Runs::Main, core::Takes::State,
       command<Item>({"item"}, [](Call& c, Item item) { return save_item(*c.state, item); })},
      {"delete_item", core::Runs::Main, core::Takes::State,
       command<std::int64_t>({"id"}, [](Call& c, std::int64_t id) { return delete_item(*c.state, id); })},
      {"set_special", core::Runs::Main, core::Takes::State,
       command<std::int64_t, bool>({"itemId", "on"}, [](Call& c, std::int64_t item_id,
                                                        bool on) { return set_special(*c.state, item_id, on); })},

      // One-step rebuilds
      {"import_menu", core::Runs::Runtime, core::Takes::State,
       command<std::vector<ImportRow>, std::string>(
           {"rows", "mode"},
           [](Call& c, std::vector<ImportRow> rows, std::string mode) { return import_menu(*c.state, rows, mode); })},
      {"setup_tables", core::Runs::Main, core::Takes::State,
       command<std::vector<AreaPlan>>({"areas"},
                                      [](Call& c, std::vector<AreaPlan> plans) -> core::Result<nlohmann::json> {
                                        // The result of setup_tables is wrapped into JSON here.
                                        // TRY may leave early with an error while this line
                                        // returns plain JSON, so the lambda spells out its return
                                        // type.
                                        return nlohmann::json(TRY(setup_tables(*c.state, plans)));
                                      })},
      {"clear_menu", core::Runs::Main, core::Takes::State, command<>({}, [](Call& c) { return clear_menu(*c.state); })},
  });
}

}  // namespace menu
