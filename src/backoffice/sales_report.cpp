#include "backoffice/sales_report.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json_write.h"
#include "core/number.h"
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
    "o.packing_charge + o.delivery_charge, o.round_off, o.total, o.tip, o.order_type, "
    "o.created_at, NULL, o.waiter_id, o.user_id, o.table_id "
    "FROM orders o WHERE o.status = 'paid' AND date(o.created_at) BETWEEN ?1 AND ?2";
// A bill's day and hour as SQL gives them, for a time not written as the
// till writes it.
constexpr const char* kDayHourSql = "SELECT strftime('%Y-%m-%d %H', ?1)";
// The lines of the range's bills, bill by bill, each bill's lines in the
// order they were written, with the service charge and the tax the bill
// charged.
constexpr const char* kRangeLinesSql =
    "SELECT o.is_nc, o.discount_amount, o.subtotal, oi.item_id, oi.name, oi.variant_name, oi.qty, oi.price, "
    "oi.addon_total, oi.tax_rate, o.id, o.service_charge, o.tax_amount "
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

// The payments of the range's bills, for the breakdown by mode.
constexpr const char* kRangePaymentsSql =
    "SELECT p.mode, o.id, p.amount FROM payments p JOIN orders o ON o.id = p.order_id "
    "WHERE o.status = 'paid' AND date(o.created_at) BETWEEN ?1 AND ?2";
// The breakdowns still read by a statement of their own: name, count, amount.
constexpr const char* kByExpenseSql =
    "SELECT category, COUNT(*), SUM(amount) FROM expenses WHERE date BETWEEN ?1 AND ?2 "
    "GROUP BY 1 ORDER BY 3 DESC";

constexpr const char* kOverflow = "integer overflow";

base::Result<db::Statement> prepare_range(db::Connection& conn, std::string_view sql, const std::string& from,
                                          const std::string& to) {
  auto stmt = TRY(conn.prepare(sql));
  TRY(stmt.bind_all(from, to));
  return stmt;
}

// The integer in the first column of a one-row statement; NULL (a sum over no
// rows) is 0.
base::Result<std::int64_t> report_query(db::Connection& conn, std::string_view sql, const std::string& from,
                                        const std::string& to) {
  auto stmt = TRY(prepare_range(conn, sql, from, to));
  if (!TRY(stmt.step())) return base::database_error(db::kNoRows);
  return TRY(stmt.get_opt_int64(0)).value_or(0);
}

base::Result<OrderedJson> report_grouped_rows(db::Connection& conn, std::string_view sql, const std::string& from,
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

base::Status add_to(std::int64_t& sum, std::int64_t value) {
  sum = TRY(core::Paise(sum).plus(value, kOverflow));
  return {};
}

// A group of a breakdown: its name, bills or quantity, and amount.
struct Group {
  std::string name;
  std::int64_t count = 0;
  std::int64_t amount = 0;
};

base::Status add_to(Group& group, std::int64_t count, std::int64_t amount) {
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
base::Result<std::int64_t> int_or_zero(const db::Statement& row, int column) {
  return TRY(row.get_opt_int64(column)).value_or(0);
}

// The breakdown by payment mode: each mode's bills (a bill paid in two
// parts by the same mode counts once) and amount.
base::Result<OrderedJson> payment_rows(db::Connection& conn, const std::string& from, const std::string& to) {
  std::map<std::string, Group> by_mode;
  std::map<std::string, std::vector<std::int64_t>> bills;
  auto stmt = TRY(prepare_range(conn, kRangePaymentsSql, from, to));
  std::string mode;
  Group* last = nullptr;
  std::vector<std::int64_t>* last_bills = nullptr;
  while (TRY(stmt.step())) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.raw(), 0));
    if (!text) return base::fail(TRY(stmt.get_text(0)));  // the column's own error
    mode.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt.raw(), 0)));
    if (!last || last->name != mode) {
      auto [it, added] = by_mode.try_emplace(mode);
      if (added) it->second.name = mode;
      last = &it->second;
      last_bills = &bills[mode];
    }
    const std::int64_t bill = TRY(stmt.get_int64(1));
    if (last_bills->empty() || last_bills->back() != bill) last_bills->push_back(bill);
    TRY(add_to(last->amount, TRY(int_or_zero(stmt, 2))));
  }
  for (auto& [name, ids] : bills) {
    std::sort(ids.begin(), ids.end());
    by_mode[name].count = std::unique(ids.begin(), ids.end()) - ids.begin();
  }
  return by_amount(by_mode);
}

