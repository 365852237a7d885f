/*
 * Builds the usage report as one JSON object with two parts, "days" and "snapshot". The day
 * figures come from two grouped queries, merged by date in a map and then turned into an array.
 * The snapshot is read from settings and row counts. The parts treat errors differently: a failed
 * day query ends the report, while a snapshot value that cannot be read falls back to blank or 0.
 */
#include "safety/usage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <string>

#include "base/json_write.h"
#include "core/settings.h"

namespace safety {

namespace {

// An order belongs to the day it was settled, else billed, else created.
constexpr const char* kOrderDaysSql =
    "SELECT date(COALESCE(settled_at, billed_at, created_at)) AS day, "
    "SUM(status = 'paid'), "
    "CAST(COALESCE(AVG(CASE WHEN status = 'paid' THEN total END), 0) / 100 AS INTEGER), "
    "SUM(status = 'cancelled'), "
    "SUM(status = 'paid' AND order_type = 'dine_in'), "
    "SUM(status = 'paid' AND order_type = 'takeaway'), "
    "SUM(status = 'paid' AND order_type = 'delivery'), "
    "SUM(waiter_id IS NOT NULL) "
    "FROM orders GROUP BY day HAVING day >= date('now','localtime',?1) ORDER BY day";
// Counted by the row's own created_at, so these figures can fall on a date for which the orders
// query gives no row.
constexpr const char* kKotDaysSql =
    "SELECT date(created_at) AS day, COUNT(*) FROM kots "
    "WHERE date(created_at) >= date('now','localtime',?1) GROUP BY 1 ORDER BY 1";
constexpr const char* kItemCountSql = "SELECT COUNT(*) FROM items";
constexpr const char* kTableCountSql = "SELECT COUNT(*) FROM dining_tables";
constexpr const char* kStaffCountSql = "SELECT COUNT(*) FROM users WHERE active = 1";
constexpr const char* kPrinterCountSql = "SELECT COUNT(*) FROM printers";
// Has no date window, unlike the day queries: it counts paid orders of any age.
constexpr const char* kPaidCountSql = "SELECT COUNT(*) FROM orders WHERE status = 'paid'";

constexpr std::int64_t kMinDays = 1;
constexpr std::int64_t kMaxDays = 31;

// In the order of the columns that follow the date in kOrderDaysSql; a change to one needs the
// same change to the other. "avgBill" is the mean total of paid orders divided by 100 and cut to a
// whole number: totals of 12550 and 10000 average 11275, which gives 112. A day without paid
// orders gives 0.
constexpr const char* kOrderFigures[] = {"bills",    "avgBill",  "cancelled",   "dineIn",
                                         "takeaway", "delivery", "waiterOrders"};

// Starts every figure at 0, so that a day known from just one of the two queries still carries the
// full set of keys.
nlohmann::json empty_day() {
  nlohmann::json day;
  for (const char* key : kOrderFigures) day[key] = 0;
  day["kots"] = 0;
  return day;
}

// Keyed by the date text, year first, so the map's order is also the order of time. The orders are
// read first and the kots are then added to the days found.
base::Result<std::map<std::string, nlohmann::json>> usage_days(db::Connection& conn, const std::string& modifier) {
  std::map<std::string, nlohmann::json> days;
  auto orders = TRY(conn.prepare(kOrderDaysSql));
  TRY(orders.bind(1, modifier));
  while (TRY(orders.step())) {
    // Orders whose times give no date fall outside the window.
    if (orders.is_null(0)) continue;
    nlohmann::json day = empty_day();
    // Column 0 is the date, so figure i sits in column i + 1. The 7 is the length of
    // kOrderFigures.
    for (int i = 0; i < 7; ++i) day[kOrderFigures[i]] = TRY(orders.get_int64(i + 1));
    days[TRY(orders.get_text(0))] = std::move(day);
  }
  auto kots = TRY(conn.prepare(kKotDaysSql));
  TRY(kots.bind(1, modifier));
  while (TRY(kots.step())) {
    if (kots.is_null(0)) continue;
    // A date that already has orders keeps its figures, since try_emplace does not replace an
    // entry; a new date starts from zeros.
    auto [it, added] = days.try_emplace(TRY(kots.get_text(0)), empty_day());
    it->second["kots"] = TRY(kots.get_int64(1));
  }
  return days;
}

// Gives the oldest day first. A date with neither orders nor kots has no row, so the array can be
// shorter than the window. The map is taken by value so that its objects can be moved out.
nlohmann::json usage_day_rows(std::map<std::string, nlohmann::json> days) {
  nlohmann::json rows = nlohmann::json::array();
  for (auto& [date, day] : days) {
    day["day"] = date;
    rows.push_back(std::move(day));
  }
  return rows;
}

// A count for the snapshot: 0 when it cannot be read.
std::int64_t count_or_zero(db::Connection& conn, const char* sql) { return db::query_int64(conn, sql).value_or(0); }

// A setting for the snapshot: blank when it cannot be read, like the counts.
std::string setting_or_blank(db::Connection& conn, const char* key) {
  return core::get_setting(conn, key).value_or(std::string());
}

// True unless the setting is exactly "0": these features are on until turned off.
bool setting_enabled(db::Connection& conn, const char* key) { return setting_or_blank(conn, key) != "0"; }
// The default is the reverse of setting_enabled: a blank or unreadable setting counts as off here,
// and as on there.
bool setting_is_one(db::Connection& conn, const char* key) { return setting_or_blank(conn, key) == "1"; }

// Cannot report a failed read: a 0 or a blank may mean either an empty value or one that could not
// be read.
nlohmann::json usage_snapshot(db::Connection& conn) {
  nlohmann::json snapshot;
  snapshot["outlet"] = setting_or_blank(conn, "restaurant_name");
  snapshot["phone"] = setting_or_blank(conn, "phone");
  snapshot["businessType"] = setting_or_blank(conn, "business_type");
  snapshot["language"] = setting_or_blank(conn, "language");
  snapshot["partnerCode"] = setting_or_blank(conn, "partner_code");
  snapshot["kot"] = setting_enabled(conn, "kot_enabled");
  snapshot["captain"] = setting_enabled(conn, "captain_enabled");
  snapshot["gst"] = setting_enabled(conn, "gst_enabled");
  snapshot["loyalty"] = setting_is_one(conn, "loyalty_enabled");
  snapshot["waiterAppServer"] = setting_is_one(conn, "lan_enabled");
  snapshot["printer"] = setting_or_blank(conn, "printer_type");
  snapshot["paperWidth"] = setting_or_blank(conn, "paper_width");
  snapshot["items"] = count_or_zero(conn, kItemCountSql);
  snapshot["tables"] = count_or_zero(conn, kTableCountSql);
  snapshot["staff"] = count_or_zero(conn, kStaffCountSql);
  snapshot["kitchenPrinters"] = count_or_zero(conn, kPrinterCountSql);
  snapshot["totalBills"] = count_or_zero(conn, kPaidCountSql);
  snapshot["lastBackup"] = setting_or_blank(conn, "last_backup");
  snapshot["setupDone"] = setting_is_one(conn, "setup_done");
  return snapshot;
}

}  // namespace

base::Result<core::RawJson> usage_report(db::Connection& conn, std::int64_t days) {
  days = std::clamp(days, kMinDays, kMaxDays);
  // Today is one of the days, hence the minus one: 7 gives "-6 days", while 0 is raised to 1 and
  // gives "-0 days", today alone. 500 is cut to 31 and gives "-30 days".
  const std::string modifier = "-" + std::to_string(days - 1) + " days";
  // nlohmann's objects keep their keys in ascending byte order.
  nlohmann::json report;
  report["days"] = usage_day_rows(TRY(usage_days(conn, modifier)));
  report["snapshot"] = usage_snapshot(conn);
  return core::RawJson{base::write_json(report)};
}

}  // namespace safety
