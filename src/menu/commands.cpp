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

void register_commands(core::Dispatcher& d) {
  // Floor plan
  d.add("list_areas", command<>({}, [](Call& c) { return list_areas(*c.state); }));
  d.add("save_area", command<Area>({"area"}, [](Call& c, Area area) { return save_area(*c.state, area); }));
  d.add("delete_area",
        command<std::int64_t>({"id"}, [](Call& c, std::int64_t id) { return delete_area(*c.state, id); }));
  d.add("list_tables", command<>({}, [](Call& c) { return list_tables(*c.state); }));
  d.add("save_table",
        command<DiningTable>({"table"}, [](Call& c, DiningTable table) { return save_table(*c.state, table); }));
  d.add("delete_table",
        command<std::int64_t>({"id"}, [](Call& c, std::int64_t id) { return delete_table(*c.state, id); }));
  d.add("table_status", command<>({}, [](Call& c) { return table_status(*c.state); }));

  // Menu
  d.add("list_categories", command<>({}, [](Call& c) { return list_categories(*c.state); }));
  d.add("save_category",
        command<Category>({"category"}, [](Call& c, Category category) { return save_category(*c.state, category); }));
  d.add("delete_category",
        command<std::int64_t>({"id"}, [](Call& c, std::int64_t id) { return delete_category(*c.state, id); }));
  d.add("list_items", command<>({}, [](Call& c) { return list_items(*c.state); }));
  d.add("save_item", command<Item>({"item"}, [](Call& c, Item item) { return save_item(*c.state, item); }));
  d.add("delete_item",
        command<std::int64_t>({"id"}, [](Call& c, std::int64_t id) { return delete_item(*c.state, id); }));
  d.add("set_special", command<std::int64_t, bool>({"itemId", "on"}, [](Call& c, std::int64_t item_id, bool on) {
          return set_special(*c.state, item_id, on);
        }));

  // One-step rebuilds
  d.add("import_menu", command<std::vector<ImportRow>, std::string>(
                           {"rows", "mode"}, [](Call& c, std::vector<ImportRow> rows, std::string mode) {
                             return import_menu(*c.state, rows, mode);
                           }));
  d.add("setup_tables", command<std::vector<AreaPlan>>(
                            {"areas"}, [](Call& c, std::vector<AreaPlan> plans) -> core::Result<nlohmann::json> {
                              return nlohmann::json(TRY(setup_tables(*c.state, plans)));
                            }));
  d.add("clear_menu", command<>({}, [](Call& c) { return clear_menu(*c.state); }));
}

}  // namespace menu