base::Result<std::map<std::int64_t, std::string>> user_names(db::Connection& conn) {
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

base::Result<std::map<std::int64_t, TableNames>> table_names(db::Connection& conn) {
  std::map<std::int64_t, TableNames> names;
  auto stmt = TRY(conn.prepare(kTablesSql));
  while (TRY(stmt.step())) {
    names[TRY(stmt.get_int64(0))] = TableNames{TRY(stmt.get_opt_text(1)).value_or(""), TRY(stmt.get_opt_text(2))};
  }
  return names;
}

bool digits(std::string_view text, std::size_t at, std::size_t count) {
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

int number_at(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

// "YYYY-MM-DD HH" of a time written as the till writes it, "YYYY-MM-DD
// HH:MM:SS" of a real date and time: SQL's strftime gives exactly its first
// 13 characters. Any other text is left to SQL.
std::optional<std::string_view> plain_day_hour(std::string_view at) {
  if (at.size() != 19 || at[4] != '-' || at[7] != '-' || at[10] != ' ' || at[13] != ':' || at[16] != ':') {
    return std::nullopt;
  }
  if (!digits(at, 0, 4) || !digits(at, 5, 2) || !digits(at, 8, 2) || !digits(at, 11, 2) || !digits(at, 14, 2) ||
      !digits(at, 17, 2)) {
    return std::nullopt;
  }
  const int year = number_at(at, 0, 4), month = number_at(at, 5, 2), day = number_at(at, 8, 2);
  if (month < 1 || month > 12 || day < 1 || number_at(at, 11, 2) > 23 || number_at(at, 14, 2) > 59 ||
      number_at(at, 17, 2) > 59) {
    return std::nullopt;
  }
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
  return at.substr(0, 13);
}

std::string_view area_of_type(std::string_view order_type) {
  if (order_type == "takeaway") return "Pick Up";
  if (order_type == "delivery") return "Delivery";
  return "Other";
}

// The bills' figures and the breakdowns by bill.
base::Status add_bill_figures(db::Connection& conn, const std::string& from, const std::string& to, OrderedJson& report,
                              std::map<std::string, OrderedJson>& breakdowns) {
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

  Group* last_day = nullptr;
  std::unordered_map<std::int64_t, Group*> waiter_groups, cashier_groups;
  std::string day_hour;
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
    // date() and strftime('%H') of the same time, in one: "YYYY-MM-DD HH".
    std::optional<std::string_view> plain;
    if (stmt.column_type(11) == SQLITE_TEXT) {
      const auto* at = reinterpret_cast<const char*>(sqlite3_column_text(stmt.raw(), 11));
      plain = plain_day_hour({at, static_cast<std::size_t>(sqlite3_column_bytes(stmt.raw(), 11))});
    }
    if (plain) {
      day_hour.assign(*plain);
    } else {
      auto by_sql = TRY(conn.prepare(kDayHourSql));
      if (sqlite3_bind_value(by_sql.raw(), 1, sqlite3_column_value(stmt.raw(), 11)) != SQLITE_OK) {
        return base::fail(conn.error_message());
      }
      if (!TRY(by_sql.step())) return base::fail(db::kNoRows);
      day_hour = TRY(by_sql.get_text(0));
    }
    if (day_hour.size() != 13) return base::fail("Unexpected time of a bill: " + day_hour);
    const std::string_view day = std::string_view(day_hour).substr(0, 10);
    const std::string_view hour = std::string_view(day_hour).substr(11);
    if (!last_day || last_day->name != day) last_day = &group(by_day, std::string(day), day);
    TRY(add_to(*last_day, 1, total));
    TRY(add_to(group(by_hour, std::string(hour), hour), 1, total));
    // Staff are few: each one's group is found once.
    const auto staff_group = [&](auto& cache, auto& groups, int column, const char* nobody) -> base::Result<Group*> {
      const auto id = TRY(stmt.get_opt_int64(column));
      const std::int64_t key = id.value_or(std::numeric_limits<std::int64_t>::min());
      if (auto found = cache.find(key); found != cache.end()) return found->second;
      const auto name = id ? users.find(*id) : users.end();
      const std::string text = name != users.end() ? name->second : nobody;
      return cache[key] = &group(groups, text, text);
    };
    TRY(add_to(*TRY(staff_group(waiter_groups, by_waiter, 13, "Not assigned")), 1, total));
    TRY(add_to(*TRY(staff_group(cashier_groups, by_cashier, 14, "—")), 1, total));
    if (!charged) continue;

    TRY(add_to(group(by_type, order_type, order_type), 1, total));
    const auto table_id = TRY(stmt.get_opt_int64(15));
    const auto table = table_id ? tables.find(*table_id) : tables.end();
    if (table != tables.end()) TRY(add_to(group(by_table, *table_id, table->second.table), 1, total));
    const std::string area =
        table != tables.end() && table->second.area ? *table->second.area : std::string(area_of_type(order_type));
    TRY(add_to(group(by_area, area, area), 1, total));
  }

  static constexpr const char* kKeys[] = {"orders",  "subtotal", "discount", "serviceCharge", "tax",
                                          "charges", "roundOff", "total",    "tips"};
  for (int column = 0; column < 9; ++column) report[kKeys[column]] = totals[column];
  {
    auto cancelled = TRY(prepare_range(conn, kCancelledSql, from, to));
    if (!TRY(cancelled.step())) return base::database_error(db::kNoRows);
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
// (a bill whose subtotal is 0) left out; and the tax the bills charged on it.
struct TaxGroup {
  std::string name;
  double rate = 0;
  double taxable = 0;
  bool any = false;
  std::int64_t tax = 0;
};

// One part of a bill's tax (its lines of one HSN code at one GST rate, or its
// service charge): worked out unrounded, then in whole paise.
struct TaxShare {
  TaxGroup* by_hsn = nullptr;  // none for the service charge
  TaxGroup* by_rate = nullptr;
  double raw = 0;
  std::int64_t paise = 0;
};

// Shares a bill's tax as it was charged out over its parts: each part rounded
// half away from zero, and the few paise by which those roundings miss the
// bill's tax going to the parts their rounding cut most (ties to the earlier
// part), so that the parts add up to the bill's tax exactly. A bill that
// charged no tax has none to share. The printed bill shares its tax the same
// way over other parts: one per rate, the service charge's tax in its rate's
// part (here it has a row of its own). A rate's row here adds up that rate's
// HSN parts, each rounded on its own, so it may differ by a paisa from what
// the bill's rounding per rate gives; both come to the tax the bill charged.
void share_bill_tax(std::vector<TaxShare>& shares, std::int64_t charged) {
  if (shares.empty()) return;
  std::int64_t rounded = 0;
  for (auto& share : shares) {
    share.paise = charged == 0 ? 0 : orders::round_to_int(share.raw);
    rounded += share.paise;
  }
  const std::int64_t missing = charged == 0 ? 0 : charged - rounded;
  if (missing == 0) return;
  const std::int64_t step = missing > 0 ? 1 : -1;
  // A part that comes to nothing (a line at 0 %) takes no paise while another can.
  std::vector<TaxShare*> by_cut;
  for (auto& share : shares) {
    if (share.raw != 0) by_cut.push_back(&share);
  }
  if (by_cut.empty()) {
    for (auto& share : shares) by_cut.push_back(&share);
  }
  std::stable_sort(by_cut.begin(), by_cut.end(), [step](const TaxShare* a, const TaxShare* b) {
    return static_cast<double>(step) * (b->raw - static_cast<double>(b->paise)) <
           static_cast<double>(step) * (a->raw - static_cast<double>(a->paise));
  });
  const auto count = static_cast<std::int64_t>(by_cut.size());
  for (std::int64_t i = 0; i < count; ++i) {
    by_cut[i]->paise += missing / count + (i < (missing > 0 ? missing : -missing) % count ? step : 0);
  }
}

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
    row["tax"] = group.tax;
    rows.push_back(std::move(row));
  }
  return rows;
}

struct ItemGroups {
  std::optional<std::string> category;
  std::string hsn;
};

// The breakdowns by line: category and item (free bills at full line value:
// the kitchen cooked them all) and the GST tables by rate and by HSN code,
// with the GST of the service charge beside them. Each table's tax and the
// service charge's add up to the tax the bills charged, to the paisa: the
// accountant files what the bills collected.
base::Status add_line_figures(db::Connection& conn, const std::string& from, const std::string& to,
                              std::map<std::string, OrderedJson>& breakdowns, OrderedJson& service_charge_tax) {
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

  // What each line looks up is found once per item and rate: the groups of
  // its category, and its two tax groups.
  struct RateKey {
    int type;
    std::int64_t bits;
    bool operator==(const RateKey&) const = default;
  };
  struct RateKeyHash {
    std::size_t operator()(const RateKey& k) const { return std::hash<std::int64_t>()(k.bits) ^ k.type; }
  };
  struct LineGroups {
    Group* category;
    TaxGroup* by_rate;
    TaxGroup* by_hsn;
  };
  struct LineKeyHash {
    std::size_t operator()(const std::pair<std::int64_t, RateKey>& k) const {
      return std::hash<std::int64_t>()(k.first) * 31 + RateKeyHash()(k.second);
    }
  };
  std::unordered_map<RateKey, std::string, RateKeyHash> rate_names;
  std::unordered_map<std::pair<std::int64_t, RateKey>, LineGroups, LineKeyHash> line_groups;
  std::unordered_map<std::string, Group> item_groups;
  auto rate_name_stmt = TRY(conn.prepare("SELECT 'GST ' || ?1 || '%'"));
  std::string item_key;

  // What a line takes from its bill is read once per bill: whether it is
  // taxed, and the part of a line's value that is taxable (none when the
  // bill's discount or subtotal is NULL or its subtotal 0).
  // And the bill's tax as it charged it, shared out over the bill's parts:
  // its lines' tax worked out as the bill works it out (on the discounted
  // value, in the bill's order of operations), and its service charge's.
  struct Bill {
    std::int64_t id = 0;
    bool taxed = false;
    std::optional<double> taxable_part;
    double net_ratio = 0;
    std::int64_t charged = 0;
    std::vector<TaxShare> shares;
  };
  TaxGroup service_charge{"Service charge", orders::kServiceChargeGstPercent, 0, false, 0};
  std::int64_t service_charge_taxable = 0;
  const auto close_bill = [&](Bill& done) -> base::Status {
    share_bill_tax(done.shares, done.charged);
    for (const auto& share : done.shares) {
      if (share.by_hsn) TRY(add_to(share.by_hsn->tax, share.paise));
      TRY(add_to(share.by_rate->tax, share.paise));
    }
    return {};
  };
  std::optional<Bill> bill;
  auto stmt = TRY(prepare_range(conn, kRangeLinesSql, from, to));
  while (TRY(stmt.step())) {
    const std::int64_t bill_id = TRY(stmt.get_int64(10));
    if (!bill || bill->id != bill_id) {
      if (bill) TRY(close_bill(*bill));
      bill = Bill{bill_id, equals(stmt, 0, 0), std::nullopt, 0, 0, {}};  // free bills carry no tax
      if (bill->taxed) {
        const auto discount = TRY(stmt.get_opt_int64(1));
        const auto subtotal = TRY(stmt.get_opt_int64(2));
        if (discount && subtotal && *subtotal != 0) {  // NULL adds nothing to a SUM
          bill->taxable_part = 1.0 - static_cast<double>(*discount) / static_cast<double>(*subtotal);
          bill->net_ratio = static_cast<double>(*subtotal - *discount) / static_cast<double>(*subtotal);
        }
        bill->charged = TRY(int_or_zero(stmt, 12));
        const std::int64_t charge = TRY(int_or_zero(stmt, 11));
        if (charge != 0) {
          TRY(add_to(service_charge_taxable, charge));
          bill->shares.push_back(TaxShare{nullptr, &service_charge,
                                          static_cast<double>(charge) * orders::kServiceChargeGstPercent / 100.0, 0});
        }
      }
    }
    const auto item_id = TRY(stmt.get_opt_int64(3));
    const std::int64_t qty = TRY(stmt.get_int64(6));
    const std::int64_t unit = TRY(stmt.get_int64(7));
    const std::int64_t addons = TRY(stmt.get_int64(8));
    const std::int64_t each = TRY(core::Paise(unit).plus(addons, kOverflow));
    const std::int64_t value = TRY(core::Paise(qty).times(each, kOverflow));
    const bool taxed = bill->taxed;
    const double rate = taxed ? TRY(stmt.get_double(9)) : 0.0;
    RateKey rate_key{stmt.column_type(9), 0};
    if (taxed) {
      if (rate_key.type == SQLITE_INTEGER) {
        rate_key.bits = sqlite3_column_int64(stmt.raw(), 9);
      } else {
        std::memcpy(&rate_key.bits, &rate, sizeof rate);
      }
    }
    const std::int64_t item_key_id = item_id.value_or(std::numeric_limits<std::int64_t>::min());
    auto found = line_groups.find({item_key_id, rate_key});
    if (found == line_groups.end()) {
      const auto item = item_id ? items.find(*item_id) : items.end();
      const bool known = item != items.end();
      LineGroups groups{&group(by_category, known && item->second.category ? *item->second.category : "Others"),
                        nullptr, nullptr};
      if (taxed) {
        // The rate's name as SQL writes the value: 5.0 gives "GST 5.0%".
        auto named = rate_names.find(rate_key);
        if (named == rate_names.end()) {
          rate_name_stmt.reset();
          if (sqlite3_bind_value(rate_name_stmt.raw(), 1, sqlite3_column_value(stmt.raw(), 9)) != SQLITE_OK ||
              !TRY(rate_name_stmt.step())) {
            return base::fail(conn.error_message());
          }
          named = rate_names.emplace(rate_key, TRY(rate_name_stmt.get_text(0))).first;
        }
        groups.by_rate = &tax_group(by_rate, rate, named->second);
        groups.by_hsn = &tax_group(by_hsn, rate, known ? item->second.hsn : std::string("No HSN"));
      }
      found = line_groups.emplace(std::pair{item_key_id, rate_key}, groups).first;
    }
    TRY(add_to(*found->second.category, qty, value));

    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt.raw(), 4));
    if (!name) return base::fail(TRY(stmt.get_text(4)));  // the column's own error
    item_key.assign(name, static_cast<std::size_t>(sqlite3_column_bytes(stmt.raw(), 4)));
    if (const auto* variant = reinterpret_cast<const char*>(sqlite3_column_text(stmt.raw(), 5)); variant && *variant) {
      item_key += " (";
      item_key.append(variant, static_cast<std::size_t>(sqlite3_column_bytes(stmt.raw(), 5)));
      item_key += ')';
    }
    auto item_group = item_groups.find(item_key);
    if (item_group == item_groups.end()) item_group = item_groups.emplace(item_key, Group{item_key, 0, 0}).first;
    TRY(add_to(item_group->second, qty, value));

    if (!taxed) continue;
    {
      const double raw = static_cast<double>(value) * bill->net_ratio * rate / 100.0;
      auto share = std::find_if(bill->shares.begin(), bill->shares.end(),
                                [&](const TaxShare& s) { return s.by_hsn == found->second.by_hsn; });
      if (share == bill->shares.end()) {
        bill->shares.push_back(TaxShare{found->second.by_hsn, found->second.by_rate, raw, 0});
      } else {
        share->raw += raw;
      }
    }
    if (!bill->taxable_part) continue;
    const double taxable = static_cast<double>(value) * *bill->taxable_part;
    for (TaxGroup* tax : {found->second.by_rate, found->second.by_hsn}) {
      tax->taxable += taxable;
      tax->any = true;
    }
  }
  if (bill) TRY(close_bill(*bill));
  service_charge_tax = OrderedJson::object();
  service_charge_tax["name"] = service_charge.name;
  service_charge_tax["rate"] = service_charge.rate;
  service_charge_tax["taxable"] = service_charge_taxable;
  service_charge_tax["tax"] = service_charge.tax;
  for (auto& [key, item_group] : item_groups) by_item.emplace(key, std::move(item_group));
  breakdowns["byCategory"] = by_amount(by_category);
  breakdowns["byItem"] = by_amount(by_item);
  breakdowns["byTax"] = tax_rows(by_rate);
  breakdowns["byHsn"] = tax_rows(by_hsn);
  return {};
}

}  // namespace

