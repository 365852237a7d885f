#pragma once
// The program's process-wide parts, gathered in one value that the program's
// entry owns and hands to start-up and to the exit handler, instead of
// globals that outlive the run.

#include <filesystem>
#include <memory>
#include <optional>

#include "safety/backup.h"

namespace app {

struct Services {
  // The data directory once start-up has settled it.
  std::optional<std::filesystem::path> data_dir;
  // The hourly backup check; stopped by the exit handler.
  std::unique_ptr<safety::BackupSchedule> backups;
};

}  // namespace app
