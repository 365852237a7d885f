#include "safety/restore.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <fstream>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/text.h"
#include "core/migrate.h"
#include "core/settings.h"
#include "safety/backup.h"
#include "safety/temp_file.h"

namespace safety {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCoreTablesSql =
    "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('settings','orders','items')";
constexpr const char* kQuickCheckSql = "PRAGMA quick_check(1)";
constexpr const char* kUserVersionSql = "PRAGMA user_version";
constexpr const char* kPageSizeSql = "PRAGMA page_size";
constexpr const char* kSchemaObjectsSql = "SELECT type, name FROM sqlite_master ORDER BY type, name";
constexpr const char* kPrepareCopySql = "PRAGMA journal_mode = DELETE; PRAGMA foreign_keys = ON;";

constexpr int kPagesPerStep = 100;
constexpr int kBusyTries = 3;
constexpr auto kBusyPause = std::chrono::milliseconds(100);

struct SchemaObject {
  std::string type;
  std::string name;
  auto operator<=>(const SchemaObject&) const = default;
};

struct OurSchema {
  std::set<SchemaObject> objects;
  std::int64_t version = 0;
};

core::Result<std::set<SchemaObject>> schema_objects(db::Connection& conn) {
  auto stmt = TRY(conn.prepare(kSchemaObjectsSql));
  std::set<SchemaObject> objects;
  while (TRY(stmt.step())) objects.insert({TRY(stmt.get_text(0)), TRY(stmt.get_text(1))});
  return objects;
}

// What our own schema set-up makes, learned from a fresh database in memory,
// so the check can never fall behind the schema.
const core::Result<OurSchema>& our_schema() {
  static const core::Result<OurSchema> schema = []() -> core::Result<OurSchema> {
    auto conn = TRY(db::Connection::open(":memory:"));
    TRY(core::migrate_db(conn));
    OurSchema ours;
    ours.objects = TRY(schema_objects(conn));
    ours.version = TRY(db::query_int64(conn, kUserVersionSql));
    return ours;
  }();
  return schema;
}

// A database file whose header asks for a WAL journal is read through one;
// the copy has none, so it is marked as the plain file it is, and a
// read-only connection can open it without making journal files.
core::Status leave_wal_mode(const fs::path& copy) {
  std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
  std::array<char, 20> head{};
  if (!file.read(head.data(), head.size())) return {};
  if (std::string_view(head.data(), 16) != std::string_view("SQLite format 3\0", 16)) return {};
  if (head[18] != 2 || head[19] != 2) return {};
  file.seekp(18);
  const char legacy[2] = {1, 1};
  if (!file.write(legacy, 2).flush()) return core::fail("The backup file could not be prepared.");
  return {};
}

// The checks a file must pass before it may replace anything: one of our
// databases, sound, not newer than this program, and holding nothing our
// schema does not make (a trigger or view of its own would run inside ours).
// Answers the restaurant name it holds.
core::Result<std::string> check_copy(const fs::path& copy) {
  auto conn = db::Connection::open_read_only(copy);
  if (!conn) return core::fail(kNotABackup);
  auto core_tables = db::query_int64(*conn, kCoreTablesSql);
  // A file cut short or overwritten is one of ours gone bad, and is named so.
  if (!core_tables && conn->error_code() == SQLITE_CORRUPT) return core::fail(kBackupDamaged);
  if (!core_tables || *core_tables != 3) return core::fail(kNotABackup);
  auto check = db::query_text(*conn, kQuickCheckSql);
  if (!check || *check != "ok") return core::fail(kBackupDamaged);
  const OurSchema& ours = TRY(our_schema());
  auto version = db::query_int64(*conn, kUserVersionSql);
  if (!version) return core::fail(kBackupDamaged);
  if (*version > ours.version) return core::fail(kBackupTooNew);
  auto objects = schema_objects(*conn);
  if (!objects) return core::fail(kBackupDamaged);
  for (const SchemaObject& object : *objects) {
    if (!ours.objects.contains(object)) return core::fail(kNotABackup);
  }
  return core::get_setting(*conn, "restaurant_name");
}

// Brings the copy to our schema and to the live database's page size (the
// online backup cannot change the page size of a database in WAL mode).
core::Status prepare_copy(const fs::path& copy, std::int64_t live_page_size) {
  auto conn = TRY(db::Connection::open(copy));
  TRY(conn.exec(kPrepareCopySql));
  if (TRY(db::query_int64(conn, kPageSizeSql)) != live_page_size) {
    TRY(conn.exec(fmt::format("PRAGMA page_size = {}; VACUUM;", live_page_size)));
  }
  TRY(core::migrate_db(conn));
  conn.close();
  return {};
}

// What stays this PC's own through a restore: the account secret (when this
// PC has one), where its backups go and how many it keeps.
struct CarriedSettings {
  std::vector<std::pair<std::string, std::string>> values;
};

core::Result<CarriedSettings> read_carried(db::Connection& live) {
  CarriedSettings carried;
  if (std::string key = TRY(core::get_setting(live, "account_key")); !key.empty()) {
    carried.values.emplace_back("account_key", std::move(key));
  }
  carried.values.emplace_back("backup_dir", TRY(core::get_setting(live, "backup_dir")));
  carried.values.emplace_back("backup_keep", TRY(core::get_setting(live, "backup_keep")));
  return carried;
}

core::Status write_carried(const fs::path& copy, const CarriedSettings& carried) {
  auto conn = TRY(db::Connection::open(copy));
  auto transaction = TRY(db::Transaction::begin(conn));
  for (const auto& [key, value] : carried.values) TRY(core::put_setting(conn, key, value));
  TRY(core::put_setting(conn, "setup_done", "1"));
  TRY(transaction.commit());
  conn.close();
  return {};
}

// SQLite's online backup of `copy` over the live database. It writes in one
// transaction of the live connection: until the last step commits, the live
// file holds the old data, and a cut-off run leaves it whole.
core::Status copy_into_live(db::Connection& live, const fs::path& copy) {
  auto source = TRY(db::Connection::open_read_only(copy));
  sqlite3_backup* backup = sqlite3_backup_init(live.raw(), "main", source.raw(), "main");
  if (!backup) return core::fail(live.error_message());
  int rc = SQLITE_OK;
  int busy = 0;
  for (;;) {
    rc = sqlite3_backup_step(backup, kPagesPerStep);
    if (rc == SQLITE_OK) continue;
    if (rc == SQLITE_BUSY && ++busy < kBusyTries) {
      std::this_thread::sleep_for(kBusyPause);
      continue;
    }
    break;
  }
  const int finished = sqlite3_backup_finish(backup);
  if (rc == SQLITE_DONE && finished == SQLITE_OK) return {};
  return core::fail(finished != SQLITE_OK ? live.error_message() : std::string(sqlite3_errstr(rc)));
}

}  // namespace

