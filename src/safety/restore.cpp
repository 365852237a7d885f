#include "safety/restore.h"

#include <sqlite3.h>
#include <sys/statvfs.h>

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
#include "core/device_keys.h"
#include "core/migrate.h"
#include "core/pin.h"
#include "core/schema.h"
#include "core/settings.h"
#include "core/sql_text.h"
#include "core/stored_values.h"
#include "safety/backup.h"
#include "safety/temp_file.h"

namespace safety {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCoreTablesSql = "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('settings','orders','items')";
constexpr const char* kQuickCheckSql = "PRAGMA quick_check(1)";
constexpr const char* kPageSizeSql = "PRAGMA page_size";
constexpr const char* kPageCountSql = "PRAGMA page_count";
constexpr const char* kSchemaObjectsSql = "SELECT type, name FROM sqlite_master ORDER BY type, name";
// The copies are scratch, discarded by a run cut off: written without waiting for the disk.
constexpr const char* kPrepareCopySql =
    "PRAGMA journal_mode = DELETE; PRAGMA foreign_keys = ON; PRAGMA synchronous = OFF;";
constexpr const char* kVacuumIntoSql = "VACUUM INTO ?1";
// In the order they were made: what a later statement names exists by then.
constexpr const char* kOurTablesSql =
    "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
    "ORDER BY rowid";
constexpr const char* kOurIndexesSql =
    "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid";
constexpr const char* kOurViewsAndTriggersSql =
    "SELECT name, sql FROM sqlite_master WHERE type IN ('view', 'trigger') ORDER BY rowid";
constexpr const char* kColumnsSql = "SELECT name FROM pragma_table_info(?1) ORDER BY cid";
constexpr const char* kStartRebuildSql =
    "PRAGMA journal_mode = DELETE; PRAGMA foreign_keys = OFF; PRAGMA synchronous = OFF;";
constexpr const char* kAttachSql = "ATTACH DATABASE ?1 AS backup";
constexpr const char* kCopySequenceSql =
    "DELETE FROM main.sqlite_sequence;"
    "INSERT INTO main.sqlite_sequence (name, seq) SELECT s.name, s.seq FROM backup.sqlite_sequence AS s "
    "WHERE s.name IN (SELECT name FROM main.sqlite_master WHERE type = 'table');";
constexpr const char* kBackupVersionSql = "PRAGMA backup.user_version";
// The file's own definitions besides its tables: triggers first, as one may
// name a view. An index SQLite made for a table's own constraint has no text
// and goes only with its table.
constexpr const char* kFileDefinitionsSql =
    "SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view') OR (type = 'index' AND sql IS NOT NULL) "
    "ORDER BY CASE type WHEN 'trigger' THEN 0 WHEN 'view' THEN 1 ELSE 2 END, name";
constexpr const char* kMissingRowSql = "PRAGMA main.foreign_key_check";
constexpr const char* kReferenceColumnSql =
    "SELECT \"from\" FROM pragma_foreign_key_list(?1) WHERE id = ?2 ORDER BY seq";
constexpr std::string_view kDatabaseMagic{"SQLite format 3\0", 16};
constexpr std::string_view kWalTail = "-wal";
constexpr std::size_t kHeaderSize = 100;

constexpr int kPagesPerStep = 100;
constexpr int kBusyTries = 3;
constexpr auto kBusyPause = std::chrono::milliseconds(100);

struct SchemaObject {
  std::string type;
  std::string name;
  auto operator<=>(const SchemaObject&) const = default;
};

// An object of our own schema as its set-up writes it.
struct OurObject {
  std::string name;
  std::string sql;
  std::vector<std::string> columns;  // of a table, in their order
};

struct OurSchema {
  std::set<SchemaObject> objects;
  std::vector<OurObject> tables;
  std::vector<OurObject> indexes;
  std::vector<OurObject> views_and_triggers;
};

base::Result<std::set<SchemaObject>> schema_objects(db::Connection& conn) {
  auto stmt = TRY(conn.prepare(kSchemaObjectsSql));
  std::set<SchemaObject> objects;
  while (TRY(stmt.step())) objects.insert({TRY(stmt.get_text(0)), TRY(stmt.get_text(1))});
  return objects;
}

// What our own schema set-up makes, learned from a fresh database in memory,
// so the check can never fall behind the schema.
const base::Result<OurSchema>& our_schema() {
  static const base::Result<OurSchema> schema = []() -> base::Result<OurSchema> {
    auto conn = TRY(db::Connection::open(":memory:"));
    TRY(core::migrate_db(conn));
    OurSchema ours;
    ours.objects = TRY(schema_objects(conn));
    const std::pair<std::vector<OurObject>*, const char*> lists[] = {
        {&ours.tables, kOurTablesSql},
        {&ours.indexes, kOurIndexesSql},
        {&ours.views_and_triggers, kOurViewsAndTriggersSql}};
    for (const auto& [list, sql] : lists) {
      auto stmt = TRY(conn.prepare(sql));
      while (TRY(stmt.step())) list->push_back({TRY(stmt.get_text(0)), TRY(stmt.get_text(1)), {}});
    }
    for (OurObject& table : ours.tables) {
      auto stmt = TRY(conn.prepare(kColumnsSql));
      TRY(stmt.bind(1, table.name));
      while (TRY(stmt.step())) table.columns.push_back(TRY(stmt.get_text(0)));
    }
    return ours;
  }();
  return schema;
}

std::uint32_t big_endian(const unsigned char* at, std::size_t bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < bytes; ++i) value = (value << 8) | at[i];
  return value;
}

