#pragma once
// The page's commands for diagnostics: the support summary, the usage report
// and the queue of error reports.

#include <vector>

namespace core {
struct Command;
}  // namespace core

namespace safety {
std::vector<core::Command> diagnostics_commands();
}  // namespace safety
