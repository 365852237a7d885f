// A folder that stops answering, for runs of the real program: preloaded
// into it (LD_PRELOAD), every call of the C library that names a path inside
// $LUMVARO_TEST_STUCK_FOLDER waits for as long as the file
// $LUMVARO_TEST_STUCK_WHILE exists, as every look at a network folder whose
// server is down, or a USB drive that hangs, waits in the kernel. Deleting
// that file lets the folder answer again. With $LUMVARO_TEST_OTHER_DRIVE
// set, the folder is on another drive too: a rename or link between it and
// anywhere else fails with EXDEV. With $LUMVARO_TEST_STUCK_LOOKS set, each
// such call first writes the name of the thread that makes it, one line each,
// to that file: which of the program's threads look into the folder.

#undef _FORTIFY_SOURCE

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "preload_next.h"

namespace {

const char* folder() {
  static const char* value = getenv("LUMVARO_TEST_STUCK_FOLDER");
  return value && *value ? value : nullptr;
}

bool inside(const char* path) {
  const char* stuck = folder();
  if (!stuck || !path) return false;
  const size_t n = strlen(stuck);
  return strncmp(path, stuck, n) == 0 && (path[n] == '\0' || path[n] == '/');
}

// Asked of the kernel directly: the gate must not pass through the calls
// this file stands in for.
bool gate_shut() {
  static const char* gate = getenv("LUMVARO_TEST_STUCK_WHILE");
  return gate && *gate && syscall(SYS_faccessat, AT_FDCWD, gate, F_OK, 0) == 0;
}

// Written with the kernel's own calls, which this file does not stand in for.
void note_look() {
  static const char* looks = getenv("LUMVARO_TEST_STUCK_LOOKS");
  if (!looks || !*looks) return;
  char name[17] = {};
  prctl(PR_GET_NAME, name, 0, 0, 0);
  const size_t n = strlen(name);
  name[n] = '\n';
  const int fd =
      static_cast<int>(syscall(SYS_openat, AT_FDCWD, looks, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (fd < 0) return;
  // One write of a line with O_APPEND: lines of two threads never mix.
  (void)!write(fd, name, n + 1);
  close(fd);
}

void wait_if_inside(const char* path) {
  if (!inside(path)) return;
  const int saved = errno;
  note_look();
  const timespec pause{0, 20 * 1000 * 1000};
  while (gate_shut()) nanosleep(&pause, nullptr);
  errno = saved;
}

bool across_drives(const char* from, const char* to) {
  const char* other = getenv("LUMVARO_TEST_OTHER_DRIVE");
  return other && *other && inside(from) != inside(to);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  NEXT(open);
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
  va_end(args);
  wait_if_inside(path);
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  NEXT(open64);
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
  va_end(args);
  wait_if_inside(path);
  return real(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  NEXT(openat);
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
  va_end(args);
  wait_if_inside(path);
  return real(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  NEXT(openat64);
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
  va_end(args);
  wait_if_inside(path);
  return real(dir, path, flags, mode);
}

int creat(const char* path, mode_t mode) {
  NEXT(creat);
  wait_if_inside(path);
  return real(path, mode);
}

FILE* fopen(const char* path, const char* how) {
  NEXT(fopen);
  wait_if_inside(path);
  return real(path, how);
}

FILE* fopen64(const char* path, const char* how) {
  NEXT(fopen64);
  wait_if_inside(path);
  return real(path, how);
}

DIR* opendir(const char* path) {
  NEXT(opendir);
  wait_if_inside(path);
  return real(path);
}

int stat(const char* path, struct stat* out) {
  NEXT(stat);
  wait_if_inside(path);
  return real(path, out);
}

int stat64(const char* path, struct stat64* out) {
  NEXT(stat64);
  wait_if_inside(path);
  return real(path, out);
}

int lstat(const char* path, struct stat* out) {
  NEXT(lstat);
  wait_if_inside(path);
  return real(path, out);
}

int lstat64(const char* path, struct stat64* out) {
  NEXT(lstat64);
  wait_if_inside(path);
  return real(path, out);
}

int fstatat(int dir, const char* path, struct stat* out, int flags) {
  NEXT(fstatat);
  wait_if_inside(path);
  return real(dir, path, out, flags);
}

int fstatat64(int dir, const char* path, struct stat64* out, int flags) {
  NEXT(fstatat64);
  wait_if_inside(path);
  return real(dir, path, out, flags);
}

int statx(int dir, const char* path, int flags, unsigned int mask, struct statx* out) {
  NEXT(statx);
  wait_if_inside(path);
  return real(dir, path, flags, mask, out);
}

int statvfs(const char* path, struct statvfs* out) {
  NEXT(statvfs);
  wait_if_inside(path);
  return real(path, out);
}

int access(const char* path, int how) {
  NEXT(access);
  wait_if_inside(path);
  return real(path, how);
}

int faccessat(int dir, const char* path, int how, int flags) {
  NEXT(faccessat);
  wait_if_inside(path);
  return real(dir, path, how, flags);
}

int mkdir(const char* path, mode_t mode) {
  NEXT(mkdir);
  wait_if_inside(path);
  return real(path, mode);
}

int unlink(const char* path) {
  NEXT(unlink);
  wait_if_inside(path);
  return real(path);
}

int rmdir(const char* path) {
  NEXT(rmdir);
  wait_if_inside(path);
  return real(path);
}

int remove(const char* path) {
  NEXT(remove);
  wait_if_inside(path);
  return real(path);
}

char* realpath(const char* path, char* out) {
  NEXT(realpath);
  wait_if_inside(path);
  return real(path, out);
}

int truncate(const char* path, off_t size) {
  NEXT(truncate);
  wait_if_inside(path);
  return real(path, size);
}

int chmod(const char* path, mode_t mode) {
  NEXT(chmod);
  wait_if_inside(path);
  return real(path, mode);
}

int rename(const char* from, const char* to) {
  NEXT(rename);
  wait_if_inside(from);
  wait_if_inside(to);
  if (across_drives(from, to)) {
    errno = EXDEV;
    return -1;
  }
  return real(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  NEXT(renameat);
  wait_if_inside(from);
  wait_if_inside(to);
  if (across_drives(from, to)) {
    errno = EXDEV;
    return -1;
  }
  return real(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
  NEXT(renameat2);
  wait_if_inside(from);
  wait_if_inside(to);
  if (across_drives(from, to)) {
    errno = EXDEV;
    return -1;
  }
  return real(from_dir, from, to_dir, to, flags);
}

int link(const char* from, const char* to) {
  NEXT(link);
  wait_if_inside(from);
  wait_if_inside(to);
  if (across_drives(from, to)) {
    errno = EXDEV;
    return -1;
  }
  return real(from, to);
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  NEXT(linkat);
  wait_if_inside(from);
  wait_if_inside(to);
  if (across_drives(from, to)) {
    errno = EXDEV;
    return -1;
  }
  return real(from_dir, from, to_dir, to, flags);
}

}  // extern "C"
