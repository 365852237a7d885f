#pragma once
// The page's command that reads the whole settings table.

#include <vector>

namespace core {
struct Command;

std::vector<Command> settings_commands();
}  // namespace core
