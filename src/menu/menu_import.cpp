#include "menu/menu_import.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/text.h"
#include "menu/entry_rules.h"

namespace menu {

namespace {

enum class Mode { Add, Update, Replace };

constexpr const char* kCountItemsSql = "SELECT COUNT(*) FROM items";
constexpr const char* kDeleteAllItemsSql = "DELETE FROM items";
constexpr const char* kDeleteAllCategoriesSql = "DELETE FROM categories";

// The stored names, read once: every row is then looked up in memory.
constexpr const char* kAllCategoriesSql = "SELECT id, name FROM categories ORDER BY id";
constexpr const char* kAllItemsSql = "SELECT id, name FROM items ORDER BY id";
constexpr const char* kAllVariantsSql = "SELECT item_id, id, name FROM item_variants ORDER BY item_id, id";
constexpr const char* kNextCategorySortSql = "SELECT COALESCE(MAX(sort) + 1, 0) FROM categories";
constexpr const char* kInsertCategorySql = "INSERT INTO categories (name, sort, active) VALUES (?1, ?2, 1)";
// An empty code in the file keeps the stored one.
constexpr const char* kUpdateItemSql =
    "UPDATE items SET category_id = ?1, price = ?2, tax_rate = ?3, is_veg = ?4, "
    "short_code = CASE WHEN ?5 = '' THEN short_code ELSE ?5 END, "
    "hsn = CASE WHEN ?6 = '' THEN hsn ELSE ?6 END WHERE id = ?7";
constexpr const char* kInsertItemSql =
    "INSERT INTO items (category_id, name, short_code, price, tax_rate, is_veg, available, sort, hsn) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, ?7, ?8)";
constexpr const char* kUpdateVariantSql = "UPDATE item_variants SET price = ?1, sort = ?2, available = 1 WHERE id = ?3";
constexpr const char* kInsertVariantSql =
    "INSERT INTO item_variants (item_id, name, price, sort) VALUES (?1, ?2, ?3, ?4)";
constexpr const char* kDeleteVariantSql = "DELETE FROM item_variants WHERE id = ?1";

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

// Each row as it would be written, every text trimmed as it is stored: its
// category, the item's name, tax rate and codes, and the price as the item's
// or, on a sized row, as the size's. The first refused row is named by its
// line, the rows sent counted from 1.
base::Status check_row(const ImportRow& row) {
  TRY(check_menu_entry({.kind = EntryKind::Category, .name = base::trim(row.category)}));
  const std::string_view size = base::trim(row.size);
  TRY(check_menu_entry({.kind = EntryKind::Item,
                        .name = base::trim(row.item),
                        .price = size.empty() ? std::optional(row.price) : std::nullopt,
                        .tax_rate = row.tax_rate,
                        .short_code = base::trim(row.short_code),
                        .hsn = base::trim(row.hsn)}));
  if (!size.empty()) TRY(check_menu_entry({.kind = EntryKind::Size, .name = size, .price = row.price}));
  return {};
}

base::Status check_rows(const std::vector<ImportRow>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (auto checked = check_row(rows[i]); !checked)
      return base::fail(fmt::format("Line {}: {}", i + 1, checked.error()));
  }
  return {};
}

// Rows join by category and item, compared trimmed and with full Unicode
// lower-casing, so "Starters / Paneer Tikka" and "starters / paneer tikka  "
// are one item. Groups keep the order of their first rows.
std::vector<Group> group_rows(const std::vector<ImportRow>& rows) {
  std::vector<Group> groups;
  std::map<std::pair<std::string, std::string>, std::size_t> index_of_key;
  for (const auto& row : rows) {
    const std::string_view category = base::trim(row.category);
    const std::string_view item = base::trim(row.item);
    auto key = std::make_pair(base::to_lower_full(category), base::to_lower_full(item));
    auto [it, is_new] = index_of_key.try_emplace(std::move(key), groups.size());
    if (is_new) groups.push_back(Group{std::string(category), std::string(item), {}});
    groups[it->second].rows.push_back(&row);
  }
  return groups;
}

// A stored name matches the file's when they differ in ASCII case alone, as
// SQLite's lower() compares them; of several matches the oldest (lowest id)
// wins.
using NameIndex = std::unordered_map<std::string, std::int64_t>;

void remember(NameIndex& index, std::string_view name, std::int64_t id) {
  index.try_emplace(base::ascii_lower(name), id);
}

std::optional<std::int64_t> look_up(const NameIndex& index, std::string_view name) {
  const auto it = index.find(base::ascii_lower(name));
  if (it == index.end()) return std::nullopt;
  return it->second;
}

// The variants of one item: every stored id, in id order, and their names.
struct ItemVariants {
  std::vector<std::int64_t> ids;
  NameIndex names;
};

// The whole import's state: the names stored, kept up to date with what the
// import writes, and one prepared statement for each kind of write.
class Importer {
 public:
  static base::Result<Importer> open(db::Connection& conn, Mode mode) {
    Importer importer(conn, mode);
    TRY(importer.load());
    importer.insert_category_ = TRY(conn.prepare(kInsertCategorySql));
    importer.update_item_ = TRY(conn.prepare(kUpdateItemSql));
    importer.insert_item_ = TRY(conn.prepare(kInsertItemSql));
    importer.update_variant_ = TRY(conn.prepare(kUpdateVariantSql));
    importer.insert_variant_ = TRY(conn.prepare(kInsertVariantSql));
    importer.delete_variant_ = TRY(conn.prepare(kDeleteVariantSql));
    return importer;
  }

