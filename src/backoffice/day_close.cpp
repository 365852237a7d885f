#include "backoffice/day_close.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <tuple>
#include <string_view>
#include <utility>

#include "backoffice/header_search.h"
#include "base/json_parse.h"
#include "core/audit_log.h"
#include "core/number.h"
#include "core/open_order.h"
#include "core/record.h"
#include "core/settings.h"
#include "core/sql_text.h"

namespace backoffice {
namespace {
// One recorded close, with the closing member's name.
struct DayClose {
  std::string business_date;
  std::string closed_at;
  std::int64_t counted_cash = 0;
  std::int64_t difference = 0;
  std::int64_t expected_cash = 0;
  std::int64_t id = 0;
  std::string note;
  std::int64_t opening_cash = 0;
  std::int64_t total_sales = 0;
  std::optional<std::int64_t> user_id;
  std::optional<std::string> user_name;
};
}  // namespace
}  // namespace backoffice

namespace core::json_read {
namespace {
using backoffice::DayClose;
using backoffice::DayFigures;
using backoffice::ModeTotal;
// The keys of each in name order, as they were always written.
const Record<ModeTotal> kModeTotal{"ModeTotal",
                                   {
                                       required<&ModeTotal::amount>("amount"),
                                       required<&ModeTotal::bills>("bills"),
                                       optional<&ModeTotal::mode>("mode"),
                                   }};
// As the day's summary answers them and the close keeps them.
const Record<DayFigures> kDayFigures{"DayFigures",
                                     {
                                         required<&DayFigures::bills>("bills"),
                                         required<&DayFigures::by_mode>("byMode"),
                                         required<&DayFigures::cash_due_received>("cashDueReceived"),
                                         required<&DayFigures::cash_expenses>("cashExpenses"),
                                         required<&DayFigures::cash_in>("cashIn"),
                                         required<&DayFigures::cash_out>("cashOut"),
                                         required<&DayFigures::cash_sales>("cashSales"),
                                     }};
const Record<DayClose> kDayClose{"DayClose",
                                 {
                                     required<&DayClose::business_date>("businessDate"),
                                     required<&DayClose::closed_at>("closedAt"),
                                     required<&DayClose::counted_cash>("countedCash"),
                                     required<&DayClose::difference>("difference"),
                                     required<&DayClose::expected_cash>("expectedCash"),
                                     required<&DayClose::id>("id"),
                                     required<&DayClose::note>("note"),
                                     required<&DayClose::opening_cash>("openingCash"),
                                     required<&DayClose::total_sales>("totalSales"),
                                     optional<&DayClose::user_id>("userId"),
                                     optional<&DayClose::user_name>("userName"),
                                 }};
}  // namespace

base::Result<ModeTotal> Reader<ModeTotal>::read_at(const base::json_read::Located& v) {
  return read_record(kModeTotal, v);
}
base::Result<DayFigures> Reader<DayFigures>::read_at(const base::json_read::Located& v) {
  return read_record(kDayFigures, v);
}

}  // namespace core::json_read

