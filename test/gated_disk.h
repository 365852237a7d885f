/*
 * Puts a thin layer between SQLite and the default VFS and stops writes in it on demand. Opening a
 * file decides once, from its path, whether its writes are gated; a gated write then waits on the
 * shared gate before it is forwarded, while other operations pass straight through. GatedDisk sets
 * the path prefix, registers the layer as the default VFS and drives the gate from the test's
 * thread. The gate is process-wide state under one mutex, so two GatedDisk objects alive together
 * would share it. A connection must be opened while the GatedDisk lives to pass through it by
 * default.
 */
#pragma once
// A disk that stalls on command: an SQLite VFS that hands everything to the
// system's own, except that writes to files whose path begins with a chosen
// text wait while the gate is shut. A backup to a USB stick that has stopped
// moving is held still for as long as a test looks at what the till does
// meanwhile. Header-only, for tests that link the core.

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

namespace testing_support {

namespace gated_disk_detail {

// One condition variable serves both directions: a write announces its arrival on it, and open()
// announces that the gate is open. Waiters therefore test their own predicate and both sides use
// notify_all.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  std::string prefix;  // empty: nothing is held
  bool shut = false;
  // Writes currently inside wait_at_gate. A woken write still counts until it has retaken the
  // mutex.
  int held = 0;
};

// SQLite's callbacks receive no GatedDisk, so they reach the state through this function. Being
// inline, it yields the same object in every source file that includes the header.
inline Gate& gate() {
  static Gate g;
  return g;
}

// Looks up the default VFS once and keeps it. The first call must come before the gated VFS
// becomes the default, or the lookup would find the gated one and forwarding would call itself
// without end; gated_vfs() calls this while building, ahead of its registration.
inline sqlite3_vfs* system_vfs() {
  static sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  return vfs;
}

// SQLite allocates szOsFile bytes and treats them as a sqlite3_file, so base has to stay the first
// member. The system VFS's own file object lies in the same allocation, directly behind this
// struct.
struct File {
  sqlite3_file base;
  bool gated;
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

inline File* of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
inline sqlite3_file* real(sqlite3_file* f) { return of(f)->real(); }

// With the gate open the predicate holds at once and the mutex is never released, so no other
// thread sees the raised count. With it shut, waiting releases the mutex, which lets
// wait_for_held_write see held above zero and lets open() in.
inline void wait_at_gate() {
  Gate& g = gate();
  std::unique_lock lock(g.mutex);
  ++g.held;
  g.changed.notify_all();
  g.changed.wait(lock, [&] { return !g.shut; });
  --g.held;
}

// The leading 3 is the interface version, which tells SQLite that the shared-memory and fetch
// entries are present. The lambdas capture nothing, so they convert to the plain function pointers
// the table needs.
inline const sqlite3_io_methods* io_methods() {
  static const sqlite3_io_methods methods = {
      3,
      [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); },
      [](sqlite3_file* f, void* buf, int n, sqlite3_int64 at) { return real(f)->pMethods->xRead(real(f), buf, n, at); },
      [](sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
        // Waits before forwarding, so a held write has not touched the file yet. Reads, syncs,
        // truncation and locks do not wait.
        if (of(f)->gated) wait_at_gate();
        return real(f)->pMethods->xWrite(real(f), buf, n, at);
      },
      [](sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); },
      [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); },
      [](sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); },
      [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); },
      [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); },
      [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); },
      [](sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); },
      [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
      [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
      [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
      },
      [](sqlite3_file* f, int offset, int n, int flags) {
        return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
      },
      [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
      [](sqlite3_file* f, int remove) { return real(f)->pMethods->xShmUnmap(real(f), remove); },
      [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
        return real(f)->pMethods->xFetch(real(f), at, n, out);
      },
      [](sqlite3_file* f, sqlite3_int64 at, void* p) { return real(f)->pMethods->xUnfetch(real(f), at, p); },
  };
  return &methods;
}

inline int open_file(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
  File* file = of(f);
  {
    Gate& g = gate();
    std::lock_guard lock(g.mutex);
    // Settled here for the life of the file. SQLite passes full paths, so the prefix must be
    // absolute: "/mnt/stick/" gates /mnt/stick/b.db and also /mnt/stick/b.db-journal. Temporary
    // files may come with a null name and are not gated.
    file->gated = name && !g.prefix.empty() && std::strncmp(name, g.prefix.c_str(), g.prefix.size()) == 0;
  }
  const int rc = system_vfs()->xOpen(system_vfs(), name, file->real(), flags, out_flags);
  // SQLite may call xClose even after a failed open when pMethods is set. Copying the system
  // file's null keeps it from closing a file that was never opened.
  file->base.pMethods = file->real()->pMethods ? io_methods() : nullptr;
  return rc;
}

// Registered once and never freed: a connection opened through it may
// outlive the test that made it.
inline sqlite3_vfs* gated_vfs() {
  static sqlite3_vfs vfs = [] {
    sqlite3_vfs* sys = system_vfs();
    // Starts from a copy so that version, path limit and application data match the system's; the
    // fields below are then replaced.
    sqlite3_vfs v = *sys;
    v.zName = "lumvaro-gated-disk";
    // SQLite links registered VFSes through this field, so the copy must not carry the system's
    // link.
    v.pNext = nullptr;
    // Room for both objects: this struct, then the system's file behind it.
    v.szOsFile = static_cast<int>(sizeof(File)) + sys->szOsFile;
    v.xOpen = open_file;
    v.xDelete = [](sqlite3_vfs*, const char* name, int sync) {
      return system_vfs()->xDelete(system_vfs(), name, sync);
    };
    v.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
      return system_vfs()->xAccess(system_vfs(), name, flags, out);
    };
    v.xFullPathname = [](sqlite3_vfs*, const char* name, int n, char* out) {
      return system_vfs()->xFullPathname(system_vfs(), name, n, out);
    };
    v.xDlOpen = [](sqlite3_vfs*, const char* name) { return system_vfs()->xDlOpen(system_vfs(), name); };
    v.xDlError = [](sqlite3_vfs*, int n, char* out) { system_vfs()->xDlError(system_vfs(), n, out); };
    v.xDlSym = [](sqlite3_vfs*, void* handle, const char* symbol) {
      return system_vfs()->xDlSym(system_vfs(), handle, symbol);
    };
    v.xDlClose = [](sqlite3_vfs*, void* handle) { system_vfs()->xDlClose(system_vfs(), handle); };
    v.xRandomness = [](sqlite3_vfs*, int n, char* out) { return system_vfs()->xRandomness(system_vfs(), n, out); };
    v.xSleep = [](sqlite3_vfs*, int micros) { return system_vfs()->xSleep(system_vfs(), micros); };
    v.xCurrentTime = [](sqlite3_vfs*, double* out) { return system_vfs()->xCurrentTime(system_vfs(), out); };
    v.xGetLastError = [](sqlite3_vfs*, int n, char* out) { return system_vfs()->xGetLastError(system_vfs(), n, out); };
    v.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* out) {
      return system_vfs()->xCurrentTimeInt64(system_vfs(), out);
    };
    v.xSetSystemCall = [](sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
      return system_vfs()->xSetSystemCall(system_vfs(), name, call);
    };
    v.xGetSystemCall = [](sqlite3_vfs*, const char* name) { return system_vfs()->xGetSystemCall(system_vfs(), name); };
    v.xNextSystemCall = [](sqlite3_vfs*, const char* name) {
      return system_vfs()->xNextSystemCall(system_vfs(), name);
    };
    return v;
  }();
  return &vfs;
}

}  // namespace gated_disk_detail

