#include "core/pin.h"

#include <openssl/sha.h>

#include "base/json_parse.h"
#include "base/json_write.h"
#include "base/text.h"
#include "core/record.h"

namespace core::json_read {
namespace {
// `id` absent or null marks a new staff member; `permissions` may be left out.
const Record<User> kUser{"User",
                         {
                             optional<&User::id>("id"),
                             required<&User::name>("name"),
                             required<&User::role>("role"),
                             required<&User::active>("active"),
                             defaulted<&User::permissions>("permissions"),
                         }};
}  // namespace
}  // namespace core::json_read

namespace core {

namespace {
// Every stored hash depends on this prefix: it must never change.
constexpr std::string_view kPinSalt = "vormeka:";

constexpr const char* kUserByPinSql =
    "SELECT id, name, role, active, permissions FROM users WHERE pin_hash = ?1 AND active = 1 ORDER BY id LIMIT 1";
constexpr const char* kActiveUserSql =
    "SELECT id, name, role, active, permissions FROM users WHERE id = ?1 AND active = 1";
constexpr const char* kActiveOwnerSql =
    "SELECT COUNT(*) > 0 FROM users WHERE role = 'owner' AND active = 1 AND id IS NOT ?1";

// A row of id, name, role, active and permissions.
base::Result<User> user_row(db::Statement& row) {
  User u;
  u.id = TRY(row.get_int64(0));
  u.name = TRY(row.get_text(1));
  u.role = TRY(row.get_text(2));
  u.active = TRY(row.get_int64(3)) != 0;
  u.permissions = TRY(row.get_text(4));
  return u;
}

}  // namespace

// A stored "approve" text decides alone; without one the role's default
// holds, and of the roles below the owner only a manager approves.
bool may_approve(const User& user) {
  if (user.role == "owner") return true;
  const auto permissions = base::json_read::parse_json(user.permissions);
  if (permissions && permissions->is_object()) {
    auto approve = permissions->find("approve");
    if (approve != permissions->end() && approve->is_string()) return approve->get_ref<const std::string&>() == "allow";
  }
  return user.role == "manager";
}

std::string prefixed_sha256(std::string_view prefix, std::string_view text) {
  std::string input(prefix);
  input.append(text);
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
  return base::to_hex(digest);
}

std::string hash_pin(std::string_view pin) { return prefixed_sha256(kPinSalt, pin); }

base::Result<bool> has_active_owner(db::Connection& conn, std::optional<std::int64_t> except) {
  return db::query_bool(conn, kActiveOwnerSql, except);
}

base::Result<std::optional<User>> user_by_pin(db::Connection& conn, std::string_view pin) {
  return db::query_optional_row(conn, kUserByPinSql, user_row, hash_pin(base::trim(pin)));
}

base::Result<std::optional<User>> active_user(db::Connection& conn, std::int64_t id) {
  return db::query_optional_row(conn, kActiveUserSql, user_row, id);
}

base::Result<User> verify_approver(db::Connection& conn, std::string_view pin) {
  auto user = TRY(user_by_pin(conn, pin));
  if (!user) return base::fail("Wrong PIN.");
  if (!may_approve(*user)) return base::fail("This PIN cannot approve. Ask a manager.");
  return *user;
}

std::string user_json(const User& user) {
  // Text from the database is shown, never refused: bad bytes become U+FFFD.
  return base::write_json(json_read::write_record(json_read::kUser, user));
}

std::string users_json(const std::vector<User>& users) {
  OrderedJson list = OrderedJson::array();
  for (const auto& user : users) list.push_back(json_read::write_record(json_read::kUser, user));
  return base::write_json(list);
}

}  // namespace core

namespace core::json_read {

base::Result<User> Reader<User>::read_at(const base::json_read::Located& v) { return read_record(kUser, v); }

}  // namespace core::json_read
