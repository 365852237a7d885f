#pragma once
// The one rule for what a menu row may hold, whichever way it is written: the
// item and category editors, the menu import or the table editor's add-on
// rows. A price or a text that breaks a bill, the kitchen ticket or the
// exported menu file never reaches the database.

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "core/stored_values.h"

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

// The limits are the menu columns' own (core/stored_values.h), which the
// database and a restored backup hold too.
inline constexpr std::int64_t kMaxEntryPrice = core::kMaxMenuPrice;
inline constexpr double kMaxTaxRate = core::kMaxTaxRate;
inline constexpr std::size_t kMaxEntryNameChars = core::kMenuNameChars;
inline constexpr std::size_t kMaxCategoryNameChars = core::kCategoryNameChars;
inline constexpr std::size_t kMaxShortCodeChars = core::kShortCodeChars;
inline constexpr std::size_t kMaxHsnChars = core::kHsnChars;

// A price from ₹0 to ₹10,00,000, a tax rate from 0 to 100, a name of 1 to
// 120 characters (60 for a category) with at least one that shows (not only
// blanks or zero-width marks), a short code of at most 12 characters and an
// HSN code of at most 12, none of the texts with control characters; each
// checked when given. The refusal names the field and its limit. The texts
// are checked as they will be stored.
base::Status check_menu_entry(const MenuEntry& entry);

}  // namespace menu
