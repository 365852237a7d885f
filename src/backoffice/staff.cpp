#include "backoffice/staff.h"

#include <algorithm>
#include <string_view>

#include "base/text.h"
#include "core/device_keys.h"
#include "core/settings.h"
#include "core/stored_values.h"

namespace backoffice {

namespace {

constexpr const char* kListUsersSql =
    "SELECT id, name, role, active, permissions FROM users ORDER BY active DESC, role, name, id";
constexpr const char* kIsActiveOwnerSql = "SELECT role = 'owner' FROM users WHERE id=?1 AND active=1";
constexpr const char* kPermissionsSql = "SELECT permissions FROM users WHERE id=?1";
constexpr const char* kIsOwnerSql = "SELECT role = 'owner' FROM users WHERE id=?1";
constexpr const char* kRoleSql = "SELECT role FROM users WHERE id=?1";
constexpr const char* kUserExistsSql = "SELECT id FROM users WHERE id=?1";
constexpr const char* kStoredRoleSql = "SELECT role, active FROM users WHERE id=?1";
constexpr const char* kPinTakenSql = "SELECT COUNT(*) FROM users WHERE pin_hash = ?1 AND id IS NOT ?2";
constexpr const char* kInsertUserSql =
    "INSERT INTO users (name, pin_hash, role, active, permissions) VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr const char* kUpdateUserSql = "UPDATE users SET name=?1, role=?2, active=?3, permissions=?4 WHERE id=?5";
constexpr const char* kUpdatePinSql = "UPDATE users SET pin_hash=?1 WHERE id=?2";
constexpr const char* kStoredPinHashSql = "SELECT pin_hash FROM users WHERE id=?1";

constexpr const char* kSetupDoneKey = "setup_done";

bool is_pin_shape(std::string_view pin) {
  return pin.size() >= 4 && pin.size() <= 6 &&
         std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct StoredRole {
  std::string role;
  bool active = false;
};

// An owner's PIN, role and active flag are the keys to the whole till: only
// the owner who signed in here may change them.
bool touches_owner_keys(db::Connection& conn, const core::User& user, std::string_view trimmed_pin) {
  if (!user.id) return false;
  auto stored = db::query_row(
      conn, kStoredRoleSql,
      [](db::Statement& row) -> base::Result<StoredRole> {
        return StoredRole{TRY(row.get_text(0)), TRY(row.get_bool(1))};
      },
      *user.id);
  if (!stored || stored->role != "owner") return false;
  return user.role != "owner" || user.active != stored->active || !trimmed_pin.empty();
}

// A new installation is set up before anyone can sign in: its first owner
// still has the build's default PIN, which the set-up replaces.
base::Result<bool> setup_pending(db::Connection& conn) { return core::setting_is(conn, kSetupDoneKey, "0"); }

bool signed_in_as_active_owner(db::Connection& conn, const SignedIn& signed_in) {
  const auto id = signed_in.user_id();
  return id && db::query_bool(conn, kIsActiveOwnerSql, *id).value_or(false);
}

}  // namespace

base::Result<std::vector<core::User>> list_users(db::Connection& conn) {
  auto stmt = TRY(conn.prepare(kListUsersSql));
  std::vector<core::User> users;
  while (TRY(stmt.step())) {
    core::User u;
    u.id = TRY(stmt.get_int64(0));
    u.name = TRY(stmt.get_text(1));
    u.role = TRY(stmt.get_text(2));
    u.active = TRY(stmt.get_bool(3));
    u.permissions = TRY(stmt.get_text(4));
    users.push_back(std::move(u));
  }
  return users;
}

base::Status require_staff_member(db::Connection& conn, std::int64_t user_id) {
  if (!TRY(db::query_optional_int64(conn, kUserExistsSql, user_id))) return base::not_found("Staff member", user_id);
  return {};
}

base::Result<UserSaved> upsert_user(db::Connection& conn, const SignedIn& signed_in, const core::User& user,
                                    const std::optional<std::string>& pin, std::optional<std::int64_t> editor_id) {
  if (std::ranges::find(core::kRoles, user.role) == std::end(core::kRoles)) {
    return base::fail("Unknown role.");
  }
  if (user.id) TRY(require_staff_member(conn, *user.id));

  // The page names the editor; it counts as an owner only when it is the one
  // who signed in (or the set-up is still running, before anyone can sign in),
  // and is still an active owner.
  const bool editor_is_owner = editor_id && (signed_in.user_id() == editor_id || TRY(setup_pending(conn))) &&
                               db::query_bool(conn, kIsActiveOwnerSql, *editor_id).value_or(false);

  // Stored differences belong to the role they were made against: a new role
  // starts from its own defaults, so a grant never rides along to it.
  std::string current_permissions;
  if (user.id && db::query_text(conn, kRoleSql, *user.id).value_or(user.role) == user.role) {
    current_permissions = db::query_text(conn, kPermissionsSql, *user.id).value_or("");
  }

  // Owners have every right, so their text is never read; anyone but an owner
  // keeps the permissions a staff member already has.
  std::string permissions;
  if (user.role != "owner") permissions = editor_is_owner ? user.permissions : current_permissions;

  if (user.role == "owner" && !editor_is_owner) {
    const bool already_owner = user.id && db::query_bool(conn, kIsOwnerSql, *user.id).value_or(false);
    if (!already_owner) return base::fail("Only the owner can make someone an owner.");
  }

  const std::string_view trimmed_pin = pin ? base::trim(*pin) : std::string_view();
  if (!editor_is_owner && touches_owner_keys(conn, user, trimmed_pin)) {
    return base::fail("Only the owner can change an owner's PIN or role.");
  }

  std::optional<std::string> pin_hash;
  if (!trimmed_pin.empty()) {
    if (!is_pin_shape(trimmed_pin)) return base::fail("PIN must be 4 to 6 digits.");
    pin_hash = core::hash_pin(trimmed_pin);
    // A deactivated member keeps the PIN reserved, so a returning member's PIN
    // never opens someone else's account.
    if (TRY(db::query_int64(conn, kPinTakenSql, *pin_hash, user.id)) > 0) {
      return base::fail("Another staff member already uses this PIN.");
    }
  } else if (!user.id) {
    return base::fail("Set a PIN for the new staff member.");
  }

  if (!user.id) {
    TRY(db::execute(conn, kInsertUserSql, user.name, *pin_hash, user.role, user.active, permissions));
    return UserSaved{};
  }

  if (!(user.role == "owner" && user.active)) {
    const bool owner_now = TRY(db::query_bool(conn, kIsOwnerSql, *user.id));
    if (owner_now && !TRY(core::has_active_owner(conn, *user.id))) return base::fail(core::kKeepActiveOwner);
  }
  // The devices that signed in as this member are served first on the
  // restaurant network only while the member may still sign in: making them
  // inactive gives their keys up. A new PIN leaves the keys theirs, so that
  // their phones and kitchen screens sign in with it at once, judged
  // against this member's count whatever else waits; a key lets nothing in
  // by itself.
  UserSaved saved;
  auto transaction = TRY(db::Transaction::begin(conn));
  TRY(db::execute(conn, kUpdateUserSql, user.name, user.role, user.active, permissions, *user.id));
  if (pin_hash && *pin_hash != TRY(db::query_text(conn, kStoredPinHashSql, *user.id))) {
    TRY(db::execute(conn, kUpdatePinSql, *pin_hash, *user.id));
    saved.pin_changed = *user.id;
  }
  TRY(core::give_up_device_keys_of_inactive_staff(conn));
  TRY(transaction.commit());
  return saved;
}

base::Status save_settings(db::Connection& conn, const SignedIn& signed_in, const core::json_read::TextMap& settings) {
  // Set-up mode lets an unsigned counter change the owner's PIN, so only the
  // owner may send a finished installation back into it.
  const auto setup_done = settings.find(kSetupDoneKey);
  if (setup_done != settings.end() && setup_done->second == "0" && !TRY(setup_pending(conn)) &&
      !signed_in_as_active_owner(conn, signed_in)) {
    return base::fail("Only the owner can start the first-run setup again.");
  }
  return core::save_settings(conn, settings);
}

}  // namespace backoffice
