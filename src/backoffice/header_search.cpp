/*
 * Collects the header bar's figures and runs its quick search, then writes either result as JSON.
 * header_status fills one HeaderStatus from the orders, kitchen tickets and settings in the
 * database, and adds the caller's PinAlert with staff numbers turned into names. quick_search puts
 * the same typed text through a fixed table of statements and appends their rows to one list. A
 * failing query ends either function with its error, so no partly filled answer gets out.
 */
#include "backoffice/header_search.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>

#include "base/text.h"
#include "core/json_write.h"
#include "core/open_order.h"
#include "core/settings.h"
#include "core/sql_text.h"
#include "orders/kitchen.h"

namespace backoffice {

namespace {

// An order counts for the day it was created on, whatever the day of its
// settlement; no-charge bills bring in nothing.
constexpr const char* kTodaySalesSql =
    "SELECT COALESCE(SUM(total),0), COUNT(*) FROM orders\n"
    "         WHERE status='paid' AND is_nc = 0 AND date(created_at) = date('now','localtime')";

// ?1 is the typed text inside "%...%" (a typed % or _ keeps its LIKE
// meaning: this is a search box, and every value is bound), ?2 the text
// itself for exact matches.
// Ordered, so the five tables shown do not change from one keystroke to the
// next while the floor stays the same.
constexpr auto kTableHitsSql = core::sql_join(
    "SELECT o.id, 'Table ' || t.name, 'Running · ₹' || printf('%.2f', o.total / 100.0)\n"
    "         FROM orders o JOIN dining_tables t ON t.id = o.table_id\n"
    "         WHERE o.status IN ",
    core::kOpenOrderStatuses, " AND (t.name LIKE ?1 OR t.name = ?2) ORDER BY t.name, o.id LIMIT 5");
// Totals are in paise: 45050 shows as ₹450.50, and the 16 characters of created_at stop at the
// minute. The CASE also covers a NULL name, which joined directly would turn the whole subtitle
// into NULL.
constexpr const char* kBillHitsSql =
    "SELECT o.id, 'Bill #' || o.bill_no,\n"
    "                o.status || ' · ₹' || printf('%.2f', o.total / 100.0) || ' · ' || substr(o.created_at, 1, 16)\n"
    "                  || CASE WHEN o.customer_name <> '' THEN ' · ' || o.customer_name ELSE '' END\n"
    "         FROM orders o\n"
    "         WHERE o.bill_no IS NOT NULL AND (o.bill_no LIKE ?1 OR o.bill_no = ?2 OR o.customer_phone LIKE ?1 OR "
    "o.customer_name LIKE ?1)\n"
    "         ORDER BY o.id DESC LIMIT 6";
// A customer without a name is titled by the phone number, so the title is not blank.
constexpr const char* kCustomerHitsSql =
    "SELECT id, CASE WHEN name <> '' THEN name ELSE phone END, phone\n"
    "         FROM customers WHERE name LIKE ?1 OR phone LIKE ?1 OR phone = ?2 ORDER BY id DESC LIMIT 5";
// The LEFT JOIN keeps items without a category, and COALESCE keeps their subtitle from becoming
// NULL. LIKE ignores ASCII letter case but "=" does not, so the short code "PT" is found by typing
// "PT", not "pt".
constexpr const char* kItemHitsSql =
    "SELECT i.id, i.name, COALESCE(c.name, '') || ' · ₹' || printf('%.2f', i.price / 100.0)\n"
    "         FROM items i LEFT JOIN categories c ON c.id = i.category_id\n"
    "         WHERE i.name LIKE ?1 OR i.short_code = ?2 ORDER BY i.name LIMIT 6";

constexpr const char* kStaffNameSql = "SELECT name FROM users WHERE id = ?1";
// The local time a wait ends, as the database writes local times; ?1 is
// "+<seconds> seconds".
constexpr const char* kLocalTimeInSql = "SELECT datetime('now','localtime',?1)";

// Each statement must take the pattern as ?1 and the plain text as ?2, and give id, title and
// subtitle in that order, because search_rows reads columns by position.
struct Search {
  const char* kind;
  std::string_view sql;
};

// The order here is the order of the groups in the answer.
constexpr std::array<Search, 4> kSearches = {{
    {"table", kTableHitsSql},
    {"bill", kBillHitsSql},
    {"customer", kCustomerHitsSql},
    {"item", kItemHitsSql},
}};

// Appends to `hits` and leaves earlier groups in place; rows read before an error stay there too,
// so the caller must drop the list on failure.
base::Status search_rows(db::Connection& conn, const std::string& pattern, std::string_view text,
                         std::vector<SearchHit>& hits, const char* kind, std::string_view sql) {
  auto stmt = TRY(conn.prepare(sql));
  TRY(stmt.bind_all(pattern, text));
  while (TRY(stmt.step())) {
    hits.push_back(SearchHit{kind, TRY(stmt.get_int64(0)), TRY(stmt.get_text(1)), TRY(stmt.get_text(2))});
  }
  return {};
}

}  // namespace

base::Result<HeaderStatus> header_status(db::Connection& conn, const PinAlert& pins) {
  HeaderStatus status;
  // An aggregate without GROUP BY gives one row even when no order matches; COALESCE then makes
  // the NULL sum 0.
  std::tie(status.today_sales, status.today_bills) = TRY(db::query_row(
      conn, kTodaySalesSql, [](db::Statement& row) -> base::Result<std::pair<std::int64_t, std::int64_t>> {
        return std::pair{TRY(row.get_int64(0)), TRY(row.get_int64(1))};
      }));
  // The tickets the kitchen screens show as work, by state.
  const orders::KitchenCounts kitchen = TRY(orders::count_kitchen_work(conn));
  status.kots_new = kitchen.fresh;
  status.kots_preparing = kitchen.preparing;
  status.kots_ready = kitchen.ready;
  status.running_orders = TRY(core::count_open_orders(conn));
  status.last_backup = TRY(core::get_setting(conn, "last_backup"));
  status.many_wrong_pins = pins.many_wrong_pins;
  status.pin_guessing_admission = pins.admission_codes;
  // A member no longer on the list is still named, by number.
  const auto staff_name = [&](std::int64_t staff) -> base::Result<std::string> {
    return TRY(db::query_optional_text(conn, kStaffNameSql, staff)).value_or(fmt::format("#{}", staff));
  };
  for (const std::int64_t staff : pins.staff) status.pin_guessing_staff.push_back({staff, TRY(staff_name(staff))});
  for (const auto& locked : pins.locked_out) {
    // A wait already over counts as 0. A negative number would build "+-5 seconds", a modifier
    // SQLite does not accept.
    const std::int64_t seconds = std::max<std::int64_t>(locked.left.count(), 0);
    // The end time comes from the database clock, so a wait of 241 seconds is asked for as "+241
    // seconds". Holders without a staff number get an empty name and no lookup.
    status.pin_lockouts.push_back(HeaderStatus::PinLockout{
        locked.holder, locked.staff, locked.staff ? TRY(staff_name(*locked.staff)) : std::string(), seconds,
        TRY(db::query_text(conn, kLocalTimeInSql, fmt::format("+{} seconds", seconds))), locked.addresses,
        locked.let_in});
  }
  status.pin_guessing = pins.on();
  return status;
}

base::Result<std::vector<SearchHit>> quick_search(db::Connection& conn, std::string_view query) {
  const std::string_view text = base::trim(query);
  std::vector<SearchHit> hits;
  if (text.empty()) return hits;
  // "t1" becomes "%t1%" and so matches anywhere in a value; the bare text is bound as well for the
  // exact comparisons.
  const std::string pattern = "%" + std::string(text) + "%";
  // The first search to fail ends the whole call, and hits already found are not returned.
  for (const auto& search : kSearches) TRY(search_rows(conn, pattern, text, hits, search.kind, search.sql));
  return hits;
}

// Keys come out in the order they are assigned, so moving a line changes the text, which the tests
// compare as a whole.
std::string header_status_json(const HeaderStatus& status) {
  core::OrderedJson out;
  out["kotsNew"] = status.kots_new;
  out["kotsPreparing"] = status.kots_preparing;
  out["kotsReady"] = status.kots_ready;
  out["todaySales"] = status.today_sales;
  out["todayBills"] = status.today_bills;
  out["runningOrders"] = status.running_orders;
  out["lastBackup"] = status.last_backup;
  out["pinGuessing"] = status.pin_guessing;
  out["manyWrongPins"] = status.many_wrong_pins;
  // Made an array from the start, so that an empty list is written as [] and not as null.
  core::OrderedJson guessing_staff = core::OrderedJson::array();
  for (const auto& staff : status.pin_guessing_staff) {
    core::OrderedJson object;
    object["staffId"] = staff.staff;
    object["name"] = staff.name;
    guessing_staff.push_back(std::move(object));
  }
  out["pinGuessingStaff"] = std::move(guessing_staff);
  out["pinGuessingAdmission"] = status.pin_guessing_admission;
  core::OrderedJson lockouts = core::OrderedJson::array();
  for (const auto& locked : status.pin_lockouts) {
    core::OrderedJson object;
    object["holder"] = locked.holder;
    // null, not 0, tells the page that the wait belongs to no staff member.
    object["staffId"] = locked.staff ? core::OrderedJson(*locked.staff) : core::OrderedJson(nullptr);
    object["name"] = locked.name;
    object["seconds"] = locked.seconds;
    object["until"] = locked.until;
    object["addresses"] = locked.addresses;
    object["letIn"] = locked.let_in;
    lockouts.push_back(std::move(object));
  }
  out["pinLockouts"] = std::move(lockouts);
  return base::write_json(out);
}

// Hits keep the order quick_search gave them; no hits give [].
std::string search_hits_json(const std::vector<SearchHit>& hits) {
  core::OrderedJson out = core::OrderedJson::array();
  for (const auto& hit : hits) {
    core::OrderedJson object;
    object["kind"] = hit.kind;
    object["id"] = hit.id;
    object["title"] = hit.title;
    object["subtitle"] = hit.subtitle;
    out.push_back(std::move(object));
  }
  return base::write_json(out);
}

}  // namespace backoffice
