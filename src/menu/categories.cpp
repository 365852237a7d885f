/*
 * Loads, saves and deletes menu categories through the caller's connection. A save passes the name
 * through check_menu_entry before any SQL runs, then updates or inserts depending on the id. A
 * delete goes ahead only when no item points at the category.
 */
#include "menu/categories.h"

#include "menu/entry_rules.h"

namespace menu {

namespace {

constexpr const char* kLoadCategoriesSql =
    "SELECT id, name, sort, active, printer_id FROM categories ORDER BY sort, id";
constexpr const char* kUpdateCategorySql =
    "UPDATE categories SET name = ?1, sort = ?2, active = ?3, printer_id = ?4 WHERE id = ?5";
constexpr const char* kInsertCategorySql =
    "INSERT INTO categories (name, sort, active, printer_id) VALUES (?1, ?2, ?3, ?4)";
constexpr const char* kCountItemsInCategorySql = "SELECT COUNT(*) FROM items WHERE category_id = ?1";
constexpr const char* kDeleteCategorySql = "DELETE FROM categories WHERE id = ?1";

// Read by position, in the column order of kLoadCategoriesSql. The printer is the one column that
// may be null, meaning no station.
base::Result<Category> read_category(const db::Statement& row) {
  Category category;
  category.id = TRY(row.get_int64(0));
  category.name = TRY(row.get_text(1));
  category.sort = TRY(row.get_int64(2));
  category.active = TRY(row.get_bool(3));
  category.printer_id = TRY(row.get_opt_int64(4));
  return category;
}

}  // namespace

base::Result<std::vector<Category>> load_categories(db::Connection& conn) {
  auto stmt = TRY(conn.prepare(kLoadCategoriesSql));
  std::vector<Category> categories;
  while (TRY(stmt.step())) categories.push_back(TRY(read_category(stmt)));
  return categories;
}

base::Result<core::RawJson> list_categories(db::Connection& conn) { return to_raw_json(TRY(load_categories(conn))); }

base::Status save_category(db::Connection& conn, const Category& category) {
  // Only the kind and name are filled in, so the price, tax and code rules are skipped.
  TRY(check_menu_entry({.kind = EntryKind::Category, .name = category.name}));
  if (category.id) {
    // All four values are overwritten, so a record without a printer clears the stored one. An
    // unknown id changes no row and still succeeds.
    return db::execute(conn, kUpdateCategorySql, category.name, category.sort, category.active, category.printer_id,
                       *category.id);
  }
  return db::execute(conn, kInsertCategorySql, category.name, category.sort, category.active, category.printer_id);
}

base::Status delete_category(db::Connection& conn, std::int64_t id) {
  // The caller's lock has to span the count and the delete, or an item added between them would be
  // missed.
  if (TRY(db::query_int64(conn, kCountItemsInCategorySql, id)) > 0) {
    return base::fail("Move or delete the items in this category first.");
  }
  return db::execute(conn, kDeleteCategorySql, id);
}

}  // namespace menu