namespace backoffice {

core::OrderedJson to_json(const ModeTotal& total) {
  return core::json_read::write_record(core::json_read::kModeTotal, total);
}

namespace {

// A bill belongs to the day it was settled on: the drawer is counted against
// the money that came in that day.
constexpr char kDaysBillsSql[] = " FROM orders WHERE status='paid' AND date(settled_at) = ?1";
// A bill on the house is no sale.
constexpr char kSalesSql[] = "SUM(CASE WHEN is_nc = 0 THEN total ELSE 0 END)";
constexpr auto kBillsSql = core::sql_join("SELECT COUNT(*)", kDaysBillsSql);
constexpr auto kTotalSalesSql = core::sql_join("SELECT ", kSalesSql, kDaysBillsSql);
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
// The columns of DayClose in order, then the figures it keeps.
constexpr char kDayCloseSelectSql[] =
    "SELECT d.business_date, d.closed_at, d.counted_cash, d.difference, d.expected_cash, d.id, d.note, "
    "d.opening_cash, d.total_sales, d.user_id, u.name AS user_name, d.figures "
    "FROM day_closes d LEFT JOIN users u ON u.id = d.user_id ";
constexpr auto kClosedSql = core::sql_join(kDayCloseSelectSql, "WHERE d.business_date = ?1 ORDER BY d.id DESC LIMIT 1");
constexpr const char* kLastCountedSql =
    "SELECT counted_cash FROM day_closes WHERE business_date < ?1 ORDER BY business_date DESC, id DESC LIMIT 1";
constexpr const char* kInsertCloseSql =
    "INSERT INTO day_closes (business_date, opening_cash, expected_cash, counted_cash, difference, total_sales, "
    "note, user_id, figures) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)";
// For a close kept without its figures: the bills of the date settled in a
// later second than the close, and their sales as the day's sales count
// them. Local times of one form compare as text.
constexpr auto kAfterCloseSql =
    core::sql_join("SELECT COUNT(*), COALESCE(", kSalesSql, ", 0)", kDaysBillsSql, " AND settled_at > ?2");
constexpr auto kListClosesSql = core::sql_join(kDayCloseSelectSql, "ORDER BY d.id DESC LIMIT 60");

// The day as a close is counted against: its sales and the figures the close
// keeps.
struct CountedDay {
  std::int64_t total_sales = 0;
  DayFigures figures;
};

// The first column of a one-row query with the date as ?1; NULL (a sum over
// no rows) reads as 0.
base::Result<std::int64_t> query_row_text(db::Connection& conn, std::string_view sql, const std::string& date) {
  return db::query_row(
      conn, sql,
      [](db::Statement& row) -> base::Result<std::int64_t> {
        if (row.is_null(0)) return 0;
        return row.get_int64(0);
      },
      date);
}

base::Result<CountedDay> read_day(db::Connection& conn, const std::string& date) {
  CountedDay day;
  DayFigures& figures = day.figures;
  figures.bills = TRY(query_row_text(conn, kBillsSql, date));
  day.total_sales = TRY(query_row_text(conn, kTotalSalesSql, date));
  figures.cash_sales = TRY(query_row_text(conn, kCashSalesSql, date));
  figures.cash_due_received = TRY(query_row_text(conn, kCashDueReceivedSql, date));
  figures.cash_expenses = TRY(query_row_text(conn, kCashExpensesSql, date));
  figures.cash_in = TRY(query_row_text(conn, kCashInSql, date));
  figures.cash_out = TRY(query_row_text(conn, kCashOutSql, date));
  auto stmt = TRY(conn.prepare(kByModeSql));
  TRY(stmt.bind(1, date));
  while (TRY(stmt.step())) {
    figures.by_mode.push_back(ModeTotal{TRY(stmt.get_int64(2)), TRY(stmt.get_int64(1)), TRY(stmt.get_opt_text(0))});
  }
  return day;
}

// Whether the day still stands as the page read it. Modes of one amount may
// come in either order.
bool day_unchanged(const CountedDay& now, std::int64_t total_sales, DayFigures read) {
  DayFigures stands = now.figures;
  for (auto* modes : {&stands.by_mode, &read.by_mode}) {
    std::ranges::sort(*modes, {}, [](const ModeTotal& m) { return std::tie(m.mode, m.amount, m.bills); });
  }
  return now.total_sales == total_sales && stands == read;
}

// A close's kept figures as the page reads them: null for a close stored
// without them, or with a text this version cannot read.
core::OrderedJson kept_figures(const std::string& text) {
  if (text.empty()) return nullptr;
  auto located = base::json_read::parse_located(text);
  if (!located) return nullptr;
  auto figures = core::json_read::read_record(core::json_read::kDayFigures, *located);
  if (!figures) return nullptr;
  return core::json_read::write_record(core::json_read::kDayFigures, *figures);
}

// The closes a prepared, bound statement of kDayCloseSelectSql finds.
base::Result<core::OrderedJson> day_closes(db::Statement& stmt) {
  core::OrderedJson list = core::OrderedJson::array();
  while (TRY(stmt.step())) {
    const DayClose close{TRY(stmt.get_text(0)),      TRY(stmt.get_text(1)),     TRY(stmt.get_int64(2)),
                         TRY(stmt.get_int64(3)),     TRY(stmt.get_int64(4)),    TRY(stmt.get_int64(5)),
                         TRY(stmt.get_text(6)),      TRY(stmt.get_int64(7)),    TRY(stmt.get_int64(8)),
                         TRY(stmt.get_opt_int64(9)), TRY(stmt.get_opt_text(10))};
    auto row = core::json_read::write_record(core::json_read::kDayClose, close);
    row["figures"] = kept_figures(TRY(stmt.get_text(11)));
    list.push_back(std::move(row));
  }
  return list;
}

}  // namespace

base::Result<std::int64_t> last_counted_cash(db::Connection& conn, const std::string& date) {
  return TRY(db::query_optional_int64(conn, kLastCountedSql, date)).value_or(0);
}

base::Result<core::RawJson> day_summary(db::Connection& conn, const std::string& date) {
  const CountedDay day = TRY(read_day(conn, date));
  const std::int64_t open_orders = TRY(core::count_open_orders(conn));
  auto closed_stmt = TRY(conn.prepare(kClosedSql));
  TRY(closed_stmt.bind(1, date));
  const auto closed = TRY(day_closes(closed_stmt));

  const DayFigures& figures = day.figures;
  core::OrderedJson by_mode = core::OrderedJson::array();
  for (const auto& total : figures.by_mode) by_mode.push_back(to_json(total));
  core::OrderedJson out;
  out["date"] = date;
  out["bills"] = figures.bills;
  out["totalSales"] = day.total_sales;
  out["byMode"] = std::move(by_mode);
  out["cashSales"] = figures.cash_sales;
  out["cashDueReceived"] = figures.cash_due_received;
  out["cashExpenses"] = figures.cash_expenses;
  out["cashIn"] = figures.cash_in;
  out["cashOut"] = figures.cash_out;
  out["openOrders"] = open_orders;
  out["closed"] = closed.empty() ? core::OrderedJson(nullptr) : core::OrderedJson(closed.front());
  out["lastCounted"] = TRY(last_counted_cash(conn, date));
  core::OrderedJson after_close = nullptr;
  if (!closed.empty()) {
    const auto& close = closed.front();
    if (const auto& kept = close["figures"]; kept.is_object()) {
      // The close matched the day when it was stored, and a settled bill
      // never changes or leaves its day: what the day has beyond the kept
      // figures came after the close, a bill settled in its very second too.
      after_close = core::OrderedJson::object();
      after_close["bills"] = figures.bills - kept["bills"].get<std::int64_t>();
      after_close["totalSales"] = day.total_sales - close["totalSales"].get<std::int64_t>();
    } else {
      const auto& closed_at = close["closedAt"].get_ref<const std::string&>();
      after_close = TRY(db::query_row(
          conn, kAfterCloseSql,
          [](db::Statement& row) -> base::Result<core::OrderedJson> {
            core::OrderedJson after = core::OrderedJson::object();
            after["bills"] = TRY(row.get_int64(0));
            after["totalSales"] = TRY(row.get_int64(1));
            return after;
          },
          date, closed_at));
    }
  }
  out["afterClose"] = std::move(after_close);
  return core::RawJson{base::write_json(out)};
}

namespace {
// Rupees as a plain number, without forced decimals: 1234.5, 12, -0.07.
std::string plain_rupees(std::int64_t paise) {
  const std::uint64_t size = paise < 0 ? 0 - static_cast<std::uint64_t>(paise) : static_cast<std::uint64_t>(paise);
  const std::uint64_t cents = size % 100;
  std::string text = fmt::format("{}{}", paise < 0 ? "-" : "", size / 100);
  if (cents % 10 != 0) return text + fmt::format(".{:02}", cents);
  if (cents != 0) return text + fmt::format(".{}", cents / 10);
  return text;
}
}  // namespace

base::Status insert_day_close(db::Connection& conn, const DayCloseInput& close) {
  // The page sends any integers it likes; a difference that wrapped round
  // would store a shortfall as a surplus.
  const std::int64_t difference = TRY(core::Paise(close.counted_cash).minus(close.expected_cash));
  std::string figures;
  if (close.figures) {
    const DayFigures& day = *close.figures;
    core::Paise expected = close.opening_cash;
    for (const std::int64_t in : {day.cash_sales, day.cash_due_received, day.cash_in})
      expected = TRY(expected.plus(in));
    for (const std::int64_t out : {day.cash_expenses, day.cash_out}) expected = TRY(expected.minus(out));
    if (static_cast<std::int64_t>(expected) != close.expected_cash) {
      return base::input_error("The expected cash does not come to the day's cash figures from the opening cash.");
    }
    // The caller holds the writer's lock from this read to the insert: no
    // bill can be settled in between.
    if (!day_unchanged(TRY(read_day(conn, close.business_date)), close.total_sales, day)) {
      return base::conflict(std::string(kDayChangedText));
    }
    figures = base::write_json(core::json_read::write_record(core::json_read::kDayFigures, day));
  }
  auto tx = TRY(db::Transaction::begin(conn));
  TRY(db::execute(conn, kInsertCloseSql, close.business_date, close.opening_cash, close.expected_cash,
                  close.counted_cash, difference, close.total_sales, close.note, close.user_id, figures));
  TRY(core::insert_audit_entry(
      conn, {.action = "day_close",
             .amount = difference,
             .detail = fmt::format("{} expected {} counted {}", close.business_date, plain_rupees(close.expected_cash),
                                   plain_rupees(close.counted_cash)),
             .user_id = close.user_id,
             .approved_by = close.user_id}));
  return tx.commit();
}

base::Result<core::RawJson> list_day_closes(db::Connection& conn) {
  auto stmt = TRY(conn.prepare(kListClosesSql));
  return core::RawJson{base::write_json(TRY(day_closes(stmt)))};
}

}  // namespace backoffice
