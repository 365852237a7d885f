#include "menu/menu_import.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "base/text.h"
#include "menu/items.h"

namespace menu {

namespace {

enum class Mode { Add, Update, Replace };

constexpr const char* kCountItemsSql = "SELECT COUNT(*) FROM items";
constexpr const char* kDeleteAllItemsSql = "DELETE FROM items";
constexpr const char* kDeleteAllCategoriesSql = "DELETE FROM categories";

// SQLite's lower() folds only A to Z: an existing name matches when it differs
// from the file's in ASCII case alone.
constexpr const char* kFindCategorySql = "SELECT id FROM categories WHERE lower(name) = lower(?1) ORDER BY id LIMIT 1";
constexpr const char* kNextCategorySortSql = "SELECT COALESCE(MAX(sort) + 1, 0) FROM categories";
constexpr const char* kInsertCategorySql = "INSERT INTO categories (name, sort, active) VALUES (?1, ?2, 1)";
constexpr const char* kFindItemSql = "SELECT id FROM items WHERE lower(name) = lower(?1) ORDER BY id LIMIT 1";
// An empty code in the file keeps the stored one.
constexpr const char* kUpdateItemSql =
    "UPDATE items SET category_id = ?1, price = ?2, tax_rate = ?3, is_veg = ?4, "
    "short_code = CASE WHEN ?5 = '' THEN short_code ELSE ?5 END, "
    "hsn = CASE WHEN ?6 = '' THEN hsn ELSE ?6 END WHERE id = ?7";
constexpr const char* kInsertItemSql =
    "INSERT INTO items (category_id, name, short_code, price, tax_rate, is_veg, available, sort, hsn) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, ?7, ?8)";
constexpr const char* kFindVariantSql =
    "SELECT id FROM item_variants WHERE item_id = ?1 AND lower(name) = lower(?2) ORDER BY id LIMIT 1";
constexpr const char* kUpdateVariantSql = "UPDATE item_variants SET price = ?1, sort = ?2, available = 1 WHERE id = ?3";
constexpr const char* kInsertVariantSql =
    "INSERT INTO item_variants (item_id, name, price, sort) VALUES (?1, ?2, ?3, ?4)";

// The rows of one item: the texts of its first row, trimmed, and every row.
struct Group {
  std::string category;
  std::string item;
  std::vector<const ImportRow*> rows;
};

std::optional<Mode> parse_mode(std::string_view mode) {
  if (mode == "add") return Mode::Add;
  if (mode == "update") return Mode::Update;
  if (mode == "replace") return Mode::Replace;
  return std::nullopt;
}

// Rows join by category and item, compared trimmed and with full Unicode
// lower-casing, so "Starters / Paneer Tikka" and "starters / paneer tikka  "
// are one item. Groups keep the order of their first rows.
std::vector<Group> group_rows(const std::vector<ImportRow>& rows) {
  std::vector<Group> groups;
  std::map<std::pair<std::string, std::string>, std::size_t> index_of_key;
  for (const auto& row : rows) {
    const std::string_view category = core::trim(row.category);
    const std::string_view item = core::trim(row.item);
    auto key = std::make_pair(core::to_lower_full(category), core::to_lower_full(item));
    auto [it, is_new] = index_of_key.try_emplace(std::move(key), groups.size());
    if (is_new) groups.push_back(Group{std::string(category), std::string(item), {}});
    groups[it->second].rows.push_back(&row);
  }
  return groups;
}

core::Result<std::optional<std::int64_t>> find_id(db::Connection& conn, const char* sql, const auto&... args) {
  return db::query_optional_int64(conn, sql, args...);
}

core::Result<std::int64_t> find_or_create_category(db::Connection& conn, const std::string& name,
                                                   ImportResult& result) {
  if (auto id = TRY(find_id(conn, kFindCategorySql, name))) return *id;
  const std::int64_t sort = TRY(db::query_int64(conn, kNextCategorySortSql));
  TRY(db::execute(conn, kInsertCategorySql, name, sort));
  ++result.categories_created;
  return conn.last_insert_rowid();
}

// Each sized row becomes a variant at its place among the group's sizes; the
// item's other variants go.
core::Status replace_variants(db::Connection& conn, std::int64_t item_id, const Group& group) {
  std::vector<std::int64_t> kept;
  std::int64_t sort = 0;
  for (const ImportRow* row : group.rows) {
    const std::string size(core::trim(row->size));
    if (size.empty()) continue;
    if (auto id = TRY(find_id(conn, kFindVariantSql, item_id, size))) {
      TRY(db::execute(conn, kUpdateVariantSql, row->price, sort, *id));
      kept.push_back(*id);
    } else {
      TRY(db::execute(conn, kInsertVariantSql, item_id, size, row->price, sort));
      kept.push_back(conn.last_insert_rowid());
    }
    ++sort;
  }
  return delete_variants_except(conn, item_id, kept);
}

core::Status import_group(db::Connection& conn, Mode mode, const Group& group, std::int64_t position,
                          ImportResult& result) {
  // The category comes first: in mode "add" it is made even when the item is
  // then skipped.
  const std::int64_t category_id = TRY(find_or_create_category(conn, group.category, result));
  std::int64_t price = group.rows.front()->price;
  for (const ImportRow* row : group.rows) price = std::min(price, row->price);
  const ImportRow& first = *group.rows.front();
  const std::string short_code(core::trim(first.short_code));
  const std::string hsn(core::trim(first.hsn));

  std::int64_t item_id = 0;
  if (auto found = TRY(find_id(conn, kFindItemSql, group.item))) {
    if (mode == Mode::Add) {
      ++result.items_skipped;
      return {};
    }
    item_id = *found;
    TRY(db::execute(conn, kUpdateItemSql, category_id, price, first.tax_rate, first.is_veg, short_code, hsn, item_id));
    ++result.items_updated;
  } else {
    TRY(db::execute(conn, kInsertItemSql, category_id, group.item, short_code, price, first.tax_rate, first.is_veg,
                    position, hsn));
    item_id = conn.last_insert_rowid();
    ++result.items_created;
  }
  return replace_variants(conn, item_id, group);
}

}  // namespace

core::Result<core::RawJson> import_menu(core::AppState& state, const std::vector<ImportRow>& rows,
                                        std::string_view mode_text) {
  if (rows.empty()) return core::fail("The file has no menu rows.");
  const auto mode = parse_mode(mode_text);
  if (!mode) return core::fail("Unknown import mode.");

  ImportResult result;
  {
    auto locked = state.lock();
    db::Connection& conn = locked.db();
    auto tx = TRY(db::Transaction::begin(conn));
    if (*mode == Mode::Replace) {
      // Variants, add-on links and recipes go with their items; add-on groups
      // and stock stay. Old bills keep their own copies of names and prices.
      result.items_removed = TRY(db::query_int64(conn, kCountItemsSql));
      TRY(db::execute(conn, kDeleteAllItemsSql));
      TRY(db::execute(conn, kDeleteAllCategoriesSql));
    }
    const auto groups = group_rows(rows);
    for (std::size_t g = 0; g < groups.size(); ++g) {
      TRY(import_group(conn, *mode, groups[g], static_cast<std::int64_t>(g), result));
    }
    TRY(tx.commit());
  }
  return core::RawJson{core::write_json(to_json(result))};
}

}  // namespace menu
