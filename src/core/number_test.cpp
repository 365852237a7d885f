/*
 * Runs the parsers and the `Paise` arithmetic over tables of cases, each pairing an input with the
 * wanted value or with nothing for a refusal. One loop per table makes the calls, and the failing
 * input is added to the message, since all cases of a table share the same check.
 */
#include "core/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace core {
namespace {

// Both ends of the range are needed because they aren't symmetric: `kMin` lies one further from
// zero than `kMax`.
constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
constexpr auto kMin = std::numeric_limits<std::int64_t>::min();

TEST(Number, ParseI64TakesASignAndDigitsOnly) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> want;
  } cases[] = {
      {"100", 100},
      {"+100", 100},
      {"-7", -7},
      {"007", 7},
      {"9223372036854775807", kMax},
      {"-9223372036854775808", kMin},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {" 100", std::nullopt},
      {"100 ", std::nullopt},
      {"+-1", std::nullopt},
      {"1e2", std::nullopt},
      {"1.0", std::nullopt},
      {"0x10", std::nullopt},
      {"\xD9\xA3", std::nullopt},  // an Arabic-Indic digit
  };
  for (const auto& c : cases) EXPECT_EQ(parse_i64(c.text), c.want) << '"' << c.text << '"';
}

TEST(Number, ParseDecimalRefusesBlanksHexAndNonFiniteWords) {
  struct Case {
    const char* text;
    std::optional<double> want;
  } cases[] = {
      {"1", 1.0},
      {"0.5", 0.5},
      {"+0.5", 0.5},
      {"-2.25", -2.25},
      {".5", 0.5},
      {"5.", 5.0},
      {"1e3", 1000.0},
      {"1E-2", 0.01},
      {"2.5e+1", 25.0},
      {"0.005", 0.005},
      {"1e400", std::numeric_limits<double>::infinity()},
      {"-1e400", -std::numeric_limits<double>::infinity()},
      {"1e-400", 0.0},
      {"", std::nullopt},
      {".", std::nullopt},
      {"-", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"e5", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1,5", std::nullopt},
      {"0x1p3", std::nullopt},
      {"0x10", std::nullopt},
      {"inf", std::nullopt},
      {"-infinity", std::nullopt},
      {"nan", std::nullopt},
      {"NaN", std::nullopt},
      {"1.2.3", std::nullopt},
      {"++1", std::nullopt},
  };
  // Exact comparison works here: the parsed value and the literal both round to the nearest
  // double, and infinities of the same sign compare equal. It can't tell 0.0 from -0.0, though.
  for (const auto& c : cases) EXPECT_EQ(parse_decimal(c.text), c.want) << '"' << c.text << '"';
}

TEST(Number, ParsePortTakesAPlusAndDigitsUpTo65535) {
  struct Case {
    const char* text;
    std::optional<std::uint16_t> want;
  } cases[] = {
      {"8787", 8787},
      {"+80", 80},
      {"0", 0},
      {"65535", 65535},
      {"65536", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-1", std::nullopt},
      {" 80", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  // The twenty nines are refused at the fifth digit, when the running value reaches 99999, so they
  // show that length alone can't wrap the result into range.
  for (const auto& c : cases) EXPECT_EQ(parse_port(c.text), c.want) << '"' << c.text << '"';
}

// The cases sit on both sides of each limit, such as `kMax - 1` plus 1 against `kMax` plus 1. The
// product of 4294967296 with itself is 2^64, which would wrap to exactly 0 and look like a
// plausible amount.
TEST(Number, PaiseArithmeticRefusesToWrap) {
  constexpr const char* kSentence = "Too large here.";
  struct Case {
    char op;
    std::int64_t a;
    std::int64_t b;
    std::optional<std::int64_t> want;  // nothing: refused with the caller's sentence
  } cases[] = {
      {'+', kMax - 1, 1, kMax},
      {'+', kMax, 1, std::nullopt},
      {'+', kMin, -1, std::nullopt},
      {'+', kMin, kMax, -1},
      {'+', -5, -7, -12},
      {'-', 0, kMin, std::nullopt},
      {'-', -1, kMax, kMin},
      {'-', kMin, 1, std::nullopt},
      {'-', kMax, -1, std::nullopt},
      {'-', -3, -10, 7},
      {'*', kMax, 1, kMax},
      {'*', kMax, 2, std::nullopt},
      {'*', kMin, -1, std::nullopt},
      {'*', kMin, 1, kMin},
      {'*', -4, 25, -100},
      {'*', 4294967296, 4294967296, std::nullopt},
      {'*', kMax, 0, 0},
  };
  for (const auto& c : cases) {
    const Paise a(c.a);
    // `c.b` converts to `Paise` for `plus` and `minus`, while `times` takes the plain integer. Any
    // `op` other than '+' or '-' is multiplied, so a new operation needs its own branch here.
    const base::Result<Paise> got = c.op == '+'   ? a.plus(c.b, kSentence)
                                    : c.op == '-' ? a.minus(c.b, kSentence)
                                                  : a.times(c.b, kSentence);
    const std::string label = std::to_string(c.a) + ' ' + c.op + ' ' + std::to_string(c.b);
    if (c.want) {
      // An assertion rather than an expectation, because the next line reads the value, which a
      // refused result doesn't have. A failure here ends the whole test, leaving later cases
      // unrun.
      ASSERT_TRUE(got.has_value()) << label;
      EXPECT_EQ(got->value, *c.want) << label;
    } else {
      ASSERT_FALSE(got.has_value()) << label;
      EXPECT_EQ(got.error().text, kSentence) << label;
    }
  }
  // Without a sentence of its own the refusal is the number's.
  EXPECT_EQ(Paise(kMax).plus(1).error().text, kNumberTooLarge);
}

}  // namespace
}  // namespace core
