/*
 * Reads, saves and deletes rows of `dining_tables` on a connection the caller passes in.
 * `load_tables` steps through the query and turns each row into a record with `read_table`;
 * `list_tables` converts that same list to raw JSON. Saving and deleting run one statement each,
 * the delete only after asking core whether the table is taken. A failing database call ends the
 * function at once through TRY.
 */
#include "menu/tables.h"

#include "core/open_order.h"

namespace menu {

namespace {

// The id comes last to settle ties, so tables sharing an area and a sort keep a fixed order.
constexpr const char* kLoadTablesSql =
    "SELECT id, area_id, name, seats, sort FROM dining_tables ORDER BY area_id, sort, id";
constexpr const char* kUpdateTableSql =
    "UPDATE dining_tables SET area_id = ?1, name = ?2, seats = ?3, sort = ?4 WHERE id = ?5";
constexpr const char* kInsertTableSql =
    "INSERT INTO dining_tables (area_id, name, seats, sort) VALUES (?1, ?2, ?3, ?4)";
constexpr const char* kDeleteTableSql = "DELETE FROM dining_tables WHERE id = ?1";

// The column numbers follow the SELECT list of `kLoadTablesSql`; change the two together.
base::Result<DiningTable> read_table(const db::Statement& row) {
  DiningTable table;
  table.id = TRY(row.get_int64(0));
  table.area_id = TRY(row.get_int64(1));
  table.name = TRY(row.get_text(2));
  table.seats = TRY(row.get_int64(3));
  table.sort = TRY(row.get_int64(4));
  return table;
}

}  // namespace

base::Result<std::vector<DiningTable>> load_tables(db::Connection& conn) {
  auto stmt = TRY(conn.prepare(kLoadTablesSql));
  std::vector<DiningTable> tables;
  while (TRY(stmt.step())) tables.push_back(TRY(read_table(stmt)));
  return tables;
}

base::Result<core::RawJson> list_tables(db::Connection& conn) { return to_raw_json(TRY(load_tables(conn))); }

base::Status save_table(db::Connection& conn, const DiningTable& table) {
  // An UPDATE that matches no row is not an error in SQL, so an unknown id succeeds, changes
  // nothing and is not inserted instead.
  if (table.id) {
    return db::execute(conn, kUpdateTableSql, table.area_id, table.name, table.seats, table.sort, *table.id);
  }
  return db::execute(conn, kInsertTableSql, table.area_id, table.name, table.seats, table.sort);
}

base::Status delete_table(db::Connection& conn, std::int64_t id) {
  // One hold of the lock for the count and the delete: no order can be opened
  // on the table in between.
  if (TRY(core::table_is_taken(conn, id))) {
    return base::fail("This table has a running order. Settle it first.");
  }
  return db::execute(conn, kDeleteTableSql, id);
}

}  // namespace menu
