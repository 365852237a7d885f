#pragma once
// The audit log: an append-only record of sensitive actions, who took them and
// who approved them, listed for the owner. Its one writer, which an approved
// action calls inside its own transaction, is core::insert_audit_entry.

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "core/audit_log.h"
#include "core/db.h"
#include "core/raw_json.h"

namespace backoffice {

// Entries recorded on the days `from` to `to` (year-month-day), newest first,
// keys in name order. With a `limit`, the audit_page instead.
base::Result<core::RawJson> list_audit(db::Connection& conn, const std::string& from, const std::string& to,
                                       std::optional<std::int64_t> limit = std::nullopt);

// The first `limit` of those entries and how many there are in all:
// {"counts": {action: entries, ...}, "more": entries not listed, "rows": [...]}.
base::Result<core::RawJson> audit_page(db::Connection& conn, const std::string& from, const std::string& to,
                                       std::int64_t limit);

}  // namespace backoffice
