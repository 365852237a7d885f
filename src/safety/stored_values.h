#pragma once
// What the program's own tables may hold, column by column: the values the
// program itself could have written. A database brought in from outside (a
// backup being restored) is held to it before it may replace the live data,
// so that a price, an amount or a counter the till could never have stored
// cannot break a bill, a menu or every next order.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "core/db.h"
#include "menu/entry_rules.h"

namespace safety {

// What a column holds. Its bounds are in one place (stored_values.cpp), by
// kind, so a cap the program gives one kind reaches every column of it.
enum class ValueKind {
  Key,       // the row's own id
  Ref,       // the id of another row
  Money,     // whole paise
  Quantity,  // a whole count that may fall below zero (a quantity taken back, points spent)
  Count,     // a whole count (guests, seats, a KOT number, a port)
  Sort,      // a place in a list
  Flag,      // 0 or 1
  Measure,   // a number that may have a fraction (a rate, kilograms, a percentage)
  Text,      // text (a date and time too, as SQLite keeps it)
};

struct ColumnRule {
  std::string_view table;
  std::string_view column;
  ValueKind kind;
};

// A menu table whose every row must pass the menu's entry rule, with the
// columns that hold what the rule judges (a category has no price, only an
// item has a tax rate and codes).
struct MenuRule {
  std::string_view table;
  menu::EntryKind kind;
  std::string_view name;
  std::optional<std::string_view> price;
  std::optional<std::string_view> tax_rate;
  std::optional<std::string_view> short_code;
  std::optional<std::string_view> hsn;
};

// Every column of every table of the program's schema, once.
std::span<const ColumnRule> column_rules();
std::span<const MenuRule> menu_rules();

// The first place where `conn`, a database of the program's own schema,
// holds what the program could not have written: "table.column" of a value
// outside its kind, "table #rowid" of a menu row the entry rule refuses, or
// "sqlite_sequence.table" of a counter with no room left; nothing when every
// value fits.
base::Result<std::optional<std::string>> find_foreign_value(db::Connection& conn);

}  // namespace safety
