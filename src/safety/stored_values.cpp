/*
 * Searches a SQLite database for the first stored value the program could not use and names where
 * it sits, or gives back nothing when all of them fit. Two constant tables drive the search: one
 * assigns a kind to each column, the other says which columns make up a menu entry.
 * find_foreign_value turns the kinds into SQL conditions and scans table by table, then passes
 * each menu row through the menu's own check, and last looks at SQLite's id counters. That order
 * matters, because the menu pass reads columns as types that the first pass has already confirmed.
 * Every statement is a SELECT, so the search changes no data.
 */
#include "safety/stored_values.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "core/number.h"

namespace safety {

namespace {

using K = ValueKind;

// How SQLite must keep a kind's values: an integer column holding a real or a
// text fails every read of it ("Invalid column type Text"), and a blob in a
// text column likewise.
enum class Storage { Integer, Number, Text };

// The limits for one kind, both ends included, since they are written into an SQL BETWEEN. Text
// storage ignores least and most.
struct KindBounds {
  ValueKind kind;
  Storage storage;
  std::int64_t least;
  std::int64_t most;
};

// Whole numbers stop where the page and the phones stop reading them exactly;
// that also leaves every sum of a year of them, and every next id, far inside
// the 64-bit range.
constexpr std::int64_t kMost = core::kLargestExactWhole;

// Every ValueKind needs exactly one row here, because bounds_of looks the kind up without handling
// a miss; adding a kind also means raising the array size. A Key starts at 1 while a Ref may also
// be 0. Money, Quantity, Sort and Measure may be negative, Count may not.
constexpr std::array<KindBounds, 9> kBounds = {{
    {K::Key, Storage::Integer, 1, kMost},
    {K::Ref, Storage::Integer, 0, kMost},
    {K::Money, Storage::Integer, -kMost, kMost},
    {K::Quantity, Storage::Integer, -kMost, kMost},
    {K::Count, Storage::Integer, 0, kMost},
    {K::Sort, Storage::Integer, -kMost, kMost},
    {K::Flag, Storage::Integer, 0, 1},
    {K::Measure, Storage::Number, -kMost, kMost},
    {K::Text, Storage::Text, 0, 0},
}};

// One row per checked column: table, column, kind. A column that is not listed is not checked. The
// order decides what gets reported first: tables are visited in order of first appearance, and
// within a failing row the earliest listed column is named. The columns used by kMenus must appear
// here too, so that their types are confirmed before foreign_menu_row reads them.
constexpr ColumnRule kColumns[] = {
    {"settings", "key", K::Text},
    {"settings", "value", K::Text},

    {"areas", "id", K::Key},
    {"areas", "name", K::Text},
    {"areas", "sort", K::Sort},
    {"areas", "markup_type", K::Text},
    {"areas", "markup_value", K::Measure},

    {"dining_tables", "id", K::Key},
    {"dining_tables", "area_id", K::Ref},
    {"dining_tables", "name", K::Text},
    {"dining_tables", "seats", K::Count},
    {"dining_tables", "sort", K::Sort},

    {"categories", "id", K::Key},
    {"categories", "name", K::Text},
    {"categories", "sort", K::Sort},
    {"categories", "active", K::Flag},
    {"categories", "printer_id", K::Ref},

    {"items", "id", K::Key},
    {"items", "category_id", K::Ref},
    {"items", "name", K::Text},
    {"items", "short_code", K::Text},
    {"items", "price", K::Money},
    {"items", "tax_rate", K::Measure},
    {"items", "is_veg", K::Flag},
    {"items", "available", K::Flag},
    {"items", "sort", K::Sort},
    {"items", "hsn", K::Text},
    {"items", "special_on", K::Text},

    {"orders", "id", K::Key},
    {"orders", "order_type", K::Text},
    {"orders", "table_id", K::Ref},
    {"orders", "status", K::Text},
    {"orders", "customer_name", K::Text},
    {"orders", "customer_phone", K::Text},
    {"orders", "customer_address", K::Text},
    {"orders", "pax", K::Count},
    {"orders", "note", K::Text},
    {"orders", "discount_type", K::Text},
    {"orders", "discount_value", K::Measure},
    {"orders", "subtotal", K::Money},
    {"orders", "discount_amount", K::Money},
    {"orders", "service_charge", K::Money},
    {"orders", "tax_amount", K::Money},
    {"orders", "round_off", K::Money},
    {"orders", "total", K::Money},
    {"orders", "bill_no", K::Text},
    {"orders", "payment_mode", K::Text},
    {"orders", "cancel_reason", K::Text},
    {"orders", "created_at", K::Text},
    {"orders", "billed_at", K::Text},
    {"orders", "settled_at", K::Text},
    {"orders", "user_id", K::Ref},
    {"orders", "waiter_id", K::Ref},
    {"orders", "customer_id", K::Ref},
    {"orders", "is_nc", K::Flag},
    {"orders", "nc_reason", K::Text},
    {"orders", "is_credit", K::Flag},
    {"orders", "credit_paid", K::Money},
    {"orders", "packing_charge", K::Money},
    {"orders", "delivery_charge", K::Money},
    {"orders", "tip", K::Money},
    {"orders", "coupon_code", K::Text},
    {"orders", "print_count", K::Count},
    {"orders", "split_from", K::Ref},
    {"orders", "stock_deducted", K::Flag},
    {"orders", "loyalty_earned", K::Quantity},
    {"orders", "revision", K::Count},

    {"order_items", "id", K::Key},
    {"order_items", "order_id", K::Ref},
    {"order_items", "item_id", K::Ref},
    {"order_items", "name", K::Text},
    {"order_items", "price", K::Money},
    {"order_items", "tax_rate", K::Measure},
    {"order_items", "qty", K::Quantity},
    {"order_items", "kot_qty", K::Quantity},
    {"order_items", "note", K::Text},
    {"order_items", "variant_id", K::Ref},
    {"order_items", "variant_name", K::Text},
    {"order_items", "addons", K::Text},
    {"order_items", "addon_total", K::Money},

    {"kots", "id", K::Key},
    {"kots", "order_id", K::Ref},
    {"kots", "kot_no", K::Count},
    {"kots", "created_at", K::Text},
    {"kots", "status", K::Text},
    {"kots", "ready_at", K::Text},

    {"kot_items", "id", K::Key},
    {"kot_items", "kot_id", K::Ref},
    {"kot_items", "name", K::Text},
    {"kot_items", "qty", K::Quantity},
    {"kot_items", "note", K::Text},
    {"kot_items", "printer_id", K::Ref},

    {"payments", "id", K::Key},
    {"payments", "order_id", K::Ref},
    {"payments", "mode", K::Text},
    {"payments", "amount", K::Money},

    {"item_variants", "id", K::Key},
    {"item_variants", "item_id", K::Ref},
    {"item_variants", "name", K::Text},
    {"item_variants", "price", K::Money},
    {"item_variants", "sort", K::Sort},
    {"item_variants", "available", K::Flag},

    {"users", "id", K::Key},
    {"users", "name", K::Text},
    {"users", "pin_hash", K::Text},
    {"users", "role", K::Text},
    {"users", "active", K::Flag},
    {"users", "permissions", K::Text},

    {"audit_log", "id", K::Key},
    {"audit_log", "created_at", K::Text},
    {"audit_log", "user_id", K::Ref},
    {"audit_log", "approved_by", K::Ref},
    {"audit_log", "action", K::Text},
    {"audit_log", "order_id", K::Ref},
    {"audit_log", "amount", K::Money},
    {"audit_log", "detail", K::Text},

    {"addon_groups", "id", K::Key},
    {"addon_groups", "name", K::Text},
    {"addon_groups", "min_select", K::Count},
    {"addon_groups", "max_select", K::Count},

    {"addons", "id", K::Key},
    {"addons", "group_id", K::Ref},
    {"addons", "name", K::Text},
    {"addons", "price", K::Money},
    {"addons", "available", K::Flag},
    {"addons", "sort", K::Sort},

    {"item_addon_groups", "item_id", K::Ref},
    {"item_addon_groups", "group_id", K::Ref},

    {"customers", "id", K::Key},
    {"customers", "phone", K::Text},
    {"customers", "name", K::Text},
    {"customers", "address", K::Text},
    {"customers", "notes", K::Text},
    {"customers", "created_at", K::Text},

    {"coupons", "id", K::Key},
    {"coupons", "code", K::Text},
    {"coupons", "kind", K::Text},
    {"coupons", "value", K::Measure},
    {"coupons", "min_bill", K::Money},
    {"coupons", "auto_apply", K::Flag},
    {"coupons", "start_time", K::Text},
    {"coupons", "end_time", K::Text},
    {"coupons", "days", K::Text},
    {"coupons", "valid_from", K::Text},
    {"coupons", "valid_to", K::Text},
    {"coupons", "active", K::Flag},

    {"day_closes", "id", K::Key},
    {"day_closes", "business_date", K::Text},
    {"day_closes", "opening_cash", K::Money},
    {"day_closes", "expected_cash", K::Money},
    {"day_closes", "counted_cash", K::Money},
    {"day_closes", "difference", K::Money},
    {"day_closes", "total_sales", K::Money},
    {"day_closes", "note", K::Text},
    {"day_closes", "user_id", K::Ref},
    {"day_closes", "closed_at", K::Text},

    {"expenses", "id", K::Key},
    {"expenses", "date", K::Text},
    {"expenses", "category", K::Text},
    {"expenses", "amount", K::Money},
    {"expenses", "mode", K::Text},
    {"expenses", "note", K::Text},
    {"expenses", "user_id", K::Ref},

    {"attendance", "id", K::Key},
    {"attendance", "user_id", K::Ref},
    {"attendance", "check_in", K::Text},
    {"attendance", "check_out", K::Text},

    {"reservations", "id", K::Key},
    {"reservations", "customer_name", K::Text},
    {"reservations", "phone", K::Text},
    {"reservations", "pax", K::Count},
    {"reservations", "table_id", K::Ref},
    {"reservations", "reserved_for", K::Text},
    {"reservations", "note", K::Text},
    {"reservations", "status", K::Text},

    {"stock_items", "id", K::Key},
    {"stock_items", "name", K::Text},
    {"stock_items", "unit", K::Text},
    {"stock_items", "qty", K::Measure},
    {"stock_items", "min_qty", K::Measure},
    {"stock_items", "cost", K::Money},

    {"recipes", "id", K::Key},
    {"recipes", "item_id", K::Ref},
    {"recipes", "variant_id", K::Ref},
    {"recipes", "stock_item_id", K::Ref},
    {"recipes", "qty", K::Measure},

    {"stock_moves", "id", K::Key},
    {"stock_moves", "stock_item_id", K::Ref},
    {"stock_moves", "qty", K::Measure},
    {"stock_moves", "reason", K::Text},
    {"stock_moves", "ref_id", K::Ref},
    {"stock_moves", "note", K::Text},
    {"stock_moves", "created_at", K::Text},

    {"vendors", "id", K::Key},
    {"vendors", "name", K::Text},
    {"vendors", "phone", K::Text},
    {"vendors", "gstin", K::Text},
    {"vendors", "address", K::Text},

    {"purchases", "id", K::Key},
    {"purchases", "vendor_id", K::Ref},
    {"purchases", "bill_no", K::Text},
    {"purchases", "date", K::Text},
    {"purchases", "total", K::Money},
    {"purchases", "paid", K::Money},
    {"purchases", "note", K::Text},

    {"purchase_items", "id", K::Key},
    {"purchase_items", "purchase_id", K::Ref},
    {"purchase_items", "stock_item_id", K::Ref},
    {"purchase_items", "qty", K::Measure},
    {"purchase_items", "rate", K::Money},

    {"printers", "id", K::Key},
    {"printers", "name", K::Text},
    {"printers", "host", K::Text},
    {"printers", "port", K::Count},
    {"printers", "paper_width", K::Count},

    {"loyalty_moves", "id", K::Key},
    {"loyalty_moves", "customer_id", K::Ref},
    {"loyalty_moves", "order_id", K::Ref},
    {"loyalty_moves", "points", K::Quantity},
    {"loyalty_moves", "kind", K::Text},
    {"loyalty_moves", "note", K::Text},
    {"loyalty_moves", "created_at", K::Text},

    {"cash_moves", "id", K::Key},
    {"cash_moves", "date", K::Text},
    {"cash_moves", "kind", K::Text},
    {"cash_moves", "amount", K::Money},
    {"cash_moves", "reason", K::Text},
    {"cash_moves", "note", K::Text},
    {"cash_moves", "user_id", K::Ref},
    {"cash_moves", "created_at", K::Text},

    {"credit_payments", "id", K::Key},
    {"credit_payments", "order_id", K::Ref},
    {"credit_payments", "mode", K::Text},
    {"credit_payments", "amount", K::Money},
    {"credit_payments", "created_at", K::Text},

    {"telemetry_queue", "id", K::Key},
    {"telemetry_queue", "payload", K::Text},
    {"telemetry_queue", "created_at", K::Text},
};

// The rows the menu shows and every bill is priced from.
constexpr MenuRule kMenus[] = {
    {"categories", menu::EntryKind::Category, "name", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {"items", menu::EntryKind::Item, "name", "price", "tax_rate", "short_code", "hsn"},
    {"item_variants", menu::EntryKind::Size, "name", "price", std::nullopt, std::nullopt, std::nullopt},
    {"addons", menu::EntryKind::Addon, "name", "price", std::nullopt, std::nullopt, std::nullopt},
};

// Finds the first table, by name, whose counter is not a whole number from 0 to the bound limit. A
// NULL counter is caught as well: its typeof is 'null', so the AND is false and the NOT makes it
// true. SQLite creates sqlite_sequence with the first AUTOINCREMENT table, so the query needs a
// schema that has one. Ordering by name keeps the answer the same from run to run.
constexpr const char* kSequenceSql =
    "SELECT name FROM sqlite_sequence WHERE NOT (typeof(seq) = 'integer' AND seq BETWEEN 0 AND ?1) "
    "ORDER BY name LIMIT 1";

// The result of find_if is dereferenced unchecked, so the kind must have a row in kBounds. The
// reference stays valid for the whole run because the array is a constant at namespace scope.
const KindBounds& bounds_of(ValueKind kind) {
  return *std::find_if(kBounds.begin(), kBounds.end(), [kind](const KindBounds& b) { return b.kind == kind; });
}

// Quotes a name as an SQL identifier, doubling any quote inside it: a"b becomes "a""b". Quoting
// lets names that are also SQL keywords, such as key or action, stand as column names.
std::string sql_name(std::string_view name) {
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// True for a value the kind allows; the schema alone decides where a column
// may be empty.
std::string fits_sql(const ColumnRule& rule) {
  // The condition must come out as 0 or 1, never NULL, because the caller wraps it in NOT and a
  // NULL there would let the row slip past the WHERE. The IS NULL branch ensures this: an empty
  // value gives 1, and for any other value typeof and BETWEEN both give a definite answer.
  const KindBounds& bounds = bounds_of(rule.kind);
  const std::string c = sql_name(rule.column);
  switch (bounds.storage) {
    case Storage::Integer:
      // The typeof test is needed beside the range, since a real such as 0.5 would pass BETWEEN 0
      // AND 1 on its own. For a Flag column, 0 and 1 pass, while 2, 0.5 and the text '1' fail.
      return fmt::format("({0} IS NULL OR (typeof({0}) = 'integer' AND {0} BETWEEN {1} AND {2}))", c, bounds.least,
                         bounds.most);
    // A real past the bounds includes an infinity, which no figure may be.
    case Storage::Number:
      // Integers are accepted too, because SQLite can hold a whole number such as 5 as an integer
      // in a column that also takes reals.
      return fmt::format("({0} IS NULL OR (typeof({0}) IN ('integer', 'real') AND {0} BETWEEN {1} AND {2}))", c,
                         bounds.least, bounds.most);
    // Only the storage type is tested, so a text of any length passes, the empty one included,
    // while a blob or a number fails.
    case Storage::Text: return fmt::format("({0} IS NULL OR typeof({0}) = 'text')", c);
  }
  // Reached only by a storage value outside the enum. The constant false makes every row count as
  // foreign instead of letting it through.
  return "0";
}

// The column of the first row of `table` holding a value outside its kind.
base::Result<std::optional<std::string>> foreign_column(db::Connection& conn, std::string_view table,
                                                        const std::vector<const ColumnRule*>& rules) {
  // Both strings are built from the same conditions. checks lists them with commas as the result
  // columns, and all joins them with AND for the WHERE clause. The rules must not be empty, or the
  // SELECT would have no columns; the caller meets this by taking its tables from kColumns itself.
  std::string checks;
  std::string all;
  for (const ColumnRule* rule : rules) {
    const std::string fits = fits_sql(*rule);
    checks += (checks.empty() ? "" : ", ") + fits;
    all += (all.empty() ? "" : " AND ") + fits;
  }
  // One pass over the table; the row found tells which column it was.
  auto stmt = TRY(conn.prepare(fmt::format("SELECT {} FROM {} WHERE NOT ({}) LIMIT 1", checks, sql_name(table), all)));
  // No row means that every row fits or that the table is empty; both count as clean results for
  // this table.
  if (!TRY(stmt.step())) return std::optional<std::string>{};
  for (std::size_t i = 0; i < rules.size(); ++i) {
    // Result column i is the condition of rules[i], so the first false one names the culprit. If
    // conditions 0 and 1 hold and condition 2 is false, the third rule's column is returned, in a
    // form like items.price.
    if (!TRY(stmt.get_bool(static_cast<int>(i)))) return fmt::format("{}.{}", table, rules[i]->column);
  }
  // A row matched, so something is wrong even if no single condition read as false. Naming the
  // table alone keeps the finding from being lost.
  return fmt::format("{}", table);
}

// The first row of a menu table that the menu's own entry rule refuses.
base::Result<std::optional<std::string>> foreign_menu_row(db::Connection& conn, const MenuRule& rule) {
  // A column the rule lacks is selected as NULL, which keeps the result positions fixed for every
  // menu table: 0 is the rowid, 1 the name, 2 the price, 3 the tax rate, 4 the short code and 5
  // the hsn. For categories the list becomes rowid, "name" and four NULLs.
  const auto column = [](const std::optional<std::string_view>& name) {
    return name ? sql_name(*name) : std::string("NULL");
  };
  // The entry rule is C++ code, so all rows have to be fetched and tested here instead of in a
  // WHERE clause. Rowid order means the lowest offending row is the one reported.
  auto stmt = TRY(conn.prepare(fmt::format("SELECT rowid, {}, {}, {}, {}, {} FROM {} ORDER BY rowid",
                                           sql_name(rule.name), column(rule.price), column(rule.tax_rate),
                                           column(rule.short_code), column(rule.hsn), sql_name(rule.table))));
  while (TRY(stmt.step())) {
    const std::string name = TRY(stmt.get_text(1));
    // Declared outside the ifs below so that both strings still exist when check_menu_entry reads
    // the entry.
    std::string short_code;
    std::string hsn;
    menu::MenuEntry entry{.kind = rule.kind, .name = name};
    // Only columns the rule names are read, since the others hold the NULL placeholder. Their
    // entry fields keep the defaults of MenuEntry.
    if (rule.price) entry.price = TRY(stmt.get_int64(2));
    if (rule.tax_rate) entry.tax_rate = TRY(stmt.get_double(3));
    if (rule.short_code) {
      short_code = TRY(stmt.get_text(4));
      entry.short_code = short_code;
    }
    if (rule.hsn) {
      hsn = TRY(stmt.get_text(5));
      entry.hsn = hsn;
    }
    // Gives the table and rowid, for instance items #42. Unlike the kind check it cannot name a
    // column, because the entry is judged as a whole.
    if (!menu::check_menu_entry(entry)) return fmt::format("{} #{}", rule.table, TRY(stmt.get_int64(0)));
  }
  return std::optional<std::string>{};
}

}  // namespace

// Both spans point at constant tables that last for the whole run, so callers may keep them.
std::span<const ColumnRule> column_rules() { return kColumns; }
std::span<const MenuRule> menu_rules() { return kMenus; }

// Stops at the first finding, so a database with several bad values needs another call after each
// correction. The text takes one of these forms: table.column, a bare table name, table #rowid, or
// sqlite_sequence.table. An empty optional means that all the checks passed.
base::Result<std::optional<std::string>> find_foreign_value(db::Connection& conn) {
  // Collects each table name once, in order of first appearance, so that every table is scanned by
  // a single query even if its rules were not listed side by side.
  std::vector<std::string_view> tables;
  for (const ColumnRule& rule : kColumns) {
    if (std::find(tables.begin(), tables.end(), rule.table) == tables.end()) tables.push_back(rule.table);
  }
  for (std::string_view table : tables) {
    // Holds pointers into kColumns, which outlives them. The table came from that same list, so at
    // least one rule is always found.
    std::vector<const ColumnRule*> rules;
    for (const ColumnRule& rule : kColumns) {
      if (rule.table == table) rules.push_back(&rule);
    }
    if (auto found = TRY(foreign_column(conn, table, rules))) return found;
  }
  // The kinds come first: the entry rule reads the menu's columns as the
  // types they are.
  for (const MenuRule& rule : kMenus) {
    if (auto found = TRY(foreign_menu_row(conn, rule))) return found;
  }
  // Each new row's id comes from its table's counter: one at the end of the
  // range fails every next order.
  if (auto table = TRY(db::query_optional_text(conn, kSequenceSql, kMost))) {
    // The query returns the name of the table the counter belongs to, so a bad counter for orders
    // is reported as sqlite_sequence.orders.
    return fmt::format("sqlite_sequence.{}", *table);
  }
  return std::optional<std::string>{};
}

}  // namespace safety
