/*
 * Gathers the `.db` files the owner can restore from and renders them as one JSON list. The
 * command's body copies two values out of the database under the lock, lets it go, and only then
 * touches the disk. From there the folders are resolved, scanned in turn into one listing, sorted
 * by time and written as rows. A folder that fails becomes a row of its own instead of failing the
 * list, so the other folders' backups stay on offer.
 */
#include "safety/backup_list.h"

#include <algorithm>
#include <system_error>

#include "base/text.h"
#include "core/json_write.h"
#include "core/settings.h"
#include "host/app.h"
#include "safety/backup.h"
#include "safety/temp_file.h"

namespace safety {

namespace fs = std::filesystem;

namespace {

// A time before 1970 has a negative count, which as an unsigned number would be huge and sort as
// the newest; it becomes 0 instead, so -5 gives 0.
std::uint64_t unix_seconds(fs::file_time_type when) {
  const auto since =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(when).time_since_epoch());
  return since.count() < 0 ? 0 : static_cast<std::uint64_t>(since.count());
}

}  // namespace

BackupListing backup_entries(const std::vector<fs::path>& folders, const fs::path& data_dir) {
  BackupListing listing;
  std::vector<BackupEntry>& entries = listing.entries;
  // Beside the database only the copies an upgrade kept are backups.
  struct Listed {
    fs::path folder;
    bool upgrade_copies_only = false;
  };
  std::vector<Listed> listed;
  for (const fs::path& folder : folders) listed.push_back({folder});
  // Scanning the data folder a second time would list each kept copy twice, so it is left out when
  // it is already among `folders`.
  if (!data_dir.empty() &&
      std::none_of(folders.begin(), folders.end(), [&](const fs::path& f) { return same_folder(f, data_dir); })) {
    listed.push_back({data_dir, true});
  }
  for (const auto& [folder, upgrade_copies_only] : listed) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
      // A default folder never made holds no backups; any other failure is told.
      if (ec != std::errc::no_such_file_or_directory) listing.unreadable.push_back(base::utf8_lossy(folder.native()));
      continue;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      // Exactly ".db" in lower case; a name that is only ".db" has no extension.
      if (it->path().extension() != ".db") continue;
      if (upgrade_copies_only && !is_before_upgrade_copy(it->path().filename().native())) continue;
      // Kept apart from `ec`: a file that vanishes or cannot be examined is skipped alone, without
      // its folder being named as unreadable.
      std::error_code entry_ec;
      if (!it->is_regular_file(entry_ec)) continue;
      const std::uint64_t size = it->file_size(entry_ec);
      if (entry_ec) continue;
      const auto written = it->last_write_time(entry_ec);
      if (entry_ec) continue;
      entries.push_back({base::utf8_lossy(it->path().native()), base::utf8_lossy(it->path().filename().native()), size,
                         unix_seconds(written)});
    }
    // Set here only when stepping to the next file failed; what was found before that stays listed
    // beside the folder's own row.
    if (ec) listing.unreadable.push_back(base::utf8_lossy(folder.native()));
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const BackupEntry& a, const BackupEntry& b) { return a.modified > b.modified; });
  return listing;
}

bool same_folder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  // An empty last part makes "x" and "x/" read alike.
  return (a / "").lexically_normal() == (b / "").lexically_normal();
}

std::string backup_listing_json(const BackupListing& listing) {
  core::OrderedJson list = core::OrderedJson::array();
  for (const BackupEntry& entry : listing.entries) {
    core::OrderedJson row;
    row["path"] = entry.path;
    row["name"] = entry.name;
    row["size"] = entry.size;
    row["modified"] = entry.modified;
    list.push_back(std::move(row));
  }
  for (const std::string& folder : listing.unreadable) {
    core::OrderedJson row;
    row["path"] = folder;
    row["name"] = "";
    row["size"] = 0;
    row["modified"] = 0;
    row["unreadable"] = true;
    list.push_back(std::move(row));
  }
  return base::write_json(list);
}

base::Result<core::RawJson> list_backups(std::string_view configured, const fs::path& data_dir) {
  const fs::path folder = TRY(backup_folder_for(configured));
  std::vector<fs::path> folders;
  std::vector<std::string> unusable;
  // An unusable folder is named here and not scanned: a scan that finds it missing would take it
  // for an empty one and say nothing.
  if (make_backup_folder(folder)) {
    folders.push_back(folder);
  } else {
    unusable.push_back(base::utf8_lossy(folder.native()));
  }
  if (auto documents = host::documents_dir()) {
    const fs::path default_folder = *documents / "Lumvaro Backups";
    // Not created here; when it is missing, the scan passes over it silently.
    if (!same_folder(default_folder, folder)) folders.push_back(default_folder);
  }
  BackupListing listing = backup_entries(folders, data_dir);
  listing.unreadable.insert(listing.unreadable.begin(), unusable.begin(), unusable.end());
  return core::RawJson{backup_listing_json(listing)};
}

base::Result<core::RawJson> list_backups(core::AppState& state) {
  std::string configured;
  fs::path data_dir;
  {
    // Both values are copied out, so nothing below the block needs the connection and the lock
    // ends with it.
    auto locked = state.lock();
    configured = TRY(core::get_setting(locked.db(), "backup_dir"));
    data_dir = TRY(data_dir_of(locked.db()));
  }
  return list_backups(configured, data_dir);
}

}  // namespace safety
