#pragma once
// Suppliers' bills: a purchase adds its quantities to stock (journalled as
// stock moves) and sets each item's cost to the rate paid; later payments
// bring down what is owed, never below nothing owed. Every function takes a
// connection whose caller holds the AppState mutex.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/db.h"
#include "core/json_read.h"
#include "core/raw_json.h"

namespace backoffice {

// One line of a supplier's bill as the page sends it.
struct PurchaseLine {
  std::int64_t stock_item_id = 0;
  double qty = 0;         // in the stock item's unit; lines of 0 or less are dropped
  std::int64_t rate = 0;  // paise per unit
};

struct PurchaseInput {
  std::optional<std::int64_t> vendor_id;
  std::string bill_no;
  std::string date;
  std::int64_t paid = 0;  // stored as at most the computed total
  std::string note;
  std::vector<PurchaseLine> lines;
};

inline constexpr const char* kAddAtLeastOneItem = "Add at least one item.";

// The line's amount: rate x qty rounded to whole paise, halves away from
// zero, held at the 64-bit ends.
std::int64_t purchase_line_amount(const PurchaseLine& line);
// Stores the purchase, its lines, their stock moves and stock increases in
// one transaction and answers the new id; any failure leaves none of them.
base::Result<std::int64_t> insert_purchase(db::Connection& conn, const PurchaseInput& purchase);
// Purchases dated `from` to `to` (text compare, both ends included), newest
// date first, with vendor name, due and a one-line items summary.
base::Result<core::RawJson> list_purchases(db::Connection& conn, const std::string& from, const std::string& to);
// Adds `amount` to what was paid, never above the total; an unknown id
// changes nothing.
base::Status pay_purchase(db::Connection& conn, std::int64_t purchase_id, std::int64_t amount);
// Every vendor with bills, total and due; largest due first, then by name.
base::Result<core::RawJson> vendor_dues(db::Connection& conn);

}  // namespace backoffice

namespace core::json_read {
// An object keyed stockItemId, qty, rate, or an array of the three in that
// order.
template <>
struct Reader<backoffice::PurchaseLine> : RecordReader<backoffice::PurchaseLine> {
  static base::Result<backoffice::PurchaseLine> read_at(const base::json_read::Located& v);
};
}  // namespace core::json_read
