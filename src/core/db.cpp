/*
 * Wraps SQLite's C interface in objects that own their handles and answer failures as values,
 * sorted into kinds by the result code. A Connection hands out Statements, keeping compiled ones
 * by their SQL text; a Statement is bound, stepped and read, and on its end goes back to that
 * cache or is finalized. A Transaction rolls back on its end unless it was committed. It keeps a
 * pointer to its Connection, which must therefore neither move nor end before it. Two small checks
 * at the end look at a database file from outside, for its journal mode and for damage.
 */
#include "core/db.h"

#include <fmt/format.h>

#include <array>
#include <fstream>
#include <string>
#include <unordered_map>

#include "base/os_error.h"

namespace db {

// A compiled statement the connection keeps. `in_use` while a Statement holds
// it; `orphaned` once the connection closed under that Statement, which then
// finalizes it itself.
struct CachedStatement {
  sqlite3_stmt* stmt = nullptr;
  bool in_use = false;
  bool orphaned = false;
};

struct StatementCache {
  // Texts built with values in them would otherwise fill it without end.
  static constexpr std::size_t kMaxEntries = 256;
  // Shared ownership lets an entry outlive the map: a Statement still out after clear() reads the
  // orphaned mark from it.
  std::unordered_map<std::string, std::shared_ptr<CachedStatement>> entries;

  void clear() {
    for (auto& [sql, entry] : entries) {
      if (entry->in_use) {
        entry->orphaned = true;
      } else {
        sqlite3_finalize(entry->stmt);
      }
    }
    entries.clear();
  }
};

namespace {

const char* storage_class_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
  }
}

// SQLite says a disk with no room left as SQLITE_FULL where it writes pages,
// and as an I/O error the system names ENOSPC (or a spent quota) where it
// makes a file or the journal's index.
bool disk_is_full(sqlite3* db) {
  // The low byte of an extended code is its primary code: 778 (SQLITE_IOERR_WRITE) & 0xff is 10,
  // SQLITE_IOERR.
  const int code = sqlite3_extended_errcode(db) & 0xff;
  if (code == SQLITE_FULL) return true;
  const int system = sqlite3_system_errno(db);
  return (code == SQLITE_IOERR || code == SQLITE_CANTOPEN) && base::disk_full_code(system);
}

// A failure SQLite reported, with the kind its result code tells: a row that
// collides with a stored one is a conflict, a row that names a missing one (or
// is still named by another) is refused, and so is a value outside its
// column's rule, which the rule's trigger names in a sentence of its own
// (core/stored_values.h); anything else is a database failure, one of a
// full disk named as such.
std::unexpected<base::Error> sqlite_failure(sqlite3* db, std::string message) {
  // The extended code is asked for because the primary one is SQLITE_CONSTRAINT for all four cases
  // below. It describes the handle's latest failure, so this must run before another call on the
  // handle replaces it. With no handle the answer is a plain database failure.
  switch (db ? sqlite3_extended_errcode(db) : SQLITE_ERROR) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY: return base::conflict(std::move(message));
    case SQLITE_CONSTRAINT_FOREIGNKEY:
    case SQLITE_CONSTRAINT_TRIGGER: return base::fail(std::move(message));
    default:
      if (db && disk_is_full(db)) {
        return base::fail(base::ErrorKind::Database, base::Cause::DiskFull, std::move(message));
      }
      return base::database_error(std::move(message));
  }
}

}  // namespace

// With SQLITE_OPEN_NOMUTEX SQLite does no locking of its own on the handle, so two threads must
// not use one connection at the same time. A successful open does not prove that the file is a
// database: its content is first read by a later statement.
base::Result<Connection> Connection::open_with(const std::filesystem::path& file, int flags) {
  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &handle, flags | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message and must be closed; it
    // is null only when SQLite could not allocate one. The message is copied and the failure built
    // before the close frees them.
    std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    auto failure = sqlite_failure(handle, std::move(message));
    sqlite3_close_v2(handle);
    return failure;
  }
  // Result codes stay primary ones, so error_code() can be compared with plain SQLITE_CORRUPT, as
  // find_damage does; sqlite_failure asks for the extended code itself.
  sqlite3_extended_result_codes(handle, 0);
  sqlite3_busy_timeout(handle, kBusyTimeoutMs);
  return Connection(handle);
}

