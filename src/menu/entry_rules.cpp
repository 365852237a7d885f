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
  }
  return "item";
}

// C0, DEL and C1: the general category Cc. A tab or a line break in a name
// breaks the printed bill's columns and the exported menu file.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

struct NameShape {
  std::size_t chars = 0;
  bool has_control = false;
};

NameShape shape_of(std::string_view name) {
  NameShape shape;
  for (std::size_t pos = 0; pos < name.size();) {
    const base::Utf8Char c = base::next_utf8(name, pos);
    if (c.ok && is_control(c.value)) shape.has_control = true;
    ++shape.chars;
    pos += c.size;
  }
  return shape;
}

}  // namespace

base::Status check_menu_entry(const MenuEntry& entry) {
  const std::string_view field = field_of(entry.kind);
  if (entry.name) {
    const NameShape name = shape_of(*entry.name);
    if (base::is_blank(*entry.name) || name.chars > kMaxEntryNameChars) {
      return base::fail(fmt::format("The {} name must be 1 to {} characters.", field, kMaxEntryNameChars));
    }
    if (name.has_control) {
      return base::fail(fmt::format("The {} name may not hold tabs, line breaks or other control characters.", field));
    }
  }
  if (entry.price && (*entry.price < 0 || *entry.price > kMaxEntryPrice)) {
    return base::fail(fmt::format("The {} price must be from ₹0 to ₹10,00,000.", field));
  }
  // Written so that a rate that is not a number fails too.
  if (entry.tax_rate && !(*entry.tax_rate >= 0 && *entry.tax_rate <= kMaxTaxRate)) {
    return base::fail("The tax rate must be from 0 to 100%.");
  }
  return {};
}

}  // namespace menu
