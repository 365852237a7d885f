// A disk with little or no room left, for runs of the real program: preloaded
// into it (LD_PRELOAD), the files whose path begins with
// $LUMVARO_TEST_FULL_DISK (the database and its journals, when that names
// .../lumvaro.db) may grow by $LUMVARO_TEST_DISK_ROOM bytes in all (none
// when it is not set); a write that would grow one past that fails with
// ENOSPC, as the kernel answers on a full disk, and writes nothing. The
// folder that holds them reports that room as its free space (statvfs).
// Every other file writes as usual, so what the program does besides (a
// crash report, the start marker) can still be seen.

#undef _FORTIFY_SOURCE

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>

#include "preload_next.h"

namespace {

const char* prefix() {
  static const char* value = getenv("LUMVARO_TEST_FULL_DISK");
  return value && *value ? value : nullptr;
}

std::atomic<std::int64_t>& room() {
  static std::atomic<std::int64_t> left = [] {
    const char* value = getenv("LUMVARO_TEST_DISK_ROOM");
    return value ? strtoll(value, nullptr, 10) : 0;
  }();
  return left;
}

bool limited(int fd) {
  const char* start = prefix();
  if (!start) return false;
  char link[64];
  char path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  return strncmp(path, start, strlen(start)) == 0;
}

// Whether `folder` holds the limited files: its free space is the room.
bool holds_them(const char* folder) {
  const char* start = prefix();
  if (!start || !folder) return false;
  const size_t n = strlen(folder);
  return strncmp(start, folder, n) == 0 && (start[n] == '/' || start[n] == '\0');
}

// Takes the room a write of `bytes` at `at` needs from the file `fd`;
// false, with errno ENOSPC, when there is not enough.
bool take_room(int fd, off_t at, size_t bytes) {
  if (!limited(fd)) return true;
  struct stat info {};
  if (fstat(fd, &info) != 0) return true;
  const std::int64_t grows = static_cast<std::int64_t>(at) + static_cast<std::int64_t>(bytes) - info.st_size;
  if (grows <= 0) return true;
  std::int64_t left = room().load();
  do {
    if (left < grows) {
      errno = ENOSPC;
      return false;
    }
  } while (!room().compare_exchange_weak(left, left - grows));
  return true;
}

off_t position_of(int fd) {
  if (fcntl(fd, F_GETFL) & O_APPEND) {
    struct stat info {};
    return fstat(fd, &info) == 0 ? info.st_size : 0;
  }
  const off_t at = lseek(fd, 0, SEEK_CUR);
  return at < 0 ? 0 : at;
}

void report_room(struct statvfs* out) {
  const std::int64_t left = room().load();
  const unsigned long block = out->f_frsize ? out->f_frsize : 4096;
  out->f_bavail = out->f_bfree = static_cast<fsblkcnt_t>(left > 0 ? left : 0) / block;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
  NEXT(write);
  if (!take_room(fd, position_of(fd), n)) return -1;
  return real(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
  NEXT(pwrite);
  if (!take_room(fd, at, n)) return -1;
  return real(fd, buf, n, at);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t at) {
  NEXT(pwrite64);
  if (!take_room(fd, at, n)) return -1;
  return real(fd, buf, n, at);
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
  NEXT(writev);
  size_t n = 0;
  for (int i = 0; i < count; ++i) n += parts[i].iov_len;
  if (!take_room(fd, position_of(fd), n)) return -1;
  return real(fd, parts, count);
}

int fallocate(int fd, int mode, off_t at, off_t bytes) {
  NEXT(fallocate);
  if (!take_room(fd, at, static_cast<size_t>(bytes))) return -1;
  return real(fd, mode, at, bytes);
}

int posix_fallocate(int fd, off_t at, off_t bytes) {
  NEXT(posix_fallocate);
  if (!take_room(fd, at, static_cast<size_t>(bytes))) return ENOSPC;
  return real(fd, at, bytes);
}

int statvfs(const char* path, struct statvfs* out) {
  NEXT(statvfs);
  const int rc = real(path, out);
  if (rc == 0 && holds_them(path)) report_room(out);
  return rc;
}

int statvfs64(const char* path, struct statvfs64* out) {
  NEXT(statvfs64);
  const int rc = real(path, out);
  if (rc == 0 && holds_them(path)) report_room(reinterpret_cast<struct statvfs*>(out));
  return rc;
}

}  // extern "C"
