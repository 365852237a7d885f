#pragma once
// A tiny RAII layer over one SQLite connection. A Statement resets itself when it
// goes out of scope; a Transaction rolls back unless commit() ran. Typed column
// reads fail on the wrong storage class instead of converting silently.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"

namespace db {

using Blob = std::vector<std::uint8_t>;
// A parameter or column value: NULL, integer, real, text or blob.
using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string, Blob>;

inline constexpr const char* kNoRows = "Query returned no rows";
// What every call on a closed connection answers: the program closes its
// database on the way out, and work still arriving then must not touch it.
inline constexpr const char* kClosed = "The database is closed because Lumvaro is closing.";

class Statement;
struct CachedStatement;
struct StatementCache;

// How long a connection waits for another that holds the file (a writer,
// or the readers a checkpoint waits for) before it gives up with "busy".
inline constexpr int kBusyTimeoutMs = 5000;

class Connection {
 public:
  // Read-write, created when missing, URI names allowed, multi-thread mode (the
  // caller serialises use through AppState's mutex).
  static base::Result<Connection> open(const std::filesystem::path& file);
  // Read-only, never created: nothing done through it can change the file.
  static base::Result<Connection> open_read_only(const std::filesystem::path& file);

  Connection();
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  bool is_open() const { return handle_ != nullptr; }
  sqlite3* raw() const { return handle_; }
  void close();
  // Moves every change kept in the WAL journal into the database file, empties
  // the journal and closes: the file alone then holds every saved change. The
  // connection is closed even when the checkpoint fails; its error is answered.
  base::Status checkpoint_and_close();
  // Closes without moving the journal into the database file, which is left
  // exactly as it is (the journal stays beside it).
  void close_without_checkpoint();

  // Runs one or more statements separated by semicolons.
  base::Status exec(std::string_view sql);
  // One statement. A statement's compiled form is kept on the connection,
  // keyed by its text, and handed out again (reset, its bindings cleared) by
  // the next prepare of the same text once the earlier Statement is gone: the
  // till's saves run the same few statements all day, and compiling them
  // again each time cost more than writing the rows.
  base::Result<Statement> prepare(std::string_view sql);
  std::string error_message() const;
  // The primary result code of the last failed call (SQLITE_CORRUPT, ...).
  int error_code() const;
  std::int64_t last_insert_rowid() const;
  std::int64_t changes() const;

 private:
  explicit Connection(sqlite3* handle);
  static base::Result<Connection> open_with(const std::filesystem::path& file, int flags);
  sqlite3* handle_ = nullptr;
  std::unique_ptr<StatementCache> cache_;
};

class Statement {
 public:
  Statement() = default;
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are 1-based, as in the SQL text (?1, ?2, ...).
  base::Status bind(int index, std::nullptr_t);
  base::Status bind(int index, std::int64_t value);
  base::Status bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  base::Status bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
  base::Status bind(int index, double value);
  base::Status bind(int index, std::string_view value);
  base::Status bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  base::Status bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  base::Status bind(int index, const Blob& value);
  base::Status bind(int index, const Value& value);
  template <class T>
  base::Status bind(int index, const std::optional<T>& value) {
    if (!value) return bind(index, nullptr);
    return bind(index, *value);
  }
  // Binds every argument in order from ?1.
  template <class... A>
  base::Status bind_all(const A&... args) {
    int index = 0;
    base::Status status;
    (void)(((status = bind(++index, args)).has_value() && ...));
    return status;
  }
  // Binds a list of values in order; the count must match the statement's.
  base::Status bind_values(std::span<const Value> values);

  // Advances to the next row: true when a row is ready, false when done.
  base::Result<bool> step();
  // Runs a statement that returns no rows of interest.
  base::Status run();
  void reset();

  int parameter_count() const;
  int column_count() const;
  std::string column_name(int index) const;
  int column_type(int index) const;  // SQLITE_INTEGER, ...
  bool is_null(int index) const { return column_type(index) == SQLITE_NULL; }

  base::Result<std::int64_t> get_int64(int index) const;
  base::Result<double> get_double(int index) const;  // integers widen
  base::Result<std::string> get_text(int index) const;
  base::Result<bool> get_bool(int index) const;  // integer, true when not 0
  base::Result<std::optional<std::int64_t>> get_opt_int64(int index) const;
  base::Result<std::optional<std::string>> get_opt_text(int index) const;
  base::Result<std::optional<double>> get_opt_double(int index) const;
  // The raw value with its storage class, text as bytes (not checked for UTF-8).
  Value get_value(int index) const;

