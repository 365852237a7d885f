#include "backoffice/table_editor.h"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <limits>
#include <vector>

#include "core/audit_log.h"
#include "core/json_rows.h"
#include "core/settings.h"
#include "core/stored_values.h"
#include "base/json_write.h"
#include "menu/entry_rules.h"

namespace backoffice {

namespace {

using Kind = ColumnKind;

constexpr std::array<CrudColumn, 3> kAddonGroupColumns = {
    {{"name", Kind::Text}, {"min_select", Kind::Whole}, {"max_select", Kind::Whole}}};
constexpr std::array<CrudColumn, 5> kAddonColumns = {{{"group_id", Kind::Whole},
                                                      {"name", Kind::Text},
                                                      {"price", Kind::Paise},
                                                      {"available", Kind::Flag},
                                                      {"sort", Kind::Whole}}};
// `value` is a percentage or rupees, so it may have a fraction. `days` may
// come as a list of day numbers.
constexpr std::array<CrudColumn, 11> kCouponColumns = {{
    {"code", Kind::Text},
    {"kind", Kind::Text},
    {"value", Kind::Number},
    {"min_bill", Kind::Paise},
    {"auto_apply", Kind::Flag},
    {"start_time", Kind::Text},
    {"end_time", Kind::Text},
    {"days", Kind::TextOrList},
    {"valid_from", Kind::DateOrEmpty},
    {"valid_to", Kind::DateOrEmpty},
    {"active", Kind::Flag},
}};
constexpr std::array<CrudColumn, 6> kExpenseColumns = {{{"date", Kind::Date},
                                                        {"category", Kind::Text},
                                                        {"amount", Kind::Amount},
                                                        {"mode", Kind::Text},
                                                        {"note", Kind::Text},
                                                        {"user_id", Kind::Whole}}};
constexpr std::array<CrudColumn, 6> kCashMoveColumns = {{{"date", Kind::Date},
                                                         {"kind", Kind::Text},
                                                         {"amount", Kind::Amount},
                                                         {"reason", Kind::Text},
                                                         {"note", Kind::Text},
                                                         {"user_id", Kind::Whole}}};
constexpr std::array<CrudColumn, 7> kReservationColumns = {{
    {"customer_name", Kind::Text},
    {"phone", Kind::Text},
    {"pax", Kind::Whole},
    {"table_id", Kind::Whole},
    {"reserved_for", Kind::DateTime},
    {"note", Kind::Text},
    {"status", Kind::Text},
}};
// `qty` is left out: a stock item's quantity changes only with a journalled
// move. `min_qty` is in the item's unit, so it may have a fraction.
constexpr std::array<CrudColumn, 4> kStockItemColumns = {
    {{"name", Kind::Text}, {"unit", Kind::Text}, {"min_qty", Kind::Number}, {"cost", Kind::Paise}}};
constexpr std::array<CrudColumn, 4> kVendorColumns = {
    {{"name", Kind::Text}, {"phone", Kind::Text}, {"gstin", Kind::Text}, {"address", Kind::Text}}};
constexpr std::array<CrudColumn, 4> kPrinterColumns = {
    {{"name", Kind::Text}, {"host", Kind::Text}, {"port", Kind::Whole}, {"paper_width", Kind::Whole}}};
constexpr std::array<CrudColumn, 4> kCustomerColumns = {
    {{"phone", Kind::Text}, {"name", Kind::Text}, {"address", Kind::Text}, {"notes", Kind::Text}}};

const std::array<CrudTable, 10> kCrudTables = {{
    {"addon_groups", kAddonGroupColumns, std::nullopt, "name", "id, name, min_select, max_select"},
    {"addons", kAddonColumns, std::nullopt, "group_id, sort, id", "id, group_id, name, price, available, sort"},
    {"coupons", kCouponColumns, std::nullopt, "id DESC",
     "id, code, kind, value, min_bill, auto_apply, start_time, end_time, days, valid_from, valid_to, active"},
    {"expenses", kExpenseColumns, "date", "date DESC, id DESC", "id, date, category, amount, mode, note, user_id"},
    {"cash_moves", kCashMoveColumns, "date", "id DESC", "id, date, kind, amount, reason, note, user_id, created_at"},
    {"reservations", kReservationColumns, "date(reserved_for)", "reserved_for",
     "id, customer_name, phone, pax, table_id, reserved_for, note, status"},
    {"stock_items", kStockItemColumns, std::nullopt, "name", "id, name, unit, qty, min_qty, cost"},
    {"vendors", kVendorColumns, std::nullopt, "name", "id, name, phone, gstin, address"},
    {"printers", kPrinterColumns, std::nullopt, "name", "id, name, host, port, paper_width"},
    {"customers", kCustomerColumns, std::nullopt, "name", "id, phone, name, address, notes, created_at"},
}};

// Templates filled only with whitelist names and parameter numbers.
constexpr const char* kListFilteredSql = "SELECT {} FROM {} WHERE {} BETWEEN ?1 AND ?2 ORDER BY {}";
constexpr const char* kListWholeSql = "SELECT {} FROM {} ORDER BY {}";
constexpr const char* kAssignmentSql = "{} = ?{}";
constexpr const char* kUpdateSql = "UPDATE {} SET {} WHERE id = ?{}";
constexpr const char* kPlaceholderSql = "?{}";
constexpr const char* kInsertSql = "INSERT INTO {} ({}) VALUES ({})";
constexpr const char* kDeleteSql = "DELETE FROM {} WHERE id = ?1";

// Money rows: changing or removing one after the fact is recorded in the
// audit log, in the same transaction, with the row as it was. Each query
// answers the stored amount and a one-line description of the row.
constexpr const char* kExpenseBeforeSql =
    "SELECT CAST(amount AS INTEGER), date || ' · ' || category || ' · ' || mode || "
    "IIF(note <> '', ' · ' || note, '') || ' · ' || printf('%.2f', amount / 100.0) FROM expenses WHERE id = ?1";
constexpr const char* kCashMoveBeforeSql =
    "SELECT CAST(amount AS INTEGER), date || ' · ' || IIF(kind = 'in', 'pay in', 'pay out') || "
    "IIF(reason <> '', ' · ' || reason, '') || IIF(note <> '', ' · ' || note, '') || ' · ' || "
    "printf('%.2f', amount / 100.0) FROM cash_moves WHERE id = ?1";

// A new cash move is recorded as it is stored: the pay in or out, its amount,
// reason and note, by the member who made it.
constexpr const char* kCashMoveAddedSql =
    "SELECT IIF(kind = 'in', 'pay_in', 'pay_out'), CAST(amount AS INTEGER), "
    "reason || IIF(reason <> '' AND note <> '', ' · ', '') || note, user_id FROM cash_moves WHERE id = ?1";

struct AuditedTable {
  std::string_view table;
  std::string_view action;  // "{action}_edit", "{action}_delete"
  const char* before_sql;
};

constexpr std::array<AuditedTable, 2> kAuditedTables = {{
    {"expenses", "expense", kExpenseBeforeSql},
    {"cash_moves", "cash_move", kCashMoveBeforeSql},
}};

const AuditedTable* audited(const CrudTable& table) {
  for (const auto& entry : kAuditedTables) {
    if (entry.table == table.name) return &entry;
  }
  return nullptr;
}

struct RowBefore {
  std::int64_t amount = 0;
  std::string text;
};

// The stored row, or nothing when the id names none (then nothing changes
// and nothing is recorded).
base::Result<std::optional<RowBefore>> row_before(db::Connection& conn, const AuditedTable& audit, std::int64_t id) {
  return db::query_optional_row(
      conn, audit.before_sql,
      [](db::Statement& row) -> base::Result<RowBefore> {
        return RowBefore{TRY(row.get_int64(0)), TRY(row.get_text(1))};
      },
      id);
}

base::Status record_change(db::Connection& conn, const AuditedTable& audit, std::string_view change,
                           const RowBefore& before, std::string detail, std::optional<std::int64_t> user_id) {
  return core::insert_audit_entry(conn, core::AuditInput{.action = fmt::format("{}_{}", audit.action, change),
                                                         .amount = before.amount,
                                                         .detail = std::move(detail),
                                                         .user_id = user_id,
                                                         .approved_by = user_id});
}

base::Status record_cash_move(db::Connection& conn, std::int64_t id) {
  auto entry = TRY(db::query_row(
      conn, kCashMoveAddedSql,
      [](db::Statement& row) -> base::Result<core::AuditInput> {
        const auto user_id = TRY(row.get_opt_int64(3));
        return core::AuditInput{.action = TRY(row.get_text(0)),
                                .amount = TRY(row.get_int64(1)),
                                .detail = TRY(row.get_text(2)),
                                .user_id = user_id,
                                .approved_by = user_id};
      },
      id));
  return core::insert_audit_entry(conn, entry);
}

constexpr const char* kAlreadyExists = "This already exists.";
constexpr const char* kStillInUse = "It is still in use.";
constexpr const char* kNothingToSave = "Nothing to save.";
constexpr const char* kNoSuchRow = "Nothing to change: that row no longer exists.";

bool is_whole(const nlohmann::json& value) {
  return value.is_number_integer() && std::holds_alternative<std::int64_t>(crud_value(value));
}

// `count` digits from `at`, as a number; -1 when one is not a digit.
int digits(std::string_view text, std::size_t at, std::size_t count) {
  int out = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    out = out * 10 + (text[i] - '0');
  }
  return out;
}

// YYYY-MM-DD naming a day of the calendar.
bool is_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  const int y = digits(text, 0, 4), m = digits(text, 5, 2), d = digits(text, 8, 2);
  if (y < 0 || m < 0 || d < 0) return false;
  return std::chrono::year_month_day{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(m)},
                                     std::chrono::day{static_cast<unsigned>(d)}}
      .ok();
}

