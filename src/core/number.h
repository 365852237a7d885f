#pragma once
// Numbers typed into settings are read as stored, strictly: no blanks around
// them, no hexadecimal, no "inf" or "nan". A value that is not a number is
// left to the caller, which falls back to its own default.
//
// Money sums go through the checked helpers: a sum that leaves the 64-bit
// range must never wrap into a small or negative amount.

#include <cstdint>
#include <optional>
#include <string_view>

namespace core {

// A signed 64-bit integer: an optional "+" or "-", then ASCII digits only.
// Nothing for any other text and for a value outside the range.
std::optional<std::int64_t> parse_i64(std::string_view text);

// A decimal number: an optional sign, digits with an optional fraction (at
// least one digit: "5.", ".5" and "5" are numbers, "." is not), then an
// optional exponent ("e" or "E", an optional sign, digits). A number too large
// for a double reads as an infinity of its sign, one too small as zero.
std::optional<double> parse_decimal(std::string_view text);

// a + b and a - b, or nothing when the result leaves the signed 64-bit range.
std::optional<std::int64_t> checked_add(std::int64_t a, std::int64_t b);
std::optional<std::int64_t> checked_sub(std::int64_t a, std::int64_t b);

// The sentence for a sum of amounts or points that would leave the range.
inline constexpr const char* kNumberTooLarge = "The number is too large.";

}  // namespace core
