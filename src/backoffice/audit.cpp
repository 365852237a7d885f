#include "backoffice/audit.h"

#include <algorithm>

#include "base/json_write.h"
#include "base/text.h"
#include "core/json_rows.h"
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
// The newest entries first, read backwards until the page is full (the +
// keeps SQLite from sorting the whole range first).
constexpr const char* kAuditPageSql =
    "SELECT a.id, a.created_at, a.action, a.order_id, o.bill_no, a.amount, a.detail, "
    "u.name AS user_name, ap.name AS approved_by_name "
    "FROM audit_log a "
    "LEFT JOIN users u ON u.id = a.user_id "
    "LEFT JOIN users ap ON ap.id = a.approved_by "
    "LEFT JOIN orders o ON o.id = a.order_id "
    "WHERE +date(a.created_at) BETWEEN ?1 AND ?2 "
    "ORDER BY a.id DESC LIMIT ?3";
constexpr const char* kAuditCountsSql =
    "SELECT action, COUNT(*) FROM audit_log WHERE date(created_at) BETWEEN ?1 AND ?2 GROUP BY action ORDER BY action";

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

core::Result<nlohmann::json> audit_page(db::Connection& conn, const std::string& from, const std::string& to,
                                        std::int64_t limit) {
  limit = std::max<std::int64_t>(limit, 1);
  // One snapshot for the rows and the counts, whatever the till writes meanwhile.
  std::optional<db::Transaction> tx;
  if (conn.is_open() && sqlite3_get_autocommit(conn.raw())) tx.emplace(TRY(db::Transaction::begin(conn)));
  const db::Value params[] = {from, to, limit};
  auto rows = TRY(core::query_json(conn, kAuditPageSql, params));
  nlohmann::json counts = nlohmann::json::object();
  std::int64_t total = 0;
  {
    auto stmt = TRY(conn.prepare(kAuditCountsSql));
    TRY(stmt.bind_all(from, to));
    while (TRY(stmt.step())) {
      const std::int64_t count = TRY(stmt.get_int64(1));
      counts[core::utf8_lossy(TRY(stmt.get_text(0)))] = count;
      total += count;
    }
  }
  if (tx) TRY(tx->commit());
  const auto more = total - static_cast<std::int64_t>(rows.size());
  return nlohmann::json{{"rows", std::move(rows)}, {"more", more}, {"counts", std::move(counts)}};
}

core::Result<core::RawJson> list_audit(core::AppState& state, const std::string& from, const std::string& to,
                                       std::optional<std::int64_t> limit) {
  auto reading = state.read();
  if (limit) return core::RawJson{core::write_json(TRY(audit_page(reading.db(), from, to, *limit)))};
  // A year of entries is tens of thousands of rows: written straight to text.
  const db::Value params[] = {from, to};
  return core::RawJson{TRY(core::query_json_text(reading.db(), kListAuditSql, params))};
}

}  // namespace backoffice
