#pragma once
// The generic editor of ten simple back-office tables. A fixed whitelist names
// each table with the columns the page may write, the date a list may be
// filtered by and the order of the list. Only names from this whitelist ever
// reach the SQL text; every value the page sends is a bound parameter.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "core/app_state.h"
#include "core/db.h"
#include "core/json_read.h"

namespace backoffice {

struct CrudTable {
  std::string_view name;
  std::span<const std::string_view> columns;  // written by crud_save, in this order
  std::optional<std::string_view> date_column;  // an SQL expression crud_list filters on
  std::string_view order;  // the ORDER BY of crud_list
  std::string_view listed;  // the columns crud_list answers, by name
};

// The row argument of crud_save: any JSON object.
struct CrudRow {
  nlohmann::json value;
};

// The whitelist entry of `table`, by exact, case-sensitive name.
core::Result<const CrudTable*> crud_table_description(std::string_view table);

// A value the page sent, as it is bound: null, booleans as 1 and 0, integers
// that fit as integers, other numbers as reals, strings as text, and arrays
// and objects as their compact JSON text.
db::Value crud_value(const nlohmann::json& value);

// The table's rows, all columns under camelCase keys; filtered to the date
// range when both bounds are given and the table has a date column.
core::Result<nlohmann::json> crud_list(db::Connection& conn, const CrudTable& table,
                                       const std::optional<std::string>& from, const std::optional<std::string>& to);
// Updates the row whose `id` the row names as an integer, otherwise inserts
// one; answers the row's id. Changing a stored expense or cash move writes an
// audit entry with the row as it was, by the row's `userId`.
core::Result<std::int64_t> crud_save(db::Connection& conn, const CrudTable& table, const nlohmann::json& row);
// Deleting an expense or a cash move writes an audit entry by `user_id`.
core::Status crud_delete(db::Connection& conn, const CrudTable& table, std::int64_t id,
                         std::optional<std::int64_t> user_id = std::nullopt);

// The commands: each holds the database lock for the whole of its work.
core::Result<nlohmann::json> crud_list(core::AppState& state, const CrudTable& table,
                                       const std::optional<std::string>& from, const std::optional<std::string>& to);
core::Result<std::int64_t> crud_save(core::AppState& state, const CrudTable& table, const nlohmann::json& row);
core::Status crud_delete(core::AppState& state, const CrudTable& table, std::int64_t id,
                         std::optional<std::int64_t> user_id);

}  // namespace backoffice

namespace core::json_read {
template <>
struct Reader<backoffice::CrudRow> {
  static Result<backoffice::CrudRow> read(const json& v);
};
}  // namespace core::json_read
