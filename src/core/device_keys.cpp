/*
 * Makes random device keys and stores them in device_keys as prefixed hashes tied to a staff
 * member. The database functions take and return the hash, so a caller holding a raw key passes it
 * through hash_device_key first. Touching a key renews its last_used, which decides both whether
 * it counts as in use and when it expires. Expired rows are deleted only when device_keys_in_use
 * runs.
 */
#include "core/device_keys.h"

#include <fmt/format.h>

#include "base/secret.h"
#include "core/pin.h"

namespace core {

namespace {

// Every stored hash depends on this prefix: it must never change.
constexpr std::string_view kKeyHashPrefix = "lumvaro-device:";
constexpr std::size_t kKeyBytes = 32;

// The join hides a key as soon as its user is inactive, even while its row is still stored. The
// age of last_used is not checked here.
constexpr const char* kKeyStaffSql =
    "SELECT k.user_id FROM device_keys AS k JOIN users AS u ON u.id = k.user_id AND u.active = 1 "
    "WHERE k.key_hash = ?1";
// A row that breaks a uniqueness rule is skipped without an error, and the existing row keeps its
// user_id.
constexpr const char* kInsertKeySql = "INSERT OR IGNORE INTO device_keys (user_id, key_hash) VALUES (?1, ?2)";
constexpr const char* kKeysOfStaffSql =
    "SELECT key_hash, last_used, last_used >= datetime('now','localtime',?2) FROM device_keys WHERE user_id = ?1 "
    "ORDER BY id";
constexpr const char* kDeleteStaffKeySql = "DELETE FROM device_keys WHERE key_hash = ?1 AND user_id = ?2";
constexpr const char* kTouchKeySql =
    "UPDATE device_keys SET last_used = datetime('now','localtime') WHERE key_hash = ?1";
constexpr const char* kGiveUpInactiveSql =
    "DELETE FROM device_keys WHERE user_id NOT IN (SELECT id FROM users WHERE active = 1)";
constexpr const char* kGiveUpUnusedSql = "DELETE FROM device_keys WHERE last_used < datetime('now','localtime',?1)";
constexpr const char* kKeysInUseSql = "SELECT key_hash, user_id FROM device_keys ORDER BY id";

}  // namespace

base::Result<std::string> make_device_key() { return base::random_hex(kKeyBytes); }

std::string hash_device_key(std::string_view key) { return prefixed_sha256(kKeyHashPrefix, key); }

base::Result<std::optional<std::int64_t>> device_key_staff(db::Connection& conn, std::string_view hash) {
  return db::query_optional_int64(conn, kKeyStaffSql, hash);
}

base::Result<std::vector<HeldKey>> device_keys_of(db::Connection& conn, std::int64_t staff) {
  auto stmt = TRY(conn.prepare(kKeysOfStaffSql));
  // With a count of 5 the modifier is "-5 minutes": at 12:00:00, a last_used of 11:55:00 still
  // counts as in use.
  TRY(stmt.bind_all(staff, fmt::format("-{} minutes", kDeviceKeyInUse.count())));
  std::vector<HeldKey> keys;
  while (TRY(stmt.step()))
    keys.push_back(HeldKey{TRY(stmt.get_text(0)), TRY(stmt.get_text(1)), TRY(stmt.get_int64(2)) != 0});
  return keys;
}

base::Status keep_device_key(db::Connection& conn, std::int64_t staff, std::string_view hash,
                             const std::vector<std::string>& giving_up) {
  // An early return from a failed step rolls back the deletes, so the old keys survive when the
  // new one cannot be stored.
  auto transaction = TRY(db::Transaction::begin(conn));
  for (const std::string& old : giving_up) TRY(db::execute(conn, kDeleteStaffKeySql, old, staff));
  TRY(db::execute(conn, kInsertKeySql, staff, hash));
  return transaction.commit();
}

base::Status touch_device_key(db::Connection& conn, std::string_view hash) {
  return db::execute(conn, kTouchKeySql, hash);
}

base::Status give_up_device_keys_of_inactive_staff(db::Connection& conn) { return conn.exec(kGiveUpInactiveSql); }

base::Result<std::vector<DeviceKey>> device_keys_in_use(db::Connection& conn) {
  // Both deletes must come before the read, or the list would include expired keys and those of
  // inactive staff.
  TRY(db::execute(conn, kGiveUpUnusedSql, fmt::format("-{} days", kDeviceKeyLifeDays)));
  TRY(give_up_device_keys_of_inactive_staff(conn));
  auto stmt = TRY(conn.prepare(kKeysInUseSql));
  std::vector<DeviceKey> keys;
  while (TRY(stmt.step())) keys.push_back(DeviceKey{TRY(stmt.get_text(0)), TRY(stmt.get_int64(1))});
  return keys;
}

}  // namespace core