// While it lives, every connection opened is opened through the gate; writes
// to paths beginning with `prefix` wait while the gate is shut.
class GatedDisk {
 public:
  // Prefix and open gate are set before registration, so the first connection through the VFS
  // already meets the new settings.
  explicit GatedDisk(std::string prefix) {
    using namespace gated_disk_detail;
    {
      std::lock_guard lock(gate().mutex);
      gate().prefix = std::move(prefix);
      gate().shut = false;
    }
    // The 1 makes it the default, which is how code that names no VFS ends up here.
    sqlite3_vfs_register(gated_vfs(), 1);
  }
  ~GatedDisk() {
    using namespace gated_disk_detail;
    // Releases held writes first; otherwise their threads would stay blocked after the object that
    // could free them is gone.
    open();
    {
      std::lock_guard lock(gate().mutex);
      gate().prefix.clear();
    }
    // Makes the system's VFS the default again. The gated one stays registered, and connections
    // already using it keep working through it.
    sqlite3_vfs_register(system_vfs(), 1);
  }
  GatedDisk(const GatedDisk&) = delete;
  GatedDisk& operator=(const GatedDisk&) = delete;

  // Applies to files opened afterwards; those already open keep the decision made at their
  // opening.
  void set_prefix(std::string prefix) {
    std::lock_guard lock(gated_disk_detail::gate().mutex);
    gated_disk_detail::gate().prefix = std::move(prefix);
  }
  // A write that has already passed the gate is not called back.
  void shut() {
    std::lock_guard lock(gated_disk_detail::gate().mutex);
    gated_disk_detail::gate().shut = true;
  }
  void open() {
    auto& g = gated_disk_detail::gate();
    std::lock_guard lock(g.mutex);
    g.shut = false;
    g.changed.notify_all();
  }
  // True once a write waits at the shut gate; false when none came in time.
  bool wait_for_held_write(std::chrono::milliseconds patience) {
    auto& g = gated_disk_detail::gate();
    std::unique_lock lock(g.mutex);
    // Returns at once when a write is already held, so one that arrived before this call is not
    // missed.
    return g.changed.wait_for(lock, patience, [&] { return g.held > 0; });
  }
};

}  // namespace testing_support
