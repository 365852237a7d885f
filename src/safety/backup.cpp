#include "safety/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <fmt/format.h>

#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "base/console.h"
#include "base/fatal.h"
#include "base/os_error.h"
#include "base/text.h"
#include "core/app_state.h"
#include "core/settings.h"
#include "safety/before_upgrade.h"
#include "safety/crash_hook.h"
#include "safety/temp_file.h"

namespace safety {

namespace fs = std::filesystem;

namespace {

constexpr const char* kStampSql = "SELECT strftime('%Y%m%d-%H%M%S','now','localtime')";
constexpr const char* kTodaySql = "SELECT date('now','localtime')";
constexpr const char* kVacuumIntoSql = "VACUUM INTO ?1";
constexpr const char* kSynchronousSql = "PRAGMA synchronous";
constexpr const char* kSchemaVersionSql = "PRAGMA schema_version";
constexpr off_t kFlushPiece = off_t{4} << 20;

constexpr std::string_view kNamePrefix = "lumvaro-";
constexpr std::string_view kNameSuffix = ".db";

std::string shown(const fs::path& path) { return base::utf8_lossy(path.native()); }

std::error_code last_error() { return {errno, std::generic_category()}; }

// Like create_directories, but every folder it makes is private to the user:
// the copies hold the whole restaurant's data.
std::error_code make_private_dirs(const fs::path& dir) {
  struct stat info {};
  if (::stat(dir.c_str(), &info) == 0) {
    return S_ISDIR(info.st_mode) ? std::error_code() : std::make_error_code(std::errc::not_a_directory);
  }
  if (errno != ENOENT) return last_error();
  const fs::path parent = dir.parent_path();
  if (!parent.empty() && parent != dir) {
    if (auto ec = make_private_dirs(parent)) return ec;
  }
  if (::mkdir(dir.c_str(), 0700) == 0) return {};
  const std::error_code ec = last_error();
  // Someone else may have made it between the two calls.
  if (ec == std::errc::file_exists && ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {};
  return ec;
}

bool all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The order of a backup among its folder's backups: the stamp, then the
// collision counter (the plain name is the first of its second).
struct BackupOrder {
  std::string_view stamp;
  std::uint64_t counter = 1;
  auto operator<=>(const BackupOrder&) const = default;
};

// {prefix}YYYYMMDD-HHMMSS.db or {prefix}YYYYMMDD-HHMMSS-N.db with N >= 2 as
// this program writes it (no leading zeros); nothing for any other name.
std::optional<BackupOrder> backup_order(std::string_view name, std::string_view prefix = kNamePrefix) {
  constexpr std::size_t kStampSize = 15;  // YYYYMMDD-HHMMSS
  if (!name.starts_with(prefix) || !name.ends_with(kNameSuffix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  name.remove_suffix(kNameSuffix.size());
  if (name.size() < kStampSize) return std::nullopt;
  const std::string_view stamp = name.substr(0, kStampSize);
  if (!all_digits(stamp.substr(0, 8)) || stamp[8] != '-' || !all_digits(stamp.substr(9))) return std::nullopt;
  const std::string_view rest = name.substr(kStampSize);
  if (rest.empty()) return BackupOrder{stamp, 1};
  if (rest.size() < 2 || rest[0] != '-' || rest[1] == '0') return std::nullopt;
  const std::string_view digits = rest.substr(1);
  if (!all_digits(digits)) return std::nullopt;
  std::uint64_t counter = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), counter);
  if (ec != std::errc() || end != digits.data() + digits.size() || counter < 2) return std::nullopt;
  return BackupOrder{stamp, counter};
}

// The backup files of `folder`, oldest first: regular files named exactly as
// this program names backups. Nothing when the folder cannot be read through.
std::optional<std::vector<fs::path>> backups_oldest_first(const fs::path& folder) {
  struct Candidate {
    std::string name;
    fs::path path;
  };
  std::vector<Candidate> backups;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::nullopt;
    std::error_code status_ec;
    // Not followed: a link named like a backup is not ours.
    if (!fs::is_regular_file(it->symlink_status(status_ec)) || status_ec) continue;
    std::string name = it->path().filename().native();
    if (backup_order(name)) backups.push_back({std::move(name), it->path()});
  }
  std::sort(backups.begin(), backups.end(),
            [](const Candidate& a, const Candidate& b) { return *backup_order(a.name) < *backup_order(b.name); });
  std::vector<fs::path> paths;
  for (auto& backup : backups) paths.push_back(std::move(backup.path));
  return paths;
}

}  // namespace

base::Result<fs::path> backup_folder_for(std::string_view configured) {
  fs::path folder;
  const char* data_dir = std::getenv("LUMVARO_DATA_DIR");
  if (!base::is_blank(configured)) {
    folder = std::string(base::trim(configured));
  } else if (data_dir && base::is_utf8(data_dir) && !base::is_blank(data_dir)) {
    folder = fs::path(data_dir) / "backups";
  } else {
    folder = TRY(host::documents_dir()) / "Lumvaro Backups";
  }
  // An absolute path is the full path callers are promised, and SQLite never
  // mistakes it for a "file:" URI.
  std::error_code ec;
  if (fs::path absolute = fs::absolute(folder, ec); !ec) folder = std::move(absolute);
  return folder;
}

base::Status make_backup_folder(const fs::path& folder) {
  if (auto error = make_private_dirs(folder)) {
    return base::fail(fmt::format("Backup folder {} is not usable: {}", shown(folder), error.message()));
  }
  return {};
}

namespace {

// Pushes `file` to the disk a few megabytes at a time, then syncs it whole.
// A single sync of a large copy made every save on the same disk wait behind
// all of it (the file system commits a save only after the data written
// before it); in pieces, a save waits for one piece at the most.
base::Status flush_in_pieces(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return base::fail(last_error().message());
  struct stat info {};
  if (::fstat(fd, &info) == 0) {
    constexpr unsigned kFlags = SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    for (off_t at = 0; at < info.st_size; at += kFlushPiece) {
      // A file system that cannot do this leaves it all to the sync below.
      if (::sync_file_range(fd, at, kFlushPiece, kFlags) != 0) break;
    }
  }
  const bool synced = ::fsync(fd) == 0;
  const std::error_code error = last_error();
  ::close(fd);
  if (!synced) return base::fail(error.message());
  return {};
}

// Lets VACUUM INTO write its copy without waiting for the disk (the copy
// takes the setting of the connection it reads through), and gives the
// connection its own setting back however the copy ends, by an error or an
// exception as well: it may be the writer, which every save goes through.
class UnsyncedCopy {
 public:
  static base::Result<UnsyncedCopy> begin(db::Connection& conn) {
    // Inside a transaction SQLite refuses both the setting and the copy; the
    // copy's own refusal is the one to tell.
    if (!conn.is_open() || sqlite3_get_autocommit(conn.raw()) == 0) return UnsyncedCopy(nullptr, 0);
    const std::int64_t synchronous = TRY(db::query_int64(conn, kSynchronousSql));
    TRY(conn.exec("PRAGMA synchronous = OFF"));
    return UnsyncedCopy(&conn, synchronous);
  }
  UnsyncedCopy(UnsyncedCopy&& other) noexcept
      : conn_(std::exchange(other.conn_, nullptr)), synchronous_(other.synchronous_) {}
  UnsyncedCopy& operator=(UnsyncedCopy&&) = delete;
  ~UnsyncedCopy() { (void)restore(); }

