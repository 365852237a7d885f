#include "app/setup.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "base/console.h"
#include "base/text.h"
#include "core/app_state.h"
#include "base/json_parse.h"
#include "base/os_error.h"
#include "core/migrate.h"
#include "core/number.h"
#include "core/settings.h"
#include "orders/print_claims.h"
#include "safety/backup.h"
#include "safety/before_upgrade.h"
#include "safety/crash_hook.h"
#include "safety/telemetry.h"
#include "safety/temp_file.h"

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPragmas =
    "PRAGMA journal_mode = WAL;\n"
    "PRAGMA synchronous = FULL; -- a POS loses power: every saved bill must survive a power cut\n"
    "PRAGMA foreign_keys = ON;\n"
    // A write that a column's rule trigger may refuse keeps the pages it
    // changes in a statement journal; held in memory, a save never waits on a
    // temporary file for it.
    "PRAGMA temp_store = MEMORY;";
constexpr std::uint16_t kDefaultLanPort = 8787;

// Reads a whole file as UTF-8 text; nothing when it can't be read or isn't UTF-8.
std::optional<std::string> read_utf8(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return std::nullopt;
  std::string text = std::move(buffer).str();
  if (!base::is_utf8(text)) return std::nullopt;
  return text;
}

// The till opens on the rows as they were; the vendor hears what waits and
// why, and the next start tries again. The owner sees the customers' mend
// waiting in the header's alerts (core::kCustomerMendWaitsSetting).
void report_held_back(db::Connection& conn, const std::optional<core::HeldBack>& held) {
  if (!held) return;
  std::string what;
  if (held->values) what = "kept the stored values outside its column rules as they were";
  if (held->customers) {
    what += fmt::format("{}has not yet mended the customers an earlier upgrade mixed up", what.empty() ? "" : " and ");
  }
  const std::string message =
      fmt::format("Lumvaro {}, because no copy of the database could be kept first: {}", what, held->why.text);
  base::print_line(stderr, "{}", message);
  safety::record_telemetry(conn, "upgrade_held_back", message, "", nlohmann::json::object());
}

}  // namespace

base::Result<fs::path> resolve_data_dir(const host::AppHandle& app) {
  if (const char* value = std::getenv("LUMVARO_DATA_DIR")) {
    const std::string_view text(value);
    if (base::is_utf8(text) && !base::is_blank(text)) return fs::path(text);
  }
  return app.app_data_dir();
}

base::Result<std::optional<std::uint16_t>> lan_port_to_start(db::Connection& conn) {
  if (!TRY(core::setting_is(conn, "lan_enabled", "1"))) return std::nullopt;
  return core::parse_port(TRY(core::get_setting(conn, "lan_port"))).value_or(kDefaultLanPort);
}

void import_crash_reports(db::Connection& conn, const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return;  // no folder on a first start
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path entry = it->path();
    if (auto text = read_utf8(entry); text && base::json_read::parse_json(*text)) {
      // The file goes either way, so a report that cannot be queued is told
      // on standard error rather than lost without a word.
      if (auto queued = safety::queue_payload(conn, *text); !queued) {
        base::print_line(stderr, "The crash report {} could not be queued: {}", entry.string(), queued.error());
      }
    }
    // unlink, not remove: a folder in there stays.
    (void)::unlink(entry.c_str());
  }
}

void check_unclean_exit(db::Connection& conn, const fs::path& data_dir) {
  auto marker = read_utf8(data_dir / "running");
  if (!marker) return;
  safety::record_telemetry(conn, "unclean_exit", "Lumvaro did not close normally last time", "",
                           nlohmann::json{{"previousStart", std::string(base::trim(*marker))}});
}

std::string damaged_database_sentence(const fs::path& file, std::string_view damage) {
  std::string sentence =
      fmt::format("The database file {} is damaged ({}), so Lumvaro cannot start. The file has been left as it is.",
                  base::utf8_lossy(file.native()), damage);
  // The owner may have chosen another backup folder: read it from the file if
  // that still works, through a connection that cannot write.
  std::string configured;
  if (auto damaged = db::Connection::open_read_only(file)) {
    configured = core::get_setting(*damaged, "backup_dir").value_or(std::string());
  }
  auto folder = safety::backup_folder_for(configured);
  if (!folder) return sentence + " No backup folder could be found.";
  const std::string shown_folder = base::utf8_lossy(folder->native());
  // A start, even one refused, first clears away what a cut-off backup left:
  // the backup it names must be a whole one.
  safety::remove_backup_leftovers(*folder);
  if (auto newest = safety::newest_backup(*folder)) {
    return sentence +
           fmt::format(" Your newest backup is {} in {}.", base::utf8_lossy(newest->filename().native()), shown_folder);
  }
  return sentence + fmt::format(" No backup was found in {}.", shown_folder);
}

