#pragma once
// The usage summary the vendor receives: per day how much the program was
// used, and a snapshot of how it is set up. Counts and settings only: no bill
// lines, no customer data, no secret.

#include <cstdint>

#include "base/result.h"
#include "core/db.h"
#include "core/raw_json.h"

namespace safety {

// The last `days` days (clamped to 1..31) up to today and beyond, as compact
// JSON with keys in ascending order. Fails only when a per-day query fails.
// The caller holds the database lock.
base::Result<core::RawJson> usage_report(db::Connection& conn, std::int64_t days);

}  // namespace safety
