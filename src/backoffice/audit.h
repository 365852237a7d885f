#pragma once
// The audit log: an append-only record of sensitive actions, who took them and
// who approved them. The page decides what to record.

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "core/db.h"
#include "core/raw_json.h"

namespace backoffice {

struct AuditInput {
  std::string action;
  std::optional<std::int64_t> order_id = std::nullopt;
  std::optional<std::int64_t> amount = std::nullopt;  // none = 0
  std::optional<std::string> detail = std::nullopt;   // none = empty
  std::optional<std::int64_t> user_id = std::nullopt;
  std::optional<std::int64_t> approved_by = std::nullopt;
};

base::Status insert_audit_entry(db::Connection& conn, const AuditInput& entry);
// Entries recorded on the days `from` to `to` (year-month-day), newest first,
// keys in name order. With a `limit`, the audit_page instead.
base::Result<core::RawJson> list_audit(db::Connection& conn, const std::string& from, const std::string& to,
                                       std::optional<std::int64_t> limit = std::nullopt);

// The first `limit` of those entries and how many there are in all:
// {"counts": {action: entries, ...}, "more": entries not listed, "rows": [...]}.
base::Result<core::RawJson> audit_page(db::Connection& conn, const std::string& from, const std::string& to,
                                       std::int64_t limit);

}  // namespace backoffice
