/*
 * Turns paid amounts into loyalty points and points into rows of `loyalty_moves`. Pure functions
 * read the setting texts and do the arithmetic; the database steps feed them settings, order
 * totals and the summed balance, then insert a signed move. `redeem_loyalty` and `earn_loyalty`
 * open no transaction and rely on the caller's, while `adjust_points` opens and commits its own.
 * Earning subtracts the stored loyalty payments, so those have to be in the database before
 * `earn_loyalty` runs.
 */
#include "orders/loyalty.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "core/number.h"
#include "core/record.h"
#include "core/settings.h"
#include "orders/load.h"
#include "orders/lookup.h"

namespace orders {
namespace {
// One move of a customer's points.
struct LoyaltyMove {
  // Empty when the move names no order, or when that order is gone or has no bill number.
  // `loyalty_history` fills this struct by position, so a change in field order must be made there
  // too.
  std::optional<std::string> bill_no;
  std::string created_at;
  std::int64_t id = 0;
  std::string kind;
  std::string note;
  std::int64_t points = 0;
};
}  // namespace
}  // namespace orders

namespace core::json_read {
namespace {
using orders::LoyaltyMove;
// Only written; keys in name order, as the page has always had them.
const Record<LoyaltyMove> kLoyaltyMove{"LoyaltyMove",
                                       {
                                           optional<&LoyaltyMove::bill_no>("billNo"),
                                           required<&LoyaltyMove::created_at>("createdAt"),
                                           required<&LoyaltyMove::id>("id"),
                                           required<&LoyaltyMove::kind>("kind"),
                                           required<&LoyaltyMove::note>("note"),
                                           required<&LoyaltyMove::points>("points"),
                                       }};
}  // namespace
}  // namespace core::json_read

