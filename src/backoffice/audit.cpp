#include "backoffice/audit.h"

#include "core/settings.h"

namespace backoffice {

namespace {

constexpr const char* kInsertAuditSql =
    "INSERT INTO audit_log (action, order_id, amount, detail, user_id, approved_by) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)";

// The ids carry no foreign keys: an entry outlives its staff member or order,
// and then lists null names.
constexpr const char* kListAuditSql =
    "SELECT a.id, a.created_at, a.action, a.order_id, o.bill_no, a.amount, a.detail, "
    "u.name AS user_name, ap.name AS approved_by_name "
    "FROM audit_log a "
    "LEFT JOIN users u ON u.id = a.user_id "
    "LEFT JOIN users ap ON ap.id = a.approved_by "
    "LEFT JOIN orders o ON o.id = a.order_id "
    "WHERE date(a.created_at) BETWEEN ?1 AND ?2 "
    "ORDER BY a.id DESC";

}  // namespace

core::Status insert_audit_entry(db::Connection& conn, const AuditInput& entry) {
  return db::execute(conn, kInsertAuditSql, entry.action, entry.order_id, entry.amount.value_or(0),
                     entry.detail.value_or(""), entry.user_id, entry.approved_by);
}

core::Result<nlohmann::json> list_audit(db::Connection& conn, const std::string& from, const std::string& to) {
  const db::Value params[] = {from, to};
  return nlohmann::json(TRY(core::query_json(conn, kListAuditSql, params)));
}


core::Status insert_audit_entry(core::AppState& state, const AuditInput& entry) {
  auto locked = state.lock();
  return insert_audit_entry(locked.db(), entry);
}

core::Result<nlohmann::json> list_audit(core::AppState& state, const std::string& from, const std::string& to) {
  auto locked = state.lock();
  return list_audit(locked.db(), from, to);
}

}  // namespace backoffice
