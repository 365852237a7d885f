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
  return core::write_all(fd_, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

core::Status TempFile::copy_from(const fs::path& source) {
  return core::read_in_pieces(source, kCopyChunk, [this](std::span<const std::uint8_t> piece) { return write(piece); });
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
