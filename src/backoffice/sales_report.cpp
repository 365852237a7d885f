#include "backoffice/sales_report.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json_write.h"
#include "orders/calc.h"

namespace backoffice {

namespace {

using core::OrderedJson;

// Every figure reads "settled bills of the range" as paid orders created on a
// date from ?1 to ?2; paid includes credit and free bills, and each figure
// says whether free (no-charge) bills count.
//
// The figures of the bills and of their lines are summed here in two reads
// (one of the range's bills, one of their lines) instead of one statement
// each: over a year every statement read the whole year again. They come out
// exactly as the statements gave them: groups by amount, largest first (ties
// in the reverse order of their key); the taxable values summed line by
// line in the order the lines are read, as doubles, then rounded as SQLite's
// ROUND rounds.

constexpr const char* kRangeBillsSql =
    "SELECT o.is_nc, o.is_credit, o.subtotal, o.discount_amount, o.service_charge, o.tax_amount, "
    "o.packing_charge + o.delivery_charge, o.round_off, o.total, o.tip, o.order_type, date(o.created_at), "
    "strftime('%H', o.created_at), o.waiter_id, o.user_id, o.table_id "
    "FROM orders o WHERE o.status = 'paid' AND date(o.created_at) BETWEEN ?1 AND ?2";
// The lines of the range's bills, bill by bill, each bill's lines in the
// order they were written.
constexpr const char* kRangeLinesSql =
    "SELECT o.is_nc, o.discount_amount, o.subtotal, oi.item_id, oi.name, oi.variant_name, oi.qty, oi.price, "
    "oi.addon_total, oi.tax_rate, 'GST ' || oi.tax_rate || '%' "
    "FROM orders o JOIN order_items oi ON oi.order_id = o.id "
    "WHERE o.status = 'paid' AND date(o.created_at) BETWEEN ?1 AND ?2 AND oi.qty > 0";
constexpr const char* kUserNamesSql = "SELECT id, name FROM users";
constexpr const char* kTablesSql =
    "SELECT t.id, COALESCE(a.name || ' · ', '') || t.name, a.name FROM dining_tables t "
    "LEFT JOIN areas a ON a.id = t.area_id";
constexpr const char* kItemsSql =
    "SELECT i.id, c.name, COALESCE(NULLIF(i.hsn, ''), 'No HSN') FROM items i "
    "LEFT JOIN categories c ON c.id = i.category_id";

constexpr const char* kCancelledSql =
    "SELECT COUNT(*), COALESCE(SUM(o.total), 0) FROM orders o "
    "WHERE o.status = 'cancelled' AND date(o.created_at) BETWEEN ?1 AND ?2";
// A due counts on the day it was received, whatever the day of its bill.
constexpr const char* kCreditReceivedSql =
    "SELECT SUM(amount) FROM credit_payments WHERE date(created_at) BETWEEN ?1 AND ?2";
// What customers still owe, of all time: the range does not apply. Read from
// the credit bills' own index (the + keeps SQLite off the status index).
constexpr const char* kCreditOutstandingSql =
    "SELECT COALESCE(SUM(total - credit_paid), 0) FROM orders WHERE +status = 'paid' AND is_credit = 1";
constexpr const char* kExpensesSql = "SELECT SUM(amount) FROM expenses WHERE date BETWEEN ?1 AND ?2";
constexpr const char* kPurchasesSql = "SELECT SUM(total) FROM purchases WHERE date BETWEEN ?1 AND ?2";

// The breakdowns still read by a statement of their own: name, count, amount.
constexpr const char* kByPaymentSql =
    "SELECT p.mode, COUNT(DISTINCT o.id), SUM(p.amount) "
    "FROM payments p JOIN orders o ON o.id = p.order_id "
    "WHERE o.status = 'paid' AND date(o.created_at) BETWEEN ?1 AND ?2 "
    "GROUP BY p.mode ORDER BY 3 DESC";
constexpr const char* kByExpenseSql =
    "SELECT category, COUNT(*), SUM(amount) FROM expenses WHERE date BETWEEN ?1 AND ?2 "
    "GROUP BY 1 ORDER BY 3 DESC";

constexpr const char* kOverflow = "integer overflow";

core::Result<db::Statement> prepare_range(db::Connection& conn, std::string_view sql, const std::string& from,
                                 const std::string& to) {
  auto stmt = TRY(conn.prepare(sql));
  TRY(stmt.bind_all(from, to));
  return stmt;
}

// The integer in the first column of a one-row statement; NULL (a sum over no
// rows) is 0.
core::Result<std::int64_t> report_query(db::Connection& conn, std::string_view sql, const std::string& from,
                                        const std::string& to) {
  auto stmt = TRY(prepare_range(conn, sql, from, to));
  if (!TRY(stmt.step())) return core::fail(db::kNoRows);
  return TRY(stmt.get_opt_int64(0)).value_or(0);
}

core::Result<OrderedJson> report_grouped_rows(db::Connection& conn, std::string_view sql, const std::string& from,
                                              const std::string& to) {
  auto stmt = TRY(prepare_range(conn, sql, from, to));
  OrderedJson rows = OrderedJson::array();
  while (TRY(stmt.step())) {
    OrderedJson row;
    row["name"] = TRY(stmt.get_text(0));
    row["count"] = TRY(stmt.get_int64(1));
    row["amount"] = TRY(stmt.get_int64(2));
    rows.push_back(std::move(row));
  }
  return rows;
}

core::Status add_to(std::int64_t& sum, std::int64_t value) {
  if (__builtin_add_overflow(sum, value, &sum)) return core::fail(kOverflow);
  return {};
}

// A group of a breakdown: its name, bills or quantity, and amount.
struct Group {
  std::string name;
  std::int64_t count = 0;
  std::int64_t amount = 0;
};

core::Status add_to(Group& group, std::int64_t count, std::int64_t amount) {
  TRY(add_to(group.count, count));
  return add_to(group.amount, amount);
}

// Groups by amount, largest first; equal amounts in the reverse order of
// their key, as SQLite's sorter leaves groups that tie.
template <class Key>
OrderedJson by_amount(const std::map<Key, Group>& groups) {
  std::vector<const Group*> sorted;
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) sorted.push_back(&it->second);
  std::stable_sort(sorted.begin(), sorted.end(), [](const Group* a, const Group* b) { return a->amount > b->amount; });
  OrderedJson rows = OrderedJson::array();
  for (const Group* group : sorted) {
    OrderedJson row;
    row["name"] = group->name;
    row["count"] = group->count;
    row["amount"] = group->amount;
    rows.push_back(std::move(row));
  }
  return rows;
}

// A column compared with 0 or 1 as SQL compares it.
bool equals(const db::Statement& row, int column, double value) {
  const int type = row.column_type(column);
  if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return false;
  return sqlite3_column_double(row.raw(), column) == value;
}

// What SUM gives an integer column: NULL adds nothing.
core::Result<std::int64_t> int_or_zero(const db::Statement& row, int column) {
  return TRY(row.get_opt_int64(column)).value_or(0);
}

core::Result<std::map<std::int64_t, std::string>> user_names(db::Connection& conn) {
  std::map<std::int64_t, std::string> names;
  auto stmt = TRY(conn.prepare(kUserNamesSql));
  while (TRY(stmt.step())) {
    if (auto name = TRY(stmt.get_opt_text(1))) names[TRY(stmt.get_int64(0))] = std::move(*name);
  }
  return names;
}

struct TableNames {
  std::string table;  // "Area · name", or the name alone
  std::optional<std::string> area;
};

core::Result<std::map<std::int64_t, TableNames>> table_names(db::Connection& conn) {
  std::map<std::int64_t, TableNames> names;
  auto stmt = TRY(conn.prepare(kTablesSql));
  while (TRY(stmt.step())) {
    names[TRY(stmt.get_int64(0))] = TableNames{TRY(stmt.get_opt_text(1)).value_or(""), TRY(stmt.get_opt_text(2))};
  }
  return names;
}

std::string_view area_of_type(std::string_view order_type) {
  if (order_type == "takeaway") return "Pick Up";
  if (order_type == "delivery") return "Delivery";
  return "Other";
}

// The bills' figures and the breakdowns by bill.
core::Status add_bill_figures(db::Connection& conn, const std::string& from, const std::string& to,
                              OrderedJson& report, std::map<std::string, OrderedJson>& breakdowns) {
  const auto users = TRY(user_names(conn));
  const auto tables = TRY(table_names(conn));
  std::int64_t totals[9] = {};
  std::int64_t nc_orders = 0, nc_amount = 0, credit_given = 0;
  std::map<std::string, Group> by_type, by_day, by_hour, by_waiter, by_cashier, by_area;
  std::map<std::int64_t, Group> by_table;
  const auto group = [](auto& groups, const auto& key, std::string_view name) -> Group& {
    auto [it, added] = groups.try_emplace(key);
    if (added) it->second.name = std::string(name);
    return it->second;
  };

  auto stmt = TRY(prepare_range(conn, kRangeBillsSql, from, to));
  while (TRY(stmt.step())) {
    const bool charged = equals(stmt, 0, 0);
    const std::int64_t total = TRY(int_or_zero(stmt, 8));
    if (charged) {
      ++totals[0];
      for (int column = 2; column <= 9; ++column) TRY(add_to(totals[column - 1], TRY(int_or_zero(stmt, column))));
    } else if (equals(stmt, 0, 1)) {
      ++nc_orders;
      TRY(add_to(nc_amount, TRY(int_or_zero(stmt, 2))));
    }
    if (equals(stmt, 1, 1)) TRY(add_to(credit_given, total));

    const std::string order_type = TRY(stmt.get_text(10));
    const std::string day = TRY(stmt.get_text(11));
    const std::string hour = TRY(stmt.get_text(12));
    TRY(add_to(group(by_day, day, day), 1, total));
    TRY(add_to(group(by_hour, hour, hour), 1, total));
    const auto waiter = TRY(stmt.get_opt_int64(13));
    const auto waiter_name = waiter ? users.find(*waiter) : users.end();
    const std::string waiter_text = waiter_name != users.end() ? waiter_name->second : "Not assigned";
    TRY(add_to(group(by_waiter, waiter_text, waiter_text), 1, total));
    const auto cashier = TRY(stmt.get_opt_int64(14));
    const auto cashier_name = cashier ? users.find(*cashier) : users.end();
    const std::string cashier_text = cashier_name != users.end() ? cashier_name->second : "—";
    TRY(add_to(group(by_cashier, cashier_text, cashier_text), 1, total));
    if (!charged) continue;

    TRY(add_to(group(by_type, order_type, order_type), 1, total));
    const auto table_id = TRY(stmt.get_opt_int64(15));
    const auto table = table_id ? tables.find(*table_id) : tables.end();
    if (table != tables.end()) TRY(add_to(group(by_table, *table_id, table->second.table), 1, total));
    const std::string area = table != tables.end() && table->second.area ? *table->second.area
                                                                         : std::string(area_of_type(order_type));
    TRY(add_to(group(by_area, area, area), 1, total));
  }

  static constexpr const char* kKeys[] = {"orders", "subtotal", "discount", "serviceCharge", "tax",
                                          "charges", "roundOff", "total", "tips"};
  for (int column = 0; column < 9; ++column) report[kKeys[column]] = totals[column];
  {
    auto cancelled = TRY(prepare_range(conn, kCancelledSql, from, to));
    if (!TRY(cancelled.step())) return core::fail(db::kNoRows);
    report["cancelledOrders"] = TRY(cancelled.get_int64(0));
    report["cancelledAmount"] = TRY(cancelled.get_int64(1));
  }
  report["ncOrders"] = nc_orders;
  report["ncAmount"] = nc_amount;
  report["creditGiven"] = credit_given;
  breakdowns["byType"] = by_amount(by_type);
  breakdowns["byDay"] = by_amount(by_day);
  breakdowns["byHour"] = by_amount(by_hour);
  breakdowns["byWaiter"] = by_amount(by_waiter);
  breakdowns["byCashier"] = by_amount(by_cashier);
  breakdowns["byTable"] = by_amount(by_table);
  breakdowns["byArea"] = by_amount(by_area);
  return {};
}

// byDay and byHour list their groups in the key's order, not by amount.
OrderedJson by_key(const OrderedJson& rows_by_amount) {
  std::vector<OrderedJson> rows(rows_by_amount.begin(), rows_by_amount.end());
  std::stable_sort(rows.begin(), rows.end(), [](const OrderedJson& a, const OrderedJson& b) {
    return a["name"].get_ref<const std::string&>() < b["name"].get_ref<const std::string&>();
  });
  OrderedJson out = OrderedJson::array();
  for (auto& row : rows) out.push_back(std::move(row));
  return out;
}

// A taxable value summed as SQL sums reals: in the order of the lines, NULL
// (a bill whose subtotal is 0) left out.
struct TaxGroup {
  std::string name;
  double rate = 0;
  double taxable = 0;
  bool any = false;
};

// SQLite's ROUND(x) of a real: halves away from zero through a 64-bit
// integer, values too large to have a fraction as they are.
double sql_round(double r) {
  if (r < -4503599627370496.0 || r > 4503599627370496.0) return r;
  return static_cast<double>(static_cast<std::int64_t>(r + (r < 0 ? -0.5 : 0.5)));
}

OrderedJson tax_rows(const std::map<std::pair<double, std::string>, TaxGroup>& groups) {
  OrderedJson rows = OrderedJson::array();
  for (const auto& [key, group] : groups) {
    const std::int64_t taxable = orders::round_to_int(group.any ? sql_round(group.taxable) : 0.0);
    OrderedJson row;
    row["name"] = group.name;
    row["rate"] = group.rate;
    row["taxable"] = taxable;
    // Multiplied before dividing, so 5% of 100.50 rupees is 5.03, not 5.02.
    row["tax"] = orders::round_to_int(group.rate * static_cast<double>(taxable) / 100.0);
    rows.push_back(std::move(row));
  }
  return rows;
}

struct ItemGroups {
  std::optional<std::string> category;
  std::string hsn;
};

// The breakdowns by line: category and item (free bills at full line value:
// the kitchen cooked them all) and the GST tables by rate and by HSN code.
core::Status add_line_figures(db::Connection& conn, const std::string& from, const std::string& to,
                              std::map<std::string, OrderedJson>& breakdowns) {
  std::map<std::int64_t, ItemGroups> items;
  {
    auto stmt = TRY(conn.prepare(kItemsSql));
    while (TRY(stmt.step())) {
      items[TRY(stmt.get_int64(0))] = ItemGroups{TRY(stmt.get_opt_text(1)), TRY(stmt.get_opt_text(2)).value_or("")};
    }
  }
  std::map<std::string, Group> by_category, by_item;
  std::map<std::pair<double, std::string>, TaxGroup> by_rate, by_hsn;
  const auto group = [](std::map<std::string, Group>& groups, const std::string& name) -> Group& {
    auto [it, added] = groups.try_emplace(name);
    if (added) it->second.name = name;
    return it->second;
  };
  const auto tax_group = [](auto& groups, double rate, const std::string& name) -> TaxGroup& {
    auto [it, added] = groups.try_emplace(std::pair{rate, name});
    if (added) {
      it->second.name = name;
      it->second.rate = rate;
    }
    return it->second;
  };

  auto stmt = TRY(prepare_range(conn, kRangeLinesSql, from, to));
  while (TRY(stmt.step())) {
    const auto item_id = TRY(stmt.get_opt_int64(3));
    std::string name = TRY(stmt.get_text(4));
    const std::string variant = TRY(stmt.get_text(5));
    const std::int64_t qty = TRY(stmt.get_int64(6));
    const std::int64_t unit = TRY(stmt.get_int64(7));
    const std::int64_t addons = TRY(stmt.get_int64(8));
    std::int64_t each = 0;
    std::int64_t value = 0;
    if (__builtin_add_overflow(unit, addons, &each) || __builtin_mul_overflow(qty, each, &value)) {
      return core::fail(kOverflow);
    }
    const auto item = item_id ? items.find(*item_id) : items.end();
    const bool known = item != items.end();
    TRY(add_to(group(by_category, known && item->second.category ? *item->second.category : "Others"), qty, value));
    if (!variant.empty()) name += " (" + variant + ")";
    TRY(add_to(group(by_item, name), qty, value));

    if (!equals(stmt, 0, 0)) continue;  // free bills carry no tax
    const double rate = TRY(stmt.get_double(9));
    const std::string rate_name = TRY(stmt.get_text(10));
    const std::string hsn = known ? item->second.hsn : "No HSN";
    const auto discount = TRY(stmt.get_opt_int64(1));
    const auto subtotal = TRY(stmt.get_opt_int64(2));
    const bool counted = discount && subtotal && *subtotal != 0;
    const double taxable =
        counted ? static_cast<double>(value) *
                      (1.0 - static_cast<double>(*discount) / static_cast<double>(*subtotal))
                : 0.0;
    for (TaxGroup* tax : {&tax_group(by_rate, rate, rate_name), &tax_group(by_hsn, rate, hsn)}) {
      if (!counted) continue;
      tax->taxable += taxable;
      tax->any = true;
    }
  }
  breakdowns["byCategory"] = by_amount(by_category);
  breakdowns["byItem"] = by_amount(by_item);
  breakdowns["byTax"] = tax_rows(by_rate);
  breakdowns["byHsn"] = tax_rows(by_hsn);
  return {};
}

}  // namespace

