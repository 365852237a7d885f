#pragma once
// Bill numbers. A bill is numbered when it is first printed or, if it never
// was, when it is settled; once numbered it keeps its number for good. The
// number is the restaurant's prefix, optionally the financial-year label, and
// a running sequence that never reuses a number already on a bill.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "core/db.h"

namespace orders {

// "26-27" for the financial year (1 April to 31 March) holding the local
// date-time text "YYYY-MM-DD ...". An unreadable year counts as 2000, an
// unreadable month as one before April.
std::string financial_year_label(std::string_view local_time);

// The number for sequence `seq`: the prefix, then either the sequence
// zero-filled to 6 or, in per-year mode, the label, "/" and the sequence
// zero-filled to 5. A minus sign counts in the width; longer numbers are
// written in full, never cut.
std::string format_bill_no(std::string_view prefix, std::optional<std::string_view> year_label, std::int64_t seq);

// Gives the order its bill number and `billed_at` unless it has a number
// already, and stores the counters `bill_seq` (and `bill_fy` in per-year mode).
// Looks at no status. The caller holds the database lock and the transaction,
// so a failure later in the caller's work gives the number back. An unknown
// id fails with "Order {id} was not found."; a setting that cannot be read
// fails too, rather than numbering the bill from a default.
base::Status assign_bill_no(db::Connection& conn, std::int64_t order_id);

}  // namespace orders
