#include "backoffice/stock.h"

#include "core/record.h"
#include "core/settings.h"
#include "base/json_write.h"
#include "menu/items.h"

namespace core::json_read {
namespace {
using backoffice::RecipeLine;
const Record<RecipeLine> kRecipeLine{"RecipeLine",
                                     {
                                         optional<&RecipeLine::variant_id>("variantId"),
                                         required<&RecipeLine::stock_item_id>("stockItemId"),
                                         required<&RecipeLine::qty>("qty"),
                                     },
                                     Positional::Counted};
}  // namespace

Result<RecipeLine> Reader<RecipeLine>::read_at(const Located& v) { return read_record(kRecipeLine, v); }
}  // namespace core::json_read

namespace backoffice {

namespace {

constexpr const char* kListStockSql =
    "SELECT id, name, unit, qty, min_qty, cost, qty <= min_qty AS low FROM stock_items "
    "ORDER BY qty <= min_qty DESC, name";
constexpr const char* kInsertMoveSql =
    "INSERT INTO stock_moves (stock_item_id, qty, reason, ref_id, note) VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr const char* kChangeQtySql = "UPDATE stock_items SET qty = qty + ?1 WHERE id=?2";
constexpr const char* kStockMovesSql =
    "SELECT id, stock_item_id, qty, reason, ref_id, note, created_at FROM stock_moves WHERE stock_item_id = ?1 "
    "ORDER BY id DESC LIMIT 300";
constexpr const char* kRecipeSql = "SELECT variant_id, stock_item_id, qty FROM recipes WHERE item_id=?1 ORDER BY id";
constexpr const char* kDeleteRecipeSql = "DELETE FROM recipes WHERE item_id=?1";
constexpr const char* kInsertRecipeLineSql =
    "INSERT INTO recipes (item_id, variant_id, stock_item_id, qty) VALUES (?1, ?2, ?3, ?4)";
constexpr const char* kRecipeItemIdsSql = "SELECT DISTINCT item_id FROM recipes ORDER BY item_id";

}  // namespace

core::Result<nlohmann::json> list_stock(db::Connection& conn) {
  return nlohmann::json(TRY(core::query_json(conn, kListStockSql)));
}

core::Status journal_stock_move(db::Connection& conn, std::int64_t stock_item_id, double qty, std::string_view reason,
                                std::optional<std::int64_t> ref_id, std::string_view note) {
  TRY(db::execute(conn, kInsertMoveSql, stock_item_id, qty, reason, ref_id, note));
  return db::execute(conn, kChangeQtySql, qty, stock_item_id);
}

core::Status apply_stock_adjustment(db::Connection& conn, std::int64_t stock_item_id, double qty,
                                    const std::string& reason, const std::string& note) {
  // One transaction: a journal row without its quantity change (or the other
  // way round) would leave the stock and its journal disagreeing for good.
  auto tx = TRY(db::Transaction::begin(conn));
  TRY(journal_stock_move(conn, stock_item_id, qty, reason, std::nullopt, note));
  return tx.commit();
}

core::Result<nlohmann::json> stock_moves(db::Connection& conn, std::int64_t stock_item_id) {
  const db::Value params[] = {stock_item_id};
  return nlohmann::json(TRY(core::query_json(conn, kStockMovesSql, params)));
}

core::Result<RecipeLine> map_recipe_rows(const db::Statement& row) {
  return RecipeLine{TRY(row.get_opt_int64(0)), TRY(row.get_int64(1)), TRY(row.get_double(2))};
}

core::Result<std::vector<RecipeLine>> get_recipe(db::Connection& conn, std::int64_t item_id) {
  auto stmt = TRY(conn.prepare(kRecipeSql));
  TRY(stmt.bind_all(item_id));
  std::vector<RecipeLine> lines;
  while (TRY(stmt.step())) lines.push_back(TRY(map_recipe_rows(stmt)));
  return lines;
}

core::Status save_recipe(db::Connection& conn, std::int64_t item_id, const std::vector<RecipeLine>& lines) {
  // Readers (the deduction on sale among them) see the old recipe or the new
  // one, never half of each.
  auto tx = TRY(db::Transaction::begin(conn));
  TRY(db::execute(conn, kDeleteRecipeSql, item_id));
  for (const auto& line : lines) {
    if (!(line.qty > 0)) continue;
    TRY(db::execute(conn, kInsertRecipeLineSql, item_id, line.variant_id, line.stock_item_id, line.qty));
  }
  return tx.commit();
}

core::Result<std::vector<std::int64_t>> recipe_item_ids(db::Connection& conn) {
  auto stmt = TRY(conn.prepare(kRecipeItemIdsSql));
  std::vector<std::int64_t> ids;
  while (TRY(stmt.step())) ids.push_back(TRY(stmt.get_int64(0)));
  return ids;
}

std::string recipe_json(const std::vector<RecipeLine>& lines) {
  core::OrderedJson list = core::OrderedJson::array();
  for (const auto& line : lines) list.push_back(core::json_read::write_record(core::json_read::kRecipeLine, line));
  return core::write_json(list);
}


core::Result<nlohmann::json> list_stock(core::AppState& state) {
  auto locked = state.lock();
  return list_stock(locked.db());
}

core::Status apply_stock_adjustment(core::AppState& state, std::int64_t stock_item_id, double qty,
                                    const std::string& reason, const std::string& note) {
  auto locked = state.lock();
  return apply_stock_adjustment(locked.db(), stock_item_id, qty, reason, note);
}

core::Result<nlohmann::json> stock_moves(core::AppState& state, std::int64_t stock_item_id) {
  auto locked = state.lock();
  return stock_moves(locked.db(), stock_item_id);
}

core::Result<std::vector<RecipeLine>> get_recipe(core::AppState& state, std::int64_t item_id) {
  auto locked = state.lock();
  TRY(menu::require_item(locked.db(), item_id));
  return get_recipe(locked.db(), item_id);
}

core::Status save_recipe(core::AppState& state, std::int64_t item_id, const std::vector<RecipeLine>& lines) {
  auto locked = state.lock();
  TRY(menu::require_item(locked.db(), item_id));
  return save_recipe(locked.db(), item_id, lines);
}

core::Result<std::vector<std::int64_t>> recipe_item_ids(core::AppState& state) {
  auto locked = state.lock();
  return recipe_item_ids(locked.db());
}

}  // namespace backoffice

