#pragma once
// The one rule for what a menu item, a size (variant) or an add-on may hold,
// whichever way it is written: the item editor, the menu import or the table
// editor's add-on rows. A price or a name that breaks a bill never reaches
// the database.

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/result.h"

namespace menu {

enum class EntryKind { Item, Size, Addon };

// What is written of one entry: the editors and the import write all of it
// (the tax rate only for an item); a table-editor change may write only some.
struct MenuEntry {
  EntryKind kind = EntryKind::Item;
  std::optional<std::string_view> name;
  std::optional<std::int64_t> price;
  std::optional<double> tax_rate;
};

// ₹10,00,000 in paise.
inline constexpr std::int64_t kMaxEntryPrice = 100'000'000;
inline constexpr double kMaxTaxRate = 100;
// Counted in Unicode code points, not in what a reader sees as one letter:
// a Devanagari syllable with its vowel sign counts two.
inline constexpr std::size_t kMaxEntryNameChars = 120;

// A price from ₹0 to ₹10,00,000, a tax rate from 0 to 100, and a name of 1 to
// 120 characters (not blank) without control characters, each checked when
// given; the refusal names the field and its limit. The name is checked as it
// will be stored.
base::Status check_menu_entry(const MenuEntry& entry);

}  // namespace menu