// YYYY-MM-DD HH:MM.
bool is_date_time(std::string_view text) {
  if (text.size() != 16 || text[10] != ' ' || text[13] != ':' || !is_date(text.substr(0, 10))) return false;
  const int h = digits(text, 11, 2), m = digits(text, 14, 2);
  return h >= 0 && h < 24 && m >= 0 && m < 60;
}

bool fits(ColumnKind kind, const nlohmann::json& value) {
  switch (kind) {
    case ColumnKind::Amount:
    case ColumnKind::Paise:
    case ColumnKind::Whole: return is_whole(value);
    case ColumnKind::Number: return value.is_number();
    case ColumnKind::Text: return value.is_string();
    case ColumnKind::TextOrList: return value.is_string() || value.is_array() || value.is_object();
    case ColumnKind::Date: return value.is_string() && is_date(value.get_ref<const std::string&>());
    case ColumnKind::DateOrEmpty: {
      if (!value.is_string()) return false;
      const auto& text = value.get_ref<const std::string&>();
      return text.empty() || is_date(text);
    }
    case ColumnKind::DateTime: return value.is_string() && is_date_time(value.get_ref<const std::string&>());
    case ColumnKind::Flag:
      return value.is_boolean() ||
             (is_whole(value) && (value.get<std::int64_t>() == 0 || value.get<std::int64_t>() == 1));
  }
  return false;
}

