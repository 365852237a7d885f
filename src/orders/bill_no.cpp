/*
 * Derives the financial-year label, lays out bill numbers and gives an order its number.
 * `assign_bill_no` reads the order and the settings, finds the last number of the series, tries
 * its successors until one is on no bill, and then writes the counter and the order. Those are
 * separate statements, so it is the caller's transaction that keeps them together.
 */
#include "orders/bill_no.h"

#include <fmt/format.h>

#include <optional>

#include "core/number.h"
#include "core/settings.h"
#include "orders/calc.h"

namespace orders {

namespace {

constexpr const char* kOrderBillNoSql = "SELECT bill_no FROM orders WHERE id = ?1";
constexpr const char* kNumberedOrdersSql = "SELECT COUNT(*) FROM orders WHERE bill_no IS NOT NULL";
constexpr const char* kBillNoTakenSql = "SELECT COUNT(*) FROM orders WHERE bill_no = ?1";
constexpr const char* kWriteBillNoSql = "UPDATE orders SET bill_no = ?1, billed_at = ?2 WHERE id = ?3";

}  // namespace

std::string financial_year_label(std::string_view local_time) {
  // The year is four characters, a sign among them ("-999"), so it is small.
  const std::int64_t year = core::parse_i64(local_time.substr(0, 4)).value_or(2000);
  // `substr` throws when it starts beyond the end, so a text too short to hold a month must not
  // reach it.
  const auto month = local_time.size() >= 7 ? core::parse_i64(local_time.substr(5, 2)) : std::nullopt;
  // January to March belong to the year that began the April before. Empty text gives year 2000
  // and month 0, so the start is 1999 and the label "99-00".
  const std::int64_t start = month.value_or(0) < 4 ? year - 1 : year;
  // In C++ the remainder keeps the sign: -999 % 100 is -99, and adding 100 before the second
  // remainder brings it to 1.
  auto two_digits = [](std::int64_t y) { return ((y % 100) + 100) % 100; };
  return fmt::format("{:02}-{:02}", two_digits(start), two_digits(start + 1));
}

std::string format_bill_no(std::string_view prefix, std::optional<std::string_view> year_label, std::int64_t seq) {
  if (year_label) return fmt::format("{}{}/{:05}", prefix, *year_label, seq);
  return fmt::format("{}{:06}", prefix, seq);
}

base::Status assign_bill_no(db::Connection& conn, std::int64_t order_id) {
  // Two levels of optional: the outer one is empty when there is no such order, the inner one when
  // the order has no number yet.
  auto current = TRY(db::query_optional_row(
      conn, kOrderBillNoSql, [](db::Statement& s) { return s.get_opt_text(0); }, order_id));
  if (!current) return base::not_found("Order", order_id);
  if (*current) return {};

  const std::string now = TRY(core::now_local(conn));
  const std::string prefix = TRY(core::get_setting(conn, "bill_prefix"));
  const bool per_year = TRY(core::setting_is(conn, "bill_fy_reset", "1"));
  const std::string label = financial_year_label(now);

  std::int64_t last = 0;
  // Strict: a leading "+" is a number, blanks or a fraction are not.
  if (auto stored = core::parse_i64(TRY(core::get_setting(conn, "bill_seq")))) {
    last = *stored;
  } else {
    last = TRY(db::query_int64(conn, kNumberedOrdersSql));
  }
  // Has to come before the search, which starts from `last`. The label is stored so that the next
  // bill of the same year continues the series instead of restarting it.
  if (per_year && !TRY(core::setting_is(conn, "bill_fy", label))) {
    TRY(core::put_setting(conn, "bill_fy", label));
    last = 0;  // a new year's series starts at 1
  }

  const auto year_label = per_year ? std::optional<std::string_view>(label) : std::nullopt;
  // Numbers left from an earlier series are skipped, never given twice.
  std::int64_t candidate = 0;
  std::string bill_no;
  while (true) {
    candidate = TRY(core::Paise(last).plus(1, kNumbersTooLarge));
    bill_no = format_bill_no(prefix, year_label, candidate);
    // Compares the finished text, so only a number with the same prefix and layout counts as
    // taken. With 1234 stored and LM001235 and LM001236 in use, the loop ends at LM001237.
    if (TRY(db::query_int64(conn, kBillNoTakenSql, bill_no)) == 0) break;
    last = candidate;
  }
  // Stores the number actually given, so the skipped ones are not tried again for the next bill.
  TRY(core::put_setting(conn, "bill_seq", std::to_string(candidate)));
  TRY(db::execute(conn, kWriteBillNoSql, bill_no, now, order_id));
  return {};
}

}  // namespace orders
