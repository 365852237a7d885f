#pragma once
// The live floor: one tile per dining table with its open orders, the kitchen
// changes still to send, its waiter and today's booking.

#include <vector>

#include "base/result.h"
#include "core/db.h"
#include "core/raw_json.h"
#include "menu/records.h"

namespace menu {

// One statement over every table, by area id, sort, id. The caller holds the
// database lock.
base::Result<std::vector<TableStatus>> load_table_status(db::Connection& conn);

base::Result<core::RawJson> table_status(db::Connection& conn);

}  // namespace menu
