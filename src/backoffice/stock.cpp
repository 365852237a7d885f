/*
 * Keeps the stock of materials with its journal, and the recipes of menu items, in SQLite. A stock
 * change is always two statements, a journal row and a relative change of the quantity, and the
 * caller or `apply_stock_adjustment` holds the transaction around them. Lists for the page go from
 * a row to a struct to JSON through the record tables, which fix the names and order of the keys.
 * Recipes are replaced whole, and their stored order is the order they were saved in.
 */
#include "backoffice/stock.h"

#include "core/record.h"
#include "base/json_write.h"
#include "menu/items.h"

namespace backoffice {
namespace {
// One stock item as the stock screen lists it.
struct StockRow {
  // The fields are filled by position in `list_stock`, so moving one here means moving its value
  // there as well; several share a type and a swap would still compile.
  std::int64_t cost = 0;
  std::int64_t id = 0;
  std::int64_t low = 0;  // 1 when qty <= min_qty
  double min_qty = 0;
  std::string name;
  double qty = 0;
  std::string unit;
};
// One journalled move of an item.
struct StockMove {
  std::string created_at;
  std::int64_t id = 0;
  std::string note;
  double qty = 0;
  std::string reason;
  // Empty when the move has no record behind it, as with an adjustment made by hand; the page then
  // gets null.
  std::optional<std::int64_t> ref_id;
  std::int64_t stock_item_id = 0;
};
}  // namespace
}  // namespace backoffice

namespace core::json_read {
namespace {
using backoffice::RecipeLine;
using backoffice::StockMove;
using backoffice::StockRow;
// Only written; keys in name order, as the page has always had them.
const Record<StockRow> kStockRow{"StockRow",
                                 {
                                     required<&StockRow::cost>("cost"),
                                     required<&StockRow::id>("id"),
                                     required<&StockRow::low>("low"),
                                     required<&StockRow::min_qty>("minQty"),
                                     required<&StockRow::name>("name"),
                                     required<&StockRow::qty>("qty"),
                                     required<&StockRow::unit>("unit"),
                                 }};
// `refId` is optional so that a move without a source can be written; the key stays in the object
// with the value null.
const Record<StockMove> kStockMove{"StockMove",
                                   {
                                       required<&StockMove::created_at>("createdAt"),
                                       required<&StockMove::id>("id"),
                                       required<&StockMove::note>("note"),
                                       required<&StockMove::qty>("qty"),
                                       required<&StockMove::reason>("reason"),
                                       optional<&StockMove::ref_id>("refId"),
                                       required<&StockMove::stock_item_id>("stockItemId"),
                                   }};
// The order is part of the format here, unlike in the two tables above: a line may also arrive as
// an array, so [7,3,2] means variant 7, stock item 3, quantity 2. An array must have exactly three
// elements, with null for no variant. `recipe_json` writes its keys in this order too.
const Record<RecipeLine> kRecipeLine{"RecipeLine",
                                     {
                                         optional<&RecipeLine::variant_id>("variantId"),
                                         required<&RecipeLine::stock_item_id>("stockItemId"),
                                         required<&RecipeLine::qty>("qty"),
                                     },
                                     Positional::Counted};
}  // namespace

base::Result<RecipeLine> Reader<RecipeLine>::read_at(const base::json_read::Located& v) {
  return read_record(kRecipeLine, v);
}
}  // namespace core::json_read

