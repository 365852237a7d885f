/*
 * Stores purchase bills, takes payments on them, and lists bills and vendors' dues.
 * insert_purchase drops lines without a positive quantity, totals the rest, then writes the bill,
 * its lines, the stock moves and the new costs in one transaction; pay_purchase later adds to the
 * bill's paid amount. Both lists compute the amount owed in SQL as total less paid, copy each
 * result into a row struct and write it as JSON through a Record.
 */
#include "backoffice/purchases.h"

#include <algorithm>

#include "backoffice/stock.h"
#include "core/number.h"
#include "core/record.h"
#include "core/settings.h"
#include "orders/calc.h"

namespace backoffice {
namespace {
// One purchase bill as the purchases screen lists it.
struct PurchaseRow {
  // list_purchases fills these members by position, so their order is part of that code.
  // Neighbours such as due and id share a type, and swapping them would compile and show wrong
  // figures.
  std::string bill_no;
  std::string date;
  std::int64_t due = 0;
  std::int64_t id = 0;
  std::optional<std::string> items;  // "name qtyunit, ..."; none for a bill without lines
  std::string note;
  std::int64_t paid = 0;
  std::int64_t total = 0;
  std::optional<std::int64_t> vendor_id;
  // None when no vendor row matches the bill's vendor_id, which may itself be none.
  std::optional<std::string> vendor_name;
};
// What the restaurant owes one vendor.
struct VendorDue {
  std::int64_t bills = 0;
  std::int64_t due = 0;
  std::int64_t id = 0;
  std::string name;
  std::string phone;
  std::int64_t total = 0;
};
}  // namespace
}  // namespace backoffice

namespace core::json_read {
namespace {
using backoffice::PurchaseRow;
using backoffice::VendorDue;
// Only written; keys in name order, as the page has always had them.
const Record<PurchaseRow> kPurchaseRow{"PurchaseRow",
                                       {
                                           required<&PurchaseRow::bill_no>("billNo"),
                                           required<&PurchaseRow::date>("date"),
                                           required<&PurchaseRow::due>("due"),
                                           required<&PurchaseRow::id>("id"),
                                           optional<&PurchaseRow::items>("items"),
                                           required<&PurchaseRow::note>("note"),
                                           required<&PurchaseRow::paid>("paid"),
                                           required<&PurchaseRow::total>("total"),
                                           optional<&PurchaseRow::vendor_id>("vendorId"),
                                           optional<&PurchaseRow::vendor_name>("vendorName"),
                                       }};
const Record<VendorDue> kVendorDue{"VendorDue",
                                   {
                                       required<&VendorDue::bills>("bills"),
                                       required<&VendorDue::due>("due"),
                                       required<&VendorDue::id>("id"),
                                       required<&VendorDue::name>("name"),
                                       required<&VendorDue::phone>("phone"),
                                       required<&VendorDue::total>("total"),
                                   }};
}  // namespace
}  // namespace core::json_read

