#pragma once
// The end of a business day: the figures of one date (settled bills, their
// payments, cash dues received, cash expenses and cash moves), the close the
// cashier records after counting the drawer, and the list of closes. The page
// works out the expected cash; only the difference is computed here. Every
// function takes a connection whose caller holds the AppState mutex.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/db.h"
#include "core/json_read.h"
#include "core/json_write.h"
#include "core/raw_json.h"

namespace backoffice {

// One payment mode's bills of a day.
struct ModeTotal {
  std::int64_t amount = 0;
  std::int64_t bills = 0;
  std::optional<std::string> mode;
  bool operator==(const ModeTotal&) const = default;
};

// The figures of a day that a close was counted against, besides its sales:
// kept with the close, so that its slip prints again as it was, whatever is
// settled after it.
struct DayFigures {
  std::int64_t bills = 0;
  std::vector<ModeTotal> by_mode;
  std::int64_t cash_due_received = 0;
  std::int64_t cash_expenses = 0;
  std::int64_t cash_in = 0;
  std::int64_t cash_out = 0;
  std::int64_t cash_sales = 0;
  bool operator==(const DayFigures&) const = default;
};

core::OrderedJson to_json(const ModeTotal& total);

struct DayCloseInput {
  std::string business_date;
  std::int64_t opening_cash = 0;
  std::int64_t expected_cash = 0;
  std::int64_t counted_cash = 0;
  std::int64_t total_sales = 0;
  std::string note;
  std::optional<std::int64_t> user_id;
  // What the page counted against; a close stored without them keeps none.
  std::optional<DayFigures> figures;
};

// The figures of `date` (year-month-day; bills by the date of settlement),
// with the date's latest close, the cash counted at the previous close and
// the bills of the date settled after its latest close (null when it has
// none), as compact JSON with its keys in a fixed order. A close that kept
// its figures counts as after it every bill of the day beyond them, to the
// very bill; one kept without them, the bills settled in a later second.
base::Result<core::RawJson> day_summary(db::Connection& conn, const std::string& date);
// Counted cash of the latest close of an earlier business date; 0 when there
// is none. A close that cannot be read is the error, not an empty drawer.
base::Result<std::int64_t> last_counted_cash(db::Connection& conn, const std::string& date);
// Stores one close with difference = counted - expected, and the figures it
// was counted against, with its audit entry ("day_close", the difference,
// "{date} expected {rupees} counted {rupees}", by `user_id`) in the same
// transaction: a close is never stored without its line, nor the line
// without the close. A difference that leaves the 64-bit range is refused
// and nothing is stored; so are figures whose cash lines do not come to the
// expected cash from the opening cash, which would print a slip that does
// not add up. Figures (or total sales) that no longer match the day, because
// a bill, a due, an expense or a cash move came or changed since they were
// read, are refused as a conflict (kDayChangedText) and nothing is stored: the
// close would leave that money out of the count and out of the bills after it.
inline constexpr std::string_view kDayChangedText =
    "The day's figures changed while the drawer was counted. Read them again, check the count and close the day "
    "again.";
base::Status insert_day_close(db::Connection& conn, const DayCloseInput& close);
// The 60 newest closes, newest stored first, with the closing member's name.
base::Result<core::RawJson> list_day_closes(db::Connection& conn);

}  // namespace backoffice

// The dispatcher reads close_day's figures through these.
namespace core::json_read {

template <>
struct Reader<backoffice::ModeTotal> : RecordReader<backoffice::ModeTotal> {
  static base::Result<backoffice::ModeTotal> read_at(const base::json_read::Located& v);
};
template <>
struct Reader<backoffice::DayFigures> : RecordReader<backoffice::DayFigures> {
  static base::Result<backoffice::DayFigures> read_at(const base::json_read::Located& v);
};

}  // namespace core::json_read
