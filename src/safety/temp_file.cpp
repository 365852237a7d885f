#include "safety/temp_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "base/os_error.h"

namespace safety {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCopyChunk = 1 << 20;
constexpr std::size_t kUniquePartSize = 6;  // the XXXXXX of mkstemps
constexpr std::array<const char*, 3> kJournalTails = {"-journal", "-wal", "-shm"};

bool is_unique_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// "{stem}-XXXXXX{ending}", as TempFile::create names a file of this kind.
bool is_named_as(std::string_view name, ScratchName kind) {
  if (!name.starts_with(kind.stem) || !name.ends_with(kind.ending)) return false;
  name.remove_prefix(kind.stem.size());
  name.remove_suffix(std::min(kind.ending.size(), name.size()));
  return name.size() == kUniquePartSize + 1 && name[0] == '-' &&
         std::all_of(name.begin() + 1, name.end(), is_unique_char);
}

void remove_with_journals(const fs::path& file) {
  for (const char* tail : kJournalTails) ::unlink((file.native() + tail).c_str());
  ::unlink(file.c_str());
}

}  // namespace

void remove_abandoned_scratch(const fs::path& dir, std::span<const ScratchName> kinds) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().native();
    std::error_code status_ec;
    if (std::none_of(kinds.begin(), kinds.end(), [&](ScratchName kind) { return is_named_as(name, kind); }) ||
        !fs::is_regular_file(it->symlink_status(status_ec))) {
      continue;
    }
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // A run still using the file holds its lock; only a file nobody holds goes.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) remove_with_journals(it->path());
    ::close(fd);
  }
}

base::Result<TempFile> TempFile::create(const fs::path& dir, ScratchName name) {
  std::string pattern = (dir / name.stem).native() + "-XXXXXX" + std::string(name.ending);
  // mkstemps makes the file with mode 0600 and a name no other run holds.
  const int fd = ::mkstemps(pattern.data(), static_cast<int>(name.ending.size()));
  if (fd < 0) return base::os_failure(errno);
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
    return base::os_failure(error);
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
  const int sync_error = ::fsync(fd) == 0 ? 0 : errno;
  if (::close(fd) != 0) return base::os_failure(errno);
  if (sync_error != 0) return base::os_failure(sync_error);
  return {};
}

base::Result<bool> TempFile::place_as(const fs::path& target) {
  // This program's own renames take turns: where the file system cannot
  // refuse a name that is taken, the look before the rename is one step with it.
  static std::mutex renaming;
  std::lock_guard lock(renaming);
  if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return false;
    // A network share, among others, renames only over whatever is there.
    if (errno != EINVAL && errno != ENOSYS) return base::os_failure(errno);
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0) return false;
    if (errno != ENOENT) return base::os_failure(errno);
    if (::rename(path_.c_str(), target.c_str()) != 0) return base::os_failure(errno);
  }
  path_.clear();
  TRY(base::sync_folder(target.parent_path()));
  return true;
}

base::Status TempFile::place_over(const fs::path& target) {
  if (::rename(path_.c_str(), target.c_str()) != 0) return base::os_failure(errno);
  path_.clear();
  return base::sync_folder(target.parent_path());
}

base::Result<fs::path> data_dir_of(db::Connection& conn) {
  if (!conn.is_open()) return base::database_error(db::kClosed);
  const char* file = sqlite3_db_filename(conn.raw(), "main");
  if (!file || !*file) return base::fail("The database has no file on disk.");
  return fs::path(file).parent_path();
}

}  // namespace safety
