#pragma once
// Brings any database file the program opens up to the current schema, and seeds
// a new one with a working sample restaurant. Runs on every open and after every
// restore, so each step either creates only what is missing or is guarded by a
// test of the data or of PRAGMA user_version.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "core/customer_mend.h"
#include "core/db.h"

namespace core {

// The steps an open left for a later one because the copy they rewrite
// rows after could not be kept, and why.
struct HeldBack {
  // The values outside the column rules, left as they were with the
  // triggers as the release before left them.
  bool values = false;
  // The mend of the customers an earlier upgrade mixed up, not yet done
  // (kCustomerMendWaitsSetting names it to the owner meanwhile).
  bool customers = false;
  base::Error why;
};

// What an open did to the rows it found.
struct Upgraded {
  // Values brought inside the column rules, and orders and records of the
  // customers an earlier upgrade mixed up, each listed in the audit log.
  std::int64_t changed = 0;
  // The copy kept before they were; empty when none was needed.
  std::filesystem::path copy;
  // What waits for a later open; nothing when no step did.
  std::optional<HeldBack> held_back;
};

// Runs every step in order on a connection that nothing else is using. Stops at
// the first failure; the steps before it stay done and are finished on the next
// open. First-run data goes in as one transaction, and so does bringing the
// stored rows inside the column rules with the triggers that hold them
// (core/stored_values.h); everything else statement by statement. Where rows
// must be rewritten to fit the rules, or the customers an earlier upgrade
// mixed up mended (once per file: version 8), `keep_copy` keeps the database as it was before any step
// wrote; when it fails, no row is rewritten and both are left for a later
// open.
// `keep_copy` (core/customer_mend.h) is given the digest of the values it is
// about to rewrite (core::values_to_bring_inside) and of the mend.
// `find_copy` finds the copy the upgrade that mixed up the customers kept,
// for their mend; without it the mend decides what the file alone shows.
// Where it finds a copy missing, the mend decides what the file alone shows
// now and marks the rest as due, with the copy it kept
// (core::mend_customers_with_copies).
// A database whose schema a newer release made is refused before anything
// is written (newer_database_sentence).
base::Result<Upgraded> migrate_db(db::Connection& conn, const KeepCopy& keep_copy, const FindKeptCopy& find_copy = {});
// The same without a copy: for a database that a file elsewhere keeps as it
// was (a restore's scratch copy of the chosen file), or that holds no rows of
// a release before the rules.
base::Status migrate_db(db::Connection& conn);

// Whether the database's schema version is past this release's
// (kSchemaVersion): a newer release upgraded it, and this one cannot know
// what that release's rows mean nor keep them as it needs them, so it
// neither upgrades nor writes such a file.
base::Result<bool> made_by_newer_release(db::Connection& conn);
// What a start, or an upgrade, on such a file answers: the file and that it
// was left as it is, and to install the newer version again; a refusal
// whose cause is the newer release, which the start tells apart from a
// failure of its own.
std::string newer_database_sentence(const std::filesystem::path& file);
std::unexpected<base::Error> newer_database_refusal(const std::filesystem::path& file);

// Whether the database's rule triggers are exactly those the current rules
// make, by name and text: the upgrade then leaves its rows as they are.
base::Result<bool> rule_triggers_current(db::Connection& conn);

// Adds `column` with `declaration` to `table` unless the table already has it.
// The names are spliced into the SQL text, so they must be fixed names from the
// code, never outside input.
base::Status add_column_if_missing(db::Connection& conn, std::string_view table, std::string_view column,
                                   std::string_view declaration);

// Whether the file has `table`: a step that makes a table and marks rows as
// it does runs once, on the first open that finds the table missing.
base::Result<bool> table_exists(db::Connection& conn, std::string_view table);

// Creates the unique bill-number index when no two orders share a bill number;
// otherwise leaves it out without an error and tries again on the next open.
base::Status ensure_bill_no_unique(db::Connection& conn);

}  // namespace core
