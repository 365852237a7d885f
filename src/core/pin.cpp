#include "core/pin.h"

#include <openssl/sha.h>

#include "base/text.h"
#include "base/json_write.h"

namespace core {

namespace {
// Every stored hash depends on this prefix: it must never change.
constexpr std::string_view kPinSalt = "vormeka:";

constexpr const char* kUserByPinSql =
    "SELECT id, name, role, active, permissions FROM users WHERE pin_hash = ?1 AND active = 1 ORDER BY id LIMIT 1";
}  // namespace

std::string hash_pin(std::string_view pin) {
  std::string input(kPinSalt);
  input.append(pin);
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
  return to_hex(digest);
}

std::optional<User> user_by_pin(db::Connection& conn, std::string_view pin) {
  auto user = db::query_row(
      conn, kUserByPinSql,
      [](db::Statement& row) -> Result<User> {
        User u;
        u.id = TRY(row.get_int64(0));
        u.name = TRY(row.get_text(1));
        u.role = TRY(row.get_text(2));
        u.active = TRY(row.get_int64(3)) != 0;
        u.permissions = TRY(row.get_text(4));
        return u;
      },
      hash_pin(trim(pin)));
  if (!user) return std::nullopt;
  return *user;
}

std::string user_json(const User& user) {
  nlohmann::ordered_json out;
  out["id"] = user.id ? nlohmann::ordered_json(*user.id) : nlohmann::ordered_json(nullptr);
  out["name"] = user.name;
  out["role"] = user.role;
  out["active"] = user.active;
  out["permissions"] = user.permissions;
  // Text from the database is shown, never refused: bad bytes become U+FFFD.
  return write_json(out);
}

}  // namespace core

namespace core::json_read {

Result<User> Reader<User>::read(const json& v) {
  return read_record<User>("User", v, field("id", &User::id), field("name", &User::name),
                           field("role", &User::role), field("active", &User::active),
                           defaulted("permissions", &User::permissions));
}

}  // namespace core::json_read
