#include "core/device_keys.h"

#include <fmt/format.h>

#include "base/secret.h"
#include "core/pin.h"

namespace core {

namespace {

// Every stored hash depends on this prefix: it must never change.
constexpr std::string_view kKeyHashPrefix = "lumvaro-device:";
constexpr std::size_t kKeyBytes = 32;

constexpr const char* kKeyStaffSql =
    "SELECT k.user_id FROM device_keys AS k JOIN users AS u ON u.id = k.user_id AND u.active = 1 "
    "WHERE k.key_hash = ?1";
constexpr const char* kInsertKeySql = "INSERT OR IGNORE INTO device_keys (user_id, key_hash) VALUES (?1, ?2)";
// The staff member's keys past the cap, the least recently used first to go.
constexpr const char* kKeysBeyondCapSql =
    "SELECT key_hash FROM device_keys WHERE user_id = ?1 ORDER BY last_used DESC, id DESC LIMIT -1 OFFSET ?2";
constexpr const char* kDeleteKeySql = "DELETE FROM device_keys WHERE key_hash = ?1";
constexpr const char* kTouchKeySql =
    "UPDATE device_keys SET last_used = datetime('now','localtime') WHERE key_hash = ?1";
constexpr const char* kGiveUpInactiveSql =
    "DELETE FROM device_keys WHERE user_id NOT IN (SELECT id FROM users WHERE active = 1)";
constexpr const char* kGiveUpStaffSql = "DELETE FROM device_keys WHERE user_id = ?1";
constexpr const char* kGiveUpUnusedSql = "DELETE FROM device_keys WHERE last_used < datetime('now','localtime',?1)";
constexpr const char* kKeysInUseSql = "SELECT key_hash, user_id FROM device_keys ORDER BY id";

}  // namespace

base::Result<std::string> make_device_key() { return base::random_hex(kKeyBytes); }

std::string hash_device_key(std::string_view key) { return prefixed_sha256(kKeyHashPrefix, key); }

base::Result<std::optional<std::int64_t>> device_key_staff(db::Connection& conn, std::string_view hash) {
  return db::query_optional_int64(conn, kKeyStaffSql, hash);
}

base::Result<std::vector<std::string>> keep_device_key(db::Connection& conn, std::int64_t staff,
                                                       std::string_view hash) {
  auto transaction = TRY(db::Transaction::begin(conn));
  TRY(db::execute(conn, kInsertKeySql, staff, hash));
  std::vector<std::string> given_up;
  {
    auto stmt = TRY(conn.prepare(kKeysBeyondCapSql));
    TRY(stmt.bind_all(staff, static_cast<std::int64_t>(kDeviceKeysPerStaff)));
    while (TRY(stmt.step())) given_up.push_back(TRY(stmt.get_text(0)));
  }
  for (const std::string& old : given_up) TRY(db::execute(conn, kDeleteKeySql, old));
  TRY(transaction.commit());
  return given_up;
}

base::Status touch_device_key(db::Connection& conn, std::string_view hash) {
  return db::execute(conn, kTouchKeySql, hash);
}

base::Status give_up_device_keys_of_inactive_staff(db::Connection& conn) { return conn.exec(kGiveUpInactiveSql); }

base::Status give_up_device_keys(db::Connection& conn, std::int64_t staff) {
  return db::execute(conn, kGiveUpStaffSql, staff);
}

base::Result<std::vector<DeviceKey>> device_keys_in_use(db::Connection& conn) {
  TRY(db::execute(conn, kGiveUpUnusedSql, fmt::format("-{} days", kDeviceKeyLifeDays)));
  TRY(give_up_device_keys_of_inactive_staff(conn));
  auto stmt = TRY(conn.prepare(kKeysInUseSql));
  std::vector<DeviceKey> keys;
  while (TRY(stmt.step())) keys.push_back(DeviceKey{TRY(stmt.get_text(0)), TRY(stmt.get_int64(1))});
  return keys;
}

}  // namespace core