core::Result<std::string> restore_from_backup_file(core::AppState& state, const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return core::fail(kBackupNotFound);

  fs::path data_dir;
  std::int64_t live_page_size = 0;
  {
    auto locked = state.lock();
    data_dir = TRY(data_dir_of(locked.db()));
    live_page_size = TRY(db::query_int64(locked.db(), kPageSizeSql));
  }

  // Everything is checked and prepared on a copy beside the live database:
  // the chosen file is never written, and nothing live is touched until the
  // copy is ready.
  auto copy = TRY(TempFile::create(data_dir, "restore"));
  if (auto copied = copy.copy_from(file); !copied) {
    return core::fail(fmt::format("The backup file could not be read: {}", copied.error()));
  }
  TRY(copy.finish());
  TRY(leave_wal_mode(copy.path()));
  const std::string name = TRY(check_copy(copy.path()));
  TRY(prepare_copy(copy.path(), live_page_size));

  auto locked = state.lock();
  const std::string safety_copy = TRY(backup_now(locked.db(), file));
  const auto restore_failed = [&](const std::string& error) {
    return core::fail(fmt::format("Restore failed ({}). Your previous data is saved at {}", error, safety_copy));
  };
  const auto carried = read_carried(locked.db());
  if (!carried) return restore_failed(carried.error());
  if (auto written = write_carried(copy.path(), *carried); !written) return restore_failed(written.error());
  if (auto moved = copy_into_live(locked.db(), copy.path()); !moved) return restore_failed(moved.error());
  return name.empty() ? std::string("Lumvaro") : name;
}

}  // namespace safety
