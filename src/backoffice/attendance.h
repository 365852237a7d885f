#pragma once
// Attendance: staff toggle between off shift and on shift at the counter.

#include <cstdint>
#include <string>

#include "base/result.h"
#include "core/db.h"
#include "core/raw_json.h"

namespace backoffice {

// Closes the staff member's newest open shift ("out") or opens one ("in").
base::Result<std::string> check_in_out(db::Connection& conn, std::int64_t user_id);
// Shifts that began on the days `from` to `to`, and shifts begun earlier that
// are still open, latest start first, with the minutes worked (an open shift
// counts up to now).
base::Result<core::RawJson> list_attendance(db::Connection& conn, const std::string& from, const std::string& to);

}  // namespace backoffice