std::string_view expected(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::Amount:
    case ColumnKind::Paise: return "a whole number of paise";
    case ColumnKind::Whole: return "a whole number";
    case ColumnKind::Number: return "a number";
    case ColumnKind::Text: return "text";
    case ColumnKind::TextOrList: return "text or a list";
    case ColumnKind::Date: return "a date (YYYY-MM-DD)";
    case ColumnKind::DateOrEmpty: return "a date (YYYY-MM-DD) or empty";
    case ColumnKind::DateTime: return "a date and time (YYYY-MM-DD HH:MM)";
    case ColumnKind::Flag: return "0 or 1";
  }
  return "";
}

// Money that changed hands is at least a paisa, whatever the column may
// hold; a price or a limit may be 0 (a free add-on, no minimum bill, a cost
// not known yet), as its rule allows.
constexpr std::int64_t kLeastAmount = 1;
constexpr const char* kLeastAmountText = "₹0.01";

// A discount is a share of the bill or rupees off it: a percent past 100, or
// anything below nothing, would pay the customer to eat.
constexpr const char* kCouponSql = "SELECT kind, CAST(value AS REAL) FROM coupons WHERE id = ?1";

struct CouponValue {
  std::string kind;
  double value = 0;
};

// Checked only when the row sends the kind or the value, so an old offer can
// still be switched off; what the row leaves out stays as stored, or takes
// the table's default on a new row.
base::Status check_coupon(db::Connection& conn, const nlohmann::json& row, std::optional<std::int64_t> id) {
  const auto kind = row.find("kind");
  const auto value = row.find("value");
  const bool sends_kind = kind != row.end() && kind->is_string();
  const bool sends_value = value != row.end() && value->is_number();
  if (!sends_kind && !sends_value) return {};
  CouponValue coupon{"percent", 0};
  if (id) {
    const auto stored = TRY(db::query_optional_row(
        conn, kCouponSql,
        [](db::Statement& r) -> base::Result<CouponValue> {
          return CouponValue{TRY(r.get_text(0)), TRY(r.get_double(1))};
        },
        *id));
    // The update then finds no row and says so.
    if (!stored) return {};
    coupon = *stored;
  }
  if (sends_kind) coupon.kind = kind->get<std::string>();
  if (sends_value) coupon.value = value->get<double>();
  // Written so that a value that is not a number fails too.
  const core::ColumnRule& rule = core::column_rule("coupons", "value");
  if (coupon.kind == "percent") {
    if (!(coupon.value >= 0 && coupon.value <= 100)) return base::fail("\"value\" must be a percent from 0 to 100.");
  } else if (!core::holds(rule, coupon.value)) {
    // The value is in rupees.
    return base::fail(fmt::format("\"value\" must be from ₹{} to ₹{}.", core::grouped(core::least_of(rule)),
                                  core::grouped(core::most_of(rule))));
  }
  return {};
}