  // Puts the setting back now, so that a failure is told; when it fails, the
  // guard tries again as it goes.
  base::Status restore() {
    if (!conn_) return {};
    TRY(conn_->exec(fmt::format("PRAGMA synchronous = {};", synchronous_)));
    conn_ = nullptr;
    return {};
  }

 private:
  UnsyncedCopy(db::Connection* conn, std::int64_t synchronous) : conn_(conn), synchronous_(synchronous) {}
  db::Connection* conn_;
  std::int64_t synchronous_;
};

}  // namespace

base::Status copy_database(db::Connection& conn, const fs::path& file, Durability durability) {
  auto unsynced = TRY(UnsyncedCopy::begin(conn));
  // SQLite gets the path's own bytes, so the copy lands in the file made for
  // it even when the name is not valid UTF-8.
  TRY(db::execute(conn, kVacuumIntoSql, file.native()));
  TRY(unsynced.restore());
  if (durability == Durability::OnDisk) TRY(flush_in_pieces(file));
  return {};
}

base::Result<fs::path> backup_folder(db::Connection& conn) {
  const fs::path folder = TRY(backup_folder_for(TRY(core::get_setting(conn, "backup_dir"))));
  TRY(make_backup_folder(folder));
  return folder;
}

std::uint64_t parse_backup_keep(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint64_t keep = 0;
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, keep);
  if (text.empty() || ec != std::errc() || stop != end) return kDefaultBackupKeep;
  return std::max<std::uint64_t>(keep, 1);
}

