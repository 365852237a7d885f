#pragma once
// The program's process-wide parts, gathered in one value that the program's
// entry owns and hands to start-up, to the command table and to the exit
// handler, instead of globals that outlive the run.

#include <filesystem>
#include <memory>
#include <optional>

#include "app/commands.h"
#include "core/dispatcher.h"
#include "lan/server.h"
#include "safety/backup.h"

namespace app {

struct Services {
  Services() : dispatcher(make_dispatcher(network)) {}
  // The command table holds the network by reference.
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  // The data directory once start-up has settled it.
  std::optional<std::filesystem::path> data_dir;
  // The hourly backup check; stopped by the exit handler.
  std::unique_ptr<safety::BackupSchedule> backups;
  // The restaurant-network service: its listener, PIN lock-out and status.
  lan::Network network;
  // Every command of the program, built once; declared after what it reads.
  const core::Dispatcher dispatcher;
};

}  // namespace app
