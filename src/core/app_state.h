#pragma once
// The managed application state: the program's one writing SQLite connection
// behind one mutex, and read-only connections beside it for long reads.
// Every command, background job and network handler that writes locks the
// writer for the whole of its database work; shared routines take the locked
// connection and never lock it themselves (the mutex is not re-entrant).
//
// A long read (a report, an export, a list that can be long) takes a reader
// instead: a read-only connection on the same file, which in WAL mode reads
// the last committed state while the till goes on writing, so no save waits
// for a report. A database that cannot have a second connection (one in
// memory, or one not in WAL mode, where a reader would wait on the writer
// anyway) reads through the writer under its lock.
//
// Readers that overlap without a pause keep SQLite from starting its journal
// again from the beginning, and it grows with every save. The writer bounds
// it: past a size, a commit tries at most once a second to move the whole
// journal into the file and start it again, waiting briefly for the reads
// that began before (those that begin meanwhile read the file alone).

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "core/db.h"

namespace core {

class AppState {
 public:
  // The writer's migration must be done: readers opened from here on read
  // its schema.
  explicit AppState(db::Connection conn);
  ~AppState();
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // Holds the database mutex for as long as it lives.
  class Locked {
   public:
    explicit Locked(AppState& state) : lock_(state.mutex_), db_(state.db_) {}
    db::Connection& db() { return db_; }
    db::Connection* operator->() { return &db_; }
    db::Connection& operator*() { return db_; }

   private:
    std::unique_lock<std::mutex> lock_;
    db::Connection& db_;
  };

  Locked lock() { return Locked(*this); }

  // A connection for reading only, held for as long as this lives: a reader
  // of its own, or the writer under its lock where there can be no reader.
  // Nothing done through it may write.
  class Reading {
   public:
    Reading(Reading&& other) noexcept;
    Reading& operator=(Reading&&) = delete;
    ~Reading();
    db::Connection& db() { return reader_ ? *reader_ : locked_->db(); }
    db::Connection* operator->() { return &db(); }
    db::Connection& operator*() { return db(); }

   private:
    friend class AppState;
    explicit Reading(AppState& state, db::Connection reader) : state_(&state), reader_(std::move(reader)) {}
    explicit Reading(AppState& state) : state_(&state), locked_(state) {}
    AppState* state_;
    std::optional<db::Connection> reader_;
    std::optional<Locked> locked_;
  };

  Reading read();

  // Stops the statements running now on every connection: they end with
  // "interrupted" and their transactions roll back. Safe from any thread.
  void interrupt();

  // The normal end of the program: stops the reads still running, waits
  // briefly for the writer's current holder (then interrupts it), moves the
  // WAL journal into the database file and closes every connection, so that
  // lumvaro.db alone holds every saved change. Work that takes the lock or a
  // reader later gets db::kClosed from every database call instead of a
  // dangling handle. When the holder does not let go within `patience` the
  // connection is left open and the journal, which holds every committed
  // save, is moved in on the next start.
  base::Status close(std::chrono::milliseconds patience = std::chrono::milliseconds(1000));

 private:
  static constexpr std::size_t kMaxReaders = 4;
  void give_back(db::Connection reader);
  // The writer's hook after each commit (sqlite3_wal_hook), with the pages
  // the journal holds.
  static int after_commit(void* self, sqlite3* conn, const char* name, int pages);

  std::mutex mutex_;
  db::Connection db_;
  sqlite3* writer_handle_ = nullptr;  // for interrupt(), which takes no lock
  // When the writer last tried to start the journal again; under its lock.
  std::chrono::steady_clock::time_point last_restart_try_;

  // Readers: open while the file can have them and the state is not closed.
  std::filesystem::path reader_file_;  // empty: no readers
  std::mutex readers_mutex_;
  std::condition_variable readers_free_;
  std::vector<db::Connection> idle_readers_;
  std::vector<sqlite3*> busy_readers_;
  std::size_t open_readers_ = 0;
  bool closed_ = false;
};

}  // namespace core
