#include "backoffice/purchases.h"

#include <algorithm>

#include "backoffice/stock.h"
#include "core/number.h"
#include "core/record.h"
#include "core/settings.h"
#include "orders/calc.h"

namespace backoffice {

namespace {

constexpr const char* kInsertPurchaseSql =
    "INSERT INTO purchases (vendor_id, bill_no, date, total, paid, note) VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
constexpr const char* kInsertPurchaseItemSql =
    "INSERT INTO purchase_items (purchase_id, stock_item_id, qty, rate) VALUES (?1, ?2, ?3, ?4)";
// The item's cost per unit follows the latest price paid for it.
constexpr const char* kSetCostSql = "UPDATE stock_items SET cost = ?1 WHERE id = ?2";
constexpr const char* kListPurchasesSql =
    "SELECT p.*, v.name AS vendor_name, p.total - p.paid AS due, "
    "(SELECT group_concat(s.name || ' ' || pi.qty || s.unit, ', ') "
    "FROM purchase_items pi JOIN stock_items s ON s.id = pi.stock_item_id WHERE pi.purchase_id = p.id) AS items "
    "FROM purchases p LEFT JOIN vendors v ON v.id = p.vendor_id "
    "WHERE p.date BETWEEN ?1 AND ?2 ORDER BY p.date DESC, p.id DESC";
constexpr const char* kPayPurchaseSql = "UPDATE purchases SET paid = MIN(total, paid + ?1) WHERE id = ?2";
constexpr const char* kVendorDuesSql =
    "SELECT v.id, v.name, v.phone, COUNT(p.id) AS bills, COALESCE(SUM(p.total),0) AS total, "
    "COALESCE(SUM(p.total - p.paid),0) AS due "
    "FROM vendors v LEFT JOIN purchases p ON p.vendor_id = v.id GROUP BY v.id ORDER BY due DESC, v.name, v.id";

}  // namespace

std::int64_t purchase_line_amount(const PurchaseLine& line) {
  return orders::round_to_int(static_cast<double>(line.rate) * line.qty);
}

core::Result<std::int64_t> insert_purchase(db::Connection& conn, const PurchaseInput& purchase) {
  std::vector<const PurchaseLine*> kept;
  for (const auto& line : purchase.lines) {
    if (line.qty > 0) kept.push_back(&line);
  }
  if (kept.empty()) return core::fail(kAddAtLeastOneItem);

  // Each line is rounded before the lines are added; a sum that leaves the
  // 64-bit range is refused rather than wrapped into a wrong amount owed.
  std::int64_t total = 0;
  for (const auto* line : kept) {
    total = TRY(core::Paise(total).plus(purchase_line_amount(*line)));
  }
  const std::int64_t paid = std::min(purchase.paid, total);

  // The bill, its lines, the stock moves and the stock increases land
  // together or not at all.
  auto tx = TRY(db::Transaction::begin(conn));
  TRY(db::execute(conn, kInsertPurchaseSql, purchase.vendor_id, purchase.bill_no, purchase.date, total, paid,
                  purchase.note));
  const std::int64_t purchase_id = conn.last_insert_rowid();
  for (const auto* line : kept) {
    TRY(db::execute(conn, kInsertPurchaseItemSql, purchase_id, line->stock_item_id, line->qty, line->rate));
    TRY(journal_stock_move(conn, line->stock_item_id, line->qty, "purchase", purchase_id, ""));
    TRY(db::execute(conn, kSetCostSql, line->rate, line->stock_item_id));
  }
  TRY(tx.commit());
  return purchase_id;
}

core::Result<nlohmann::json> list_purchases(db::Connection& conn, const std::string& from, const std::string& to) {
  const db::Value params[] = {from, to};
  return nlohmann::json(TRY(core::query_json(conn, kListPurchasesSql, params)));
}

core::Status pay_purchase(db::Connection& conn, std::int64_t purchase_id, std::int64_t amount) {
  return db::execute(conn, kPayPurchaseSql, amount, purchase_id);
}

core::Result<nlohmann::json> vendor_dues(db::Connection& conn) {
  return nlohmann::json(TRY(core::query_json(conn, kVendorDuesSql)));
}


core::Result<std::int64_t> insert_purchase(core::AppState& state, const PurchaseInput& purchase) {
  auto locked = state.lock();
  return insert_purchase(locked.db(), purchase);
}

core::Result<nlohmann::json> list_purchases(core::AppState& state, const std::string& from, const std::string& to) {
  auto locked = state.lock();
  return list_purchases(locked.db(), from, to);
}

core::Status pay_purchase(core::AppState& state, std::int64_t purchase_id, std::int64_t amount) {
  auto locked = state.lock();
  return pay_purchase(locked.db(), purchase_id, amount);
}

core::Result<nlohmann::json> vendor_dues(core::AppState& state) {
  auto locked = state.lock();
  return vendor_dues(locked.db());
}

}  // namespace backoffice

namespace core::json_read {
namespace {
using backoffice::PurchaseLine;
const Record<PurchaseLine> kPurchaseLine{"PurchaseLine",
                                         {
                                             required<&PurchaseLine::stock_item_id>("stockItemId"),
                                             required<&PurchaseLine::qty>("qty"),
                                             required<&PurchaseLine::rate>("rate"),
                                         },
                                         Positional::Counted};
}  // namespace

Result<PurchaseLine> Reader<PurchaseLine>::read_at(const Located& v) { return read_record(kPurchaseLine, v); }
}  // namespace core::json_read
