/*
 * Registers the command names for the generic table editor, stock and recipes with a dispatcher.
 * The table commands work in two steps: the table's name is first resolved to a description, then
 * the list, save or delete runs on the call's state with that description. The stock and recipe
 * commands need no such lookup and go straight to their function. A failure at either step comes
 * back as the command's error, and the later step does not run.
 */
#include "backoffice/editor_stock_commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backoffice/stock.h"
#include "backoffice/table_editor.h"
#include "core/dispatcher.h"

namespace backoffice {

using core::Call;
using core::command;
using core::RawJson;
using core::Result;
using nlohmann::json;
using OptText = std::optional<std::string>;

// One set of three bodies serves whichever tables the lookup knows; the table name from the caller
// is used here for nothing but that lookup.
void register_table_editor_stock_and_recipe_commands(core::Dispatcher& d) {
  // The table is looked up before the database lock is taken.
  d.add({
      {"crud_list", core::Runs::Main, core::Takes::State,
       command<std::string, OptText, OptText>({"table", "from", "to"},
                                              [](Call& c, std::string table, OptText from, OptText to) -> Result<json> {
                                                // The lookup yields a pointer that the next line
                                                // dereferences, so TRY has to return a failed
                                                // lookup's error first.
                                                const CrudTable* description = TRY(crud_table_description(table));
                                                // Both bounds are optional and are passed on as they
                                                // came, so an absent one reaches the list as an
                                                // empty optional rather than as empty text.
                                                return crud_list(*c.state, *description, from, to);
                                              })},
      {"crud_save", core::Runs::Main, core::Takes::State,
       command<std::string, CrudRow>({"table", "row"},
                                     [](Call& c, std::string table, CrudRow row) -> Result<json> {
                                       // Resolved before the row is touched: with a failed lookup
                                       // nothing is saved.
                                       const CrudTable* description = TRY(crud_table_description(table));
                                       return json(TRY(crud_save(*c.state, *description, row.value)));
                                     })},
      // `userId` (optional) names who deleted a money row in the audit log.
      {"crud_delete", core::Runs::Main, core::Takes::State,
       command<std::string, std::int64_t, std::optional<std::int64_t>>(
           {"table", "id", "userId"},
           [](Call& c, std::string table, std::int64_t id, std::optional<std::int64_t> user_id) -> core::Status {
             const CrudTable* description = TRY(crud_table_description(table));
             // An absent user is passed on as an empty optional, so the delete can tell it from a
             // real id.
             return crud_delete(*c.state, *description, id, user_id);
           })},

      {"list_stock", core::Runs::Main, core::Takes::State,
       command<>({}, [](Call& c) -> Result<json> { return list_stock(*c.state); })},
      {"adjust_stock", core::Runs::Main, core::Takes::State,
       command<std::int64_t, double, std::string, std::string>(
           {"stockItemId", "qty", "reason", "note"},
           [](Call& c, std::int64_t stock_item_id, double qty, std::string reason, std::string note) -> core::Status {
             // Reason and note are both strings, so exchanging them would still compile. The
             // quantity is a double, so it can hold a fraction such as 0.5, unlike the whole paise
             // of the money commands.
             return apply_stock_adjustment(*c.state, stock_item_id, qty, reason, note);
           })},
      {"stock_moves", core::Runs::Main, core::Takes::State,
       command<std::int64_t>(
           {"stockItemId"},
           [](Call& c, std::int64_t stock_item_id) -> Result<json> { return stock_moves(*c.state, stock_item_id); })},
      {"get_recipe", core::Runs::Main, core::Takes::State,
       command<std::int64_t>({"itemId"},
                             [](Call& c, std::int64_t item_id) -> Result<RawJson> {
                               // The recipe has to be read successfully before it is written out
                               // as text; a failed read returns its error instead.
                               return RawJson{recipe_json(TRY(get_recipe(*c.state, item_id)))};
                             })},
      {"save_recipe", core::Runs::Main, core::Takes::State,
       command<std::int64_t, std::vector<RecipeLine>>(
           {"itemId", "lines"},
           [](Call& c, std::int64_t item_id,
              std::vector<RecipeLine> lines) -> core::Status { return save_recipe(*c.state, item_id, lines); })},
      {"recipe_item_ids", core::Runs::Main, core::Takes::State,
       command<>({}, [](Call& c) -> Result<json> { return json(TRY(recipe_item_ids(*c.state))); })},
  });
}

}  // namespace backoffice
