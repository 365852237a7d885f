#include "backoffice/attendance.h"

#include "backoffice/staff.h"
#include "core/record.h"

namespace backoffice {
namespace {
// One shift of a staff member.
struct Shift {
  std::string check_in;
  std::optional<std::string> check_out;
  std::int64_t id = 0;
  std::optional<std::int64_t> minutes;  // worked so far for a shift not yet ended
  std::string name;
  std::string role;
  std::int64_t user_id = 0;
};
}  // namespace
}  // namespace backoffice

namespace core::json_read {
namespace {
using backoffice::Shift;
// Only written; keys in name order, as the page has always had them.
const Record<Shift> kShift{"Shift",
                           {
                               required<&Shift::check_in>("checkIn"),
                               optional<&Shift::check_out>("checkOut"),
                               required<&Shift::id>("id"),
                               optional<&Shift::minutes>("minutes"),
                               required<&Shift::name>("name"),
                               required<&Shift::role>("role"),
                               required<&Shift::user_id>("userId"),
                           }};
}  // namespace
}  // namespace core::json_read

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

base::Result<std::string> check_in_out(db::Connection& conn, std::int64_t user_id) {
  TRY(require_staff_member(conn, user_id));
  if (auto open = TRY(db::query_optional_int64(conn, kOpenShiftSql, user_id))) {
    TRY(db::execute(conn, kCloseShiftSql, *open));
    return std::string("out");
  }
  TRY(db::execute(conn, kOpenNewShiftSql, user_id));
  return std::string("in");
}

base::Result<core::RawJson> list_attendance(db::Connection& conn, const std::string& from, const std::string& to) {
  auto stmt = TRY(conn.prepare(kListAttendanceSql));
  TRY(stmt.bind_all(from, to));
  core::OrderedJson list = core::OrderedJson::array();
  while (TRY(stmt.step())) {
    const Shift shift{TRY(stmt.get_text(4)),      TRY(stmt.get_opt_text(5)), TRY(stmt.get_int64(0)),
                      TRY(stmt.get_opt_int64(6)), TRY(stmt.get_text(2)),     TRY(stmt.get_text(3)),
                      TRY(stmt.get_int64(1))};
    list.push_back(core::json_read::write_record(core::json_read::kShift, shift));
  }
  return core::RawJson{base::write_json(list)};
}

}  // namespace backoffice