// Only a file that starts as a database is copied at all: anything else is
// named at once, however large it is. Answers how many bytes of it are the
// database: its pages, as its header counts them when SQLite marks the count
// as current, never more than the file; the whole file when the header keeps
// no count (as SQLite itself then reads it). Whatever lies past the last page
// (a file grown by a copy tool, or padded) is neither read nor copied.
base::Result<std::uint64_t> database_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::array<unsigned char, kHeaderSize> head{};
  if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return base::fail(kNotABackup);
  if (std::string_view(reinterpret_cast<const char*>(head.data()), kDatabaseMagic.size()) != kDatabaseMagic) {
    return base::fail(kNotABackup);
  }
  std::error_code ec;
  const std::uint64_t length = fs::file_size(file, ec);
  if (ec) return base::fail(kNotABackup);
  std::uint64_t page_size = big_endian(&head[16], 2);
  if (page_size == 1) page_size = 65536;
  const bool page_size_ok = page_size >= 512 && page_size <= 65536 && (page_size & (page_size - 1)) == 0;
  const std::uint32_t pages = big_endian(&head[28], 4);
  const bool count_current = pages != 0 && big_endian(&head[24], 4) == big_endian(&head[92], 4);
  if (!page_size_ok || !count_current) return length;
  return std::min(length, page_size * pages);
}

// A backup whose last commits are still in its WAL journal (a program that
// has it open, or that ended without closing it) is read through SQLite,
// which applies the journal and waits for a writer's commit; one without a
// journal holds every commit in the file itself, and its bytes are copied
// as they are, leaving nothing beside it.
base::Status read_backup(const fs::path& file, std::uint64_t database_bytes, TempFile& copy) {
  std::error_code ec;
  if (!fs::exists(file.native() + std::string(kWalTail), ec)) {
    if (auto copied = copy.copy_from(file, database_bytes); !copied) {
      return base::fail(fmt::format("The backup file could not be read: {}", copied.error()));
    }
    return copy.finish();
  }
  TRY(copy.finish());
  auto source = db::Connection::open_read_only(file);
  if (!source) return base::fail(kBackupInUse);
  if (db::execute(*source, kVacuumIntoSql, copy.path().native())) return {};
  switch (source->error_code()) {
    case SQLITE_NOTADB: return base::fail(kNotABackup);
    case SQLITE_CORRUPT: return base::fail(kBackupDamaged);
    // Its journal could not be opened or it stayed locked: the other program still has it.
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY: return base::fail(kBackupInUse);
    default: return base::fail(fmt::format("The backup file could not be read: {}", source->error_message()));
  }
}

// A database file whose header asks for a WAL journal is read through one;
// the copy has none, so it is marked as the plain file it is, and a
// read-only connection can open it without making journal files.
base::Status leave_wal_mode(const fs::path& copy) {
  std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
  std::array<char, 20> head{};
  if (!file.read(head.data(), head.size())) return {};
  if (std::string_view(head.data(), 16) != std::string_view("SQLite format 3\0", 16)) return {};
  if (head[18] != 2 || head[19] != 2) return {};
  file.seekp(18);
  const char legacy[2] = {1, 1};
  if (!file.write(legacy, 2).flush()) return base::fail("The backup file could not be prepared.");
  return {};
}

