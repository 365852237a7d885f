/*
 * Reads an Approval from JSON and writes audit entries on the caller's connection, opening no
 * transaction of its own.
 */
#include "core/audit_log.h"

#include "core/pin.h"
#include "core/record.h"

namespace core::json_read {
namespace {
// Only read: the PIN is never written anywhere.
const Record<Approval> kApproval{"Approval",
                                 {
                                     optional<&Approval::user_id, Written::No>("userId"),
                                     optional<&Approval::approver_pin, Written::No>("approverPin"),
                                 }};
}  // namespace

base::Result<Approval> Reader<Approval>::read_at(const base::json_read::Located& v) {
  return read_record(kApproval, v);
}

}  // namespace core::json_read

namespace core {

namespace {
constexpr const char* kInsertAuditSql =
    "INSERT INTO audit_log (action, order_id, amount, detail, user_id, approved_by) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
}  // namespace

base::Status insert_audit_entry(db::Connection& conn, const AuditInput& entry) {
  // A missing amount is stored as 0 and a missing detail as empty text.
  return db::execute(conn, kInsertAuditSql, entry.action, entry.order_id, entry.amount.value_or(0),
                     entry.detail.value_or(""), entry.user_id, entry.approved_by);
}

base::Status record_approved(db::Connection& conn, const Approval& approval, AuditInput entry) {
  entry.user_id = approval.user_id;
  // The acting member is the default approver, replaced only when a PIN is given: member 7 alone
  // is logged as 7 and 7, with member 2's PIN as 7 and 2. A refused PIN returns before anything is
  // inserted.
  entry.approved_by = approval.user_id;
  if (approval.approver_pin) entry.approved_by = TRY(verify_approver(conn, *approval.approver_pin)).id;
  return insert_audit_entry(conn, entry);
}

}  // namespace core