void prune_backups(const fs::path& folder, std::uint64_t keep, const fs::path& just_written, const fs::path& spare) {
  auto backups = backups_oldest_first(folder);
  if (!backups) return;
  std::erase_if(*backups, [&](const fs::path& file) { return file.filename() == just_written.filename(); });
  const std::uint64_t keep_others = std::max<std::uint64_t>(keep, 1) - 1;
  if (backups->size() <= keep_others) return;
  std::size_t surplus = backups->size() - static_cast<std::size_t>(keep_others);
  for (const fs::path& file : *backups) {
    if (surplus == 0) break;
    std::error_code same_ec;
    if (!spare.empty() && fs::equivalent(file, spare, same_ec)) continue;
    std::error_code remove_ec;
    fs::remove(file, remove_ec);
    --surplus;
  }
}

std::optional<fs::path> newest_backup(const fs::path& folder) {
  auto backups = backups_oldest_first(folder);
  if (!backups || backups->empty()) return std::nullopt;
  return backups->back();
}

bool is_before_upgrade_copy(std::string_view name) { return backup_order(name, kBeforeUpgradePrefix).has_value(); }

namespace {

bool same_bytes(const fs::path& a, const fs::path& b) {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::ifstream first(a, std::ios::binary);
  std::ifstream second(b, std::ios::binary);
  if (!first || !second) return false;
  std::vector<char> x(kPiece);
  std::vector<char> y(kPiece);
  for (;;) {
    first.read(x.data(), kPiece);
    second.read(y.data(), kPiece);
    const std::streamsize n = first.gcount();
    if (n != second.gcount() || !std::equal(x.data(), x.data() + n, y.data())) return false;
    if (first.bad() || second.bad()) return false;
    if (first.eof() || second.eof()) return first.eof() && second.eof();
  }
}

// Moves `file` into `folder` under its own name, never over a file of that
// name, and never losing it: on one disk in one rename; from another, as a
// copy that is on the disk under its name before the original goes.
base::Status move_into(const fs::path& file, const fs::path& folder) {
  const fs::path target = folder / file.filename();
  if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    TRY(base::sync_folder(folder));
    return base::sync_folder(file.parent_path());
  }
  const int renamed = errno;
  if (renamed != EEXIST) {
    auto copy = TempFile::create(folder, kBackupScratch);
    if (!copy) return base::fail(copy.error().text);
    TRY(copy->copy_from(file, std::numeric_limits<std::uint64_t>::max()));
    TRY(copy->finish());
    if (TRY(copy->place_as(target))) {
      if (::unlink(file.c_str()) != 0) return base::fail(base::os_error_text(errno));
      return base::sync_folder(file.parent_path());
    }
  }
  // The name is taken. A move cut off between its copy and the removal of
  // the original left that copy there: the original is then no longer needed.
  if (same_bytes(file, target)) {
    if (::unlink(file.c_str()) != 0) return base::fail(base::os_error_text(errno));
    return base::sync_folder(file.parent_path());
  }
  return base::fail(fmt::format("{} is already in the backup folder", shown(target)));
}

}  // namespace