// An add-on is written to the menu like an item's size: the same rule for
// its name and price, whichever of them the row sends.
base::Status check_addon(const nlohmann::json& row) {
  menu::MenuEntry entry{.kind = menu::EntryKind::Addon};
  if (const auto name = row.find("name"); name != row.end() && name->is_string()) {
    entry.name = name->get_ref<const std::string&>();
  }
  if (const auto price = row.find("price"); price != row.end() && is_whole(*price)) {
    entry.price = price->get<std::int64_t>();
  }
  return menu::check_menu_entry(entry);
}

base::Status crud_query(db::Connection& conn, std::string_view sql, std::span<const db::Value> values) {
  auto stmt = TRY(conn.prepare(sql));
  TRY(stmt.bind_values(values));
  return stmt.run();
}

}  // namespace

base::Result<const CrudTable*> crud_table_description(std::string_view table) {
  for (const auto& description : kCrudTables) {
    if (description.name == table) return &description;
  }
  return base::fail(fmt::format("Unknown table {}", table));
}

db::Value crud_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return nullptr;
    case nlohmann::json::value_t::boolean: return std::int64_t{value.get<bool>() ? 1 : 0};
    case nlohmann::json::value_t::number_integer: return value.get<std::int64_t>();
    case nlohmann::json::value_t::number_unsigned: {
      const auto u = value.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(u);
      }
      return static_cast<double>(u);
    }
    case nlohmann::json::value_t::number_float: return value.get<double>();
    case nlohmann::json::value_t::string: return value.get<std::string>();
    default:
      // Objects keep their keys sorted, so equal values give equal text.
      return base::write_json(value);
  }
}

base::Status check_crud_value(std::string_view table, const CrudColumn& column, const nlohmann::json& value) {
  if (value.is_null()) return {};
  const std::string key = core::camel_case(column.name);
  if (!fits(column.kind, value)) return base::fail(fmt::format("\"{}\" must be {}.", key, expected(column.kind)));
  const core::ColumnRule& rule = core::column_rule(table, column.name);
  const db::Value stored = crud_value(value);
  if (column.kind == ColumnKind::Amount || column.kind == ColumnKind::Paise) {
    const bool amount = column.kind == ColumnKind::Amount;
    const std::int64_t paise = std::get<std::int64_t>(stored);
    if (!core::holds(rule, stored) || (amount && paise < kLeastAmount)) {
      return base::fail(fmt::format("\"{}\" must be from {} to {}.", key,
                                    amount ? std::string(kLeastAmountText) : core::rupees_text(core::least_of(rule)),
                                    core::rupees_text(core::most_of(rule))));
    }
    return {};
  }
  if (!core::holds(rule, stored)) return base::fail(fmt::format("\"{}\" must be {}.", key, core::rule_text(rule)));
  return {};
}

base::Result<core::RawJson> crud_list(db::Connection& conn, const CrudTable& table,
                                      const std::optional<std::string>& from, const std::optional<std::string>& to) {
  // Any table's columns: written by name from the rows as they come.
  if (from && to && table.date_column) {
    const std::string sql =
        fmt::format(fmt::runtime(kListFilteredSql), table.listed, table.name, *table.date_column, table.order);
    const db::Value params[] = {*from, *to};
    return core::RawJson{TRY(core::query_json_text(conn, sql, params))};
  }
  const std::string sql = fmt::format(fmt::runtime(kListWholeSql), table.listed, table.name, table.order);
  return core::RawJson{TRY(core::query_json_text(conn, sql))};
}

