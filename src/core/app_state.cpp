#include "core/app_state.h"

#include <algorithm>
#include <string>
#include <thread>

namespace core {

namespace {

// The file a reader opens beside `conn`: its main database's file when that
// is in WAL mode, else nothing (an in-memory database has no file, and
// outside WAL a reader would only wait for the writer).
std::filesystem::path reader_file_of(db::Connection& conn) {
  if (!conn.is_open()) return {};
  const char* file = sqlite3_db_filename(conn.raw(), "main");
  if (!file || !*file) return {};
  auto mode = db::query_text(conn, "PRAGMA journal_mode");
  if (!mode || *mode != "wal") return {};
  return std::filesystem::path(file);
}

// SQLite's own: a checkpoint that waits for no one once the journal holds
// this many pages.
constexpr int kCheckpointPages = 1000;
// About 16 MB of 4 KiB pages: past it the journal is to start again.
constexpr int kRestartPages = 4096;
constexpr auto kRestartEvery = std::chrono::seconds(1);
// The wait for the reads that began before: the kitchen's and the header's
// take milliseconds; a long report is not waited for, and the next try comes
// a second later.
constexpr int kRestartPatienceMs = 100;

}  // namespace

AppState::AppState(db::Connection conn) : db_(std::move(conn)) {
  writer_handle_ = db_.raw();
  reader_file_ = reader_file_of(db_);
  // In place of SQLite's own checkpoint after a commit, which it keeps.
  if (!reader_file_.empty()) sqlite3_wal_hook(db_.raw(), &AppState::after_commit, this);
}

int AppState::after_commit(void* self, sqlite3* conn, const char* name, int pages) {
  auto& state = *static_cast<AppState*>(self);
  if (pages < kCheckpointPages) return SQLITE_OK;
  const auto now = std::chrono::steady_clock::now();
  if (pages < kRestartPages || now - state.last_restart_try_ < kRestartEvery) {
    // What cannot be moved now is moved by a later commit.
    sqlite3_wal_checkpoint_v2(conn, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
  }
  state.last_restart_try_ = now;
  // The journal is emptied, so that its file does not keep the size it grew
  // to. A read that holds it on past the patience leaves it for the next try.
  sqlite3_busy_timeout(conn, kRestartPatienceMs);
  sqlite3_wal_checkpoint_v2(conn, name, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_timeout(conn, db::kBusyTimeoutMs);
  // The commit is done whatever the checkpoint did.
  return SQLITE_OK;
}

AppState::~AppState() = default;

AppState::Reading::Reading(Reading&& other) noexcept
    : state_(other.state_), reader_(std::move(other.reader_)), locked_(std::move(other.locked_)) {
  other.reader_.reset();
  other.locked_.reset();
}

AppState::Reading::~Reading() {
  if (reader_) state_->give_back(std::move(*reader_));
}

AppState::Reading AppState::read() {
  {
    std::unique_lock lock(readers_mutex_);
    for (;;) {
      if (closed_ || reader_file_.empty()) break;
      if (!idle_readers_.empty()) {
        db::Connection reader = std::move(idle_readers_.back());
        idle_readers_.pop_back();
        busy_readers_.push_back(reader.raw());
        return Reading(*this, std::move(reader));
      }
      if (open_readers_ < kMaxReaders) {
        ++open_readers_;
        lock.unlock();
        auto opened = db::Connection::open_read_only(reader_file_);
        lock.lock();
        if (opened && !closed_) {
          busy_readers_.push_back(opened->raw());
          return Reading(*this, std::move(*opened));
        }
        // A reader that cannot be opened (or arrives after the close) leaves
        // the read to the writer.
        --open_readers_;
        readers_free_.notify_all();
        break;
      }
      readers_free_.wait(lock);
    }
  }
  return Reading(*this);
}

void AppState::give_back(db::Connection reader) {
  std::lock_guard lock(readers_mutex_);
  std::erase(busy_readers_, reader.raw());
  if (closed_) {
    reader.close();
    --open_readers_;
  } else {
    idle_readers_.push_back(std::move(reader));
  }
  readers_free_.notify_all();
}

void AppState::interrupt() {
  std::lock_guard lock(readers_mutex_);
  for (sqlite3* reader : busy_readers_) sqlite3_interrupt(reader);
  // Cleared under this mutex before the writer closes.
  if (writer_handle_) sqlite3_interrupt(writer_handle_);
}

base::Status AppState::close(std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  {
    std::unique_lock lock(readers_mutex_);
    if (!closed_) {
      closed_ = true;
      for (sqlite3* reader : busy_readers_) sqlite3_interrupt(reader);
      open_readers_ -= idle_readers_.size();
      idle_readers_.clear();
      // An interrupted read ends at its next step; a reader still out after
      // the wait is closed when it comes back.
      readers_free_.wait_until(lock, deadline, [this] { return busy_readers_.empty(); });
    }
  }
  // A save or a KOT finishes within moments; a long write (an import) is
  // interrupted and rolls back as a whole.
  std::unique_lock lock(mutex_, std::defer_lock);
  const auto first_wait = std::chrono::steady_clock::now() + patience / 2;
  while (!lock.try_lock()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline)
      return base::fail("The database was still busy when Lumvaro closed; it will be tidied at the next start.");
    if (now >= first_wait) interrupt();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  {
    std::lock_guard readers(readers_mutex_);
    writer_handle_ = nullptr;
  }
  return db_.checkpoint_and_close();
}

}  // namespace core
