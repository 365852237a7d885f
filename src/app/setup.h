#pragma once
// The program's own start-up work (the setup hook) and its clean-exit handler.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "app/services.h"
#include "core/db.h"
#include "core/migrate.h"
#include "host/app.h"

namespace app {

struct SetupOptions {
  // Starts the restaurant-network service detached on the run time; empty
  // while the program is built without it.
  std::function<void(const host::AppHandle&, std::uint16_t port)> start_lan;
};

// Settles the data directory, opens and upgrades the database, queues the last
// run's crash reports and unclean-exit notice, writes the start marker, manages
// AppState and starts the background work: the restaurant-network service,
// then the backup thread, whose first check runs at once beside the till.
// Nothing here touches the backup folder. What the run keeps goes into
// `services`.
base::Status setup_app(const host::AppHandle& app, const SetupOptions& options, Services& services);

// On the exit event, stops the backup check, closes the database and removes
// the start marker so only an abnormal end leaves it.
void on_run_event(const host::AppHandle& app, Services& services, bool is_exit_event);

// Refuses a database file a newer release made (its schema version above
// core::kSchemaVersion) with core::newer_database_sentence, reading it
// without writing anything; any other file, or none, passes.
base::Status refuse_newer_database(const std::filesystem::path& file);

// Opens lumvaro.db, sets the connection's pragmas and creates or upgrades the
// schema, keeping a copy of the file beside it before the upgrade rewrites a
// row (safety/before_upgrade.h). A damaged file (SQLite finds it malformed or
// not a database) is left exactly as it is and answered with
// damaged_database_sentence; so is a file a newer release made, answered
// with core::newer_database_sentence. Where the copy cannot be kept, the database opens
// with the rows as they were, and what waits (the values outside the column
// rules, the customers' mend) with the reason is told on standard error and
// queued for the vendor ("upgrade_held_back").
base::Result<db::Connection> open_database(const std::filesystem::path& file);
// The same, keeping the copy with `keep_copy`, and finding the copy an
// earlier upgrade kept with `find_copy`.
base::Result<db::Connection> open_database(const std::filesystem::path& file, const core::KeepCopy& keep_copy,
                                           const core::FindKeptCopy& find_copy = {});
// The sentence that stops start-up on a damaged database: what is wrong, that
// the file was kept, and the newest backup with its folder (or that there is
// none). `damage` is SQLite's own words.
std::string damaged_database_sentence(const std::filesystem::path& file, std::string_view damage);

// LUMVARO_DATA_DIR when set, valid UTF-8 and not blank (used untrimmed), else
// the application data directory.
base::Result<std::filesystem::path> resolve_data_dir(const host::AppHandle& app);

// The port of the restaurant-network service: nothing when `lan_enabled` is not
// exactly "1"; `lan_port` as an unsigned 16-bit number ("+" allowed), else 8787.
// A database failure is the error.
base::Result<std::optional<std::uint16_t>> lan_port_to_start(db::Connection& conn);

// Moves every JSON crash report of `dir` into the telemetry queue and deletes
// every file there; folders stay.
void import_crash_reports(db::Connection& conn, const std::filesystem::path& dir);
// Queues the unclean-exit notice when the marker of the last run survived.
void check_unclean_exit(db::Connection& conn, const std::filesystem::path& data_dir);

}  // namespace app
