#pragma once
// The audit log: an append-only record of sensitive actions, who took them and
// who approved them. The page decides what to record.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "core/app_state.h"
#include "core/db.h"

namespace backoffice {

struct AuditInput {
  std::string action;
  std::optional<std::int64_t> order_id = std::nullopt;
  std::optional<std::int64_t> amount = std::nullopt;  // none = 0
  std::optional<std::string> detail = std::nullopt;  // none = empty
  std::optional<std::int64_t> user_id = std::nullopt;
  std::optional<std::int64_t> approved_by = std::nullopt;
};

core::Status insert_audit_entry(db::Connection& conn, const AuditInput& entry);
// Entries recorded on the days `from` to `to` (year-month-day), newest first.
core::Result<nlohmann::json> list_audit(db::Connection& conn, const std::string& from, const std::string& to);

// The commands: each holds the database lock for the whole of its work.
core::Status insert_audit_entry(core::AppState& state, const AuditInput& entry);
core::Result<nlohmann::json> list_audit(core::AppState& state, const std::string& from, const std::string& to);

}  // namespace backoffice