base::Result<core::RawJson> sales_report(db::Connection& conn, const std::string& from, const std::string& to) {
  OrderedJson report;
  std::map<std::string, OrderedJson> breakdowns;
  TRY(add_bill_figures(conn, from, to, report, breakdowns));
  report["creditReceived"] = TRY(report_query(conn, kCreditReceivedSql, from, to));
  report["creditOutstanding"] = TRY(db::query_int64(conn, kCreditOutstandingSql));
  report["expenses"] = TRY(report_query(conn, kExpensesSql, from, to));
  report["purchases"] = TRY(report_query(conn, kPurchasesSql, from, to));

  breakdowns["byPayment"] = TRY(payment_rows(conn, from, to));
  OrderedJson service_charge_tax;
  TRY(add_line_figures(conn, from, to, breakdowns, service_charge_tax));
  breakdowns["byExpense"] = TRY(report_grouped_rows(conn, kByExpenseSql, from, to));
  breakdowns["byDay"] = by_key(breakdowns["byDay"]);
  breakdowns["byHour"] = by_key(breakdowns["byHour"]);
  for (const char* key : {"byPayment", "byType", "byCategory", "byItem", "byDay", "byHour", "byWaiter", "byCashier",
                          "byTable", "byArea", "byExpense", "byTax", "byHsn"}) {
    report[key] = std::move(breakdowns[key]);
  }
  report["serviceChargeTax"] = std::move(service_charge_tax);
  return core::RawJson{base::write_json(report)};
}

}  // namespace backoffice