namespace backoffice {

namespace {

// The comparison gives 1 or 0, so descending order puts low items first. An item exactly at its
// minimum is low, and so is one at 0 with a minimum of 0.
constexpr const char* kListStockSql =
    "SELECT id, name, unit, qty, min_qty, cost, qty <= min_qty AS low FROM stock_items "
    "ORDER BY qty <= min_qty DESC, name";
constexpr const char* kInsertMoveSql =
    "INSERT INTO stock_moves (stock_item_id, qty, reason, ref_id, note) VALUES (?1, ?2, ?3, ?4, ?5)";
// Adds to the stored value instead of writing a computed one, so no earlier read is needed. An id
// without a row changes nothing and raises no error.
constexpr const char* kChangeQtySql = "UPDATE stock_items SET qty = qty + ?1 WHERE id=?2";
// Sorts by id and not by time, so moves made within the same second still have a fixed order.
constexpr const char* kStockMovesSql =
    "SELECT id, stock_item_id, qty, reason, ref_id, note, created_at FROM stock_moves WHERE stock_item_id = ?1 "
    "ORDER BY id DESC LIMIT 300";
// The id order is the order `save_recipe` inserted the lines in.
constexpr const char* kRecipeSql = "SELECT variant_id, stock_item_id, qty FROM recipes WHERE item_id=?1 ORDER BY id";
constexpr const char* kDeleteRecipeSql = "DELETE FROM recipes WHERE item_id=?1";
constexpr const char* kInsertRecipeLineSql =
    "INSERT INTO recipes (item_id, variant_id, stock_item_id, qty) VALUES (?1, ?2, ?3, ?4)";
// A recipe has one row per line, so DISTINCT is what names each item once.
constexpr const char* kRecipeItemIdsSql = "SELECT DISTINCT item_id FROM recipes ORDER BY item_id";

}  // namespace

base::Result<core::RawJson> list_stock(db::Connection& conn) {
  auto stmt = TRY(conn.prepare(kListStockSql));
  core::OrderedJson list = core::OrderedJson::array();
  while (TRY(stmt.step())) {
    // The struct is in key order and the query is not, so the column numbers jump: cost is column
    // 5, id 0, low 6, minQty 4.
    const StockRow row{TRY(stmt.get_int64(5)), TRY(stmt.get_int64(0)),  TRY(stmt.get_int64(6)), TRY(stmt.get_double(4)),
                       TRY(stmt.get_text(1)),  TRY(stmt.get_double(3)), TRY(stmt.get_text(2))};
    list.push_back(core::json_read::write_record(core::json_read::kStockRow, row));
  }
  return core::RawJson{base::write_json(list)};
}

base::Status journal_stock_move(db::Connection& conn, std::int64_t stock_item_id, double qty, std::string_view reason,
                                std::optional<std::int64_t> ref_id, std::string_view note) {
  // The journal row goes first because its foreign key refuses an unknown stock item; the update
  // alone would pass over it in silence. With 10 in stock, a move of -2.5 journals -2.5 and leaves
  // 7.5. If the second statement fails, only the caller's rollback takes the journal row away
  // again.
  TRY(db::execute(conn, kInsertMoveSql, stock_item_id, qty, reason, ref_id, note));
  return db::execute(conn, kChangeQtySql, qty, stock_item_id);
}

base::Status apply_stock_adjustment(db::Connection& conn, std::int64_t stock_item_id, double qty,
                                    const std::string& reason, const std::string& note) {
  // One transaction: a journal row without its quantity change (or the other
  // way round) would leave the stock and its journal disagreeing for good.
  auto tx = TRY(db::Transaction::begin(conn));
  // A failure returns here before the commit, and the transaction is rolled back as `tx` goes out
  // of scope. There is no record to refer to, so the reference is empty.
  TRY(journal_stock_move(conn, stock_item_id, qty, reason, std::nullopt, note));
  return tx.commit();
}

base::Result<core::RawJson> stock_moves(db::Connection& conn, std::int64_t stock_item_id) {
  auto stmt = TRY(conn.prepare(kStockMovesSql));
  TRY(stmt.bind(1, stock_item_id));
  core::OrderedJson list = core::OrderedJson::array();
  while (TRY(stmt.step())) {
    // Filled by position in the order of the struct's fields; the numbers are the columns of
    // `kStockMovesSql`, where created_at comes last and the stock item second.
    const StockMove move{TRY(stmt.get_text(6)),   TRY(stmt.get_int64(0)), TRY(stmt.get_text(5)),
                         TRY(stmt.get_double(2)), TRY(stmt.get_text(3)),  TRY(stmt.get_opt_int64(4)),
                         TRY(stmt.get_int64(1))};
    list.push_back(core::json_read::write_record(core::json_read::kStockMove, move));
  }
  return core::RawJson{base::write_json(list)};
}

// Expects variant, stock item and quantity as columns 0 to 2, so any query read through it must
// select them in that order.
base::Result<RecipeLine> map_recipe_rows(const db::Statement& row) {
  return RecipeLine{TRY(row.get_opt_int64(0)), TRY(row.get_int64(1)), TRY(row.get_double(2))};
}

base::Result<std::vector<RecipeLine>> get_recipe(db::Connection& conn, std::int64_t item_id) {
  // Tells an unknown item, which is an error, from an item without a recipe, which gives an empty
  // list.
  TRY(menu::require_item(conn, item_id));
  auto stmt = TRY(conn.prepare(kRecipeSql));
  TRY(stmt.bind_all(item_id));
  std::vector<RecipeLine> lines;
  while (TRY(stmt.step())) lines.push_back(TRY(map_recipe_rows(stmt)));
  return lines;
}

base::Status save_recipe(db::Connection& conn, std::int64_t item_id, const std::vector<RecipeLine>& lines) {
  TRY(menu::require_item(conn, item_id));
  // Readers (the deduction on sale among them) see the old recipe or the new
  // one, never half of each.
  auto tx = TRY(db::Transaction::begin(conn));
  // The old lines go first, whatever the new ones are. If no line below has a positive quantity,
  // the commit leaves the item without a recipe.
  TRY(db::execute(conn, kDeleteRecipeSql, item_id));
  for (const auto& line : lines) {
    // Written as "not greater than 0" so that a NaN is skipped too; `qty <= 0` would let it
    // through to the insert.
    if (!(line.qty > 0)) continue;
    // A line naming a stock item that does not exist fails here, and the delete above is undone
    // with it.
    TRY(db::execute(conn, kInsertRecipeLineSql, item_id, line.variant_id, line.stock_item_id, line.qty));
  }
  return tx.commit();
}

base::Result<std::vector<std::int64_t>> recipe_item_ids(db::Connection& conn) {
  return db::query_int64s(conn, kRecipeItemIdsSql);
}

std::string recipe_json(const std::vector<RecipeLine>& lines) {
  core::OrderedJson list = core::OrderedJson::array();
  for (const auto& line : lines) list.push_back(core::json_read::write_record(core::json_read::kRecipeLine, line));
  return base::write_json(list);
}

}  // namespace backoffice
