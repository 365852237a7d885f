#include "safety/temp_file.h"

#include <fcntl.h>
#include <unistd.h>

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

}  // namespace

core::Result<TempFile> TempFile::create(const fs::path& dir, std::string_view stem) {
  std::string pattern = (dir / stem).native() + "-XXXXXX" + std::string(kSuffix);
  // mkstemps makes the file with mode 0600 and a name no other run holds.
  const int fd = ::mkstemps(pattern.data(), static_cast<int>(kSuffix.size()));
  if (fd < 0) return core::fail(core::os_error_text(errno));
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return TempFile(fs::path(pattern), fd);
}

TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::exchange(other.path_, {})), fd_(std::exchange(other.fd_, -1)) {}

TempFile::~TempFile() {
  if (fd_ >= 0) ::close(fd_);
  if (path_.empty()) return;
  for (const char* tail : {"", "-journal", "-wal", "-shm"}) ::unlink((path_.native() + tail).c_str());
}

core::Status TempFile::write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return core::fail(core::os_error_text(errno));
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

core::Status TempFile::copy_from(const fs::path& source) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return core::fail(core::os_error_text(errno));
  std::vector<std::uint8_t> buffer(kCopyChunk);
  core::Status status;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      status = core::fail(core::os_error_text(errno));
      break;
    }
    if (n == 0) break;
    status = write(std::span(buffer.data(), static_cast<std::size_t>(n)));
    if (!status) break;
  }
  ::close(in);
  return status;
}

core::Status TempFile::finish() {
  if (fd_ < 0) return {};
  const int fd = std::exchange(fd_, -1);
  const bool synced = ::fsync(fd) == 0;
  const std::string sync_error = synced ? std::string() : core::os_error_text(errno);
  if (::close(fd) != 0) return core::fail(core::os_error_text(errno));
  if (!synced) return core::fail(sync_error);
  return {};
}

core::Result<fs::path> data_dir_of(db::Connection& conn) {
  if (!conn.is_open()) return core::fail(db::kClosed);
  const char* file = sqlite3_db_filename(conn.raw(), "main");
  if (!file || !*file) return core::fail("The database has no file on disk.");
  return fs::path(file).parent_path();
}

}  // namespace safety
