#pragma once
// Bringing the restaurant back from a backup file: the file is checked and
// prepared on a copy of its own, and only a copy that passed every check
// replaces the live data, in one step that either lands whole or not at all.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/result.h"
#include "core/app_state.h"
#include "core/device_keys.h"
#include "core/stored_values.h"

namespace safety {

// The sentences of a file refused before anything was changed.
inline constexpr const char* kBackupNotFound = "Backup file not found.";
inline constexpr const char* kNotABackup = "This is not a Lumvaro backup file.";
inline constexpr const char* kBackupDamaged = "This backup file is damaged and cannot be restored.";
inline constexpr const char* kBackupTooNew =
    "This backup was made by a newer version of Lumvaro. Update Lumvaro, then restore it.";
inline constexpr const char* kBackupTablesDiffer =
    "This backup's tables differ from Lumvaro's, so it was not restored.";
// Said after kBackupTablesDiffer for a value the program could not have
// written, so that the owner can find the row; the page translates the two
// sentences apart, the place through its placeholders.
inline constexpr const char* kForeignValuePlace =
    "The value Lumvaro could not have written is in {table} row {row}, column {column}.";
// Said after kBackupTablesDiffer for a row whose reference names a row the
// backup does not hold, translated apart in the same way.
inline constexpr const char* kMissingRowPlace =
    "In {table} row {row}, column {column} names a row of {parent} that the backup does not hold.";
// A backup in which nobody may sign in as an active owner: restored, it
// would lock the till (core::kKeepActiveOwner).
inline constexpr const char* kBackupWithoutOwner = "This backup has no active owner, so it was not restored.";
inline constexpr const char* kBackupInUse =
    "This backup file is still open in another program. Close that program first, then restore it.";
inline constexpr const char* kNoRoomToRestore =
    "There is not enough free space on this computer's disk to restore this backup. Free some space and try again.";

// What a restore leaves free on the disk of the live database at the least:
// the till's next saves, and the day's backups, need somewhere to go.
inline constexpr std::uint64_t kFreeSpaceKept = std::uint64_t{1} << 30;

// kBackupTablesDiffer followed by kForeignValuePlace naming `place`.
std::string tables_differ_at(const core::ForeignValue& place);

// Where a backup's row names a row that it does not hold: the row's table,
// rowid and column, and the table it names a row of.
struct MissingRow {
  std::string table;
  std::int64_t row = 0;
  std::string column;
  std::string parent;
};
// kBackupTablesDiffer followed by kMissingRowPlace naming `place`.
std::string missing_row_at(const MissingRow& place);

// The bytes free on the disk of a folder; nothing when it cannot be read.
using FreeSpaceProbe = std::function<std::optional<std::uint64_t>(const std::filesystem::path& folder)>;
// The disk's free bytes for an ordinary user.
std::optional<std::uint64_t> disk_free_bytes(const std::filesystem::path& folder);

// What a restore brought back.
struct Restored {
  // The restaurant name of the restored data ("Lumvaro" when it has none).
  std::string name;
  // Values of a file of an earlier version brought inside the column rules
  // (core::bring_inside), each listed in the restored audit log.
  std::int64_t changed = 0;
};

// Replaces the live data with the content of `file`, after a safety backup
// of the current data, keeping this PC's own settings (`account_key` when
// set, `backup_dir`, `backup_keep`, `service_url`, `lan_port`) and marking set-up as
// done. Answers the restaurant name of the restored data and how many values
// it changed. Takes
// the database lock itself. `file` is only read: through SQLite when a WAL
// journal lies beside it (SQLite may leave its index file there), else byte
// by byte, as far as its own header says its pages reach. What is restored is
// a database built from our own schema holding the file's rows, each a value
// the program itself could have written (tables_differ_at the first that is
// not, after the file went through the upgrade of its version), each
// reference naming a row the file holds (missing_row_at the first that
// does not), with an active owner (else kBackupWithoutOwner). No trigger,
// view or index of the file runs on it or comes along. A
// restore that would leave less than kFreeSpaceKept free on the live
// database's disk is refused before anything is written (kNoRoomToRestore).
// On any failure the live data stays exactly as it was. The restored device
// keys are handed to `keys_changed` under the same lock that put them live.
base::Result<Restored> restore_from_backup_file(core::AppState& state, const std::filesystem::path& file,
                                                const core::DeviceKeysChanged& keys_changed = {});
// The same, with the free space of a disk read by `free_bytes`.
base::Result<Restored> restore_from_backup_file(core::AppState& state, const std::filesystem::path& file,
                                                const FreeSpaceProbe& free_bytes,
                                                const core::DeviceKeysChanged& keys_changed = {});

}  // namespace safety
