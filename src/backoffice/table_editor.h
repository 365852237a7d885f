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
#include "core/db.h"
#include "core/json_read.h"
#include "core/raw_json.h"

namespace backoffice {

// What a column holds as the page sends it. crud_save refuses a value of
// another kind, naming the column: one real where whole paise belong would
// break every report that reads the column. What the column may then hold
// (its bounds, its length, its words) is its rule in core/stored_values.h.
// Null always reaches the database, which refuses it where the column may
// not be empty.
enum class ColumnKind {
  Amount,       // money that changed hands: whole paise, at least ₹0.01
  Paise,        // a price or a limit: whole paise (0 for none)
  Whole,        // a whole number (a count, an id, a port)
  Number,       // any number (a percentage, a quantity in kg)
  Text,         // a text
  TextOrList,   // a text, or a list given as JSON and stored as its compact JSON text
  Date,         // a date, YYYY-MM-DD
  DateOrEmpty,  // a date, or the empty text for none
  DateTime,     // a date and time, YYYY-MM-DD HH:MM
  Flag,         // 0 or 1 (true and false are taken as 1 and 0)
};

struct CrudColumn {
  std::string_view name;
  ColumnKind kind;
};

struct CrudTable {
  std::string_view name;
  std::span<const CrudColumn> columns;          // written by crud_save, in this order
  std::optional<std::string_view> date_column;  // an SQL expression crud_list filters on
  std::string_view order;                       // the ORDER BY of crud_list
  std::string_view listed;                      // the columns crud_list answers, by name
};

// The row argument of crud_save: any JSON object.
struct CrudRow {
  nlohmann::json value;
};

// The whitelist entry of `table`, by exact, case-sensitive name.
base::Result<const CrudTable*> crud_table_description(std::string_view table);

// A value the page sent, as it is bound: null, booleans as 1 and 0, integers
// that fit as integers, other numbers as reals, strings as text, and arrays
// and objects as their compact JSON text.
db::Value crud_value(const nlohmann::json& value);

// Whether `value` may be written to `column` of `table`: of the column's
// kind and inside its rule. The refusal names the column by the key the page
// sends.
base::Status check_crud_value(std::string_view table, const CrudColumn& column, const nlohmann::json& value);

// The table's rows, all columns under camelCase keys; filtered to the date
// range when both bounds are given and the table has a date column.
base::Result<core::RawJson> crud_list(db::Connection& conn, const CrudTable& table,
                                      const std::optional<std::string>& from, const std::optional<std::string>& to);
// Updates the row whose `id` the row names as an integer, otherwise inserts
// one; answers the row's id. An add-on's name and price must pass
// menu::check_menu_entry, every value sent check_crud_value, and a coupon's
// value its kind's bounds (a percent from 0 to 100, rupees from 0 to
// 1,00,00,000). An id that names no row is refused. Changing a stored expense
// or cash move writes an audit entry with the row as it was, by the row's
// `userId`; adding a cash move writes its "pay_in" or "pay_out" entry (the
// amount, the reason and note) in the same transaction.
base::Result<std::int64_t> crud_save(db::Connection& conn, const CrudTable& table, const nlohmann::json& row);
// Deleting an expense or a cash move writes an audit entry by `user_id`. An
// id that names no row is refused.
base::Status crud_delete(db::Connection& conn, const CrudTable& table, std::int64_t id,
                         std::optional<std::int64_t> user_id = std::nullopt);

}  // namespace backoffice

namespace core::json_read {
template <>
struct Reader<backoffice::CrudRow> {
  static base::Result<backoffice::CrudRow> read(const json& v);
};
}  // namespace core::json_read
