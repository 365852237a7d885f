#pragma once
// The audit log's one writer, and the approval that an approvable action
// carries to it. Such an action writes its own entry inside its own
// transaction: the log then holds one line for every action that happened
// and none for one that did not, whatever becomes of the page meanwhile.

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "core/db.h"
#include "core/json_read.h"

namespace core {

struct AuditInput {
  std::string action;
  std::optional<std::int64_t> order_id = std::nullopt;
  std::optional<std::int64_t> amount = std::nullopt;  // none = 0
  std::optional<std::string> detail = std::nullopt;   // none = empty
  std::optional<std::int64_t> user_id = std::nullopt;
  std::optional<std::int64_t> approved_by = std::nullopt;
};

base::Status insert_audit_entry(db::Connection& conn, const AuditInput& entry);

// Who takes an approvable action, and the proof of who approved it: the
// approver's own PIN, checked again when the action is written, so that no
// caller can put a manager's name to an action that manager never saw. No
// PIN: no approval was asked, and the acting member answers for the action.
struct Approval {
  std::optional<std::int64_t> user_id;
  std::optional<std::string> approver_pin;
};

// Writes `entry` as approved: by the acting member of `approval`, approved by
// the owner of its PIN (or by the acting member). Refuses a PIN that is wrong
// or cannot approve with verify_approver's sentences. Call it inside the
// action's transaction, so that a refusal or a failed write undoes the action.
base::Status record_approved(db::Connection& conn, const Approval& approval, AuditInput entry);

}  // namespace core

namespace core::json_read {
// {"userId": id or null, "approverPin": text or null}; both may be left out.
template <>
struct Reader<Approval> : RecordReader<Approval> {
  static base::Result<Approval> read_at(const base::json_read::Located& v);
};
}  // namespace core::json_read
