#include "safety/temp_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <vector>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

#include "base/os_error.h"

namespace safety {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSuffix = ".db";
constexpr std::size_t kCopyChunk = 1 << 20;
constexpr std::size_t kUniquePartSize = 6;  // the XXXXXX of mkstemps
constexpr std::array<std::string_view, 3> kScratchStems = {kRestoreScratch, kCloudRestoreScratch, kCloudBackupScratch};
constexpr std::array<const char*, 3> kJournalTails = {"-journal", "-wal", "-shm"};

bool is_unique_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// "{stem}-XXXXXX.db" for one of our stems, as TempFile::create names it.
bool is_scratch_name(std::string_view name) {
  if (!name.ends_with(kSuffix)) return false;
  name.remove_suffix(kSuffix.size());
  if (name.size() < kUniquePartSize + 1) return false;
  const std::string_view unique = name.substr(name.size() - kUniquePartSize);
  const std::string_view stem = name.substr(0, name.size() - kUniquePartSize - 1);
  if (name[stem.size()] != '-' || !std::all_of(unique.begin(), unique.end(), is_unique_char)) return false;
  return std::find(kScratchStems.begin(), kScratchStems.end(), stem) != kScratchStems.end();
}

void remove_with_journals(const fs::path& file) {
  for (const char* tail : kJournalTails) ::unlink((file.native() + tail).c_str());
  ::unlink(file.c_str());
}

}  // namespace

void remove_abandoned_scratch(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code status_ec;
    if (!is_scratch_name(it->path().filename().native()) || !fs::is_regular_file(it->symlink_status(status_ec))) {
      continue;
    }
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // A run still using the file holds its lock; only a file nobody holds goes.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) remove_with_journals(it->path());
    ::close(fd);
  }
}

base::Result<TempFile> TempFile::create(const fs::path& dir, std::string_view stem) {
  std::string pattern = (dir / stem).native() + "-XXXXXX" + std::string(kSuffix);
  // mkstemps makes the file with mode 0600 and a name no other run holds.
  const int fd = ::mkstemps(pattern.data(), static_cast<int>(kSuffix.size()));
  if (fd < 0) return base::fail(base::os_error_text(errno));
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  // The lock lives on a descriptor of its own, open until the file is gone:
  // SQLite opens the file by its name meanwhile, and this one is not closed
  // under SQLite's own locks.
  const int lock_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (lock_fd < 0 || ::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (lock_fd >= 0) ::close(lock_fd);
    ::close(fd);
    ::unlink(pattern.c_str());
    return base::fail(base::os_error_text(error));
  }
  return TempFile(fs::path(pattern), fd, lock_fd);
}

TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::exchange(other.path_, {})),
      fd_(std::exchange(other.fd_, -1)),
      lock_fd_(std::exchange(other.lock_fd_, -1)) {}

TempFile::~TempFile() {
  if (fd_ >= 0) ::close(fd_);
  // The file goes last: a run cut off in between leaves the file, which the
  // next start finds, never a journal on its own.
  if (!path_.empty()) remove_with_journals(path_);
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

base::Status TempFile::write(std::span<const std::uint8_t> bytes) {
  return base::write_all(fd_, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

base::Status TempFile::copy_from(const fs::path& source, std::uint64_t most_bytes) {
  return base::read_in_pieces(
      source, kCopyChunk, [this](std::span<const std::uint8_t> piece) { return write(piece); }, most_bytes);
}

base::Status TempFile::finish() {
  if (fd_ < 0) return {};
  const int fd = std::exchange(fd_, -1);
  const bool synced = ::fsync(fd) == 0;
  const std::string sync_error = synced ? std::string() : base::os_error_text(errno);
  if (::close(fd) != 0) return base::fail(base::os_error_text(errno));
  if (!synced) return base::fail(sync_error);
  return {};
}

base::Result<fs::path> data_dir_of(db::Connection& conn) {
  if (!conn.is_open()) return base::database_error(db::kClosed);
  const char* file = sqlite3_db_filename(conn.raw(), "main");
  if (!file || !*file) return base::fail("The database has no file on disk.");
  return fs::path(file).parent_path();
}

}  // namespace safety
