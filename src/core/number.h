#pragma once
// Numbers typed into settings are read as stored, strictly: no blanks around
// them, no hexadecimal, no "inf" or "nan". A value that is not a number is
// left to the caller, which falls back to its own default.
//
// Money sums go through Paise: a sum that leaves the 64-bit range must never
// wrap into a small or negative amount.

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/result.h"

namespace core {

// The sentence for a sum of amounts or points that would leave the range.
inline constexpr const char* kNumberTooLarge = "The number is too large.";

// The largest whole number the page and the phones read exactly: they hold
// every figure as a JavaScript number, so past 2^53 - 1 a stored amount, id or
// count would show as another.
inline constexpr std::int64_t kLargestExactWhole = (std::int64_t{1} << 53) - 1;

// A whole number of paise, or a count that is summed beside amounts (a
// quantity, guests, points, a bill number). Its arithmetic is checked: a
// result that leaves the signed 64-bit range is refused with the caller's
// sentence, never wrapped round. It converts to and from std::int64_t freely,
// so stored figures keep their plain type.
struct Paise {
  std::int64_t value = 0;

  constexpr Paise() = default;
  constexpr Paise(std::int64_t amount) : value(amount) {}    // NOLINT(google-explicit-constructor)
  constexpr operator std::int64_t() const { return value; }  // NOLINT(google-explicit-constructor)

  // this + other, this - other and this * factor, or `too_large` when the
  // result leaves the signed 64-bit range.
  base::Result<Paise> plus(Paise other, const char* too_large = kNumberTooLarge) const;
  base::Result<Paise> minus(Paise other, const char* too_large = kNumberTooLarge) const;
  base::Result<Paise> times(std::int64_t factor, const char* too_large = kNumberTooLarge) const;
};

// A signed 64-bit integer: an optional "+" or "-", then ASCII digits only.
// Nothing for any other text and for a value outside the range.
std::optional<std::int64_t> parse_i64(std::string_view text);

// A TCP port: an optional "+", then ASCII digits, at most 65535. Nothing for
// any other text.
std::optional<std::uint16_t> parse_port(std::string_view text);

// A decimal number: an optional sign, digits with an optional fraction (at
// least one digit: "5.", ".5" and "5" are numbers, "." is not), then an
// optional exponent ("e" or "E", an optional sign, digits). A number too large
// for a double reads as an infinity of its sign, one too small as zero.
std::optional<double> parse_decimal(std::string_view text);

}  // namespace core
