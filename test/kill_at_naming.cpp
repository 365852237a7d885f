// A kill -9 at the moment a file takes its name, for runs of the real
// program: preloaded into it (LD_PRELOAD), the first rename of the C library
// whose target's file name begins with $LUMVARO_TEST_KILL_AT_NAMING ends the
// process with SIGKILL, as a power cut or the task manager would: right after
// the rename when $LUMVARO_TEST_KILL_WHEN is "after", in its place otherwise.

#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "preload_next.h"

namespace {

bool named_as_watched(const char* target) {
  static const char* prefix = getenv("LUMVARO_TEST_KILL_AT_NAMING");
  if (!prefix || !*prefix || !target) return false;
  const char* slash = strrchr(target, '/');
  const char* name = slash ? slash + 1 : target;
  return strncmp(name, prefix, strlen(prefix)) == 0;
}

bool after() {
  static const char* when = getenv("LUMVARO_TEST_KILL_WHEN");
  return when && strcmp(when, "after") == 0;
}

// Renames through `rename_now` unless the target is watched, and then as
// $LUMVARO_TEST_KILL_WHEN says, with the kill.
template <class Rename>
int rename_or_die(const char* target, Rename rename_now) {
  if (!named_as_watched(target)) return rename_now();
  if (after()) rename_now();
  kill(getpid(), SIGKILL);
  pause();
  return -1;
}

}  // namespace

extern "C" {

int rename(const char* from, const char* to) {
  NEXT(rename);
  return rename_or_die(to, [&] { return real(from, to); });
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  NEXT(renameat);
  return rename_or_die(to, [&] { return real(from_dir, from, to_dir, to); });
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
  NEXT(renameat2);
  return rename_or_die(to, [&] { return real(from_dir, from, to_dir, to, flags); });
}

}  // extern "C"
