#pragma once
// One-step rebuilds: a whole new floor plan, or an empty menu. Both refuse
// while any order is still open.

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "core/db.h"
#include "menu/records.h"

namespace menu {

// Replaces every area and dining table by the plans; answers the number of
// tables made. Plans without a name or tables are passed over; an area gets at
// most 200 tables, each with at least one seat.
base::Result<std::int64_t> setup_tables(db::Connection& conn, const std::vector<AreaPlan>& plans);
// Deletes every item and category; add-on groups, stock and old bills stay.
base::Status clear_menu(db::Connection& conn);

}  // namespace menu