base::Status refuse_newer_database(const fs::path& file) {
  // Read through a connection that cannot write: this release neither
  // switches the file's journal, nor upgrades it, nor keeps a copy of it,
  // nor writes a setting into it.
  if (auto existing = db::Connection::open_read_only(file)) {
    if (core::made_by_newer_release(*existing).value_or(false)) {
      return core::newer_database_refusal(file);
    }
  }
  return {};
}

base::Result<db::Connection> open_database(const fs::path& file) {
  // The copy an earlier upgrade kept is looked for beside the database only:
  // the backup thread finishes the mend with a copy it moved into the backup
  // folder, which may hang.
  return open_database(
      file,
      [](db::Connection& conn, std::string_view outside) { return safety::keep_copy_before_upgrade(conn, outside); },
      [folder = file.parent_path()](std::string_view name) { return safety::find_kept_copy(folder, name); });
}

base::Result<db::Connection> open_database(const fs::path& file, const core::KeepCopy& keep_copy,
                                           const core::FindKeptCopy& find_copy) {
  // Switching a file to WAL rewrites its header, so a file not yet in WAL
  // mode is checked before anything is written to it.
  std::error_code ec;
  if (fs::file_size(file, ec) > 0 && !ec && !db::is_wal_database(file)) {
    if (auto damage = db::find_damage(file)) return base::fail(damaged_database_sentence(file, *damage));
  }
  TRY(refuse_newer_database(file));
  auto conn = TRY(db::Connection::open(file));
  auto ready = conn.exec(kPragmas);
  if (ready) {
    if (auto upgraded = core::migrate_db(conn, keep_copy, find_copy)) {
      report_held_back(conn, upgraded->held_back);
    } else {
      ready = std::unexpected(std::move(upgraded).error());
    }
  }
  if (ready) return conn;
  if (auto damage = db::find_damage(file)) {
    // Closing normally would copy the journal into the damaged file.
    conn.close_without_checkpoint();
    return base::fail(damaged_database_sentence(file, *damage));
  }
  return base::fail(ready.error());
}

base::Status setup_app(const host::AppHandle& app, const SetupOptions& options, Services& services) {
  const fs::path dir = TRY(resolve_data_dir(app));
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    // std::filesystem reports the system's own errno values.
    const bool full = base::disk_full_code(ec.value());
    return base::fail(
        base::ErrorKind::Refused, full ? base::Cause::DiskFull : base::Cause::None,
        fmt::format("Lumvaro cannot make its data folder {}: {}.", base::utf8_lossy(dir.native()), ec.message()));
  }

  // A file a newer release made is refused before the crash hook is in
  // place: the start stops as it should, which is no crash to report to the
  // vendor, and nothing of this start is written into the data folder.
  TRY(refuse_newer_database(dir / "lumvaro.db"));
  // From here on a fatal error on any thread leaves a report for the next start.
  safety::install_crash_hook(dir / "crash-reports");
  // A restore or cloud backup killed half-way left its copy of the data here.
  safety::remove_abandoned_scratch(dir, safety::kDataFolderScratch);

  auto conn = TRY(open_database(dir / "lumvaro.db"));
  // The windows that printed under the last run's claims are gone: what
  // they left on its way is put in front of the cashier now (its fate is
  // unknown), not once some window happens to look.
  TRY(orders::end_prints_of_last_run(conn));

  import_crash_reports(conn, dir / "crash-reports");
  check_unclean_exit(conn, dir);
  {
    std::ofstream marker(dir / "running", std::ios::binary | std::ios::trunc);
    marker << safety::unix_now_string();
  }
  services.data_dir = dir;

  const auto lan_port = TRY(lan_port_to_start(conn));

  auto state = std::make_shared<core::AppState>(std::move(conn));
  (void)app.manage(state);  // a state managed earlier stays; ours closes with `state`

  if (lan_port && options.start_lan) options.start_lan(app, *lan_port);
  // The backup folder may be a USB drive or a network folder that stops
  // answering: only the backup thread reads it, beside the running till. It
  // removes what a backup killed half-way left there before its first backup.
  services.backups = safety::start_backup_schedule(app, app.state());
  return {};
}

void on_run_event(const host::AppHandle& app, Services& services, bool is_exit_event) {
  if (!is_exit_event) return;
  if (services.backups) services.backups->stop();
  // The PIN counts of the last moments go into the database before it closes.
  services.network.stop_keeping_counts();
  // The marker goes only once lumvaro.db alone holds every saved change.
  if (auto state = app.state()) {
    if (auto closed = state->close(); !closed)
      base::print_line(stderr, "Closing the database failed: {}", closed.error());
  }
  if (services.data_dir) {
    std::error_code ec;
    fs::remove(*services.data_dir / "running", ec);
  }
}

}  // namespace app
