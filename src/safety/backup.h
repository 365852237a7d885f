#pragma once
// Dated copies of the restaurant's database on the local disk: on demand, once
// a day automatically, and as the safety copy before a restore.

#include <boost/asio/any_io_executor.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "core/app_state.h"
#include "core/db.h"
#include "host/app.h"
#include "safety/temp_file.h"

namespace safety {

// How many backups stay when `backup_keep` cannot be read.
inline constexpr std::uint64_t kDefaultBackupKeep = 30;

// The backup folder, created with any missing parents: `backup_dir` (trimmed)
// when not blank, else `backups` in LUMVARO_DATA_DIR when that is set and not
// blank, else "Lumvaro Backups" in the user's Documents folder.
base::Result<std::filesystem::path> backup_folder(db::Connection& conn);
// The same folder for a `backup_dir` of `configured`, without creating it.
base::Result<std::filesystem::path> backup_folder_for(std::string_view configured);
// Creates `folder` with any missing parents, each private to the user; the
// error names the folder ("Backup folder {} is not usable: {reason}").
base::Status make_backup_folder(const std::filesystem::path& folder);

// The newest backup file of `folder` by the time and counter in its name;
// nothing when the folder holds none (or cannot be read).
std::optional<std::filesystem::path> newest_backup(const std::filesystem::path& folder);

// Whether a copy must be on the disk when it is done, or is scratch that is
// read back and deleted at once.
enum class Durability { OnDisk, Scratch };

// Copies the whole database, as its last commit left it, into `file` (new or
// empty) with VACUUM INTO. SQLite writes it without waiting for the disk; an
// OnDisk copy is then pushed to the disk a few megabytes at a time, so that a
// save on the same disk never waits behind the whole copy. The connection's
// own `synchronous` setting is left as it was.
base::Status copy_database(db::Connection& conn, const std::filesystem::path& file, Durability durability);

// The local time as copies of the database are named: YYYYMMDD-HHMMSS.
base::Result<std::string> copy_stamp(db::Connection& conn);

// Copies the whole database, as its last commit left it, into a new file of
// `folder` named as `scratch` says, pushes it to the disk, and only then gives
// it its name: {prefix}{stamp}.db, else -2, -3, ... before ".db", never one
// that is taken. Answers the named file. A backup's prefix is "lumvaro-".
// `before_naming`, when given, is told each name the copy is about to take,
// just before it takes it.
using BeforeNaming = std::function<void(const std::filesystem::path& name)>;
base::Result<std::filesystem::path> write_copy(db::Connection& conn, const std::filesystem::path& folder,
                                               std::string_view prefix, ScratchName scratch, std::string_view stamp,
                                               const BeforeNaming& before_naming = {});

// Writes a full copy of the database into a new file of the backup folder,
// prunes the oldest copies beyond `backup_keep` and stores `last_backup`.
// The copy is written and pushed to the disk under a scratch name, and takes
// its backup name only when whole. Answers the new file's full path. The
// caller holds the database lock.
// `spare`, when given, is never pruned: a restore's safety copy must not
// delete the very file being restored.
base::Result<std::string> backup_now(db::Connection& conn, const std::filesystem::path& spare = {});

// backup_now for the running program: the lock is held only to read the
// settings and to store `last_backup`; the copy of the last commit is read
// through a reader beside the writer, so no save waits for the copy however
// slow the backup folder's disk is.
base::Result<std::string> backup_now(core::AppState& state);

// What a backup cut off part-way (the program killed, the power gone) left
// in `folder`, removed before the run's first backup: the scratch file it was written in, with
// its journal, unless a running backup still holds it; and a copy an earlier
// version was cut off writing straight under a backup's name, which SQLite's
// journal beside it gives away. A journal beside a whole backup is settled
// into it as SQLite settles it. Nothing else in the folder is touched;
// errors are ignored.
void remove_backup_leftovers(const std::filesystem::path& folder);

// Runs backup_now when `auto_backup` is "1" and no backup was taken today;
// a failure goes to standard error.
void auto_backup_if_due(core::AppState& state);

// Whether `name` is that of the copy an upgrade keeps of the database as it
// was, beside it in the data folder: lumvaro-before-upgrade-YYYYMMDD-HHMMSS.db,
// or with -2, -3, ... before ".db". Pruning never counts it as a backup.
bool is_before_upgrade_copy(std::string_view name);
// Moves every such copy of `data_dir` into the backup folder `folder`
// (made when missing) under its own name, where the restore list offers
// it: renamed on one disk, else copied, pushed to the disk and only then
// removed from the data folder. A copy that cannot be moved stays where it
// is, whole, for the next try; the error is the first failure's.
base::Status move_before_upgrade_copies(const std::filesystem::path& data_dir, const std::filesystem::path& folder);

// The check for the day's automatic backup: a timer on the run time that
// runs `check` after `first`, then once per period until it is stopped or
// the run time stops. A check that throws is recorded as a crash report
// and ends the schedule.
class BackupSchedule {
 public:
  static constexpr std::chrono::hours kPeriod{1};

  BackupSchedule(boost::asio::any_io_executor executor, std::chrono::steady_clock::duration period,
                 std::function<void()> check);
  BackupSchedule(boost::asio::any_io_executor executor, std::chrono::steady_clock::duration first,
                 std::chrono::steady_clock::duration period, std::function<void()> check);
  ~BackupSchedule();
  BackupSchedule(const BackupSchedule&) = delete;
  BackupSchedule& operator=(const BackupSchedule&) = delete;

  void stop();

 private:
  struct Timer;
  std::shared_ptr<Timer> timer_;
};

// Starts the backup thread of `state` on the run time's pool for work that
// may wait: at once, then hourly. Each check moves the before-upgrade copies
// into the backup folder, runs auto_backup_if_due, and then the mend of the
// customers an earlier upgrade mixed up where it waits for a copy that lies
// there (mend_customers_with_copies, before_upgrade.h), telling the page to
// read its data again once that is done; the first removes what cut-off
// backups left there before anything else. Nothing on the way to a usable
// till waits on the backup folder: a folder that stops answering holds only
// this thread.
std::unique_ptr<BackupSchedule> start_backup_schedule(const host::AppHandle& app, std::weak_ptr<core::AppState> state);

// ---- the steps of backup_now, open to tests ----

// `backup_keep` as stored: an unsigned decimal with an optional leading "+"
// and nothing else; anything unreadable gives 30 and 0 gives 1.
std::uint64_t parse_backup_keep(std::string_view text);

// backup_now with the local time stamp ("YYYYMMDD-HHMMSS") already read.
base::Result<std::string> backup_with_stamp(db::Connection& conn, const std::filesystem::path& folder,
                                            std::string_view stamp, const std::filesystem::path& spare = {});

// Deletes the oldest backup files of `folder` so that `keep` remain, counting
// `just_written`, which is never deleted. Only regular files named exactly as
// this program names backups take part. `spare` (the same file under any
// name) is never deleted either: the next oldest goes in its place. Errors
// are ignored.
void prune_backups(const std::filesystem::path& folder, std::uint64_t keep, const std::filesystem::path& just_written,
                   const std::filesystem::path& spare = {});

// `backup_folder`: the full path of the folder backups go to with a
// `backup_dir` of `dir`, or of the stored setting when `dir` is not given.
// Nothing is created: the screens name the folder before any backup exists.
// Takes the lock only to read the setting: the folder may be on a USB drive
// or a file server.
base::Result<std::string> backup_folder_path(core::AppState& state, const std::optional<std::string>& dir);

}  // namespace safety
