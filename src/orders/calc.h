#pragma once
// The bill of one order, worked out from what is stored for it: the lines,
// the discount, the service charge, GST, the packing and delivery charges and
// the round-off to whole rupees. Figures never come from the page; every
// operation that changes what a bill depends on recalculates it inside its own
// transaction.
//
// The arithmetic is fixed: reals are 64-bit and computed in exactly the order
// written in compute_bill (the build forbids fused multiply-add), halves round
// away from zero, and a rounded real becomes an integer by saturating (NaN
// gives 0). Integer sums and products are checked: a quantity or price typed
// large enough to overflow 64 bits refuses the bill with kNumbersTooLarge
// instead of wrapping round to a wrong amount.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/db.h"

namespace orders {

inline constexpr const char* kNumbersTooLarge = "The numbers on this order are too large.";
// The GST a service charge bears, whatever the rates of the lines it is on.
inline constexpr double kServiceChargeGstPercent = 5.0;

// The six figures of a bill, in paise.
struct BillTotals {
  std::int64_t subtotal = 0;
  std::int64_t discount_amount = 0;
  std::int64_t service_charge = 0;
  std::int64_t tax_amount = 0;
  std::int64_t round_off = 0;  // total minus gross: -49 to +50
  std::int64_t total = 0;      // a multiple of 100
  bool operator==(const BillTotals&) const = default;
};

// A line that counts (quantity above 0).
struct BillLine {
  std::int64_t unit_amount = 0;  // price plus the add-ons of one unit
  std::int64_t qty = 0;
  double tax_rate = 0;  // GST percent
};

struct BillInput {
  std::string discount_type;  // exactly "percent", or a flat discount in rupees
  double discount_value = 0;
  std::int64_t packing_charge = 0;
  std::int64_t delivery_charge = 0;
  bool is_nc = false;
  double service_percent = 0;  // 0 unless dine-in
  bool gst_on = true;
  std::vector<BillLine> lines;
};

// Rounds half away from zero and saturates to 64 bits; NaN gives 0.
std::int64_t round_to_int(double value);

// A decimal number written in full: optional sign, digits with an optional
// fraction, optional exponent; no blanks, no "inf" or "nan".
std::optional<double> parse_decimal(std::string_view text);

base::Result<BillTotals> compute_bill(const BillInput& input);

// Recomputes the order's bill from its stored lines and the settings and
// writes the six figures into its row, whatever its status. The caller holds
// the database lock and the transaction; an unknown id fails with "Order {id}
// was not found."
base::Result<BillTotals> recalc_order(db::Connection& conn, std::int64_t order_id);

// The six figures the bill calculation last wrote for the order: what a bill
// printed since shows. The caller holds the database lock; an unknown id
// fails with "Order {id} was not found."
base::Result<BillTotals> stored_bill(db::Connection& conn, std::int64_t order_id);

}  // namespace orders