base::Status move_before_upgrade_copies(const fs::path& data_dir, const fs::path& folder) {
  std::vector<fs::path> copies;
  std::error_code ec;
  const auto unreadable = [&] {
    return base::fail(fmt::format("The data folder {} could not be read: {}", shown(data_dir), ec.message()));
  };
  fs::directory_iterator it(data_dir, ec);
  if (ec) return unreadable();
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return unreadable();
    std::error_code status_ec;
    if (!is_before_upgrade_copy(it->path().filename().native())) continue;
    if (!fs::is_regular_file(it->symlink_status(status_ec)) || status_ec) continue;
    copies.push_back(it->path());
  }
  if (copies.empty()) return {};
  TRY(make_backup_folder(folder));
  const bool same_folder = fs::equivalent(data_dir, folder, ec);
  if (ec) return base::fail(fmt::format("Backup folder {} is not usable: {}", shown(folder), ec.message()));
  // Backups kept in the data folder itself: the copies are where they belong.
  if (same_folder) return {};
  std::sort(copies.begin(), copies.end());
  base::Status moved;
  for (const fs::path& copy : copies) {
    auto done = move_into(copy, folder);
    if (!done && moved) {
      moved =
          base::fail(fmt::format("{} could not be moved into {}: {}", shown(copy), shown(folder), done.error().text));
    }
  }
  return moved;
}

namespace {

std::string copy_name(std::string_view prefix, std::string_view stamp, std::uint64_t counter) {
  if (counter == 1) return fmt::format("{}{}{}", prefix, stamp, kNameSuffix);
  return fmt::format("{}{}-{}{}", prefix, stamp, counter, kNameSuffix);
}

}  // namespace

base::Result<std::string> copy_stamp(db::Connection& conn) { return db::query_text(conn, kStampSql); }

// A copy cut off at any moment is never under a copy's name, so neither the
// list, nor the newest backup a damaged start names, nor pruning can take it
// for one. Its scratch file goes as a leftover: a backup's when the backup
// thread clears the folder before its first backup, an upgrade's at the next
// start.
base::Result<fs::path> write_copy(db::Connection& conn, const fs::path& folder, std::string_view prefix,
                                  ScratchName scratch, std::string_view stamp, const BeforeNaming& before_naming) {
  auto copy = TempFile::create(folder, scratch);
  // A full disk stays named as such: the start tells the owner to free some space.
  if (!copy) {
    return base::fail(base::ErrorKind::Refused, copy.error().cause,
                      fmt::format("A backup file could not be created in {}: {}", shown(folder), copy.error().text));
  }
  TRY(copy_database(conn, copy->path(), Durability::OnDisk));
  for (std::uint64_t counter = 1;; ++counter) {
    const fs::path file = folder / copy_name(prefix, stamp, counter);
    if (before_naming) before_naming(file);
    const auto placed = copy->place_as(file);
    if (!placed) {
      return base::fail(base::ErrorKind::Refused, placed.error().cause,
                        fmt::format("Backup file {} could not be created: {}", shown(file), placed.error().text));
    }
    if (*placed) return file;
  }
}

namespace {

// Earlier versions copied straight under the backup's name, and one cut off
// part-way left its half copy there with SQLite's rollback journal beside
// it. A journal beside a backup is settled as SQLite settles it for anyone
// who opens the file: an unfinished change is rolled back, the commits of a
// WAL journal are moved into the file, and the journal goes. A copy cut off
// part-way rolls back to the empty file it began as, and goes as well.
void settle_journal(const fs::path& backup) {
  std::error_code ec;
  const fs::path rollback = backup.native() + "-journal";
  const bool had_rollback = fs::exists(rollback, ec);
  if (!had_rollback && !fs::exists(backup.native() + "-wal", ec)) return;
  if (auto conn = db::Connection::open(backup)) (void)db::query_int64(*conn, kSchemaVersionSql);
  if (had_rollback && !fs::exists(rollback, ec) && fs::file_size(backup, ec) == 0 && !ec) ::unlink(backup.c_str());
}

base::Status store_last_backup(db::Connection& conn) {
  const std::string now = TRY(core::now_local(conn));
  return core::put_setting(conn, "last_backup", now);
}

base::Result<bool> backup_is_due(db::Connection& conn) {
  if (!TRY(core::setting_is(conn, "auto_backup", "1"))) return false;
  const std::string last = TRY(core::get_setting(conn, "last_backup"));
  const std::string today = db::query_text(conn, kTodaySql).value_or(std::string());
  // An unreadable date (empty) is a prefix of everything: no backup on a guess.
  return !last.starts_with(today);
}

}  // namespace

