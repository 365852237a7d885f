#include "backoffice/sales_report.h"

#include <cstdint>
#include <string_view>

#include "core/json_write.h"
#include "orders/calc.h"

namespace backoffice {

namespace {

using core::OrderedJson;

// Every statement below reads "settled bills of the range" as paid orders
// created on a date from ?1 to ?2; paid includes credit and free bills, and
// each statement says whether free (no-charge) bills count.

constexpr const char* kTotalsSql =
    "SELECT COUNT(*), COALESCE(SUM(o.subtotal), 0), COALESCE(SUM(o.discount_amount), 0), "
    "COALESCE(SUM(o.service_charge), 0), COALESCE(SUM(o.tax_amount), 0), "
    "COALESCE(SUM(o.packing_charge + o.delivery_charge), 0), COALESCE(SUM(o.round_off), 0), "
    "COALESCE(SUM(o.total), 0), COALESCE(SUM(o.tip), 0) "
    "FROM orders o "
    "WHERE o.status = 'paid' AND date(o.created_at) BETWEEN ?1 AND ?2 AND o.is_nc = 0";
constexpr const char* kCancelledSql =
    "SELECT COUNT(*), COALESCE(SUM(o.total), 0) FROM orders o "
    "WHERE o.status = 'cancelled' AND date(o.created_at) BETWEEN ?1 AND ?2";
constexpr const char* kNoChargeSql =
    "SELECT COUNT(*), COALESCE(SUM(o.subtotal), 0) FROM orders o "
    "WHERE o.status = 'paid' AND date(o.created_at) BETWEEN ?1 AND ?2 AND o.is_nc = 1";
constexpr const char* kCreditGivenSql =
    "SELECT SUM(o.total) FROM orders o "
    "WHERE o.status = 'paid' AND date(o.created_at) BETWEEN ?1 AND ?2 AND o.is_credit = 1";
// A due counts on the day it was received, whatever the day of its bill.
constexpr const char* kCreditReceivedSql =
    "SELECT SUM(amount) FROM credit_payments WHERE date(created_at) BETWEEN ?1 AND ?2";
// What customers still owe, of all time: the range does not apply.
constexpr const char* kCreditOutstandingSql =
    "SELECT COALESCE(SUM(total - credit_paid), 0) FROM orders WHERE status = 'paid' AND is_credit = 1";
constexpr const char* kExpensesSql = "SELECT SUM(amount) FROM expenses WHERE date BETWEEN ?1 AND ?2";
constexpr const char* kPurchasesSql = "SELECT SUM(total) FROM purchases WHERE date BETWEEN ?1 AND ?2";

// The breakdowns: name, count, amount.
constexpr const char* kByPaymentSql =
    "SELECT p.mode, COUNT(DISTINCT o.id), SUM(p.amount) "
    "FROM payments p JOIN orders o ON o.id = p.order_id "
    "WHERE o.status = 'paid' AND date(o.created_at) BETWEEN ?1 AND ?2 "
    "GROUP BY p.mode ORDER BY 3 DESC";
constexpr const char* kByTypeSql =
    "SELECT o.order_type, COUNT(*), SUM(o.total) FROM orders o "
    "WHERE o.status = 'paid' AND date(o.created_at) BETWEEN ?1 AND ?2 AND o.is_nc = 0 "
    "GROUP BY o.order_type ORDER BY 3 DESC";
// Free bills count here at full line value: the kitchen cooked them all.
constexpr const char* kByCategorySql =
    "SELECT COALESCE(c.name, 'Others'), SUM(oi.qty), SUM(oi.qty * (oi.price + oi.addon_total)) "
    "FROM order_items oi JOIN orders o ON o.id = oi.order_id "
    "LEFT JOIN items i ON i.id = oi.item_id LEFT JOIN categories c ON c.id = i.category_id "
    "WHERE o.status = 'paid' AND date(o.created_at) BETWEEN ?1 AND ?2 AND oi.qty > 0 "
    "GROUP BY 1 ORDER BY 3 DESC";
constexpr const char* kByItemSql =
    "SELECT oi.name || CASE WHEN oi.variant_name <> '' THEN ' (' || oi.variant_name || ')' ELSE '' END, "
    "SUM(oi.qty), SUM(oi.qty * (oi.price + oi.addon_total)) "
    "FROM order_items oi JOIN orders o ON o.id = oi.order_id "
    "WHERE o.status = 'paid' AND date(o.created_at) BETWEEN ?1 AND ?2 AND oi.qty > 0 "
    "GROUP BY 1 ORDER BY 3 DESC";
constexpr const char* kByDaySql =
    "SELECT date(o.created_at), COUNT(*), SUM(o.total) FROM orders o "
    "WHERE o.status = 'paid' AND date(o.created_at) BETWEEN ?1 AND ?2 "
    "GROUP BY 1 ORDER BY 1";
constexpr const char* kByHourSql =
    "SELECT strftime('%H', o.created_at), COUNT(*), SUM(o.total) FROM orders o "
    "WHERE o.status = 'paid' AND date(o.created_at) BETWEEN ?1 AND ?2 "
    "GROUP BY 1 ORDER BY 1";
constexpr const char* kByWaiterSql =
    "SELECT COALESCE(u.name, 'Not assigned'), COUNT(*), SUM(o.total) "
    "FROM orders o LEFT JOIN users u ON u.id = o.waiter_id "
    "WHERE o.status = 'paid' AND date(o.created_at) BETWEEN ?1 AND ?2 "
    "GROUP BY 1 ORDER BY 3 DESC";
constexpr const char* kByCashierSql =
    "SELECT COALESCE(u.name, '—'), COUNT(*), SUM(o.total) "
    "FROM orders o LEFT JOIN users u ON u.id = o.user_id "
    "WHERE o.status = 'paid' AND date(o.created_at) BETWEEN ?1 AND ?2 "
    "GROUP BY 1 ORDER BY 3 DESC";
// Grouped by table, not by name: two tables called 1 in two halls stay apart.
constexpr const char* kByTableSql =
    "SELECT COALESCE(a.name || ' · ', '') || t.name, COUNT(*), SUM(o.total) "
    "FROM orders o JOIN dining_tables t ON t.id = o.table_id LEFT JOIN areas a ON a.id = t.area_id "
    "WHERE o.status = 'paid' AND date(o.created_at) BETWEEN ?1 AND ?2 AND o.is_nc = 0 "
    "GROUP BY o.table_id ORDER BY 3 DESC";
constexpr const char* kByAreaSql =
    "SELECT COALESCE(a.name, CASE o.order_type WHEN 'takeaway' THEN 'Pick Up' WHEN 'delivery' THEN 'Delivery' "
    "ELSE 'Other' END), COUNT(*), SUM(o.total) "
    "FROM orders o LEFT JOIN dining_tables t ON t.id = o.table_id LEFT JOIN areas a ON a.id = t.area_id "
    "WHERE o.status = 'paid' AND date(o.created_at) BETWEEN ?1 AND ?2 AND o.is_nc = 0 "
    "GROUP BY 1 ORDER BY 3 DESC";
constexpr const char* kByExpenseSql =
    "SELECT category, COUNT(*), SUM(amount) FROM expenses WHERE date BETWEEN ?1 AND ?2 "
    "GROUP BY 1 ORDER BY 3 DESC";

// The taxable value of a group: each line's value less its bill's discount in
// proportion, summed, then rounded once to whole paise. A bill whose subtotal
// is 0 divides by NULL and adds nothing.
constexpr std::string_view kTaxSqlHead = "SELECT ";
constexpr std::string_view kTaxSqlTail =
    ", oi.tax_rate, "
    "ROUND(SUM(oi.qty * (oi.price + oi.addon_total) * (1.0 - CAST(o.discount_amount AS REAL) / NULLIF(o.subtotal, 0)))) "
    "FROM order_items oi JOIN orders o ON o.id = oi.order_id LEFT JOIN items i ON i.id = oi.item_id "
    "WHERE o.status = 'paid' AND o.is_nc = 0 AND oi.qty > 0 AND date(o.created_at) BETWEEN ?1 AND ?2 "
    "GROUP BY 1, 2 ORDER BY 2, 1";
// The rate as the database writes a real: 5 gives "GST 5.0%".
constexpr std::string_view kByRateName = "'GST ' || oi.tax_rate || '%'";
// A line whose item is gone or has no code falls under "No HSN".
constexpr std::string_view kByHsnName = "COALESCE(NULLIF(i.hsn, ''), 'No HSN')";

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

core::Result<OrderedJson> report_tax_rows(db::Connection& conn, std::string_view name_expression,
                                          const std::string& from, const std::string& to) {
  std::string sql(kTaxSqlHead);
  sql += name_expression;
  sql += kTaxSqlTail;
  auto stmt = TRY(prepare_range(conn, sql, from, to));
  OrderedJson rows = OrderedJson::array();
  while (TRY(stmt.step())) {
    const double rate = TRY(stmt.get_double(1));
    const std::int64_t taxable = orders::round_to_int(TRY(stmt.get_opt_double(2)).value_or(0.0));
    OrderedJson row;
    row["name"] = TRY(stmt.get_opt_text(0)).value_or("");
    row["rate"] = rate;
    row["taxable"] = taxable;
    // Multiplied before dividing, so 5% of 100.50 rupees is 5.03, not 5.02.
    row["tax"] = orders::round_to_int(rate * static_cast<double>(taxable) / 100.0);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

core::Result<core::RawJson> sales_report(db::Connection& conn, const std::string& from, const std::string& to) {
  OrderedJson report;
  {
    auto totals = TRY(prepare_range(conn, kTotalsSql, from, to));
    if (!TRY(totals.step())) return core::fail(db::kNoRows);
    static constexpr const char* kKeys[] = {"orders", "subtotal", "discount", "serviceCharge", "tax",
                                            "charges", "roundOff", "total", "tips"};
    for (int column = 0; column < 9; ++column) report[kKeys[column]] = TRY(totals.get_int64(column));
  }
  {
    auto cancelled = TRY(prepare_range(conn, kCancelledSql, from, to));
    if (!TRY(cancelled.step())) return core::fail(db::kNoRows);
    report["cancelledOrders"] = TRY(cancelled.get_int64(0));
    report["cancelledAmount"] = TRY(cancelled.get_int64(1));
  }
  {
    auto no_charge = TRY(prepare_range(conn, kNoChargeSql, from, to));
    if (!TRY(no_charge.step())) return core::fail(db::kNoRows);
    report["ncOrders"] = TRY(no_charge.get_int64(0));
    report["ncAmount"] = TRY(no_charge.get_int64(1));
  }
  report["creditGiven"] = TRY(report_query(conn, kCreditGivenSql, from, to));
  report["creditReceived"] = TRY(report_query(conn, kCreditReceivedSql, from, to));
  report["creditOutstanding"] = TRY(db::query_int64(conn, kCreditOutstandingSql));
  report["expenses"] = TRY(report_query(conn, kExpensesSql, from, to));
  report["purchases"] = TRY(report_query(conn, kPurchasesSql, from, to));

  struct Breakdown {
    const char* key;
    const char* sql;
  };
  static constexpr Breakdown kBreakdowns[] = {
      {"byPayment", kByPaymentSql}, {"byType", kByTypeSql},       {"byCategory", kByCategorySql},
      {"byItem", kByItemSql},       {"byDay", kByDaySql},         {"byHour", kByHourSql},
      {"byWaiter", kByWaiterSql},   {"byCashier", kByCashierSql}, {"byTable", kByTableSql},
      {"byArea", kByAreaSql},       {"byExpense", kByExpenseSql},
  };
  for (const auto& breakdown : kBreakdowns) {
    report[breakdown.key] = TRY(report_grouped_rows(conn, breakdown.sql, from, to));
  }
  report["byTax"] = TRY(report_tax_rows(conn, kByRateName, from, to));
  report["byHsn"] = TRY(report_tax_rows(conn, kByHsnName, from, to));
  return core::RawJson{core::write_json(report)};
}


core::Result<core::RawJson> sales_report(core::AppState& state, const std::string& from, const std::string& to) {
  auto locked = state.lock();
  return sales_report(locked.db(), from, to);
}

}  // namespace backoffice
