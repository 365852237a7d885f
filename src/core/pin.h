#pragma once
// Staff PINs: the database keeps only a salted SHA-256 hash, and staff are found
// by hashing what they type.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db.h"
#include "core/json_read.h"

namespace core {

// A staff member as the rest of the system exchanges it.
struct User {
  std::optional<std::int64_t> id;
  std::string name;
  std::string role;  // owner, manager, cashier or captain
  bool active = true;
  std::string permissions;  // JSON object text; empty = the role's defaults
};

// Lower-case hex SHA-256 of `prefix` followed by `text`: the one hash of the
// secrets staff and their devices hold.
std::string prefixed_sha256(std::string_view prefix, std::string_view text);
// Lower-case hex SHA-256 of the fixed prefix followed by the PIN, unchanged.
std::string hash_pin(std::string_view pin);
// The active staff member whose PIN this is (trimmed of Unicode white space);
// nothing for a wrong PIN, the error on a database failure (which is not a
// wrong PIN). When several active members share the PIN, the lowest id wins.
base::Result<std::optional<User>> user_by_pin(db::Connection& conn, std::string_view pin);
// The active staff member of `id`; nothing for an id that names no one, or
// someone no longer active.
base::Result<std::optional<User>> active_user(db::Connection& conn, std::int64_t id);
// Whether `user` may approve a second member's action, as their role and
// stored permissions say: an owner always, and a manager unless told not to.
bool may_approve(const User& user);
// The staff member who owns the PIN, when they may approve a second member's
// action: the approval box asks it, and so does every approved action as it
// is written.
base::Result<User> verify_approver(db::Connection& conn, std::string_view pin);

// The till keeps at least one active owner: only an owner may change an
// owner or run the set-up again, so without one nobody could. The sentence of
// a change refused for it.
inline constexpr const char* kKeepActiveOwner = "Keep at least one active owner.";
// Whether an active owner other than `except` (when given) is stored.
base::Result<bool> has_active_owner(db::Connection& conn, std::optional<std::int64_t> except = std::nullopt);

// The JSON object of one staff member, keys in the order the page and the
// network apps expect: id, name, role, active, permissions. Never the PIN.
std::string user_json(const User& user);
// A JSON array of such objects.
std::string users_json(const std::vector<User>& users);

}  // namespace core

namespace core::json_read {
// `id` absent or null marks a new staff member; `permissions` may be left out.
template <>
struct Reader<User> : RecordReader<User> {
  static base::Result<User> read_at(const base::json_read::Located& v);
};
}  // namespace core::json_read
