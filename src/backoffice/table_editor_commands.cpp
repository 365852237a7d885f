/*
 * Builds the list of table editor commands, pairing the argument names a caller sends with the
 * function that handles them. The three handlers look the table name up with
 * crud_table_description first and pass the description found, with the call's database, to the
 * crud function of the same name as the command. Optional arguments reach those functions as empty
 * optionals.
 */
#include "backoffice/table_editor_commands.h"

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <vector>

#include "backoffice/table_editor.h"
#include "core/dispatcher.h"

namespace backoffice {

using base::Result;
using core::Call;
using core::command;
using core::RawJson;
using core::Runs;
using core::Takes;
using nlohmann::json;
using OptText = std::optional<std::string>;

std::vector<core::Command> table_editor_commands() {
  return {
      {"crud_list", Runs::Main, Takes::Writer,
       command<std::string, OptText, OptText>(
           {"table", "from", "to"},
           [](Call& c, std::string table, OptText from, OptText to) -> Result<RawJson> {
             // TRY returns the lookup's error from the lambda, so a name such as users is answered
             // with "Unknown table users" and crud_list is not called.
             return crud_list(c.db(), *TRY(crud_table_description(table)), from, to);
           })},
      {"crud_save", Runs::Main, Takes::Writer,
       command<std::string, CrudRow>({"table", "row"},
                                     [](Call& c, std::string table, CrudRow row) -> Result<json> {
                                       return json(
                                           TRY(crud_save(c.db(), *TRY(crud_table_description(table)), row.value)));
                                     })},
      // `userId` (optional) names who deleted a money row in the audit log.
      {"crud_delete", Runs::Main, Takes::Writer,
       command<std::string, std::int64_t, std::optional<std::int64_t>>(
           {"table", "id", "userId"},
           [](Call& c, std::string table, std::int64_t id, std::optional<std::int64_t> user_id) -> base::Status {
             return crud_delete(c.db(), *TRY(crud_table_description(table)), id, user_id);
           })},
  };
}

}  // namespace backoffice
