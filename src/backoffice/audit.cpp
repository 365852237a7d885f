#include "backoffice/audit.h"

#include <algorithm>

#include "base/text.h"
#include "core/json_rows.h"
#include "core/record.h"

namespace backoffice {
namespace {
// One entry of a page of the audit log.
struct AuditEntry {
  std::string action;
  std::int64_t amount = 0;
  std::optional<std::string> approved_by_name;
  std::optional<std::string> bill_no;
  std::string created_at;
  std::string detail;
  std::int64_t id = 0;
  std::optional<std::int64_t> order_id;
  std::optional<std::string> user_name;
};
}  // namespace
}  // namespace backoffice

namespace core::json_read {
namespace {
using backoffice::AuditEntry;
// Only written; keys in name order, the order of the whole list's rows.
const Record<AuditEntry> kAuditEntry{"AuditEntry",
                                     {
                                         required<&AuditEntry::action>("action"),
                                         required<&AuditEntry::amount>("amount"),
                                         optional<&AuditEntry::approved_by_name>("approvedByName"),
                                         optional<&AuditEntry::bill_no>("billNo"),
                                         required<&AuditEntry::created_at>("createdAt"),
                                         required<&AuditEntry::detail>("detail"),
                                         required<&AuditEntry::id>("id"),
                                         optional<&AuditEntry::order_id>("orderId"),
                                         optional<&AuditEntry::user_name>("userName"),
                                     }};
}  // namespace
}  // namespace core::json_read

namespace backoffice {

namespace {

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

base::Result<core::RawJson> audit_page(db::Connection& conn, const std::string& from, const std::string& to,
                                       std::int64_t limit) {
  limit = std::max<std::int64_t>(limit, 1);
  // One snapshot for the rows and the counts, whatever the till writes meanwhile.
  std::optional<db::Transaction> tx;
  if (conn.is_open() && sqlite3_get_autocommit(conn.raw())) tx.emplace(TRY(db::Transaction::begin(conn)));
  core::OrderedJson rows = core::OrderedJson::array();
  {
    auto stmt = TRY(conn.prepare(kAuditPageSql));
    TRY(stmt.bind_all(from, to, limit));
    while (TRY(stmt.step())) {
      const AuditEntry entry{TRY(stmt.get_text(2)),     TRY(stmt.get_int64(5)),     TRY(stmt.get_opt_text(8)),
                             TRY(stmt.get_opt_text(4)), TRY(stmt.get_text(1)),      TRY(stmt.get_text(6)),
                             TRY(stmt.get_int64(0)),    TRY(stmt.get_opt_int64(3)), TRY(stmt.get_opt_text(7))};
      rows.push_back(core::json_read::write_record(core::json_read::kAuditEntry, entry));
    }
  }
  // Counted in a sorted object: an action's text is written once, however
  // it is spelt in bytes.
  nlohmann::json counts = nlohmann::json::object();
  std::int64_t total = 0;
  {
    auto stmt = TRY(conn.prepare(kAuditCountsSql));
    TRY(stmt.bind_all(from, to));
    while (TRY(stmt.step())) {
      const std::int64_t count = TRY(stmt.get_int64(1));
      counts[base::utf8_lossy(TRY(stmt.get_text(0)))] = count;
      total += count;
    }
  }
  if (tx) TRY(tx->commit());
  const auto more = total - static_cast<std::int64_t>(rows.size());
  core::OrderedJson page = core::OrderedJson::object();
  page["counts"] = core::OrderedJson(counts);
  page["more"] = more;
  page["rows"] = std::move(rows);
  return core::RawJson{base::write_json(page)};
}

base::Result<core::RawJson> list_audit(db::Connection& conn, const std::string& from, const std::string& to,
                                       std::optional<std::int64_t> limit) {
  if (limit) return audit_page(conn, from, to, *limit);
  // A year of entries is tens of thousands of rows: written straight to text.
  const db::Value params[] = {from, to};
  return core::RawJson{TRY(core::query_json_text(conn, kListAuditSql, params))};
}

}  // namespace backoffice