  sqlite3_stmt* raw() const { return stmt_; }

 private:
  friend class Connection;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Statement(sqlite3* db, std::shared_ptr<CachedStatement> cached);
  void release();
  base::Status check_bind(int rc) const;
  std::string type_error(int index) const;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  std::shared_ptr<CachedStatement> cached_;  // set when the connection keeps the compiled form
};

// Deferred transaction; rolls back in its destructor unless committed.
class Transaction {
 public:
  static base::Result<Transaction> begin(Connection& conn);
  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  ~Transaction();
  base::Status commit();

 private:
  explicit Transaction(Connection* conn) : conn_(conn) {}
  Connection* conn_ = nullptr;
};

// True when `file` starts with a database header whose journal mode is
// already WAL, so that opening it for writing changes nothing in the file
// before a checkpoint.
bool is_wal_database(const std::filesystem::path& file);

// What SQLite says is wrong when `file` is damaged ("database disk image is
// malformed", "file is not a database"); nothing when it reads as sound or
// cannot be judged (it cannot be opened, or it is busy). Reads the whole file
// through a read-only connection, so the file itself is never changed.
std::optional<std::string> find_damage(const std::filesystem::path& file);

// Runs a query that may yield one row and reads it with `read`: nothing when
// there is no row, the error for any failure. A lookup that may find nothing
// says so in its type, and its caller names what was not found.
template <class F, class... A>
auto query_optional_row(Connection& conn, std::string_view sql, F&& read, const A&... args)
    -> base::Result<std::optional<typename std::invoke_result_t<F, Statement&>::value_type>> {
  using Row = typename std::invoke_result_t<F, Statement&>::value_type;
  auto stmt = TRY(conn.prepare(sql));
  TRY(stmt.bind_all(args...));
  if (!TRY(stmt.step())) return std::optional<Row>{};
  return std::optional<Row>(TRY(read(stmt)));
}

// Runs a query that always yields one row (an aggregate, a row just written)
// and reads it with `read`; no row is the error kNoRows, a fault of the query.
template <class F, class... A>
auto query_row(Connection& conn, std::string_view sql, F&& read, const A&... args)
    -> base::Result<typename std::invoke_result_t<F, Statement&>::value_type> {
  auto stmt = TRY(conn.prepare(sql));
  TRY(stmt.bind_all(args...));
  if (!TRY(stmt.step())) return base::database_error(kNoRows);
  return read(stmt);
}

// One-value shorthands over query_optional_row and query_row.
template <class... A>
base::Result<std::optional<std::int64_t>> query_optional_int64(Connection& conn, std::string_view sql,
                                                               const A&... args) {
  return query_optional_row(
      conn, sql, [](Statement& s) { return s.get_int64(0); }, args...);
}
template <class... A>
base::Result<std::optional<std::string>> query_optional_text(Connection& conn, std::string_view sql, const A&... args) {
  return query_optional_row(
      conn, sql, [](Statement& s) { return s.get_text(0); }, args...);
}
template <class... A>
base::Result<std::int64_t> query_int64(Connection& conn, std::string_view sql, const A&... args) {
  return query_row(
      conn, sql, [](Statement& s) { return s.get_int64(0); }, args...);
}
template <class... A>
base::Result<std::string> query_text(Connection& conn, std::string_view sql, const A&... args) {
  return query_row(
      conn, sql, [](Statement& s) { return s.get_text(0); }, args...);
}
template <class... A>
base::Result<bool> query_bool(Connection& conn, std::string_view sql, const A&... args) {
  return query_row(
      conn, sql, [](Statement& s) { return s.get_bool(0); }, args...);
}
// The first column of every row the query yields, in order.
template <class... A>
base::Result<std::vector<std::int64_t>> query_int64s(Connection& conn, std::string_view sql, const A&... args) {
  auto stmt = TRY(conn.prepare(sql));
  TRY(stmt.bind_all(args...));
  std::vector<std::int64_t> out;
  while (TRY(stmt.step())) out.push_back(TRY(stmt.get_int64(0)));
  return out;
}
// Runs one statement with its parameters.
template <class... A>
base::Status execute(Connection& conn, std::string_view sql, const A&... args) {
  auto stmt = TRY(conn.prepare(sql));
  TRY(stmt.bind_all(args...));
  return stmt.run();
}

}  // namespace db
