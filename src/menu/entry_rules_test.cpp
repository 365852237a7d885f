/*
 * Runs check_menu_entry over two tables of menu entries and compares the whole answer text, so
 * that both the limits and the wording of a refusal are pinned. The first table covers names,
 * prices and tax rates; the second covers names that show nothing, category headings and an item's
 * two codes. The rows own their texts as strings, and the loops lend them to a MenuEntry as views,
 * leaving a field unset where the row has none. No database is involved, since the check takes
 * nothing but the entry.
 */
#include "menu/entry_rules.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace menu {
namespace {

// Folds a status into one string, "ok" or the error's text, so that accepted and refused rows
// share the same comparison.
std::string answer(const base::Status& status) { return status ? "ok" : status.error().text; }

TEST(MenuEntryRule, EachFieldAndItsLimit) {
  // Exactly at the item name limit; the row that appends one more "a" makes 121 characters and
  // must be refused.
  const std::string longest(120, 'a');
  // 120 Devanagari code points (three bytes each) are 360 bytes and still fit.
  std::string devanagari;
  // One more of these makes 121 code points, which must be refused for its count of characters. A
  // limit counted in bytes would already refuse the 41st, at 123 bytes.
  for (int i = 0; i < 120; ++i) devanagari += "क";
  // The name is an owning string because MenuEntry holds only a view: a row such as longest + "a"
  // builds a temporary that is gone before the loop runs. The row with a NUL gives its length, 4,
  // because a plain literal would end at the NUL and arrive as the valid name "Tea".
  struct Case {
    EntryKind kind;
    std::optional<std::string> name;
    std::optional<std::int64_t> price;
    // NaN compares false with both bounds, so a test written as "below 0 or above 100" would let
    // it through. The quiet_NaN row keeps that case refused, beside the near miss of 100.01 and
    // the huge 1e308.
    std::optional<double> tax_rate;
    const char* want;
  } cases[] = {
      {EntryKind::Item, "Paneer Tikka", 26000, 5, "ok"},
      {EntryKind::Item, "Water", 0, 0, "ok"},
      {EntryKind::Item, "Thali", kMaxEntryPrice, 100, "ok"},
      {EntryKind::Item, longest, 1, 5, "ok"},
      {EntryKind::Item, devanagari, 1, 5, "ok"},
      {EntryKind::Item, longest + "a", 1, 5, "The item name must be 1 to 120 characters."},
      {EntryKind::Item, devanagari + "क", 1, 5, "The item name must be 1 to 120 characters."},
      {EntryKind::Item, std::string(1 << 20, 'x'), 1, 5, "The item name must be 1 to 120 characters."},
      {EntryKind::Item, "", 1, 5, "The item name must be 1 to 120 characters."},
      {EntryKind::Item, " \u3000 ", 1, 5, "The item name must be 1 to 120 characters."},
      {EntryKind::Item, "Tea\tCoffee", 1, 5,
       "The item name may not hold tabs, line breaks or other control characters."},
      {EntryKind::Item, "Tea\n", 1, 5, "The item name may not hold tabs, line breaks or other control characters."},
      {EntryKind::Item, std::string("Tea\0", 4), 1, 5,
       "The item name may not hold tabs, line breaks or other control characters."},
      {EntryKind::Item, "Tea\x7f", 1, 5, "The item name may not hold tabs, line breaks or other control characters."},
      {EntryKind::Item, "Tea\u0085", 1, 5, "The item name may not hold tabs, line breaks or other control characters."},
      {EntryKind::Item, "Tea", -50'000, 5, "The item price must be from ₹0 to ₹10,00,000."},
      {EntryKind::Item, "Tea", kMaxEntryPrice + 1, 5, "The item price must be from ₹0 to ₹10,00,000."},
      {EntryKind::Item, "Tea", 1, -100, "The tax rate must be from 0 to 100%."},
      {EntryKind::Item, "Tea", 1, 100.01, "The tax rate must be from 0 to 100%."},
      {EntryKind::Item, "Tea", 1, 1e308, "The tax rate must be from 0 to 100%."},
      {EntryKind::Item, "Tea", 1, std::numeric_limits<double>::quiet_NaN(), "The tax rate must be from 0 to 100%."},
      {EntryKind::Size, "Half", -1, std::nullopt, "The size price must be from ₹0 to ₹10,00,000."},
      {EntryKind::Size, "", 100, std::nullopt, "The size name must be 1 to 120 characters."},
      {EntryKind::Addon, "Extra\rCheese", 100, std::nullopt,
       "The add-on name may not hold tabs, line breaks or other control characters."},
      {EntryKind::Addon, "Extra Cheese", kMaxEntryPrice + 1, std::nullopt,
       "The add-on price must be from ₹0 to ₹10,00,000."},
      // What is not given is not checked: a change of an add-on's stock mark alone.
      {EntryKind::Addon, std::nullopt, std::nullopt, std::nullopt, "ok"},
      {EntryKind::Addon, std::nullopt, 5000, std::nullopt, "ok"},
  };
  // The codes are never set in this loop, so these rows show the name, price and tax rules on
  // their own.
  for (const auto& c : cases) {
    MenuEntry entry{.kind = c.kind, .price = c.price, .tax_rate = c.tax_rate};
    // The view points into the row's own string, which stays in cases until the loop is over, so
    // it is still valid when the check reads it.
    if (c.name) entry.name = *c.name;
    // The message shows at most 40 bytes of the name, because one row's name is a mebibyte long.
    // The cut may fall inside a Devanagari character, which affects only the printed text. A price
    // or rate that is not given prints as -1.
    EXPECT_EQ(answer(check_menu_entry(entry)), c.want)
        << c.name.value_or("-").substr(0, 40) << " " << c.price.value_or(-1) << " " << c.tax_rate.value_or(-1);
  }
}

// Every text a menu row writes: a name must show at least one character, a
// category is a short heading, and the codes are short and single-line.
TEST(MenuEntryRule, EveryTextOfARow) {
  // Three code points, so a plain count would accept it as a name of length 3. It must get the
  // same refusal as an empty name, and the rows below try it for all four kinds of entry.
  const std::string zero_width = "\u200B\u200B\u200B";
  struct Case {
    EntryKind kind;
    std::optional<std::string> name;
    // nullopt and "" are different cases for a code: nullopt leaves it out of the check, while ""
    // is given and accepted as "no code". A name has no such freedom, and "" is refused there.
    std::optional<std::string> short_code;
    std::optional<std::string> hsn;
    const char* want;
  } cases[] = {
      {EntryKind::Category, "Starters", std::nullopt, std::nullopt, "ok"},
      {EntryKind::Category, "स्टार्टर्स", std::nullopt, std::nullopt, "ok"},
      {EntryKind::Category, std::string(60, 'c'), std::nullopt, std::nullopt, "ok"},
      {EntryKind::Category, std::string(61, 'c'), std::nullopt, std::nullopt,
       "The category name must be 1 to 60 characters."},
      {EntryKind::Category, std::string(10'000, 'c'), std::nullopt, std::nullopt,
       "The category name must be 1 to 60 characters."},
      {EntryKind::Category, "", std::nullopt, std::nullopt, "The category name must be 1 to 60 characters."},
      {EntryKind::Category, "   ", std::nullopt, std::nullopt, "The category name must be 1 to 60 characters."},
      {EntryKind::Category, "Soups\x1b[2J", std::nullopt, std::nullopt,
       "The category name may not hold tabs, line breaks or other control characters."},
      {EntryKind::Category, "Soups\nand more", std::nullopt, std::nullopt,
       "The category name may not hold tabs, line breaks or other control characters."},
      {EntryKind::Category, "Soups\tRice", std::nullopt, std::nullopt,
       "The category name may not hold tabs, line breaks or other control characters."},
      {EntryKind::Category, "Soups\a", std::nullopt, std::nullopt,
       "The category name may not hold tabs, line breaks or other control characters."},
      // Marks drawn as nothing make no name on their own, but belong inside one.
      {EntryKind::Item, zero_width, std::nullopt, std::nullopt, "The item name must be 1 to 120 characters."},
      {EntryKind::Item, "\u200D\u2060\uFEFF\u00AD \u200E", std::nullopt, std::nullopt,
       "The item name must be 1 to 120 characters."},
      {EntryKind::Category, zero_width, std::nullopt, std::nullopt, "The category name must be 1 to 60 characters."},
      {EntryKind::Size, zero_width, std::nullopt, std::nullopt, "The size name must be 1 to 120 characters."},
      {EntryKind::Addon, zero_width, std::nullopt, std::nullopt, "The add-on name must be 1 to 120 characters."},
      {EntryKind::Item, "क्\u200Dष", std::nullopt, std::nullopt, "ok"},
      // Codes may be empty; otherwise short and on one line.
      {EntryKind::Item, "Tea", "", "", "ok"},
      {EntryKind::Item, "Tea", std::string(12, 'T'), "99633112", "ok"},
      {EntryKind::Item, "Tea", "TC", "2106.90.99", "ok"},
      {EntryKind::Item, "Tea", std::string(13, 'T'), "", "The short code must be at most 12 characters."},
      {EntryKind::Item, "Tea", std::string(200'000, 'T'), "", "The short code must be at most 12 characters."},
      {EntryKind::Item, "Tea", "T\x1b", "",
       "The short code may not hold tabs, line breaks or other control characters."},
      {EntryKind::Item, "Tea", "T\tC", "",
       "The short code may not hold tabs, line breaks or other control characters."},
      {EntryKind::Item, "Tea", "TC", "9963311219963", "The HSN code must be at most 12 characters."},
      {EntryKind::Item, "Tea", "TC", std::string(200'000, '9'), "The HSN code must be at most 12 characters."},
      {EntryKind::Item, "Tea", "TC", "9963\n31",
       "The HSN code may not hold tabs, line breaks or other control characters."},
  };
  for (const auto& c : cases) {
    // Price and tax rate stay unset even for items, which must not count against them: a row with
    // only a name can still answer "ok".
    MenuEntry entry{.kind = c.kind};
    if (c.name) entry.name = *c.name;
    if (c.short_code) entry.short_code = *c.short_code;
    if (c.hsn) entry.hsn = *c.hsn;
    // The codes are cut to 20 bytes in the message, since two rows carry codes of 200,000
    // characters.
    EXPECT_EQ(answer(check_menu_entry(entry)), c.want)
        << c.name.value_or("-").substr(0, 40) << " " << c.short_code.value_or("-").substr(0, 20) << " "
        << c.hsn.value_or("-").substr(0, 20);
  }
}

}  // namespace
}  // namespace menu