namespace backoffice {

namespace {

constexpr const char* kInsertPurchaseSql =
    "INSERT INTO purchases (vendor_id, bill_no, date, total, paid, note) VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
constexpr const char* kInsertPurchaseItemSql =
    "INSERT INTO purchase_items (purchase_id, stock_item_id, qty, rate) VALUES (?1, ?2, ?3, ?4)";
// The item's cost per unit follows the latest price paid for it.
constexpr const char* kSetCostSql = "UPDATE stock_items SET cost = ?1 WHERE id = ?2";
// The LEFT JOIN keeps bills without a vendor in the list. group_concat over no rows gives NULL,
// hence the optional items; a line of 2.5 kg of rice reads like "Rice 2.5kg". Both end dates are
// included, and bills of one day come highest id first.
constexpr const char* kListPurchasesSql =
    "SELECT p.id, p.vendor_id, p.bill_no, p.date, p.total, p.paid, p.note, v.name AS vendor_name, "
    "p.total - p.paid AS due, "
    "(SELECT group_concat(s.name || ' ' || pi.qty || s.unit, ', ') "
    "FROM purchase_items pi JOIN stock_items s ON s.id = pi.stock_item_id WHERE pi.purchase_id = p.id) AS items "
    "FROM purchases p LEFT JOIN vendors v ON v.id = p.vendor_id "
    "WHERE p.date BETWEEN ?1 AND ?2 ORDER BY p.date DESC, p.id DESC";
// MIN stops an overpayment at the total: with 800 of 1000 paid, a payment of 500 stores 1000, not
// 1300.
constexpr const char* kPayPurchaseSql = "UPDATE purchases SET paid = MIN(total, paid + ?1) WHERE id = ?2";
// The LEFT JOIN also lists vendors without bills. COUNT(p.id) skips the NULL row such a vendor
// gets, where COUNT(*) would say 1, and COALESCE turns its NULL sums into 0. Bills without a
// vendor count towards nobody.
constexpr const char* kVendorDuesSql =
    "SELECT v.id, v.name, v.phone, COUNT(p.id) AS bills, COALESCE(SUM(p.total),0) AS total, "
    "COALESCE(SUM(p.total - p.paid),0) AS due "
    "FROM vendors v LEFT JOIN purchases p ON p.vendor_id = v.id GROUP BY v.id ORDER BY due DESC, v.name, v.id";

}  // namespace

// A rate of 1005 for a quantity of 0.25 is 251.25 and becomes 251. Three such lines total 753,
// although the exact sum is 753.75.
std::int64_t purchase_line_amount(const PurchaseLine& line) {
  return orders::round_to_int(static_cast<double>(line.rate) * line.qty);
}

base::Result<std::int64_t> insert_purchase(db::Connection& conn, const PurchaseInput& purchase) {
  // Points into purchase.lines instead of copying; the caller's purchase outlives this call, so
  // the pointers stay valid.
  std::vector<const PurchaseLine*> kept;
  for (const auto& line : purchase.lines) {
    if (line.qty > 0) kept.push_back(&line);
  }
  if (kept.empty()) return base::fail(kAddAtLeastOneItem);

  // Each line is rounded before the lines are added; a sum that leaves the
  // 64-bit range is refused rather than wrapped into a wrong amount owed.
  std::int64_t total = 0;
  for (const auto* line : kept) {
    total = TRY(core::Paise(total).plus(purchase_line_amount(*line)));
  }
  // Paying 700 on a bill of 500 is stored as 500, so the bill does not start with a negative due.
  const std::int64_t paid = std::min(purchase.paid, total);

  // The bill, its lines, the stock moves and the stock increases land
  // together or not at all.
  auto tx = TRY(db::Transaction::begin(conn));
  TRY(db::execute(conn, kInsertPurchaseSql, purchase.vendor_id, purchase.bill_no, purchase.date, total, paid,
                  purchase.note));
  // Read before the lines are inserted, since each further insert on this connection can replace
  // the last rowid.
  const std::int64_t purchase_id = conn.last_insert_rowid();
  for (const auto* line : kept) {
    TRY(db::execute(conn, kInsertPurchaseItemSql, purchase_id, line->stock_item_id, line->qty, line->rate));
    TRY(journal_stock_move(conn, line->stock_item_id, line->qty, "purchase", purchase_id, ""));
    // Runs in line order, so if one bill lists an item twice, at 40 and then 45, its cost ends at
    // 45.
    TRY(db::execute(conn, kSetCostSql, line->rate, line->stock_item_id));
  }
  TRY(tx.commit());
  return purchase_id;
}

base::Result<core::RawJson> list_purchases(db::Connection& conn, const std::string& from, const std::string& to) {
  auto stmt = TRY(conn.prepare(kListPurchasesSql));
  TRY(stmt.bind_all(from, to));
  core::OrderedJson list = core::OrderedJson::array();
  while (TRY(stmt.step())) {
    // The numbers are column positions in kListPurchasesSql, while the values follow PurchaseRow's
    // member order. A column added anywhere but at the end of the SELECT shifts the numbers after
    // it.
    const PurchaseRow row{TRY(stmt.get_text(2)),    TRY(stmt.get_text(3)),     TRY(stmt.get_int64(8)),
                          TRY(stmt.get_int64(0)),   TRY(stmt.get_opt_text(9)), TRY(stmt.get_text(6)),
                          TRY(stmt.get_int64(5)),   TRY(stmt.get_int64(4)),    TRY(stmt.get_opt_int64(1)),
                          TRY(stmt.get_opt_text(7))};
    list.push_back(core::json_read::write_record(core::json_read::kPurchaseRow, row));
  }
  return core::RawJson{base::write_json(list)};
}

// An id without a bill matches no row, so the UPDATE changes nothing.
base::Status pay_purchase(db::Connection& conn, std::int64_t purchase_id, std::int64_t amount) {
  return db::execute(conn, kPayPurchaseSql, amount, purchase_id);
}

base::Result<core::RawJson> vendor_dues(db::Connection& conn) {
  auto stmt = TRY(conn.prepare(kVendorDuesSql));
  core::OrderedJson list = core::OrderedJson::array();
  while (TRY(stmt.step())) {
    // As above, column positions of kVendorDuesSql put in VendorDue's member order.
    const VendorDue due{TRY(stmt.get_int64(3)), TRY(stmt.get_int64(5)), TRY(stmt.get_int64(0)),
                        TRY(stmt.get_text(1)),  TRY(stmt.get_text(2)),  TRY(stmt.get_int64(4))};
    list.push_back(core::json_read::write_record(core::json_read::kVendorDue, due));
  }
  return core::RawJson{base::write_json(list)};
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

// Reads one bill line by the record above, in which the item, quantity and rate are all required.
base::Result<PurchaseLine> Reader<PurchaseLine>::read_at(const base::json_read::Located& v) {
  return read_record(kPurchaseLine, v);
}
}  // namespace core::json_read