  base::Status import_group(const Group& group, std::int64_t position, ImportResult& result) {
    // The category comes first: in mode "add" it is made even when the item
    // is then skipped.
    const std::int64_t category_id = TRY(find_or_create_category(group.category, result));
    std::int64_t price = group.rows.front()->price;
    for (const ImportRow* row : group.rows) price = std::min(price, row->price);
    const ImportRow& first = *group.rows.front();
    const std::string short_code(base::trim(first.short_code));
    const std::string hsn(base::trim(first.hsn));

    std::int64_t item_id = 0;
    if (auto found = look_up(items_, group.item)) {
      if (mode_ == Mode::Add) {
        ++result.items_skipped;
        return {};
      }
      item_id = *found;
      TRY(run(update_item_, category_id, price, first.tax_rate, first.is_veg, short_code, hsn, item_id));
      ++result.items_updated;
    } else {
      TRY(run(insert_item_, category_id, group.item, short_code, price, first.tax_rate, first.is_veg, position, hsn));
      item_id = conn_->last_insert_rowid();
      remember(items_, group.item, item_id);
      ++result.items_created;
    }
    return replace_variants(item_id, group);
  }

 private:
  Importer(db::Connection& conn, Mode mode) : conn_(&conn), mode_(mode) {}

  static base::Status run(db::Statement& stmt, const auto&... args) {
    TRY(stmt.bind_all(args...));
    return stmt.run();
  }

  base::Status load() {
    {
      auto stmt = TRY(conn_->prepare(kAllCategoriesSql));
      while (TRY(stmt.step())) remember(categories_, TRY(stmt.get_text(1)), TRY(stmt.get_int64(0)));
    }
    next_category_sort_ = TRY(db::query_int64(*conn_, kNextCategorySortSql));
    {
      auto stmt = TRY(conn_->prepare(kAllItemsSql));
      while (TRY(stmt.step())) remember(items_, TRY(stmt.get_text(1)), TRY(stmt.get_int64(0)));
    }
    // In mode "add" an existing item keeps its variants untouched.
    if (mode_ != Mode::Add) {
      auto stmt = TRY(conn_->prepare(kAllVariantsSql));
      while (TRY(stmt.step())) {
        ItemVariants& variants = variants_[TRY(stmt.get_int64(0))];
        const std::int64_t id = TRY(stmt.get_int64(1));
        variants.ids.push_back(id);
        remember(variants.names, TRY(stmt.get_text(2)), id);
      }
    }
    return {};
  }

  base::Result<std::int64_t> find_or_create_category(const std::string& name, ImportResult& result) {
    if (auto id = look_up(categories_, name)) return *id;
    TRY(run(insert_category_, name, next_category_sort_));
    ++next_category_sort_;
    ++result.categories_created;
    const std::int64_t id = conn_->last_insert_rowid();
    remember(categories_, name, id);
    return id;
  }

  // Each sized row becomes a variant at its place among the group's sizes;
  // the item's other variants go.
  base::Status replace_variants(std::int64_t item_id, const Group& group) {
    ItemVariants& variants = variants_[item_id];
    std::vector<std::int64_t> kept;
    std::int64_t sort = 0;
    for (const ImportRow* row : group.rows) {
      const std::string_view size = base::trim(row->size);
      if (size.empty()) continue;
      if (auto found = look_up(variants.names, size)) {
        TRY(run(update_variant_, row->price, sort, *found));
        kept.push_back(*found);
      } else {
        TRY(run(insert_variant_, item_id, size, row->price, sort));
        const std::int64_t id = conn_->last_insert_rowid();
        remember(variants.names, size, id);
        variants.ids.push_back(id);
        kept.push_back(id);
      }
      ++sort;
    }
    const auto is_kept = [&](std::int64_t id) { return std::find(kept.begin(), kept.end(), id) != kept.end(); };
    for (std::int64_t id : variants.ids) {
      if (!is_kept(id)) TRY(run(delete_variant_, id));
    }
    // What is stored now, for a later group of the same item.
    std::erase_if(variants.ids, [&](std::int64_t id) { return !is_kept(id); });
    std::erase_if(variants.names, [&](const auto& entry) { return !is_kept(entry.second); });
    return {};
  }

  db::Connection* conn_;
  Mode mode_;
  NameIndex categories_;
  std::int64_t next_category_sort_ = 0;
  NameIndex items_;
  std::unordered_map<std::int64_t, ItemVariants> variants_;
  db::Statement insert_category_;
  db::Statement update_item_;
  db::Statement insert_item_;
  db::Statement update_variant_;
  db::Statement insert_variant_;
  db::Statement delete_variant_;
};

}  // namespace

base::Result<core::RawJson> import_menu(db::Connection& conn, const std::vector<ImportRow>& rows,
                                        std::string_view mode_text) {
  if (rows.empty()) return base::fail("The file has no menu rows.");
  const auto mode = parse_mode(mode_text);
  if (!mode) return base::fail("Unknown import mode.");
  TRY(check_rows(rows));
  const auto groups = group_rows(rows);

  ImportResult result;
  auto tx = TRY(db::Transaction::begin(conn));
  if (*mode == Mode::Replace) {
    // Variants, add-on links and recipes go with their items; add-on groups
    // and stock stay. Old bills keep their own copies of names and prices.
    result.items_removed = TRY(db::query_int64(conn, kCountItemsSql));
    TRY(db::execute(conn, kDeleteAllItemsSql));
    TRY(db::execute(conn, kDeleteAllCategoriesSql));
  }
  {
    // The statements are finished before the transaction ends.
    auto importer = TRY(Importer::open(conn, *mode));
    for (std::size_t g = 0; g < groups.size(); ++g) {
      TRY(importer.import_group(groups[g], static_cast<std::int64_t>(g), result));
    }
  }
  TRY(tx.commit());
  return core::RawJson{base::write_json(to_json(result))};
}

}  // namespace menu
