#pragma once
// The page's commands for the floor plan: areas, dining tables, the live floor
// and the one-step replacement of the whole plan.

#include <vector>

namespace core {
struct Command;
}  // namespace core

namespace menu {
std::vector<core::Command> floor_commands();
}  // namespace menu
