#include "safety/backup_list.h"

#include <algorithm>
#include <system_error>

#include "base/text.h"
#include "core/json_write.h"
#include "safety/backup.h"
#include "shell/app.h"

namespace safety {

namespace fs = std::filesystem;

namespace {

std::uint64_t unix_seconds(fs::file_time_type when) {
  const auto since = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::file_clock::to_sys(when).time_since_epoch());
  return since.count() < 0 ? 0 : static_cast<std::uint64_t>(since.count());
}

}  // namespace

std::vector<BackupEntry> backup_entries(const std::vector<fs::path>& folders) {
  std::vector<BackupEntry> entries;
  for (const fs::path& folder : folders) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      // Exactly ".db" in lower case; a name that is only ".db" has no extension.
      if (it->path().extension() != ".db") continue;
      std::error_code entry_ec;
      if (!it->is_regular_file(entry_ec)) continue;
      const std::uint64_t size = it->file_size(entry_ec);
      if (entry_ec) continue;
      const auto written = it->last_write_time(entry_ec);
      if (entry_ec) continue;
      entries.push_back({core::utf8_lossy(it->path().native()), core::utf8_lossy(it->path().filename().native()),
                         size, unix_seconds(written)});
    }
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const BackupEntry& a, const BackupEntry& b) { return a.modified > b.modified; });
  return entries;
}

std::string backup_entries_json(const std::vector<BackupEntry>& entries) {
  core::OrderedJson list = core::OrderedJson::array();
  for (const BackupEntry& entry : entries) {
    core::OrderedJson row;
    row["path"] = entry.path;
    row["name"] = entry.name;
    row["size"] = entry.size;
    row["modified"] = entry.modified;
    list.push_back(std::move(row));
  }
  return core::write_json(list);
}

core::Result<core::RawJson> list_backups(db::Connection& conn) {
  std::vector<fs::path> folders{TRY(backup_folder(conn))};
  if (auto documents = shell::documents_dir()) {
    const fs::path default_folder = *documents / "Lumvaro Backups";
    if (default_folder != folders.front()) folders.push_back(default_folder);
  }
  return core::RawJson{backup_entries_json(backup_entries(folders))};
}

core::Result<core::RawJson> list_backups(core::AppState& state) {
  auto locked = state.lock();
  return list_backups(locked.db());
}

}  // namespace safety
