#pragma once
// The one way tests get a database like the program's: a file in a test's
// folder with the program's schema and first-run data. Foreign keys are on,
// as the program has them; flushes to disk are off, since durability is not
// under test and without them each test runs in milliseconds. Header-only,
// for tests that link the core.

#include <filesystem>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "core/db.h"
#include "core/migrate.h"
#include "core/stored_values.h"

namespace testing_support {

// Rollback: SQLite's own default. Wal: the journal mode the program runs in,
// for tests of backups and of files the disk may leave behind.
enum class Journal { Rollback, Wal };

// While it lives, writes through `conn` pass by the triggers that hold each
// column's rule, as another program writing the file would: for rows no
// writer of ours may store, which the readers and the restore must still
// meet.
class PastTheRules {
 public:
  explicit PastTheRules(db::Connection& conn) : conn_(conn) { set(0); }
  ~PastTheRules() { set(1); }
  PastTheRules(const PastTheRules&) = delete;
  PastTheRules& operator=(const PastTheRules&) = delete;

 private:
  void set(int on) {
    int now = 0;
    if (sqlite3_db_config(conn_.raw(), SQLITE_DBCONFIG_ENABLE_TRIGGER, on, &now) != SQLITE_OK || now != on) {
      throw std::runtime_error("switching the database's triggers failed");
    }
  }
  db::Connection& conn_;
};

// Takes away the triggers that hold each column's rule, as a database of the
// releases before them had none. Throws on failure.
inline void drop_rule_triggers(db::Connection& conn) {
  for (const core::RuleTrigger& trigger : core::rule_triggers()) {
    if (auto dropped = conn.exec(fmt::format("DROP TRIGGER IF EXISTS {};", trigger.name)); !dropped) {
      throw std::runtime_error("dropping " + trigger.name + ": " + dropped.error().text);
    }
  }
}

// Makes a database of today's schema one as the release before the column
// rules left it: no rule triggers, schema version 5. Its rows may then hold
// what that release let through, and the next open upgrades it. Throws on
// failure.
inline void as_release_before_rules(db::Connection& conn) {
  drop_rule_triggers(conn);
  if (auto set = conn.exec("PRAGMA user_version = 5;"); !set) throw std::runtime_error(set.error().text);
}

// Makes a database of today's schema one as the release before this one left
// it: the rules and their triggers as today, at version 6. Its rows may then
// hold what that release's upgrade made of them, and the next open mends
// them. Throws on failure.
inline void as_previous_release(db::Connection& conn) {
  if (auto set = conn.exec("PRAGMA user_version = 6;"); !set) throw std::runtime_error(set.error().text);
}

// Makes a database of today's schema one as the releases before the record
// of what reached the kitchen's paper left it: no such record, and the
// printed coupons unmarked, at version 8. Throws on failure.
inline void as_release_before_paper_record(db::Connection& conn) {
  if (auto set = conn.exec("DROP TABLE IF EXISTS kot_paper_kept; DROP TABLE kot_paper; "
                           "UPDATE orders SET coupon_on_paper = 0; PRAGMA user_version = 8;");
      !set) {
    throw std::runtime_error(set.error().text);
  }
}

// Makes a database of today's schema one as the release that began that
// record left it: the record without how far it reaches, at version 9.
// Throws on failure.
inline void as_release_that_began_paper_record(db::Connection& conn) {
  if (auto set = conn.exec("DROP TABLE IF EXISTS kot_paper_kept; PRAGMA user_version = 9;"); !set) {
    throw std::runtime_error(set.error().text);
  }
}

// Throws on failure, which fails the test that asked.
inline db::Connection open_migrated_db(const std::filesystem::path& file, Journal journal = Journal::Rollback) {
  auto conn = db::Connection::open(file);
  if (!conn) throw std::runtime_error("opening " + file.string() + ": " + conn.error().text);
  const char* pragmas = journal == Journal::Wal
                            ? "PRAGMA journal_mode = WAL; PRAGMA synchronous = OFF; PRAGMA foreign_keys = ON;"
                            : "PRAGMA synchronous = OFF; PRAGMA foreign_keys = ON;";
  if (auto tuned = conn->exec(pragmas); !tuned) throw std::runtime_error("tuning the database: " + tuned.error().text);
  if (auto migrated = core::migrate_db(*conn); !migrated) {
    throw std::runtime_error("migrating the database: " + migrated.error().text);
  }
  return std::move(*conn);
}

}  // namespace testing_support
