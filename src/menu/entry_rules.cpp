#include "menu/entry_rules.h"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "base/text.h"

namespace menu {

namespace {

std::string_view field_of(EntryKind kind) {
  switch (kind) {
    case EntryKind::Item: return "item";
    case EntryKind::Size: return "size";
    case EntryKind::Addon: return "add-on";
    case EntryKind::Category: return "category";
  }
  return "item";
}

// C0, DEL and C1: the general category Cc. A tab or a line break in a name
// breaks the printed bill's columns and the exported menu file.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// A character that shows: not white space, not a control character, and not
// one drawn as nothing (a zero-width space, a joiner, a direction mark, a
// variation selector). A name of those alone prints as an empty line.
bool is_visible(char32_t c) {
  const auto u = static_cast<UChar32>(c);
  return !is_control(c) && !u_isUWhiteSpace(u) && !u_hasBinaryProperty(u, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

struct TextShape {
  std::size_t chars = 0;
  bool has_control = false;
  bool has_visible = false;
};

TextShape shape_of(std::string_view text) {
  TextShape shape;
  for (std::size_t pos = 0; pos < text.size();) {
    const base::Utf8Char c = base::next_utf8(text, pos);
    if (c.ok && is_control(c.value)) shape.has_control = true;
    // Bytes that are not UTF-8 show as a replacement mark.
    if (!c.ok || is_visible(c.value)) shape.has_visible = true;
    ++shape.chars;
    pos += c.size;
  }
  return shape;
}

base::Status check_name(std::string_view name, EntryKind kind) {
  const std::string_view field = field_of(kind);
  const std::size_t max = kind == EntryKind::Category ? kMaxCategoryNameChars : kMaxEntryNameChars;
  const TextShape shape = shape_of(name);
  if (!shape.has_visible || shape.chars > max) {
    return base::fail(fmt::format("The {} name must be 1 to {} characters.", field, max));
  }
  if (shape.has_control) {
    return base::fail(fmt::format("The {} name may not hold tabs, line breaks or other control characters.", field));
  }
  return {};
}

// A code may be empty: an item without one.
base::Status check_code(std::string_view code, std::string_view field, std::size_t max) {
  const TextShape shape = shape_of(code);
  if (shape.chars > max) return base::fail(fmt::format("The {} must be at most {} characters.", field, max));
  if (shape.has_control) {
    return base::fail(fmt::format("The {} may not hold tabs, line breaks or other control characters.", field));
  }
  return {};
}

}  // namespace

base::Status check_menu_entry(const MenuEntry& entry) {
  if (entry.name) TRY(check_name(*entry.name, entry.kind));
  if (entry.price && (*entry.price < 0 || *entry.price > kMaxEntryPrice)) {
    return base::fail(fmt::format("The {} price must be from ₹0 to ₹10,00,000.", field_of(entry.kind)));
  }
  // Written so that a rate that is not a number fails too.
  if (entry.tax_rate && !(*entry.tax_rate >= 0 && *entry.tax_rate <= kMaxTaxRate)) {
    return base::fail("The tax rate must be from 0 to 100%.");
  }
  if (entry.short_code) TRY(check_code(*entry.short_code, "short code", kMaxShortCodeChars));
  if (entry.hsn) TRY(check_code(*entry.hsn, "HSN code", kMaxHsnChars));
  return {};
}

}  // namespace menu