namespace orders {

namespace {

// Converted to a double this rounds up to 2^63, so range checks compare with `kTwoTo63` and use
// this value just as the capped result.
constexpr auto kMaxI64 = std::numeric_limits<std::int64_t>::max();
// 2^63: the first double above every 64-bit integer.
constexpr double kTwoTo63 = 9223372036854775808.0;

constexpr const char* kPointsOff = "Loyalty points are turned off in Settings.";
constexpr const char* kNeedCustomer = "Add the customer's mobile number to redeem points.";
constexpr const char* kNegativePayment = "Payment amounts cannot be negative.";
constexpr const char* kEnterPoints = "Enter the points to add or remove.";

constexpr const char* kOrderCustomerSql = "SELECT customer_id FROM orders WHERE id=?1";
// COALESCE turns the null sum of an order without loyalty payments into 0, which keeps the column
// readable as an integer.
constexpr const char* kTotalAndLoyaltyPaidSql =
    "SELECT total, (SELECT COALESCE(SUM(amount),0) FROM payments WHERE order_id = ?1 AND mode = 'loyalty') "
    "FROM orders WHERE id = ?1";
constexpr const char* kInsertRedeemSql =
    "INSERT INTO loyalty_moves (customer_id, order_id, points, kind) VALUES (?1, ?2, ?3, 'redeem')";
constexpr const char* kOrderLoyaltySql = "SELECT customer_id, loyalty_earned FROM orders WHERE id=?1";
constexpr const char* kInsertEarnSql =
    "INSERT INTO loyalty_moves (customer_id, order_id, points, kind) VALUES (?1, ?2, ?3, 'earn')";
constexpr const char* kSetEarnedSql = "UPDATE orders SET loyalty_earned = ?1 WHERE id = ?2";
constexpr const char* kCustomerShownSql = "SELECT IIF(name <> '', name, phone) FROM customers WHERE id=?1";
constexpr const char* kInsertAdjustSql =
    "INSERT INTO loyalty_moves (customer_id, points, kind, note) VALUES (?1, ?2, 'adjust', ?3)";
// The LEFT JOIN keeps moves whose order is absent, such as hand adjustments; an inner join would
// drop them from the history.
constexpr const char* kHistorySql =
    "SELECT m.id, m.points, m.kind, m.note, m.created_at, o.bill_no "
    "FROM loyalty_moves m LEFT JOIN orders o ON o.id = m.order_id "
    "WHERE m.customer_id = ?1 ORDER BY m.id DESC LIMIT 200";

base::Result<bool> loyalty_enabled(db::Connection& conn) { return core::setting_is(conn, "loyalty_enabled", "1"); }

}  // namespace

// "0.025" rupees is 2.5 paise and becomes 3. The floor of 1 matters to `points_needed`, which
// divides by this value.
std::int64_t point_value_paise(std::string_view setting) {
  const auto rupees = core::parse_decimal(setting);
  if (!rupees) return 100;
  const double paise = std::round(*rupees * 100.0);
  if (paise < 1.0) return 1;
  // Tested before the cast, because converting a double outside the 64-bit range is undefined;
  // infinity is caught here as well.
  if (paise >= kTwoTo63) return kMaxI64;
  return static_cast<std::int64_t>(paise);
}

// 15050 paise at 100 paise a point is 150 with 50 left over, so 151 points.
std::int64_t points_needed(std::int64_t amount, std::int64_t value) {
  // Rounds up without forming amount + value - 1, which overflows near the top.
  return amount / value + (amount % value > 0 ? 1 : 0);
}

std::int64_t min_redeem_points(std::string_view setting) { return core::parse_i64(setting).value_or(0); }

std::int64_t points_earned(std::int64_t amount, std::string_view earn_per_100_setting) {
  const double per_100 = core::parse_decimal(earn_per_100_setting).value_or(0.0);
  const double paid = amount < 0 ? 0.0 : static_cast<double>(amount);
  // 10000 paise are 100 rupees: 2599 paise at 5 points per 100 give 1.2995, so 1 point.
  const double points = std::floor(paid / 10000.0 * per_100);
  // An infinite rate times an amount of 0 is NaN, which would pass both range comparisons and
  // reach the cast.
  if (std::isnan(points) || points <= 0.0) return 0;
  if (points >= kTwoTo63) return kMaxI64;
  return static_cast<std::int64_t>(points);
}

// The minimum is held against the balance, not against the points being spent: with a minimum of
// 100, a customer holding 100 may redeem 1, and one holding 80 may redeem none.
base::Status check_redemption(std::int64_t needed, std::int64_t balance, std::int64_t minimum) {
  if (needed > balance) return base::fail(fmt::format("Only {} points available.", balance));
  if (balance < minimum) return base::fail(fmt::format("Points can be redeemed from {} points.", minimum));
  return {};
}

// Two layers of optional are at work: the outer one is empty when no such order exists, the inner
// one when the order has no customer. Just the first is an error.
base::Result<std::optional<std::int64_t>> order_customer_id(db::Connection& conn, std::int64_t order_id) {
  auto customer = TRY(db::query_optional_row(
      conn, kOrderCustomerSql, [](db::Statement& s) { return s.get_opt_int64(0); }, order_id));
  if (!customer) return base::not_found("Order", order_id);
  return *customer;
}

base::Result<std::int64_t> payable_without_loyalty(db::Connection& conn, std::int64_t order_id) {
  const auto [total, paid_in_points] = TRY(db::query_row(
      conn, kTotalAndLoyaltyPaidSql,
      [](db::Statement& s) -> base::Result<std::pair<std::int64_t, std::int64_t>> {
        return std::pair{TRY(s.get_int64(0)), TRY(s.get_int64(1))};
      },
      order_id));
  // With a total of 52000 and 12000 paid in points this gives 40000. A failed subtraction passes
  // its error on.
  return TRY(core::Paise(total).minus(paid_in_points));
}

base::Status redeem_loyalty(db::Connection& conn, std::int64_t order_id, std::int64_t loyalty_amount) {
  // Comes before the switch and customer checks, so a bill paid without points settles with the
  // scheme off or with no customer.
  if (loyalty_amount == 0) return {};
  // A negative payment in points would hand out points, which are money.
  if (loyalty_amount < 0) return base::fail(kNegativePayment);
  if (!TRY(loyalty_enabled(conn))) return base::fail(kPointsOff);
  const auto customer_id = TRY(order_customer_id(conn, order_id));
  if (!customer_id) return base::fail(kNeedCustomer);

  const std::int64_t value = point_value_paise(TRY(core::get_setting(conn, "loyalty_point_value")));
  const std::int64_t needed = points_needed(loyalty_amount, value);
  const std::int64_t balance = TRY(customer_loyalty_balance(conn, *customer_id));
  const std::int64_t minimum = min_redeem_points(TRY(core::get_setting(conn, "loyalty_min_redeem")));
  TRY(check_redemption(needed, balance, minimum));
  // Stored negative, so the summed balance falls. The negation cannot overflow, since `needed` is
  // positive here.
  return db::execute(conn, kInsertRedeemSql, *customer_id, order_id, -needed);
}

base::Status earn_loyalty(db::Connection& conn, std::int64_t order_id) {
  if (!TRY(loyalty_enabled(conn))) return {};
  const auto earned = TRY(db::query_optional_row(
      conn, kOrderLoyaltySql,
      [](db::Statement& s) -> base::Result<std::pair<std::optional<std::int64_t>, std::int64_t>> {
        return std::pair{TRY(s.get_opt_int64(0)), TRY(s.get_int64(1))};
      },
      order_id));
  if (!earned) return base::not_found("Order", order_id);
  const auto& [customer_id, already_earned] = *earned;
  // A positive `loyalty_earned` marks the order as done; a second call stops here and adds no
  // move.
  if (!customer_id || already_earned > 0) return {};

  // The order's total leaves the tip out, so a tip never earns points.
  const std::int64_t amount = TRY(payable_without_loyalty(conn, order_id));
  const std::int64_t points = points_earned(amount, TRY(core::get_setting(conn, "loyalty_earn_per_100")));
  // Neither move nor mark is written for 0 points, so a later call works the amount out again.
  if (points <= 0) return {};
  // The move and the mark belong in one transaction of the caller: were the move kept without the
  // mark, the next call would earn the points again.
  TRY(db::execute(conn, kInsertEarnSql, *customer_id, order_id, points));
  return db::execute(conn, kSetEarnedSql, points, order_id);
}

base::Result<std::int64_t> adjust_points(db::Connection& conn, std::int64_t customer_id, std::int64_t points,
                                         const std::string& note, const std::optional<core::Approval>& approval) {
  TRY(require_customer(conn, customer_id));
  if (points == 0) return base::fail(kEnterPoints);
  auto tx = TRY(db::Transaction::begin(conn));
  const std::int64_t balance = TRY(customer_loyalty_balance(conn, customer_id));
  // `core::Paise` serves here as a checked adder; the numbers are points, not money.
  const auto after = core::Paise(balance).plus(points);
  // A balance pushed past the 64-bit range could never be read again.
  if (!after && points > 0) return base::fail(after.error());
  // A missing sum at this point means the points were negative, so it gets the same refusal as a
  // balance below 0: 30 points less 31 is refused.
  if (!after || after->value < 0) return base::fail(fmt::format("The customer has only {} points.", balance));
  TRY(db::execute(conn, kInsertAdjustSql, customer_id, points, note));
  if (approval) {
    const std::string who = TRY(db::query_text(conn, kCustomerShownSql, customer_id));
    // Written before the commit on the same connection, so a failed audit entry returns early and
    // the adjustment is not committed.
    TRY(core::record_approved(
        conn, *approval,
        {.action = "discount",
         .detail = fmt::format("Loyalty points {:+} · {}{}", points, who, note.empty() ? "" : " · " + note)}));
  }
  // Summed again from the stored moves before committing, so a balance that cannot be read ends
  // the call without a commit.
  const std::int64_t balance_after = TRY(customer_loyalty_balance(conn, customer_id));
  TRY(tx.commit());
  return balance_after;
}

base::Result<core::RawJson> loyalty_history(db::Connection& conn, std::int64_t customer_id) {
  // Without this an unknown customer would get an empty list, the same as one without moves.
  TRY(require_customer(conn, customer_id));
  auto stmt = TRY(conn.prepare(kHistorySql));
  TRY(stmt.bind(1, customer_id));
  core::OrderedJson list = core::OrderedJson::array();
  while (TRY(stmt.step())) {
    // Values follow the field order of `LoyaltyMove`, while the numbers are column positions in
    // `kHistorySql`; the two orders differ, so a change to either has to be matched here.
    const LoyaltyMove move{TRY(stmt.get_opt_text(5)), TRY(stmt.get_text(4)), TRY(stmt.get_int64(0)),
                           TRY(stmt.get_text(2)),     TRY(stmt.get_text(3)), TRY(stmt.get_int64(1))};
    list.push_back(core::json_read::write_record(core::json_read::kLoyaltyMove, move));
  }
  return core::RawJson{base::write_json(list)};
}

}  // namespace orders
