#pragma once
// The accountant's rows: one per settled bill of a range of dates, with the
// bill's amounts and its payments summed per mode. The page builds the
// accounting-package vouchers and the GST registers from them. It only reads.

#include <string>

#include "base/result.h"
#include "core/db.h"
#include "core/raw_json.h"

namespace backoffice {

// Paid bills (free and credit bills included, marked by isNc and isCredit)
// created on the dates `from` to `to`, in the order they were created. `pays`
// is the text of a JSON object from payment mode to paise; dues received
// later on a credit bill show only in creditPaid. Written straight to JSON
// text, keys in name order: a year is 100,000 rows.
base::Result<core::RawJson> accounts_export(db::Connection& conn, const std::string& from, const std::string& to);

}  // namespace backoffice
