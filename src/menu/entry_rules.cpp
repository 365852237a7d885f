/*
 * Checks the name, price, tax rate and codes of a menu entry before it is stored. check_menu_entry
 * looks only at the fields that are set and stops at the first failure, so a caller gets one
 * message at a time. Names and codes are measured by shape_of in a single pass, and field_of
 * supplies the word for the kind of entry in the messages.
 */
#include "menu/entry_rules.h"

#include <fmt/format.h>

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
  // Reached only by a value outside the four kinds; it keeps a return on every path.
  return "item";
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
    if (c.ok && base::is_control(c.value)) shape.has_control = true;
    // Bytes that are not UTF-8 show as a replacement mark.
    if (!c.ok || base::shows(c.value)) shape.has_visible = true;
    // Counts characters, not bytes, so a three-byte letter adds one. A broken byte sequence counts
    // too.
    ++shape.chars;
    pos += c.size;
  }
  return shape;
}

base::Status check_name(std::string_view name, EntryKind kind) {
  const std::string_view field = field_of(kind);
  const std::size_t max = kind == EntryKind::Category ? kMaxCategoryNameChars : kMaxEntryNameChars;
  const TextShape shape = shape_of(name);
  // Visibility is tested as well as length: a lone zero-width space has a count of 1 but is
  // refused as empty. A name that is too long and holds a control character gets this message.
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
  // has_visible is not consulted, which is what lets an empty code pass.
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
  // Both ends of the range are allowed, so a free entry at 0 passes.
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