core::Result<core::RawJson> sales_report(db::Connection& conn, const std::string& from, const std::string& to) {
  OrderedJson report;
  std::map<std::string, OrderedJson> breakdowns;
  TRY(add_bill_figures(conn, from, to, report, breakdowns));
  report["creditReceived"] = TRY(report_query(conn, kCreditReceivedSql, from, to));
  report["creditOutstanding"] = TRY(db::query_int64(conn, kCreditOutstandingSql));
  report["expenses"] = TRY(report_query(conn, kExpensesSql, from, to));
  report["purchases"] = TRY(report_query(conn, kPurchasesSql, from, to));

  breakdowns["byPayment"] = TRY(report_grouped_rows(conn, kByPaymentSql, from, to));
  TRY(add_line_figures(conn, from, to, breakdowns));
  breakdowns["byExpense"] = TRY(report_grouped_rows(conn, kByExpenseSql, from, to));
  breakdowns["byDay"] = by_key(breakdowns["byDay"]);
  breakdowns["byHour"] = by_key(breakdowns["byHour"]);
  for (const char* key : {"byPayment", "byType", "byCategory", "byItem", "byDay", "byHour", "byWaiter", "byCashier",
                          "byTable", "byArea", "byExpense", "byTax", "byHsn"}) {
    report[key] = std::move(breakdowns[key]);
  }
  return core::RawJson{core::write_json(report)};
}


core::Result<core::RawJson> sales_report(core::AppState& state, const std::string& from, const std::string& to) {
  auto reading = state.read();
  // Every figure from one snapshot, whatever the till writes meanwhile.
  auto tx = TRY(db::Transaction::begin(reading.db()));
  auto report = TRY(sales_report(reading.db(), from, to));
  TRY(tx.commit());
  return report;
}

}  // namespace backoffice