base::Result<std::int64_t> crud_save(db::Connection& conn, const CrudTable& table, const nlohmann::json& row) {
  // Only an id written as an integer that fits names a row to update; any
  // other id (a string, a fraction, a number too large) adds a new row.
  const auto id = row.find("id");
  const bool is_update =
      id != row.end() && id->is_number_integer() && std::holds_alternative<std::int64_t>(crud_value(*id));
  const std::optional<std::int64_t> update_id =
      is_update ? std::optional(std::get<std::int64_t>(crud_value(*id))) : std::nullopt;
  // The menu's rule speaks for an add-on's name and price first, and an
  // offer's kind for its value: their limits say more than the column's.
  if (table.name == "addons") TRY(check_addon(row));
  if (table.name == "coupons") TRY(check_coupon(conn, row, update_id));
  std::vector<std::string_view> columns;
  std::vector<db::Value> values;
  for (const auto& column : table.columns) {
    const auto it = row.find(core::camel_case(column.name));
    if (it == row.end()) continue;
    TRY(check_crud_value(table.name, column, *it));
    columns.push_back(column.name);
    values.push_back(crud_value(*it));
  }
  if (columns.empty()) return base::fail(kNothingToSave);

  if (update_id) {
    const std::int64_t row_id = *update_id;
    std::vector<std::string> assignments;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      assignments.push_back(fmt::format(fmt::runtime(kAssignmentSql), columns[i], i + 1));
    }
    values.emplace_back(row_id);
    const std::string sql =
        fmt::format(fmt::runtime(kUpdateSql), table.name, fmt::join(assignments, ", "), values.size());
    const AuditedTable* audit = audited(table);
    if (!audit) {
      TRY(crud_query(conn, sql, values));
      if (conn.changes() == 0) return base::not_found(kNoSuchRow);
      return row_id;
    }
    auto tx = TRY(db::Transaction::begin(conn));
    const auto before = TRY(row_before(conn, *audit, row_id));
    if (!before) return base::not_found(kNoSuchRow);
    TRY(crud_query(conn, sql, values));
    const auto after = TRY(row_before(conn, *audit, row_id));
    const auto user = row.find("userId");
    const std::optional<std::int64_t> user_id =
        user != row.end() && user->is_number_integer() ? std::optional(user->get<std::int64_t>()) : std::nullopt;
    TRY(record_change(conn, *audit, "edit", *before,
                      fmt::format("{} → {}", before->text, after ? after->text : std::string()), user_id));
    TRY(tx.commit());
    return row_id;
  }

  std::vector<std::string> placeholders;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    placeholders.push_back(fmt::format(fmt::runtime(kPlaceholderSql), i + 1));
  }
  const std::string sql =
      fmt::format(fmt::runtime(kInsertSql), table.name, fmt::join(columns, ", "), fmt::join(placeholders, ", "));
  auto tx = TRY(db::Transaction::begin(conn));
  if (auto inserted = crud_query(conn, sql, values); !inserted) {
    // The database calls a row that collides with a stored one a conflict.
    if (inserted.error().kind == base::ErrorKind::Conflict) return base::conflict(kAlreadyExists);
    return base::fail(std::move(inserted).error());
  }
  const std::int64_t row_id = conn.last_insert_rowid();
  if (table.name == "cash_moves") TRY(record_cash_move(conn, row_id));
  TRY(tx.commit());
  return row_id;
}

base::Status crud_delete(db::Connection& conn, const CrudTable& table, std::int64_t id,
                         std::optional<std::int64_t> user_id) {
  const std::string sql = fmt::format(fmt::runtime(kDeleteSql), table.name);
  const db::Value params[] = {id};
  const AuditedTable* audit = audited(table);
  auto tx = TRY(db::Transaction::begin(conn));
  const auto before = audit ? TRY(row_before(conn, *audit, id)) : std::nullopt;
  if (auto deleted = crud_query(conn, sql, params); !deleted) {
    // The database refuses to delete a row that another still names.
    if (deleted.error().kind == base::ErrorKind::Refused) return base::fail(kStillInUse);
    return deleted;
  }
  if (conn.changes() == 0) return base::not_found(kNoSuchRow);
  if (before) TRY(record_change(conn, *audit, "delete", *before, before->text, user_id));
  return tx.commit();
}

}  // namespace backoffice

namespace core::json_read {
base::Result<backoffice::CrudRow> Reader<backoffice::CrudRow>::read(const json& v) {
  if (!v.is_object()) return fail(invalid_type(v, "a map"));
  return backoffice::CrudRow{v};
}
}  // namespace core::json_read
