// The command table against the bodies the subsystems give it.

#include "app/commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace app {
namespace {

// The commands whose bodies are not built yet. A name leaves this set in the
// change that gives it a body; nothing else should ever add to it.
const std::set<std::string_view> kNotYetBuilt = {
    // Backups, restores and diagnostics
    "list_backups", "restore_backup", "cloud_backup_file", "cloud_backup_done", "cloud_restore", "support_details",
    "usage_report",
};

TEST(CommandTable, EveryRowHasABodyExceptTheOnesNotYetBuilt) {
  std::set<std::string_view> rows;
  for (const auto& row : core::command_rows()) {
    rows.insert(row.name);
    const bool built = dispatcher().has(row.name);
    if (kNotYetBuilt.contains(row.name)) {
      EXPECT_FALSE(built) << row.name << " has a body now: take it out of kNotYetBuilt";
    } else {
      EXPECT_TRUE(built) << row.name << " has no body";
    }
  }
  for (std::string_view name : kNotYetBuilt) EXPECT_TRUE(rows.contains(name)) << name << " is not a command";
}

}  // namespace
}  // namespace app
