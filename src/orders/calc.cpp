/*
 * Works out an order's bill and keeps it in the order's row. recalc_order reads the order, its
 * counted lines and the settings into a BillInput, hands that to compute_bill, which touches no
 * database, and writes the six figures back. stored_bill reads those figures again without working
 * anything out. Amounts are integer paise with checked sums and products; shares and percentages
 * pass through doubles and come back through round_to_int.
 */
#include "orders/calc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/number.h"
#include "core/settings.h"

namespace orders {

namespace {

// recalc_order reads these columns by position, so a change of order here must be made there too.
constexpr const char* kBillOrderSql =
    "SELECT order_type, discount_type, discount_value, packing_charge, delivery_charge, is_nc "
    "FROM orders WHERE id = ?1";
// Price and add-ons are read apart and added here, checked: SQLite would
// quietly turn an overflowing sum into a real.
constexpr const char* kBillLinesSql =
    "SELECT price, addon_total, qty, tax_rate FROM order_items "
    "WHERE order_id = ?1 AND qty > 0 ORDER BY id";
constexpr const char* kWriteBillSql =
    "UPDATE orders SET subtotal = ?1, discount_amount = ?2, service_charge = ?3, tax_amount = ?4, "
    "round_off = ?5, total = ?6 WHERE id = ?7";
// The columns stand in the order of BillTotals' fields, because stored_bill fills the struct by
// position.
constexpr const char* kReadBillSql =
    "SELECT subtotal, discount_amount, service_charge, tax_amount, round_off, total FROM orders WHERE id = ?1";

}  // namespace

std::int64_t round_to_int(double value) {
  // NaN has to go first: it fails both limit comparisons below, and casting it to an integer is
  // undefined.
  if (std::isnan(value)) return 0;
  const double r = std::round(value);  // halves away from zero
  // 2^63 is exactly representable; anything at or beyond it saturates.
  constexpr double kLimit = 9223372036854775808.0;
  if (r >= kLimit) return std::numeric_limits<std::int64_t>::max();
  // The two limits differ on purpose: -2^63 fits in 64 bits and may be cast, while +2^63 does not
  // and must saturate.
  if (r < -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

// Checks the whole shape by hand before converting, because from_chars alone would take "inf" and
// "nan" and would stop quietly at trailing text. i is the shared reading position, and digits()
// moves it on and returns how many digits it passed.
std::optional<double> parse_decimal(std::string_view text) {
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // Digits on either side of the point are enough: ".5" and "5." pass, "." and an empty text do
  // not.
  if (mantissa == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return std::nullopt;
  }
  // Whatever is left over, even a blank, refuses the text. From here on there is at least one
  // digit, so front() has a character to read.
  if (i != text.size()) return std::nullopt;
  // from_chars takes no leading '+'.
  std::string_view number = text.front() == '+' ? text.substr(1) : text;
  double value = 0;
  const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Beyond the range of a double: infinity or zero, as the text says.
    return std::strtod(std::string(number).c_str(), nullptr);
  }
  if (ec != std::errc() || ptr != number.data() + number.size()) return std::nullopt;
  return value;
}

// Follows one bill: a line of 10500 times 2 gives a subtotal of 21000, and a 10 percent discount
// takes 2100, leaving 18900. Service at 5 percent is 945. GST at 5 percent is 945 on the lines and
// 47.25 on the service, rounded together to 992. The gross is 20837, so the total is 20800 and the
// round-off -37.
base::Result<BillTotals> compute_bill(const BillInput& in) {
  BillTotals out;
  std::vector<std::int64_t> amounts;
  amounts.reserve(in.lines.size());
  for (const auto& line : in.lines) {
    const std::int64_t amount = TRY(core::Paise(line.unit_amount).times(line.qty, kNumbersTooLarge));
    out.subtotal = TRY(core::Paise(out.subtotal).plus(amount, kNumbersTooLarge));
    amounts.push_back(amount);
  }
  const std::int64_t s = out.subtotal;
  // Service charge, tax, round-off and total keep their zeros, and the packing and delivery
  // charges are never added.
  if (in.is_nc) {
    // A no-charge bill: everything is discounted, charges included.
    out.discount_amount = s;
    return out;
  }

  // Any type other than "percent" is a flat amount in rupees, so 50 becomes 5000 paise. The clamp
  // below stops a discount at the subtotal.
  const double raw_discount =
      in.discount_type == "percent" ? in.discount_value * static_cast<double>(s) / 100.0 : in.discount_value * 100.0;
  // Only negative unit prices make a negative subtotal; such a bill gets no
  // discount rather than a discount that adds to it.
  const std::int64_t d = s <= 0 ? 0 : std::clamp<std::int64_t>(round_to_int(raw_discount), 0, s);
  const std::int64_t n = s - d;
  // The share of each amount left after the discount, which spreads it over lines with different
  // tax rates. A zero subtotal would otherwise divide zero by zero.
  const double r = s == 0 ? 0.0 : static_cast<double>(n) / static_cast<double>(s);
  const std::int64_t c = round_to_int(in.service_percent * static_cast<double>(n) / 100.0);

  std::int64_t t = 0;
  if (in.gst_on) {
    // Line taxes are added up unrounded and rounded once with the service charge's GST; rounding
    // each line could move the sum by some paise.
    double line_tax = 0.0;
    for (std::size_t i = 0; i < amounts.size(); ++i) {
      line_tax += static_cast<double>(amounts[i]) * r * in.lines[i].tax_rate / 100.0;
    }
    t = round_to_int(static_cast<double>(c) * kServiceChargeGstPercent / 100.0 + line_tax);
  }

  core::Paise g = n;
  for (const std::int64_t charge : {c, t, in.packing_charge, in.delivery_charge}) {
    g = TRY(g.plus(charge, kNumbersTooLarge));
  }
  // A gross of 20850 rounds up to 20900, a round-off of +50; 20849 goes down to 20800, which is
  // -49. The product is checked because rounding up can pass the limit even when the gross fits.
  const core::Paise total = TRY(core::Paise(round_to_int(static_cast<double>(g) / 100.0)).times(100, kNumbersTooLarge));
  const std::int64_t round_off = TRY(total.minus(g, kNumbersTooLarge));
  out.discount_amount = d;
  out.service_charge = c;
  out.tax_amount = t;
  out.round_off = round_off;
  out.total = total;
  return out;
}

base::Result<BillTotals> recalc_order(db::Connection& conn, std::int64_t order_id) {
  BillInput in;
  std::string order_type;
  {
    auto stmt = TRY(conn.prepare(kBillOrderSql));
    TRY(stmt.bind(1, order_id));
    if (!TRY(stmt.step())) return base::not_found("Order", order_id);
    order_type = TRY(stmt.get_text(0));
    in.discount_type = TRY(stmt.get_text(1));
    in.discount_value = TRY(stmt.get_double(2));
    in.packing_charge = TRY(stmt.get_int64(3));
    in.delivery_charge = TRY(stmt.get_int64(4));
    in.is_nc = TRY(stmt.get_bool(5));
  }
  // Other order types keep a service percent of 0. A setting that does not parse also counts as 0
  // instead of failing the bill.
  if (order_type == "dine_in") {
    in.service_percent = parse_decimal(TRY(core::get_setting(conn, "service_charge_percent"))).value_or(0.0);
  }
  in.gst_on = !TRY(core::setting_is(conn, "gst_enabled", "0"));
  {
    auto stmt = TRY(conn.prepare(kBillLinesSql));
    TRY(stmt.bind(1, order_id));
    while (TRY(stmt.step())) {
      BillLine line;
      line.unit_amount = TRY(core::Paise(TRY(stmt.get_int64(0))).plus(TRY(stmt.get_int64(1)), kNumbersTooLarge));
      line.qty = TRY(stmt.get_int64(2));
      line.tax_rate = TRY(stmt.get_double(3));
      in.lines.push_back(line);
    }
  }
  // An overflow returns here, before the update, so the figures already in the row stay.
  const BillTotals totals = TRY(compute_bill(in));
  TRY(db::execute(conn, kWriteBillSql, totals.subtotal, totals.discount_amount, totals.service_charge,
                  totals.tax_amount, totals.round_off, totals.total, order_id));
  return totals;
}

base::Result<BillTotals> stored_bill(db::Connection& conn, std::int64_t order_id) {
  auto stored = TRY(db::query_optional_row(
      conn, kReadBillSql,
      [](db::Statement& s) -> base::Result<BillTotals> {
        return BillTotals{TRY(s.get_int64(0)), TRY(s.get_int64(1)), TRY(s.get_int64(2)),
                          TRY(s.get_int64(3)), TRY(s.get_int64(4)), TRY(s.get_int64(5))};
      },
      order_id));
  // A missing row is an error, so that an unknown order is not taken for a bill of zeros.
  if (!stored) return base::not_found("Order", order_id);
  return *stored;
}

}  // namespace orders
