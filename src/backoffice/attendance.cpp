#include "backoffice/attendance.h"

#include "backoffice/staff.h"
#include "core/settings.h"

namespace backoffice {

namespace {

constexpr const char* kOpenShiftSql =
    "SELECT id FROM attendance WHERE user_id=?1 AND check_out IS NULL ORDER BY id DESC LIMIT 1";
constexpr const char* kCloseShiftSql = "UPDATE attendance SET check_out = datetime('now','localtime') WHERE id=?1";
constexpr const char* kOpenNewShiftSql = "INSERT INTO attendance (user_id) VALUES (?1)";

constexpr const char* kListAttendanceSql =
    "SELECT a.id, a.user_id, u.name, u.role, a.check_in, a.check_out, "
    "CAST(ROUND((julianday(COALESCE(a.check_out, datetime('now','localtime'))) - julianday(a.check_in)) "
    "* 24 * 60) AS INTEGER) AS minutes "
    "FROM attendance a JOIN users u ON u.id = a.user_id "
    "WHERE date(a.check_in) BETWEEN ?1 AND ?2 "
    // A shift begun before midnight and not yet ended is still worked today:
    // without it a cashier on a night shift reads as "not clocked in", and
    // his "Start my shift" would end the shift instead.
    "OR (a.check_out IS NULL AND date(a.check_in) < ?1) "
    "ORDER BY a.check_in DESC, a.id DESC";

}  // namespace

core::Result<std::string> check_in_out(db::Connection& conn, std::int64_t user_id) {
  TRY(require_staff_member(conn, user_id));
  if (auto open = TRY(db::query_optional_int64(conn, kOpenShiftSql, user_id))) {
    TRY(db::execute(conn, kCloseShiftSql, *open));
    return std::string("out");
  }
  TRY(db::execute(conn, kOpenNewShiftSql, user_id));
  return std::string("in");
}

core::Result<nlohmann::json> list_attendance(db::Connection& conn, const std::string& from, const std::string& to) {
  const db::Value params[] = {from, to};
  return nlohmann::json(TRY(core::query_json(conn, kListAttendanceSql, params)));
}


core::Result<std::string> check_in_out(core::AppState& state, std::int64_t user_id) {
  auto locked = state.lock();
  return check_in_out(locked.db(), user_id);
}

core::Result<nlohmann::json> list_attendance(core::AppState& state, const std::string& from, const std::string& to) {
  auto locked = state.lock();
  return list_attendance(locked.db(), from, to);
}

}  // namespace backoffice
