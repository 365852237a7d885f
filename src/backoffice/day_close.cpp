#include "backoffice/day_close.h"

#include <array>
#include <string_view>
#include <utility>

#include "backoffice/header_search.h"
#include "core/json_write.h"
#include "core/number.h"
#include "core/settings.h"

namespace backoffice {

namespace {

// A bill belongs to the day it was settled on: the drawer is counted against
// the money that came in that day.
constexpr const char* kBillsSql = "SELECT COUNT(*) FROM orders WHERE status='paid' AND date(settled_at) = ?1";
constexpr const char* kTotalSalesSql =
    "SELECT SUM(total) FROM orders WHERE status='paid' AND is_nc=0 AND date(settled_at) = ?1";
constexpr const char* kCashSalesSql =
    "SELECT SUM(p.amount) FROM payments p JOIN orders o ON o.id = p.order_id "
    "WHERE p.mode='cash' AND o.status='paid' AND date(o.settled_at) = ?1";
constexpr const char* kCashDueReceivedSql =
    "SELECT SUM(amount) FROM credit_payments WHERE mode='cash' AND date(created_at) = ?1";
constexpr const char* kCashExpensesSql = "SELECT SUM(amount) FROM expenses WHERE mode='cash' AND date = ?1";
constexpr const char* kCashInSql = "SELECT SUM(amount) FROM cash_moves WHERE kind='in' AND date = ?1";
constexpr const char* kCashOutSql = "SELECT SUM(amount) FROM cash_moves WHERE kind='out' AND date = ?1";
constexpr const char* kByModeSql =
    "SELECT o.payment_mode AS mode, COUNT(*) AS bills, SUM(o.total + o.tip) AS amount FROM orders o "
    "WHERE o.status='paid' AND date(o.settled_at) = ?1 GROUP BY 1 ORDER BY 3 DESC";
constexpr const char* kClosedSql =
    "SELECT d.*, u.name AS user_name FROM day_closes d LEFT JOIN users u ON u.id = d.user_id "
    "WHERE d.business_date = ?1 ORDER BY d.id DESC LIMIT 1";
constexpr const char* kLastCountedSql =
    "SELECT counted_cash FROM day_closes WHERE business_date < ?1 ORDER BY business_date DESC, id DESC LIMIT 1";
constexpr const char* kInsertCloseSql =
    "INSERT INTO day_closes (business_date, opening_cash, expected_cash, counted_cash, difference, total_sales, "
    "note, user_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
constexpr const char* kListClosesSql =
    "SELECT d.*, u.name AS user_name FROM day_closes d LEFT JOIN users u ON u.id = d.user_id "
    "ORDER BY d.id DESC LIMIT 60";

struct Figure {
  const char* key;
  const char* sql;
};

// The one-number figures, in the order they are asked and answered.
constexpr std::array<Figure, 7> kFigures = {{
    {"bills", kBillsSql},
    {"totalSales", kTotalSalesSql},
    {"cashSales", kCashSalesSql},
    {"cashDueReceived", kCashDueReceivedSql},
    {"cashExpenses", kCashExpensesSql},
    {"cashIn", kCashInSql},
    {"cashOut", kCashOutSql},
}};

// The first column of a one-row query with the date as ?1; NULL (a sum over
// no rows) reads as 0.
core::Result<std::int64_t> query_row_text(db::Connection& conn, const char* sql, const std::string& date) {
  return db::query_row(
      conn, sql,
      [](db::Statement& row) -> core::Result<std::int64_t> {
        if (row.is_null(0)) return 0;
        return row.get_int64(0);
      },
      date);
}

}  // namespace

core::Result<std::int64_t> last_counted_cash(db::Connection& conn, const std::string& date) {
  return TRY(db::query_optional_int64(conn, kLastCountedSql, date)).value_or(0);
}

core::Result<core::RawJson> day_summary(db::Connection& conn, const std::string& date) {
  std::array<std::int64_t, kFigures.size()> values{};
  for (std::size_t i = 0; i < kFigures.size(); ++i) values[i] = TRY(query_row_text(conn, kFigures[i].sql, date));
  const std::int64_t open_orders = TRY(count_running_orders(conn));
  const db::Value params[] = {date};
  const auto by_mode = TRY(core::query_json(conn, kByModeSql, params));
  const auto closed = TRY(core::query_json(conn, kClosedSql, params));

  core::OrderedJson out;
  out["date"] = date;
  out["bills"] = values[0];
  out["totalSales"] = values[1];
  out["byMode"] = core::OrderedJson::array();
  for (const auto& row : by_mode) out["byMode"].push_back(core::OrderedJson(row));
  for (std::size_t i = 2; i < kFigures.size(); ++i) out[kFigures[i].key] = values[i];
  out["openOrders"] = open_orders;
  out["closed"] = closed.empty() ? core::OrderedJson(nullptr) : core::OrderedJson(closed.front());
  out["lastCounted"] = TRY(last_counted_cash(conn, date));
  return core::RawJson{core::write_json(out)};
}

core::Status insert_day_close(db::Connection& conn, const DayCloseInput& close) {
  // The page sends any integers it likes; a difference that wrapped round
  // would store a shortfall as a surplus.
  const std::int64_t difference = TRY(core::Paise(close.counted_cash).minus(close.expected_cash));
  return db::execute(conn, kInsertCloseSql, close.business_date, close.opening_cash, close.expected_cash,
                     close.counted_cash, difference, close.total_sales, close.note, close.user_id);
}

core::Result<nlohmann::json> list_day_closes(db::Connection& conn) {
  return nlohmann::json(TRY(core::query_json(conn, kListClosesSql)));
}


core::Result<core::RawJson> day_summary(core::AppState& state, const std::string& date) {
  auto locked = state.lock();
  return day_summary(locked.db(), date);
}

core::Status insert_day_close(core::AppState& state, const DayCloseInput& close) {
  auto locked = state.lock();
  return insert_day_close(locked.db(), close);
}

core::Result<nlohmann::json> list_day_closes(core::AppState& state) {
  auto locked = state.lock();
  return list_day_closes(locked.db());
}

}  // namespace backoffice
