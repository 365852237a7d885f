#pragma once

#include <vector>

namespace core {
struct Command;
}  // namespace core

namespace backoffice {
// The day close's commands beside their bodies: day_summary, close_day and
// list_day_closes.
std::vector<core::Command> day_close_commands();
}  // namespace backoffice
