#pragma once
// The end of a business day: the figures of one date (settled bills, their
// payments, cash dues received, cash expenses and cash moves), the close the
// cashier records after counting the drawer, and the list of closes. The page
// works out the expected cash; only the difference is computed here. Every
// function takes a connection whose caller holds the AppState mutex.

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "core/db.h"
#include "core/raw_json.h"

namespace backoffice {

struct DayCloseInput {
  std::string business_date;
  std::int64_t opening_cash = 0;
  std::int64_t expected_cash = 0;
  std::int64_t counted_cash = 0;
  std::int64_t total_sales = 0;
  std::string note;
  std::optional<std::int64_t> user_id;
};

// The figures of `date` (year-month-day; bills by the date of settlement),
// with the date's latest close and the cash counted at the previous close,
// as compact JSON with its keys in a fixed order.
base::Result<core::RawJson> day_summary(db::Connection& conn, const std::string& date);
// Counted cash of the latest close of an earlier business date; 0 when there
// is none. A close that cannot be read is the error, not an empty drawer.
base::Result<std::int64_t> last_counted_cash(db::Connection& conn, const std::string& date);
// Stores one close with difference = counted - expected. A difference that
// leaves the 64-bit range is refused and nothing is stored.
base::Status insert_day_close(db::Connection& conn, const DayCloseInput& close);
// The 60 newest closes, newest stored first, with the closing member's name.
base::Result<core::RawJson> list_day_closes(db::Connection& conn);

}  // namespace backoffice
