#pragma once
// The managed application state: the program's one SQLite connection behind one
// mutex. Every command, background job and network handler locks it for the
// whole of its database work; shared routines take the locked connection and
// never lock it themselves (the mutex is not re-entrant).

#include <mutex>
#include <utility>

#include "core/db.h"

namespace core {

class AppState {
 public:
  explicit AppState(db::Connection conn) : db_(std::move(conn)) {}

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

  // The normal end of the program: waits for the current holder, then moves
  // the WAL journal into the database file and closes the connection, so that
  // lumvaro.db alone holds every saved change. Work that takes the lock later
  // gets db::kClosed from every database call instead of a dangling handle.
  Status close() {
    std::lock_guard lock(mutex_);
    return db_.checkpoint_and_close();
  }

 private:
  std::mutex mutex_;
  db::Connection db_;
};

}  // namespace core
