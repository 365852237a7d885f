#pragma once
// The table editor, stock and recipe commands on a migrated database, called
// the way the page calls them. Rows they do not write themselves are added
// with plain SQL.

#include <cstdint>
#include <string>
#include <string_view>

#include "backoffice/recipe_commands.h"
#include "backoffice/stock_commands.h"
#include "backoffice/table_editor_commands.h"
#include "command_db.h"

namespace backoffice::test {

class EditorStockDb : public ::testing_support::CommandDb {
 protected:
  EditorStockDb() : CommandDb({register_table_editor_commands, register_stock_commands, register_recipe_commands}) {}

  nlohmann::json call_json(std::string_view name, const nlohmann::json& args) {
    const std::string text = call(name, args);
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << name << ": " << text;
    return parsed;
  }
};

}  // namespace backoffice::test
