#pragma once
// Areas of the floor (a hall, a garden, a bar) and the price markup each carries.

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "core/db.h"
#include "core/raw_json.h"
#include "menu/records.h"

namespace menu {

// A menu price (paise) at a table of `area`: "percent" adds that share of the
// price, any other type adds `markup_value` rupees; halves round away from
// zero, as the page rounds. Add-ons never carry a markup. Fails with
// core::kNumberTooLarge when the price leaves the 64-bit range.
base::Result<std::int64_t> area_price(std::int64_t price, const Area& area);

// Every area by sort, then id. The caller holds the database lock.
base::Result<std::vector<Area>> load_areas(db::Connection& conn);

base::Result<core::RawJson> list_areas(db::Connection& conn);
// Updates the area with `id`, or inserts a new one when it has none. Values
// are stored as received.
base::Status save_area(db::Connection& conn, const Area& area);
// Refused while any table of the area holds a running or printed order.
base::Status delete_area(db::Connection& conn, std::int64_t id);

}  // namespace menu
