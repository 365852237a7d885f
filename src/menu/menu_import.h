#pragma once
// Loads a whole menu in one step from rows the page read from a spreadsheet.

#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/db.h"
#include "core/raw_json.h"
#include "menu/records.h"

namespace menu {

// Mode "add" creates what is missing and leaves existing items alone; "update"
// also brings existing items up to date and replaces their variants by the
// file's sizes; "replace" deletes the whole menu first. Every row (its
// category, item, size and codes) must pass check_menu_entry first; the first
// that does not is refused as "Line N: ", N its place among the rows sent (the
// first is 1), and nothing is written.
// All of it runs in one transaction: any failure leaves the menu as it was.
base::Result<core::RawJson> import_menu(db::Connection& conn, const std::vector<ImportRow>& rows,
                                        std::string_view mode);

}  // namespace menu