base::Result<std::string> backup_with_stamp(db::Connection& conn, const fs::path& folder, std::string_view stamp,
                                            const fs::path& spare) {
  const std::uint64_t keep = parse_backup_keep(TRY(core::get_setting(conn, "backup_keep")));
  const fs::path file = TRY(write_copy(conn, folder, kNamePrefix, kBackupScratch, stamp));
  prune_backups(folder, keep, file, spare);
  TRY(store_last_backup(conn));
  return shown(file);
}

base::Result<std::string> backup_now(db::Connection& conn, const fs::path& spare) {
  const fs::path folder = TRY(backup_folder(conn));
  const std::string stamp = TRY(copy_stamp(conn));
  return backup_with_stamp(conn, folder, stamp, spare);
}

base::Result<std::string> backup_now(core::AppState& state) {
  std::string configured;
  std::string stamp;
  std::uint64_t keep = kDefaultBackupKeep;
  {
    auto locked = state.lock();
    configured = TRY(core::get_setting(locked.db(), "backup_dir"));
    stamp = TRY(copy_stamp(locked.db()));
    keep = parse_backup_keep(TRY(core::get_setting(locked.db(), "backup_keep")));
  }
  // The folder may be a USB drive or a file server: reached without the lock.
  const fs::path folder = TRY(backup_folder_for(configured));
  TRY(make_backup_folder(folder));
  fs::path file;
  {
    // The reader's snapshot is the last commit when the copy starts; it ends
    // with the copy, so the journal is checkpointed as usual afterwards.
    auto reading = state.read();
    file = TRY(write_copy(reading.db(), folder, kNamePrefix, kBackupScratch, stamp));
  }
  prune_backups(folder, keep, file);
  {
    auto locked = state.lock();
    TRY(store_last_backup(locked.db()));
  }
  return shown(file);
}

void remove_backup_leftovers(const fs::path& folder) {
  // A step of the backup thread keeps its copy before an upgrade here too.
  remove_abandoned_scratch(folder, std::array{kBackupScratch, kUpgradeCopyScratch});
  if (auto backups = backups_oldest_first(folder)) {
    for (const fs::path& backup : *backups) settle_journal(backup);
  }
}

void auto_backup_if_due(core::AppState& state) {
  const auto due = [&] {
    auto locked = state.lock();
    return backup_is_due(locked.db());
  }();
  if (!due) {
    base::print_line(stderr, "auto backup failed: {}", due.error());
    return;
  }
  if (!*due) return;
  if (auto done = backup_now(state); !done) base::print_line(stderr, "auto backup failed: {}", done.error());
}

struct BackupSchedule::Timer : std::enable_shared_from_this<Timer> {
  Timer(boost::asio::any_io_executor executor, std::chrono::steady_clock::duration period, std::function<void()> check)
      : timer(std::move(executor)), period(period), check(std::move(check)) {}

  // Called with `mutex` held.
  void arm(std::chrono::steady_clock::duration delay) {
    timer.expires_after(delay);
    timer.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
      if (ec) return;
      {
        std::lock_guard lock(self->mutex);
        if (self->stopped) return;
      }
      if (!self->run_check()) return;
      std::lock_guard lock(self->mutex);
      if (!self->stopped) self->arm(self->period);
    });
  }

  // The program outlives a fault of the check; the fault is recorded and the
  // schedule ends, as the check's own thread once did.
  bool run_check() {
    const std::string previous = host::thread_name();
    host::set_thread_name("backup");
    bool ok = true;
    try {
      check();
    } catch (const std::exception& e) {
      base::report_fatal(e.what(), "thread backup");
      ok = false;
    } catch (...) {
      base::report_fatal(kNoMessage, "thread backup");
      ok = false;
    }
    host::set_thread_name(previous.c_str());
    return ok;
  }

  std::mutex mutex;  // the timer is touched from the run time's threads and the stopping one
  boost::asio::steady_timer timer;
  const std::chrono::steady_clock::duration period;
  const std::function<void()> check;
  bool stopped = false;
};

