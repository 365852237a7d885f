#pragma once
// Menu items with their variants (sizes or portions, each with its own price),
// their links to add-on groups, and the day's specials.

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "core/db.h"
#include "core/raw_json.h"
#include "menu/records.h"

namespace menu {

// Every item, unavailable ones included, by category id, sort, then name
// (byte order), each with all its variants and add-on group ids. Three
// statements however large the menu. The caller holds the database lock.
base::Result<std::vector<Item>> load_items(db::Connection& conn);

// Deletes every variant of the item whose id is not in `kept`. The caller
// holds the database lock.
base::Status delete_variants_except(db::Connection& conn, std::int64_t item_id, const std::vector<std::int64_t>& kept);

// Fails with "Menu item {id} was not found." for an id that names no item.
// The caller holds the database lock.
base::Status require_item(db::Connection& conn, std::int64_t item_id);

base::Result<core::RawJson> list_items(db::Connection& conn);
// Saves the item, its variants (in the order sent, those left out deleted) and
// its add-on group links in one transaction. Never changes the special mark.
// The item, its codes included, and its sizes must pass check_menu_entry; a
// refused size is named "Size N: " by its place in the list.
base::Status save_item(db::Connection& conn, const Item& item);
// The variants, links and recipe lines go with the item; order lines keep
// their own copies.
base::Status delete_item(db::Connection& conn, std::int64_t id);
// Marks the item as today's special, or clears the mark.
base::Status set_special(db::Connection& conn, std::int64_t item_id, bool on);

}  // namespace menu
