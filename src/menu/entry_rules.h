#pragma once
// The one rule for what a menu row may hold, whichever way it is written: the
// item and category editors, the menu import or the table editor's add-on
// rows. A price or a text that breaks a bill, the kitchen ticket or the
// exported menu file never reaches the database.

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/result.h"

namespace menu {

enum class EntryKind { Item, Size, Addon, Category };

// What is written of one entry: the editors and the import write all of it
// (the tax rate and the codes only for an item); a table-editor change may
// write only some.
struct MenuEntry {
  EntryKind kind = EntryKind::Item;
  std::optional<std::string_view> name = std::nullopt;
  std::optional<std::int64_t> price = std::nullopt;
  std::optional<double> tax_rate = std::nullopt;
  // An item's codes, as stored; empty means none.
  std::optional<std::string_view> short_code = std::nullopt;
  std::optional<std::string_view> hsn = std::nullopt;
};

// ₹10,00,000 in paise.
inline constexpr std::int64_t kMaxEntryPrice = 100'000'000;
inline constexpr double kMaxTaxRate = 100;
// Counted in Unicode code points, not in what a reader sees as one letter:
// a Devanagari syllable with its vowel sign counts two.
inline constexpr std::size_t kMaxEntryNameChars = 120;
// A category is a heading on the billing screen's bar and the printed menu.
inline constexpr std::size_t kMaxCategoryNameChars = 60;
// A short code is typed at the counter in a rush; twelve is room for any
// code a restaurant types and for the item codes other programs export.
inline constexpr std::size_t kMaxShortCodeChars = 12;
// HSN codes have at most 8 digits and SAC codes 6; twelve leaves room for
// an 8-digit code written with its dots or blanks, as on the tax lists
// ("2106.90.99"), which a restaurant may have typed so.
inline constexpr std::size_t kMaxHsnChars = 12;

// A price from ₹0 to ₹10,00,000, a tax rate from 0 to 100, a name of 1 to
// 120 characters (60 for a category) with at least one that shows (not only
// blanks or zero-width marks), a short code of at most 12 characters and an
// HSN code of at most 12, none of the texts with control characters; each
// checked when given. The refusal names the field and its limit. The texts
// are checked as they will be stored.
base::Status check_menu_entry(const MenuEntry& entry);

}  // namespace menu
