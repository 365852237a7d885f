#pragma once
// Dining tables inside the areas.

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "core/db.h"
#include "core/raw_json.h"
#include "menu/records.h"

namespace menu {

// Every table by area id, sort, id. The caller holds the database lock.
base::Result<std::vector<DiningTable>> load_tables(db::Connection& conn);

base::Result<core::RawJson> list_tables(db::Connection& conn);
// Updates the table with `id`, or inserts a new one; an `areaId` that names no
// area is refused by the database's foreign key.
base::Status save_table(db::Connection& conn, const DiningTable& table);
// Refused while the table holds a running or printed order; its past orders
// and reservations keep their rows without a table.
base::Status delete_table(db::Connection& conn, std::int64_t id);

}  // namespace menu