base::Result<Connection> Connection::open(const std::filesystem::path& file) {
  return open_with(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

// Neither creates a missing file, which is a failure here, nor lets a statement change the
// database.
base::Result<Connection> Connection::open_read_only(const std::filesystem::path& file) {
  return open_with(file, SQLITE_OPEN_READONLY);
}

// A closed connection: it has neither handle nor cache, and exec and prepare answer kClosed.
Connection::Connection() = default;

Connection::Connection(sqlite3* handle) : handle_(handle), cache_(std::make_unique<StatementCache>()) {}

Connection::Connection(Connection&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), cache_(std::move(other.cache_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    // Closes the connection held so far; overwriting its handle would leak it.
    close();
    handle_ = std::exchange(other.handle_, nullptr);
    cache_ = std::move(other.cache_);
  }
  return *this;
}

Connection::~Connection() { close(); }

// Idle statements are finalized first. One still held by a Statement keeps SQLite's handle alive
// after sqlite3_close_v2, until that Statement finalizes it. A second call does nothing, since the
// handle is null and the cache empty by then.
void Connection::close() {
  if (cache_) cache_->clear();
  if (handle_) sqlite3_close_v2(std::exchange(handle_, nullptr));
}

// Closes whatever the checkpoint answers, and hands its failure on afterwards. On a closed
// connection there is nothing to do and the answer is success.
base::Status Connection::checkpoint_and_close() {
  if (!handle_) return {};
  auto checkpoint = exec("PRAGMA wal_checkpoint(TRUNCATE)");
  close();
  return checkpoint;
}

void Connection::close_without_checkpoint() {
  if (!handle_) return;
  // The last connection to close otherwise copies the journal into the file.
  sqlite3_db_config(handle_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  close();
}

// Runs all the statements in the text, past the cache, and drops the rows they yield. The text is
// copied because sqlite3_exec needs a terminating null, which a string_view does not promise.
base::Status Connection::exec(std::string_view sql) {
  if (!handle_) return base::database_error(kClosed);
  std::string text(sql);
  char* message = nullptr;
  if (sqlite3_exec(handle_, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string error = message ? message : error_message();
    sqlite3_free(message);
    return sqlite_failure(handle_, error);
  }
  return {};
}

// An idle entry of the same text is handed out again; a new text gets an entry while there is
// room. With 256 texts kept, the 257th is compiled for its Statement alone, as nothing is evicted
// before the connection closes. Only the first statement in the text is compiled; use exec for
// several.
base::Result<Statement> Connection::prepare(std::string_view sql) {
  if (!handle_) return base::database_error(kClosed);
  std::shared_ptr<CachedStatement>* slot = nullptr;
  if (cache_) {
    auto found = cache_->entries.find(std::string(sql));
    if (found != cache_->entries.end()) {
      // The same text still held by an earlier Statement gets a fresh one.
      if (!found->second->in_use) return Statement(handle_, found->second);
    } else if (cache_->entries.size() < StatementCache::kMaxEntries) {
      // The entry holds a null pointer until the compile succeeds. The slot stays valid meanwhile,
      // since nothing else is inserted.
      slot = &cache_->entries[std::string(sql)];
    }
  }
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v3(handle_, sql.data(), static_cast<int>(sql.size()),
                                    slot ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, nullptr);
  if (rc != SQLITE_OK || !stmt) {
    // Left in place, the null entry would be dereferenced by the next prepare of this text or by
    // clear().
    if (slot) cache_->entries.erase(std::string(sql));
    if (rc != SQLITE_OK) return sqlite_failure(handle_, error_message());
    // SQLite reports success with no statement for a text that is empty or only a comment.
    return base::database_error("The SQL text holds no statement.");
  }
  if (!slot) return Statement(handle_, stmt);
  *slot = std::make_shared<CachedStatement>();
  (*slot)->stmt = stmt;
  return Statement(handle_, *slot);
}

// These four also answer on a closed connection: kClosed, SQLITE_MISUSE, 0 and 0.
std::string Connection::error_message() const { return handle_ ? sqlite3_errmsg(handle_) : kClosed; }
int Connection::error_code() const { return handle_ ? sqlite3_errcode(handle_) : SQLITE_MISUSE; }
std::int64_t Connection::last_insert_rowid() const { return handle_ ? sqlite3_last_insert_rowid(handle_) : 0; }
std::int64_t Connection::changes() const { return handle_ ? sqlite3_changes64(handle_) : 0; }

// stmt_ is read from `cached` before cached_ takes the pointer over, so the class must declare
// stmt_ ahead of cached_.
Statement::Statement(sqlite3* db, std::shared_ptr<CachedStatement> cached)
    : db_(db), stmt_(cached->stmt), cached_(std::move(cached)) {
  cached_->in_use = true;
}

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      stmt_(std::exchange(other.stmt_, nullptr)),
      cached_(std::move(other.cached_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    release();
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
    cached_ = std::move(other.cached_);
  }
  return *this;
}

Statement::~Statement() { release(); }

// A null stmt_ marks a Statement that was moved from or already released, so the handle is given
// up once.
void Statement::release() {
  if (!stmt_) return;
  if (cached_ && !cached_->orphaned) {
    // Back to the connection as a fresh statement: no row in progress, no
    // values bound.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    cached_->in_use = false;
  } else {
    // Reached by a statement that never had a cache entry, and by one whose connection closed
    // while it was held.
    sqlite3_finalize(stmt_);
  }
  stmt_ = nullptr;
  cached_.reset();
}

base::Status Statement::check_bind(int rc) const {
  if (rc == SQLITE_OK) return {};
  if (rc == SQLITE_RANGE) return base::database_error("Invalid parameter index");
  return base::database_error(sqlite3_errmsg(db_));
}

base::Status Statement::bind(int index, std::nullptr_t) { return check_bind(sqlite3_bind_null(stmt_, index)); }
base::Status Statement::bind(int index, std::int64_t value) {
  return check_bind(sqlite3_bind_int64(stmt_, index, value));
}
base::Status Statement::bind(int index, double value) { return check_bind(sqlite3_bind_double(stmt_, index, value)); }
// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's text may go away
// before the step.
base::Status Statement::bind(int index, std::string_view value) {
  return check_bind(sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}
base::Status Statement::bind(int index, const Blob& value) {
  return check_bind(sqlite3_bind_blob64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT));
}
base::Status Statement::bind(int index, const Value& value) {
  return std::visit([&](const auto& v) { return bind(index, v); }, value);
}

// The counts must match exactly, because SQLite would run a parameter left unbound as NULL without
// a word. Parameters count from 1, so values[0] goes to index 1, while the column getters count
// from 0.
base::Status Statement::bind_values(std::span<const Value> values) {
  const int expected = parameter_count();
  if (static_cast<int>(values.size()) != expected) {
    return base::database_error(
        fmt::format("Wrong number of parameters passed to query. Got {}, needed {}", values.size(), expected));
  }
  for (std::size_t i = 0; i < values.size(); ++i) TRY(bind(static_cast<int>(i) + 1, values[i]));
  return {};
}

// True means a row is ready to read, false that the statement has finished. After a failure the
// statement is reset but keeps its bound values.
base::Result<bool> Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  std::string message = sqlite3_errmsg(db_);
  auto failure = sqlite_failure(db_, std::move(message));
  sqlite3_reset(stmt_);
  return failure;
}

// Steps to the end and drops any rows. The bound values stay, so a caller may change some and run
// again; reset() clears them too.
base::Status Statement::run() {
  while (TRY(step())) {
  }
  sqlite3_reset(stmt_);
  return {};
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int Statement::parameter_count() const { return sqlite3_bind_parameter_count(stmt_); }
int Statement::column_count() const { return sqlite3_column_count(stmt_); }
std::string Statement::column_name(int index) const {
  const char* name = sqlite3_column_name(stmt_, index);
  return name ? name : "";
}
int Statement::column_type(int index) const { return sqlite3_column_type(stmt_, index); }

std::string Statement::type_error(int index) const {
  return fmt::format("Invalid column type {} at index: {}, name: {}", storage_class_name(column_type(index)), index,
                     column_name(index));
}

// The getters do not let SQLite convert: a stored text '12' is an error here, not 12. The type is
// checked before the value is read.
base::Result<std::int64_t> Statement::get_int64(int index) const {
  if (column_type(index) != SQLITE_INTEGER) return base::database_error(type_error(index));
  return sqlite3_column_int64(stmt_, index);
}

base::Result<double> Statement::get_double(int index) const {
  const int type = column_type(index);
  if (type == SQLITE_FLOAT) return sqlite3_column_double(stmt_, index);
  // A whole number may be stored as an integer, so 5 reads as 5.0.
  if (type == SQLITE_INTEGER) return static_cast<double>(sqlite3_column_int64(stmt_, index));
  return base::database_error(type_error(index));
}

base::Result<std::string> Statement::get_text(int index) const {
  if (column_type(index) != SQLITE_TEXT) return base::database_error(type_error(index));
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  // The length comes from SQLite, so text with a null byte inside is kept whole. It is copied
  // because the pointer holds only until the next step or reset.
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
}

base::Result<bool> Statement::get_bool(int index) const {
  if (column_type(index) != SQLITE_INTEGER) return base::database_error(type_error(index));
  return sqlite3_column_int64(stmt_, index) != 0;
}

// The optional getters turn only NULL into an empty value; a wrong type is still an error.
base::Result<std::optional<std::int64_t>> Statement::get_opt_int64(int index) const {
  if (is_null(index)) return std::optional<std::int64_t>{};
  return get_int64(index);
}

base::Result<std::optional<std::string>> Statement::get_opt_text(int index) const {
  if (is_null(index)) return std::optional<std::string>{};
  return get_text(index);
}

base::Result<std::optional<double>> Statement::get_opt_double(int index) const {
  if (is_null(index)) return std::optional<double>{};
  return get_double(index);
}

Value Statement::get_value(int index) const {
  switch (column_type(index)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(stmt_, index);
    case SQLITE_FLOAT: return sqlite3_column_double(stmt_, index);
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
      return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, index));
      // A blob of length zero comes back as a null pointer with 0 bytes, which makes an empty
      // Blob.
      return Blob(data, data + sqlite3_column_bytes(stmt_, index));
    }
    default: return nullptr;
  }
}

bool is_wal_database(const std::filesystem::path& file) {
  // The header's first 16 bytes name the format; bytes 18 and 19, the write
  // and read versions, are 2 in WAL mode.
  constexpr std::string_view kMagic{"SQLite format 3\0", 16};
  // Twenty bytes reach just to offset 19. A file that is missing or shorter fails the read and
  // counts as not WAL.
  std::array<char, 20> header{};
  std::ifstream in(file, std::ios::binary);
  if (!in.read(header.data(), header.size())) return false;
  return std::string_view(header.data(), kMagic.size()) == kMagic && header[18] == 2 && header[19] == 2;
}

// Answers a message only where SQLite shows damage. A file that cannot be opened, or a check
// stopped by something else such as a lock, answers nothing, so an empty result does not prove the
// file whole.
std::optional<std::string> find_damage(const std::filesystem::path& file) {
  auto conn = Connection::open_read_only(file);
  if (!conn) return std::nullopt;
  const auto damage_of = [&conn]() -> std::optional<std::string> {
    const int code = conn->error_code();
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) return conn->error_message();
    return std::nullopt;
  };
  // Preparing reads the schema; the check then reads every page.
  auto check = conn->prepare("PRAGMA quick_check(1)");
  if (!check) return damage_of();
  auto row = check->step();
  if (!row) return damage_of();
  // A sound file yields the single row "ok"; other text, or a value that cannot be read as text,
  // counts as damage.
  if (*row && check->get_text(0).value_or("") != "ok") return std::string(sqlite3_errstr(SQLITE_CORRUPT));
  return std::nullopt;
}

// DEFERRED takes no lock yet: the first read or write does, so a later statement may be the one
// that fails on a busy database.
base::Result<Transaction> Transaction::begin(Connection& conn) {
  TRY(conn.exec("BEGIN DEFERRED"));
  return Transaction(&conn);
}

Transaction::Transaction(Transaction&& other) noexcept : conn_(std::exchange(other.conn_, nullptr)) {}

Transaction::~Transaction() {
  // SQLite ends a transaction by itself after some failures, such as a full disk; autocommit is
  // then on again and a ROLLBACK would only fail.
  if (conn_ && conn_->is_open() && !sqlite3_get_autocommit(conn_->raw())) (void)conn_->exec("ROLLBACK");
}

// A failed COMMIT leaves conn_ set, so the destructor still rolls back. After a success or a move
// conn_ is null, and commit must not be called again.
base::Status Transaction::commit() {
  TRY(conn_->exec("COMMIT"));
  conn_ = nullptr;
  return {};
}

}  // namespace db
