/*
 * Builds the table that ties each recipe command's name and argument names to a body, which passes
 * the call's database connection and the typed arguments to the recipe functions.
 */
#include "backoffice/recipe_commands.h"

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "backoffice/stock.h"
#include "core/dispatcher.h"

namespace backoffice {

using base::Result;
using core::Call;
using core::command;
using core::RawJson;
using core::Runs;
using core::Takes;
using nlohmann::json;

std::vector<core::Command> recipe_commands() {
  return {
      {"get_recipe", Runs::Main, Takes::Writer,
       command<std::int64_t>({"itemId"},
                             [](Call& c, std::int64_t item_id) -> Result<RawJson> {
                               // A failed lookup leaves through TRY as the command's error, so
                               // recipe_json only sees a recipe that was read. Its text goes out
                               // as RawJson, without being parsed into a json value.
                               return RawJson{recipe_json(TRY(get_recipe(c.db(), item_id)))};
                             })},
      {"save_recipe", Runs::Main, Takes::Writer,
       command<std::int64_t, std::vector<RecipeLine>>({"itemId", "lines"},
                                                      [](Call& c, std::int64_t item_id, std::vector<RecipeLine> lines) {
                                                        return save_recipe(c.db(), item_id, lines);
                                                      })},
      {"recipe_item_ids", Runs::Main, Takes::Writer,
       command<>({}, [](Call& c) -> Result<json> { return json(TRY(recipe_item_ids(c.db()))); })},
  };
}

}  // namespace backoffice