BackupSchedule::BackupSchedule(boost::asio::any_io_executor executor, std::chrono::steady_clock::duration period,
                               std::function<void()> check)
    : BackupSchedule(std::move(executor), period, period, std::move(check)) {}

BackupSchedule::BackupSchedule(boost::asio::any_io_executor executor, std::chrono::steady_clock::duration first,
                               std::chrono::steady_clock::duration period, std::function<void()> check)
    : timer_(std::make_shared<Timer>(std::move(executor), period, std::move(check))) {
  std::lock_guard lock(timer_->mutex);
  timer_->arm(first);
}

BackupSchedule::~BackupSchedule() { stop(); }

void BackupSchedule::stop() {
  std::lock_guard lock(timer_->mutex);
  timer_->stopped = true;
  timer_->timer.cancel();
}

namespace {

// One check of the backup thread. The folder is read only here, off every
// path the till needs: when it stops answering, this thread waits and the
// next check comes an hour after it returns.
void backup_check(core::AppState& state, bool& leftovers_removed, const std::function<void()>& mended) {
  std::string configured;
  base::Result<fs::path> data_dir = base::fail("");
  {
    auto locked = state.lock();
    auto read = core::get_setting(locked.db(), "backup_dir");
    if (!read) {
      base::print_line(stderr, "auto backup failed: {}", read.error());
      return;
    }
    configured = std::move(*read);
    data_dir = data_dir_of(locked.db());
  }
  const auto folder = backup_folder_for(configured);
  if (folder && !leftovers_removed) {
    // Before this run's first backup: a backup cut off part-way is never
    // taken for one, and the prune counts only whole ones.
    remove_backup_leftovers(*folder);
    leftovers_removed = true;
  }
  if (folder && data_dir) {
    if (auto moved = move_before_upgrade_copies(*data_dir, *folder); !moved) {
      base::print_line(stderr, "A copy kept before an upgrade stays in the data folder for now: {}", moved.error());
    }
  }
  auto_backup_if_due(state);
  // The customers' mend that waits for a copy in the backup folder: never on
  // the way to a usable till, so here, after the backup.
  if (folder && data_dir) {
    auto done = mend_customers_with_copies(state, *data_dir, *folder);
    if (!done) {
      base::print_line(stderr, "The mend of the customers with the kept copies waits for the next check: {}",
                       done.error());
    } else if (done->outcome == core::LaterMend::Done && mended) {
      mended();
    }
  }
}

}  // namespace

std::unique_ptr<BackupSchedule> start_backup_schedule(const host::AppHandle& app, std::weak_ptr<core::AppState> state) {
  return std::make_unique<BackupSchedule>(app.runtime().blocking_executor(),
                                          std::chrono::steady_clock::duration::zero(), BackupSchedule::kPeriod,
                                          [app, state, leftovers_removed = false]() mutable {
                                            // The counter windows read the orders and notices again.
                                            const auto reload = [&app] { app.emit(host::kDataChangedEvent, nullptr); };
                                            if (auto held = state.lock())
                                              backup_check(*held, leftovers_removed, reload);
                                          });
}

base::Result<std::string> backup_folder_path(core::AppState& state, const std::optional<std::string>& dir) {
  std::string configured;
  if (dir) {
    configured = *dir;
  } else {
    auto locked = state.lock();
    configured = TRY(core::get_setting(locked.db(), "backup_dir"));
  }
  return TRY(backup_folder_for(configured)).string();
}

}  // namespace safety
