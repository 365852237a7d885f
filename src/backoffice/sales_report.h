#pragma once
// The sales of a range of dates in one answer: the totals of the settled
// bills, cancelled and free bills, credit given, received and still owed,
// expenses and purchases, and the breakdowns the reports screen and the
// accountant's GST files are built from. It only reads.
//
// A bill counts on the local date its order was created, not the date it was
// settled: a table that sits past midnight belongs to the evening it began.

#include <string>

#include "base/result.h"
#include "core/db.h"
#include "core/raw_json.h"

namespace backoffice {

// `from` and `to` are year-month-day dates, compared as text. The answer is
// one compact JSON object; any failing statement or unexpected value fails the
// whole report, so no half-report ever reaches the owner. The caller gives
// the snapshot: every figure should come from one.
base::Result<core::RawJson> sales_report(db::Connection& conn, const std::string& from, const std::string& to);

}  // namespace backoffice
