/*
 * Wraps the system's file calls so that a failure comes back as a Status in the system's words,
 * with a full disk marked by its cause. replace_file joins the pieces: it fills a temporary file
 * through write_all, flushes it, renames it and then calls sync_folder.
 */
#include "base/os_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <vector>

namespace base {

std::string os_error_text(int code) {
  char buffer[256];
  // The GNU strerror_r may answer a static text instead of filling the buffer.
  const char* message = strerror_r(code, buffer, sizeof buffer);
  return std::string(message) + " (os error " + std::to_string(code) + ")";
}

bool disk_full_code(int code) { return code == ENOSPC || code == EDQUOT; }

std::unexpected<Error> os_failure(int code) {
  const Cause cause = disk_full_code(code) ? Cause::DiskFull : Cause::None;
  return fail(ErrorKind::Refused, cause, os_error_text(code));
}

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      // Interrupted before any byte was taken, so the same bytes are offered again.
      if (errno == EINTR) continue;
      return os_failure(errno);
    }
    // write may take fewer bytes than offered: if 4 of 10 went, the last 6 follow.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Status read_in_pieces(const std::filesystem::path& path, std::size_t chunk,
                      const std::function<Status(std::span<const std::uint8_t>)>& take, std::uint64_t most_bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return os_failure(errno);
  // `chunk` must be above zero, since a read of no bytes looks like the end of the file.
  std::vector<std::uint8_t> buffer(chunk);
  Status status;
  for (std::uint64_t left = most_bytes; left > 0;) {
    const ssize_t n = ::read(fd, buffer.data(), static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size())));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      status = os_failure(errno);
      break;
    }
    if (n == 0) break;
    // The span is good only during the call; the next read overwrites the buffer.
    status = take(std::span(buffer.data(), static_cast<std::size_t>(n)));
    if (!status) break;
    left -= static_cast<std::uint64_t>(n);
  }
  ::close(fd);
  return status;
}

Status replace_file(const std::filesystem::path& target, std::string_view temp_pattern,
                    std::initializer_list<std::string_view> parts) {
  const std::filesystem::path folder = target.parent_path();
  // A rename works only within one file system, hence the target's own folder. mkostemp writes the
  // final name into this string.
  std::string temp = (folder / temp_pattern).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return os_failure(errno);
  // A lambda, so that an early return still reaches the close and unlink below.
  auto written = [&]() -> Status {
    // mkostemp makes the file private; these files are for the user to open and share.
    if (::fchmod(fd, 0644) != 0) return os_failure(errno);
    for (std::string_view part : parts) TRY(write_all(fd, part));
    // Flushed before the rename, or a power cut could leave the new name on incomplete contents.
    if (::fsync(fd) != 0) return os_failure(errno);
    return {};
  }();
  if (::close(fd) != 0 && written) written = os_failure(errno);
  // rename replaces the name itself: a link planted there goes, its target is untouched.
  if (written && ::rename(temp.c_str(), target.c_str()) != 0) written = os_failure(errno);
  if (!written) {
    ::unlink(temp.c_str());
    return written;
  }
  (void)sync_folder(folder.empty() ? "." : folder);
  return {};
}

Status sync_folder(const std::filesystem::path& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return os_failure(errno);
  const bool synced = ::fsync(dir) == 0;
  // Saved first, as close may change errno.
  const int error = errno;
  ::close(dir);
  if (!synced) return os_failure(error);
  return {};
}

}  // namespace base