// The checks a file must pass before it may replace anything: one of our
// databases, sound, not newer than this program, and holding nothing our
// schema does not make (a trigger or view of its own would run inside ours).
// Answers the restaurant name it holds.
base::Result<std::string> check_copy(const fs::path& copy) {
  auto conn = db::Connection::open_read_only(copy);
  if (!conn) return base::fail(kNotABackup);
  auto core_tables = db::query_int64(*conn, kCoreTablesSql);
  // A file cut short or overwritten is one of ours gone bad, and is named so.
  if (!core_tables && conn->error_code() == SQLITE_CORRUPT) return base::fail(kBackupDamaged);
  if (!core_tables || *core_tables != 3) return base::fail(kNotABackup);
  auto check = db::query_text(*conn, kQuickCheckSql);
  if (!check || *check != "ok") return base::fail(kBackupDamaged);
  const OurSchema& ours = TRY(our_schema());
  auto newer = core::made_by_newer_release(*conn);
  if (!newer) return base::fail(kBackupDamaged);
  if (*newer) return base::fail(kBackupTooNew);
  auto objects = schema_objects(*conn);
  if (!objects) return base::fail(kBackupDamaged);
  for (const SchemaObject& object : *objects) {
    if (!ours.objects.contains(object)) return base::fail(kNotABackup);
  }
  return core::get_setting(*conn, "restaurant_name");
}

// Nothing the file defines besides its tables runs on the copy: its
// triggers, views and indexes go before anything writes to it, so that the
// copy is judged by its tables and rows alone. A trigger under one of our
// names may do anything at the upgrade's first write, and an index may
// answer a read with rows its table does not hold. Where the file's rule
// triggers were exactly ours, ours are made again from our own rules: the
// upgrade then finds its rows held to them as they were, and a value outside
// them is refused rather than brought inside. Any other file's rows are
// brought inside by the upgrade, as the program's own database would be.
base::Status strip_definitions(db::Connection& conn) {
  const bool rules_current = TRY(core::rule_triggers_current(conn));
  std::vector<SchemaObject> definitions;
  {
    auto stmt = TRY(conn.prepare(kFileDefinitionsSql));
    while (TRY(stmt.step())) definitions.push_back({TRY(stmt.get_text(0)), TRY(stmt.get_text(1))});
  }
  for (const SchemaObject& definition : definitions) {
    const char* kind = definition.type == "trigger" ? "TRIGGER" : definition.type == "view" ? "VIEW" : "INDEX";
    TRY(conn.exec(fmt::format("DROP {} {};", kind, core::sql_name(definition.name))));
  }
  if (rules_current) {
    for (const core::RuleTrigger& trigger : core::rule_triggers()) TRY(conn.exec(trigger.sql));
  }
  return {};
}

// Brings the copy's rows to our schema through our own upgrade steps, as
// the program does with any older database it opens. The chosen file is
// never written, so it keeps every value as it was: no copy is needed.
// Answers how many values were brought inside the column rules.
base::Result<std::int64_t> upgrade_copy(const fs::path& copy) {
  auto conn = TRY(db::Connection::open(copy));
  TRY(conn.exec(kPrepareCopySql));
  TRY(strip_definitions(conn));
  const core::Upgraded upgraded = TRY(core::migrate_db(conn, core::KeepCopy()));
  conn.close();
  return upgraded.changed;
}

// The first row of the database whose reference names a row that is not
// there; nothing when every reference holds.
base::Result<std::optional<MissingRow>> first_missing_row(db::Connection& conn) {
  std::optional<MissingRow> missing;
  std::int64_t reference = 0;
  {
    auto stmt = TRY(conn.prepare(kMissingRowSql));
    if (!TRY(stmt.step())) return missing;
    missing = MissingRow{TRY(stmt.get_text(0)), TRY(stmt.get_int64(1)), {}, TRY(stmt.get_text(2))};
    reference = TRY(stmt.get_int64(3));
  }
  missing->column = TRY(db::query_text(conn, kReferenceColumnSql, missing->table, reference));
  return missing;
}

