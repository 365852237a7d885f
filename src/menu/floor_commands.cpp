/*
 * Binds the floor plan's command names to the functions that do the work. An entry gives the names
 * of the arguments, and its lambda receives the decoded values and passes them on with the call's
 * database. The entries are all marked Runs::Main and Takes::Writer, those that only read
 * included.
 */
#include "menu/floor_commands.h"

#include <cstdint>
#include <vector>

#include "core/dispatcher.h"
#include "menu/areas.h"
#include "menu/floor_setup.h"
#include "menu/floor_status.h"
#include "menu/tables.h"

namespace menu {

using core::Call;
using core::command;
using core::Runs;
using core::Takes;

std::vector<core::Command> floor_commands() {
  return {
      {"list_areas", Runs::Main, Takes::Writer, command<>({}, [](Call& c) { return list_areas(c.db()); })},
      {"save_area", Runs::Main, Takes::Writer,
       command<Area>({"area"}, [](Call& c, Area area) { return save_area(c.db(), area); })},
      {"delete_area", Runs::Main, Takes::Writer,
       command<std::int64_t>({"id"}, [](Call& c, std::int64_t id) { return delete_area(c.db(), id); })},
      {"list_tables", Runs::Main, Takes::Writer, command<>({}, [](Call& c) { return list_tables(c.db()); })},
      {"save_table", Runs::Main, Takes::Writer,
       command<DiningTable>({"table"}, [](Call& c, DiningTable table) { return save_table(c.db(), table); })},
      {"delete_table", Runs::Main, Takes::Writer,
       command<std::int64_t>({"id"}, [](Call& c, std::int64_t id) { return delete_table(c.db(), id); })},
      {"table_status", Runs::Main, Takes::Writer, command<>({}, [](Call& c) { return table_status(c.db()); })},
      {"setup_tables", Runs::Main, Takes::Writer,
       command<std::vector<AreaPlan>>({"areas"},
                                      [](Call& c, std::vector<AreaPlan> plans) -> base::Result<nlohmann::json> {
                                        // TRY returns early with the refusal, or unwraps the
                                        // number of tables made, which then becomes the JSON
                                        // answer. The lambda spells out its return type because
                                        // these two ways out yield different types.
                                        return nlohmann::json(TRY(setup_tables(c.db(), plans)));
                                      })},
  };
}

}  // namespace menu
