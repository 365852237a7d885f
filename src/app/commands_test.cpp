// The command table against the bodies the subsystems give it.

#include "app/commands.h"

#include <gtest/gtest.h>


namespace app {
namespace {

TEST(CommandTable, EveryRowHasABody) {
  for (const auto& row : core::command_rows()) EXPECT_TRUE(dispatcher().has(row.name)) << row.name << " has no body";
}

}  // namespace
}  // namespace app
