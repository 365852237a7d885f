#include "orders/bill_no.h"

#include <fmt/format.h>

#include <charconv>
#include <optional>

#include "core/settings.h"
#include "orders/calc.h"

namespace orders {

namespace {

constexpr const char* kOrderBillNoSql = "SELECT bill_no FROM orders WHERE id = ?1";
constexpr const char* kNumberedOrdersSql = "SELECT COUNT(*) FROM orders WHERE bill_no IS NOT NULL";
constexpr const char* kBillNoTakenSql = "SELECT COUNT(*) FROM orders WHERE bill_no = ?1";
constexpr const char* kStoreBillFySql =
    "INSERT INTO settings (key, value) VALUES ('bill_fy', ?1) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kStoreBillSeqSql =
    "INSERT INTO settings (key, value) VALUES ('bill_seq', ?1) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kWriteBillNoSql = "UPDATE orders SET bill_no = ?1, billed_at = ?2 WHERE id = ?3";

// A whole decimal number: optional sign, digits only, in range.
template <class T>
std::optional<T> parse_int(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
  }
  T value{};
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string financial_year_label(std::string_view local_time) {
  const int year = parse_int<int>(local_time.substr(0, 4)).value_or(2000);
  const auto month = local_time.size() >= 7 ? parse_int<int>(local_time.substr(5, 2)) : std::nullopt;
  const int start = month.value_or(0) < 4 ? year - 1 : year;
  auto two_digits = [](int y) { return ((y % 100) + 100) % 100; };
  return fmt::format("{:02}-{:02}", two_digits(start), two_digits(start + 1));
}

core::Status assign_bill_no(db::Connection& conn, std::int64_t order_id) {
  auto current = TRY(db::query_row(conn, kOrderBillNoSql, [](db::Statement& s) { return s.get_opt_text(0); },
                                   order_id));
  if (current) return {};

  const std::string now = TRY(core::now_local(conn));
  const std::string prefix = core::get_setting(conn, "bill_prefix");
  const bool per_year = core::get_setting(conn, "bill_fy_reset") == "1";
  const std::string label = financial_year_label(now);

  std::int64_t last = 0;
  if (auto stored = parse_int<std::int64_t>(core::get_setting(conn, "bill_seq"))) {
    last = *stored;
  } else {
    last = TRY(db::query_int64(conn, kNumberedOrdersSql));
  }
  if (per_year && core::get_setting(conn, "bill_fy") != label) {
    TRY(db::execute(conn, kStoreBillFySql, label));
    last = 0;  // a new year's series starts at 1
  }

  auto format = [&](std::int64_t seq) {
    return per_year ? fmt::format("{}{}/{:05}", prefix, label, seq) : fmt::format("{}{:06}", prefix, seq);
  };
  // Numbers left from an earlier series are skipped, never given twice.
  std::int64_t candidate = 0;
  std::string bill_no;
  while (true) {
    if (__builtin_add_overflow(last, 1, &candidate)) return core::fail(kNumbersTooLarge);
    bill_no = format(candidate);
    if (TRY(db::query_int64(conn, kBillNoTakenSql, bill_no)) == 0) break;
    last = candidate;
  }
  TRY(db::execute(conn, kStoreBillSeqSql, std::to_string(candidate)));
  TRY(db::execute(conn, kWriteBillNoSql, bill_no, now, order_id));
  return {};
}

}  // namespace orders