// Builds the database that is restored: our own tables and indexes, written
// from our own schema set-up, holding the upgraded copy's rows column by
// column. Nothing of the copy's own definitions comes along: a reference,
// cascade, index or default rewritten in the file stays behind, and backups
// of every earlier version fit, since their rows went through our upgrade
// steps. Our indexes are made by our set-up's own rules: the one it leaves
// out for the data it finds (bill numbers that are not unique) stays out.
// The live database's page size is taken at once: the online backup cannot
// change the page size of a database in WAL mode. Each table is read as it
// is stored, past any index. A backup whose rows name rows it does not hold,
// or that leaves nobody who may sign in as owner, is refused: live, the one
// fails the next save of what it touches, the other locks the till.
base::Status rebuild(const fs::path& copy, const fs::path& target, std::int64_t live_page_size) {
  const OurSchema& ours = TRY(our_schema());
  auto conn = TRY(db::Connection::open(target));
  TRY(conn.exec(fmt::format("PRAGMA page_size = {};", live_page_size)));
  TRY(conn.exec(kStartRebuildSql));
  TRY(db::execute(conn, kAttachSql, copy.native()));
  auto transaction = TRY(db::Transaction::begin(conn));
  // Why the rows cannot go live, naming where; nothing when every row fits
  // our tables and the program's own values.
  const base::Result<std::optional<std::string>> filled = [&]() -> base::Result<std::optional<std::string>> {
    for (const OurObject& table : ours.tables) {
      TRY(conn.exec(table.sql));
      std::string names;
      std::string values;
      for (const std::string& column : table.columns) {
        names += (names.empty() ? "" : ", ") + core::sql_name(column);
        // Named through the table: a column the copy lacks is an error, never a string.
        values += (values.empty() ? "" : ", ") + fmt::format("b.{}", core::sql_name(column));
      }
      TRY(conn.exec(fmt::format("INSERT INTO main.{0} ({1}) SELECT {2} FROM backup.{0} AS b NOT INDEXED",
                                core::sql_name(table.name), names, values)));
    }
    TRY(conn.exec(kCopySequenceSql));
    // The restored staff decide which devices the network serves first, as
    // a change at the counter would.
    TRY(core::give_up_device_keys_of_inactive_staff(conn));
    // The rows are in our tables; before anything else is built on them,
    // each must be a value the program itself could have written.
    if (auto foreign = TRY(core::find_foreign_value(conn))) return tables_differ_at(*foreign);
    if (auto missing = TRY(first_missing_row(conn))) return missing_row_at(*missing);
    if (!TRY(core::has_active_owner(conn))) return std::string(kBackupWithoutOwner);
    for (const OurObject& index : ours.indexes) {
      if (index.name != core::kBillNoUniqueIndexName) TRY(conn.exec(index.sql));
    }
    TRY(core::ensure_bill_no_unique(conn));
    // Made once the rows are in, so that none of them runs on the copying.
    for (const OurObject& object : ours.views_and_triggers) TRY(conn.exec(object.sql));
    const std::int64_t version = TRY(db::query_int64(conn, kBackupVersionSql));
    TRY(conn.exec(fmt::format("PRAGMA main.user_version = {};", version)));
    return std::optional<std::string>{};
  }();
  if (!filled) {
    // Rows that do not fit our tables: a column missing, a value our
    // constraints refuse. Anything else (a full disk) is told as it is.
    const int code = conn.error_code();
    if (code == SQLITE_CONSTRAINT || code == SQLITE_ERROR || code == SQLITE_MISMATCH) {
      return base::fail(kBackupTablesDiffer);
    }
    return std::unexpected(filled.error());
  }
  if (*filled) return base::fail(**filled);
  TRY(transaction.commit());
  TRY(conn.exec("DETACH DATABASE backup"));
  conn.close();
  return {};
}

// What stays this PC's own through a restore, from a file or from the cloud
// alike: the account secret (when this PC has one), where its backups go and
// how many it keeps, the address of the online service, which the page sends
// this PC's key and bills to, and the port the phones and the kitchen display
// reach this PC on, which another PC's port may be taken here.
struct ThisPcsSetting {
  std::string_view key;
  // Kept only when this PC has a value; else the file's stays.
  bool only_when_set = false;
};
constexpr ThisPcsSetting kThisPcsSettings[] = {
    {"account_key", true}, {"backup_dir"}, {"backup_keep"}, {"service_url"}, {"lan_port"},
};

struct CarriedSettings {
  std::vector<std::pair<std::string, std::string>> values;
};

base::Result<CarriedSettings> read_carried(db::Connection& live) {
  CarriedSettings carried;
  for (const ThisPcsSetting& setting : kThisPcsSettings) {
    std::string value = TRY(core::get_setting(live, setting.key));
    if (setting.only_when_set && value.empty()) continue;
    carried.values.emplace_back(setting.key, std::move(value));
  }
  return carried;
}

base::Status write_carried(const fs::path& copy, const CarriedSettings& carried) {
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
base::Status copy_into_live(db::Connection& live, const fs::path& copy) {
  auto source = TRY(db::Connection::open_read_only(copy));
  sqlite3_backup* backup = sqlite3_backup_init(live.raw(), "main", source.raw(), "main");
  if (!backup) return base::fail(live.error_message());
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
  return base::fail(finished != SQLITE_OK ? live.error_message() : std::string(sqlite3_errstr(rc)));
}

}  // namespace

