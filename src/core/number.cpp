/*
 * Turns text into integers, decimals and ports, and does checked arithmetic on `Paise`. The
 * parsers share no state: each works on its own view of the text, takes off a sign where one is
 * allowed, and must consume the rest or return nothing. The arithmetic relies on the compiler's
 * overflow builtins and turns an overflow into a failed result carrying the caller's sentence.
 */
#include "core/number.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace core {

namespace {

// A plain range test doesn't depend on the locale and takes any `char`, including the negative
// values that bytes above 127 may have.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::int64_t> parse_i64(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulate toward the negative end, which holds one more value than the
  // positive end, so that the smallest integer reads without overflow.
  std::int64_t value = 0;
  for (const char c : text) {
    if (!is_digit(c)) return std::nullopt;
    // Each digit is subtracted, so "-12" goes 0, -1, -12, and "12" takes the same path before its
    // sign is turned at the end.
    if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, c - '0', &value)) {
      return std::nullopt;
    }
  }
  if (negative) return value;
  // The minimum has no positive counterpart, so "9223372036854775808" gets this far and must be
  // refused before the negation, which would overflow.
  if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
  return -value;
}

std::optional<double> parse_decimal(std::string_view text) {
  std::size_t pos = 0;
  const bool negative = pos < text.size() && text[pos] == '-';
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  const std::size_t number_start = pos;

  // Where the first significant digit sits, as a power of ten: only needed to
  // tell an overflow from an underflow when the conversion leaves the range.
  long long lead_power = 0;
  // "250" ends with `lead_power` 2 and "0.005" with -3; zeros ahead of the first significant digit
  // count only after the point.
  bool seen_significant = false;
  std::size_t int_digits = 0, frac_digits = 0;
  while (pos < text.size() && is_digit(text[pos])) {
    if (seen_significant)
      ++lead_power;
    else if (text[pos] != '0')
      seen_significant = true;
    ++int_digits;
    ++pos;
  }
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    while (pos < text.size() && is_digit(text[pos])) {
      ++frac_digits;
      if (!seen_significant) {
        --lead_power;
        if (text[pos] != '0') seen_significant = true;
      }
      ++pos;
    }
  }
  if (int_digits + frac_digits == 0) return std::nullopt;

  long long exponent = 0;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    bool exp_negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) exp_negative = text[pos++] == '-';
    const std::size_t exp_start = pos;
    while (pos < text.size() && is_digit(text[pos])) {
      // Saturate: any exponent this large already decides the outcome.
      if (exponent < 1'000'000) exponent = exponent * 10 + (text[pos] - '0');
      ++pos;
    }
    if (pos == exp_start) return std::nullopt;
    if (exp_negative) exponent = -exponent;
  }
  // The scan has now checked the whole grammar, so words such as "inf" and a second sign never
  // reach `from_chars`.
  if (pos != text.size()) return std::nullopt;

  // from_chars takes the minus sign but not the plus sign.
  const std::string_view number = text.substr(number_start);
  double magnitude = 0;
  const auto [end, ec] =
      std::from_chars(number.data(), number.data() + number.size(), magnitude, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // `from_chars` leaves `magnitude` untouched when out of range, so it is set here: "1e400"
    // gives 0 + 400, an infinity, and "1e-400" gives -400, zero.
    magnitude = lead_power + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc() || end != number.data() + number.size()) {
    return std::nullopt;
  }
  return negative ? -magnitude : magnitude;
}

std::optional<std::uint16_t> parse_port(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checking after every digit keeps `value` at 65535 or less before the next multiplication, so
    // a long run of digits can't wrap `unsigned`.
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

base::Result<Paise> Paise::plus(Paise other, const char* too_large) const {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(value, other.value, &sum)) return base::fail(too_large);
  return Paise(sum);
}

base::Result<Paise> Paise::minus(Paise other, const char* too_large) const {
  std::int64_t difference = 0;
  if (__builtin_sub_overflow(value, other.value, &difference)) return base::fail(too_large);
  return Paise(difference);
}

base::Result<Paise> Paise::times(std::int64_t factor, const char* too_large) const {
  std::int64_t product = 0;
  if (__builtin_mul_overflow(value, factor, &product)) return base::fail(too_large);
  return Paise(product);
}

}  // namespace core
