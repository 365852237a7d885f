#pragma once
// Menu categories: the sections of the menu, whether billing shows them, and
// the kitchen station that prints their KOT lines.

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "core/db.h"
#include "core/raw_json.h"
#include "menu/records.h"

namespace menu {

// Every category, inactive ones included, by sort, then id. The caller holds
// the database lock.
base::Result<std::vector<Category>> load_categories(db::Connection& conn);

base::Result<core::RawJson> list_categories(db::Connection& conn);
// The name must pass check_menu_entry as a category's.
base::Status save_category(db::Connection& conn, const Category& category);
// Refused while any item, available or not, is still in the category.
base::Status delete_category(db::Connection& conn, std::int64_t id);

}  // namespace menu
