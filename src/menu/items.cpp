/*
 * Loads, checks and writes menu items together with their sizes and their links to add-on groups.
 * Loading runs one query each for variants, links and items, and joins them in memory by item id.
 * Saving checks the item and its sizes before the database is touched, then writes the item row,
 * the variants and the links in one transaction that commits only after these steps have
 * succeeded. The variants and links sent are taken as the full set, so whatever is left out is
 * deleted.
 */
#include "menu/items.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>

#include "menu/entry_rules.h"

namespace menu {

namespace {

// Rows are appended to their item's list as they come, so this ORDER BY is what puts the sizes in
// order within an item; the id settles equal sort values.
constexpr const char* kLoadVariantsSql =
    "SELECT id, item_id, name, price, sort, available FROM item_variants ORDER BY item_id, sort, id";
// The links carry no order of their own; by group id keeps the answer stable.
constexpr const char* kLoadLinksSql = "SELECT item_id, group_id FROM item_addon_groups ORDER BY item_id, group_id";
// The last column is computed: an item is special only while special_on equals today's local date,
// so the mark lapses at midnight without anything clearing it.
constexpr const char* kLoadItemsSql =
    "SELECT id, category_id, name, short_code, price, tax_rate, is_veg, available, sort, hsn, "
    "special_on = date('now', 'localtime') "
    "FROM items ORDER BY category_id, sort, name";

// special_on is not among the columns, so editing an item leaves its mark for today as it was.
constexpr const char* kUpdateItemSql =
    "UPDATE items SET category_id = ?1, name = ?2, short_code = ?3, price = ?4, tax_rate = ?5, is_veg = ?6, "
    "available = ?7, sort = ?8, hsn = ?9 WHERE id = ?10";
constexpr const char* kInsertItemSql =
    "INSERT INTO items (category_id, name, short_code, price, tax_rate, is_veg, available, sort, hsn) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)";
// Both ids must match: a variant of another item is never touched.
constexpr const char* kUpdateVariantSql =
    "UPDATE item_variants SET name = ?1, price = ?2, sort = ?3, available = ?4 WHERE id = ?5 AND item_id = ?6";
constexpr const char* kInsertVariantSql =
    "INSERT INTO item_variants (item_id, name, price, sort, available) VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr const char* kVariantIdsOfItemSql = "SELECT id FROM item_variants WHERE item_id = ?1 ORDER BY id";
constexpr const char* kDeleteVariantSql = "DELETE FROM item_variants WHERE id = ?1";
constexpr const char* kDeleteLinksSql = "DELETE FROM item_addon_groups WHERE item_id = ?1";
// OR IGNORE folds a repeated group id into one link; a group that does not
// exist still fails on its foreign key.
constexpr const char* kInsertLinkSql = "INSERT OR IGNORE INTO item_addon_groups (item_id, group_id) VALUES (?1, ?2)";

constexpr const char* kItemExistsSql = "SELECT id FROM items WHERE id = ?1";
constexpr const char* kDeleteItemSql = "DELETE FROM items WHERE id = ?1";
// Stores the day rather than a flag: a mark set at 23:50 is gone from the list ten minutes later.
constexpr const char* kSetSpecialSql =
    "UPDATE items SET special_on = CASE WHEN ?2 THEN date('now', 'localtime') ELSE '' END WHERE id = ?1";

// Skips column 1, the item id, which load_items reads itself as the key for grouping.
base::Result<Variant> read_variant(const db::Statement& row) {
  Variant variant;
  variant.id = TRY(row.get_int64(0));
  variant.name = TRY(row.get_text(2));
  variant.price = TRY(row.get_int64(3));
  variant.sort = TRY(row.get_int64(4));
  variant.available = TRY(row.get_bool(5));
  return variant;
}

// The column numbers follow the SELECT list of kLoadItemsSql, so the two must be changed together.
base::Result<Item> read_item(const db::Statement& row) {
  Item item;
  item.id = TRY(row.get_int64(0));
  item.category_id = TRY(row.get_int64(1));
  item.name = TRY(row.get_text(2));
  item.short_code = TRY(row.get_text(3));
  item.price = TRY(row.get_int64(4));
  item.tax_rate = TRY(row.get_double(5));
  item.is_veg = TRY(row.get_bool(6));
  item.available = TRY(row.get_bool(7));
  item.sort = TRY(row.get_int64(8));
  item.hsn = TRY(row.get_text(9));
  item.is_special = TRY(row.get_bool(10));
  return item;
}

// Writes the variants sent, at their positions in the list, and deletes the
// item's variants that were left out.
base::Status save_variants(db::Connection& conn, std::int64_t item_id, const std::vector<Variant>& variants) {
  std::vector<std::int64_t> kept;
  for (std::size_t position = 0; position < variants.size(); ++position) {
    const Variant& variant = variants[position];
    // The place in the list replaces whatever sort value the variant carries: three sizes are
    // stored as 0, 1 and 2.
    const auto sort = static_cast<std::int64_t>(position);
    if (variant.id) {
      TRY(db::execute(conn, kUpdateVariantSql, variant.name, variant.price, sort, variant.available, *variant.id,
                      item_id));
      kept.push_back(*variant.id);
    } else {
      TRY(db::execute(conn, kInsertVariantSql, item_id, variant.name, variant.price, sort, variant.available));
      // The new id has to join the kept ones, or the deletion at the end would remove the row just
      // inserted.
      kept.push_back(conn.last_insert_rowid());
    }
  }
  return delete_variants_except(conn, item_id, kept);
}

// The item and each of its sizes, before anything is written; a size is named
// by its place in the list, counted from 1.
base::Status check_item(const Item& item) {
  TRY(check_menu_entry({.kind = EntryKind::Item,
                        .name = item.name,
                        .price = item.price,
                        .tax_rate = item.tax_rate,
                        .short_code = item.short_code,
                        .hsn = item.hsn}));
  // Stops at the first size that is refused. A negative price in the second one reads "Size 2: The
  // size price must be from ₹0 to ₹10,00,000."
  for (std::size_t i = 0; i < item.variants.size(); ++i) {
    const Variant& variant = item.variants[i];
    if (auto checked = check_menu_entry({.kind = EntryKind::Size, .name = variant.name, .price = variant.price});
        !checked) {
      return base::fail(fmt::format("Size {}: {}", i + 1, checked.error()));
    }
  }
  return {};
}

base::Status save_links(db::Connection& conn, std::int64_t item_id, const std::vector<std::int64_t>& group_ids) {
  // Removing the old links first makes the stored set equal to the list sent; an empty list leaves
  // the item without add-on groups.
  TRY(db::execute(conn, kDeleteLinksSql, item_id));
  for (std::int64_t group_id : group_ids) TRY(db::execute(conn, kInsertLinkSql, item_id, group_id));
  return {};
}

}  // namespace

// With variants 4, 5 and 6 stored and 4 and 6 kept, only 5 is deleted. An empty kept list deletes
// all of the item's variants. Only ids stored for this item are looked at, so a foreign id in kept
// has no effect.
base::Status delete_variants_except(db::Connection& conn, std::int64_t item_id, const std::vector<std::int64_t>& kept) {
  for (std::int64_t id : TRY(db::query_int64s(conn, kVariantIdsOfItemSql, item_id))) {
    if (std::find(kept.begin(), kept.end(), id) == kept.end()) TRY(db::execute(conn, kDeleteVariantSql, id));
  }
  return {};
}

base::Result<std::vector<Item>> load_items(db::Connection& conn) {
  std::unordered_map<std::int64_t, std::vector<Variant>> variants;
  {
    auto stmt = TRY(conn.prepare(kLoadVariantsSql));
    while (TRY(stmt.step())) {
      const std::int64_t item_id = TRY(stmt.get_int64(1));
      variants[item_id].push_back(TRY(read_variant(stmt)));
    }
  }
  std::unordered_map<std::int64_t, std::vector<std::int64_t>> links;
  {
    auto stmt = TRY(conn.prepare(kLoadLinksSql));
    while (TRY(stmt.step())) {
      const std::int64_t item_id = TRY(stmt.get_int64(0));
      links[item_id].push_back(TRY(stmt.get_int64(1)));
    }
  }
  std::vector<Item> items;
  auto stmt = TRY(conn.prepare(kLoadItemsSql));
  while (TRY(stmt.step())) {
    Item item = TRY(read_item(stmt));
    // The list can be moved out of the map because an item's id comes up only once in this loop.
    // An item without variants is not in the map and keeps its empty list.
    if (auto it = variants.find(*item.id); it != variants.end()) item.variants = std::move(it->second);
    if (auto it = links.find(*item.id); it != links.end()) item.addon_group_ids = std::move(it->second);
    items.push_back(std::move(item));
  }
  return items;
}

base::Result<core::RawJson> list_items(db::Connection& conn) { return to_raw_json(TRY(load_items(conn))); }

// An UPDATE or DELETE that matches no row is not an error in SQLite, so without this check a wrong
// id would look like a success. A failed query is passed on as its own error, apart from "not
// found".
base::Status require_item(db::Connection& conn, std::int64_t item_id) {
  if (!TRY(db::query_optional_int64(conn, kItemExistsSql, item_id))) return base::not_found("Menu item", item_id);
  return {};
}

base::Status save_item(db::Connection& conn, const Item& item) {
  // Comes before the transaction, so a refused item or size causes no write at all.
  TRY(check_item(item));
  auto tx = TRY(db::Transaction::begin(conn));
  std::int64_t item_id = 0;
  // The id decides between changing and adding: one that is given must exist, and it is never used
  // to create an item.
  if (item.id) {
    TRY(require_item(conn, *item.id));
    TRY(db::execute(conn, kUpdateItemSql, item.category_id, item.name, item.short_code, item.price, item.tax_rate,
                    item.is_veg, item.available, item.sort, item.hsn, *item.id));
    item_id = *item.id;
  } else {
    TRY(db::execute(conn, kInsertItemSql, item.category_id, item.name, item.short_code, item.price, item.tax_rate,
                    item.is_veg, item.available, item.sort, item.hsn));
    // Must be read before save_variants runs, because the inserts there change the connection's
    // last row id.
    item_id = conn.last_insert_rowid();
  }
  // Variants and links carry the item's id, so they can only be written once the item row exists
  // and its id is known.
  TRY(save_variants(conn, item_id, item.variants));
  TRY(save_links(conn, item_id, item.addon_group_ids));
  return tx.commit();
}

base::Status delete_item(db::Connection& conn, std::int64_t id) {
  // Makes a second delete of the same item answer "not found" instead of passing silently.
  TRY(require_item(conn, id));
  return db::execute(conn, kDeleteItemSql, id);
}

base::Status set_special(db::Connection& conn, std::int64_t item_id, bool on) {
  TRY(require_item(conn, item_id));
  return db::execute(conn, kSetSpecialSql, item_id, on);
}

}  // namespace menu
