/*
 * Loads, saves and deletes floor areas through the caller's connection, and works out what a menu
 * price becomes at an area's tables. Rows pass from the load query through read_area into Area
 * records, which list_areas turns into JSON. A save updates or inserts depending on whether the
 * record has an id, and a delete first counts the open orders. area_price touches no database, so
 * it needs only a price and an area.
 */
#include "menu/areas.h"

#include <cmath>

#include "core/number.h"
#include "core/open_order.h"
#include "core/sql_text.h"

namespace menu {

namespace {

constexpr const char* kLoadAreasSql = "SELECT id, name, sort, markup_type, markup_value FROM areas ORDER BY sort, id";
constexpr const char* kUpdateAreaSql =
    "UPDATE areas SET name = ?1, sort = ?2, markup_type = ?3, markup_value = ?4 WHERE id = ?5";
constexpr const char* kInsertAreaSql =
    "INSERT INTO areas (name, sort, markup_type, markup_value) VALUES (?1, ?2, ?3, ?4)";
// Orders reach an area through their table, so one without a table is not counted. The statuses
// come from the shared core list.
constexpr auto kCountOpenOrdersInAreaSql = core::sql_join(
    "SELECT COUNT(*) FROM orders o JOIN dining_tables t ON t.id = o.table_id "
    "WHERE t.area_id = ?1 AND o.status IN ",
    core::kOpenOrderStatuses);
constexpr const char* kDeleteAreaSql = "DELETE FROM areas WHERE id = ?1";

// Columns are read by position, so this order must match the SELECT in kLoadAreasSql.
base::Result<Area> read_area(const db::Statement& row) {
  Area area;
  area.id = TRY(row.get_int64(0));
  area.name = TRY(row.get_text(1));
  area.sort = TRY(row.get_int64(2));
  area.markup_type = TRY(row.get_text(3));
  area.markup_value = TRY(row.get_double(4));
  return area;
}

}  // namespace

base::Result<std::int64_t> area_price(std::int64_t price, const Area& area) {
  const double value = area.markup_value;
  // A markup that is zero or not finite leaves the price alone, whatever its type.
  if (!std::isfinite(value) || value == 0) return price;
  // 2^63: the first double outside the signed 64-bit range.
  constexpr double kLimit = 9223372036854775808.0;
  if (area.markup_type == "percent") {
    // A price of 333 with 12.5 percent gives 374.625 and rounds to 375.
    const double marked = std::round(static_cast<double>(price) * (1 + value / 100));
    // A product that overflowed to infinity fails here too, so the cast below only meets values
    // that fit.
    if (!(std::fabs(marked) < kLimit)) return base::fail(core::kNumberTooLarge);
    return static_cast<std::int64_t>(marked);
  }
  // Rupees become whole paise before the addition: 0.125 gives 12.5, which rounds to 13.
  const double added = std::round(value * 100);
  if (!(std::fabs(added) < kLimit)) return base::fail(core::kNumberTooLarge);
  return TRY(core::Paise(price).plus(static_cast<std::int64_t>(added)));
}

base::Result<std::vector<Area>> load_areas(db::Connection& conn) {
  auto stmt = TRY(conn.prepare(kLoadAreasSql));
  std::vector<Area> areas;
  while (TRY(stmt.step())) areas.push_back(TRY(read_area(stmt)));
  return areas;
}

base::Result<core::RawJson> list_areas(db::Connection& conn) { return to_raw_json(TRY(load_areas(conn))); }

base::Status save_area(db::Connection& conn, const Area& area) {
  // An id that matches no row updates nothing and still succeeds.
  if (area.id) {
    return db::execute(conn, kUpdateAreaSql, area.name, area.sort, area.markup_type, area.markup_value, *area.id);
  }
  return db::execute(conn, kInsertAreaSql, area.name, area.sort, area.markup_type, area.markup_value);
}

base::Status delete_area(db::Connection& conn, std::int64_t id) {
  // The count and the delete share one hold of the lock, so no order can be
  // opened on the area between them.
  if (TRY(db::query_int64(conn, kCountOpenOrdersInAreaSql, id)) > 0) {
    return base::fail("This area has running tables. Settle them first.");
  }
  // The statement names only the area; areas_test.cpp expects its tables to go with it and its
  // closed orders to stay, with a null table.
  return db::execute(conn, kDeleteAreaSql, id);
}

}  // namespace menu
