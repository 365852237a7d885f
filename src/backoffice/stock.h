#pragma once
// Stock of raw materials and the recipes of menu items. A stock item's
// quantity changes only together with a row of the stock journal; recipes say
// how much of each material one plate uses (for one variant, or for all).
// Every function takes a connection whose caller holds the AppState mutex.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/raw_json.h"
#include "core/db.h"
#include "core/json_read.h"

namespace backoffice {

// One material of a menu item's recipe.
struct RecipeLine {
  std::optional<std::int64_t> variant_id;  // none: every variant of the item
  std::int64_t stock_item_id = 0;
  double qty = 0;  // in the stock item's unit, for one plate
};

// Every stock item with `low` (1 when qty <= min_qty): low items first, then
// by name in byte order.
base::Result<core::RawJson> list_stock(db::Connection& conn);
// Journals a move of `qty` (signed), naming the record it came from, and
// changes the item's quantity by it, inside the caller's transaction.
base::Status journal_stock_move(db::Connection& conn, std::int64_t stock_item_id, double qty, std::string_view reason,
                                std::optional<std::int64_t> ref_id, std::string_view note);
// Journals a move of `qty` (signed) and changes the item's quantity by it,
// both or neither.
base::Status apply_stock_adjustment(db::Connection& conn, std::int64_t stock_item_id, double qty,
                                    const std::string& reason, const std::string& note);
// The item's newest 300 moves, newest first.
base::Result<core::RawJson> stock_moves(db::Connection& conn, std::int64_t stock_item_id);

// The recipe lines of an item that exists, in the order they were stored.
base::Result<std::vector<RecipeLine>> get_recipe(db::Connection& conn, std::int64_t item_id);
// Replaces the recipe of an item that exists in one transaction; lines of quantity 0 or less
// are left out. Any failure keeps the old recipe.
base::Status save_recipe(db::Connection& conn, std::int64_t item_id, const std::vector<RecipeLine>& lines);
// Ids of the menu items that have a recipe.
base::Result<std::vector<std::int64_t>> recipe_item_ids(db::Connection& conn);

// A recipe row (variant_id, stock_item_id, qty) as a line.
base::Result<RecipeLine> map_recipe_rows(const db::Statement& row);
// Compact JSON with the keys variantId, stockItemId, qty in this order.
std::string recipe_json(const std::vector<RecipeLine>& lines);

}  // namespace backoffice

namespace core::json_read {
// An object keyed variantId, stockItemId, qty, or an array of the three in
// that order.
template <>
struct Reader<backoffice::RecipeLine> : RecordReader<backoffice::RecipeLine> {
  static base::Result<backoffice::RecipeLine> read_at(const base::json_read::Located& v);
};
}  // namespace core::json_read