std::string tables_differ_at(const core::ForeignValue& place) {
  return fmt::format("{} {}", kBackupTablesDiffer,
                     fmt::format(fmt::runtime(kForeignValuePlace), fmt::arg("table", place.table),
                                 fmt::arg("row", place.row), fmt::arg("column", place.column)));
}

std::string missing_row_at(const MissingRow& place) {
  return fmt::format(
      "{} {}", kBackupTablesDiffer,
      fmt::format(fmt::runtime(kMissingRowPlace), fmt::arg("table", place.table), fmt::arg("row", place.row),
                  fmt::arg("column", place.column), fmt::arg("parent", place.parent)));
}

std::optional<std::uint64_t> disk_free_bytes(const fs::path& folder) {
  struct statvfs disk {};
  if (::statvfs(folder.c_str(), &disk) != 0) return std::nullopt;
  return std::uint64_t{disk.f_bavail} * disk.f_frsize;
}

base::Result<Restored> restore_from_backup_file(core::AppState& state, const fs::path& chosen,
                                                const core::DeviceKeysChanged& keys_changed) {
  return restore_from_backup_file(state, chosen, disk_free_bytes, keys_changed);
}

base::Result<Restored> restore_from_backup_file(core::AppState& state, const fs::path& chosen,
                                                const FreeSpaceProbe& free_bytes,
                                                const core::DeviceKeysChanged& keys_changed) {
  std::error_code ec;
  if (!fs::is_regular_file(chosen, ec)) return base::fail(kBackupNotFound);
  // An absolute path is never mistaken by SQLite for a "file:" URI.
  fs::path file = fs::absolute(chosen, ec);
  if (ec) file = chosen;
  const std::uint64_t backup_bytes = TRY(database_bytes(file));
  const std::uint64_t journal_bytes = fs::file_size(file.native() + std::string(kWalTail), ec);
  const std::uint64_t read_bytes = backup_bytes + (ec ? 0 : journal_bytes);

  fs::path data_dir;
  std::int64_t live_page_size = 0;
  std::uint64_t live_bytes = 0;
  {
    auto locked = state.lock();
    data_dir = TRY(data_dir_of(locked.db()));
    live_page_size = TRY(db::query_int64(locked.db(), kPageSizeSql));
    live_bytes = static_cast<std::uint64_t>(live_page_size * TRY(db::query_int64(locked.db(), kPageCountSql)));
  }
  // Beside the live database the restore writes the backup's data three
  // times at the most (its copy, the database rebuilt from it, and the
  // journal that carries it into the live file), and a safety copy of the
  // live data that may go to the same disk. A disk that cannot take that and
  // keep its last gigabyte is not touched: the till's saves must not be the
  // ones to find it full.
  if (free_bytes) {
    const std::uint64_t needed = 3 * read_bytes + live_bytes + kFreeSpaceKept;
    if (const auto free = free_bytes(data_dir); free && *free < needed) return base::fail(kNoRoomToRestore);
  }

  // Everything is checked and prepared on a copy beside the live database:
  // the chosen file is never written, and nothing live is touched until the
  // copy is ready.
  std::string name;
  std::int64_t changed = 0;
  auto rebuilt = TRY(TempFile::create(data_dir, kRestoreScratch));
  TRY(rebuilt.finish());
  {
    auto copy = TRY(TempFile::create(data_dir, kRestoreScratch));
    TRY(read_backup(file, backup_bytes, copy));
    TRY(leave_wal_mode(copy.path()));
    name = TRY(check_copy(copy.path()));
    changed = TRY(upgrade_copy(copy.path()));
    TRY(rebuild(copy.path(), rebuilt.path(), live_page_size));
  }

  auto locked = state.lock();
  const std::string safety_copy = TRY(backup_now(locked.db(), chosen));
  const auto restore_failed = [&](const std::string& error) {
    return base::fail(fmt::format("Restore failed ({}). Your previous data is saved at {}", error, safety_copy));
  };
  const auto carried = read_carried(locked.db());
  if (!carried) return restore_failed(carried.error().text);
  if (auto written = write_carried(rebuilt.path(), *carried); !written) return restore_failed(written.error().text);
  if (auto moved = copy_into_live(locked.db(), rebuilt.path()); !moved) return restore_failed(moved.error().text);
  // A key the backup does not keep is a stranger's from the next request on.
  if (keys_changed) keys_changed(locked.db());
  return Restored{name.empty() ? std::string("Lumvaro") : name, changed};
}

}  // namespace safety
