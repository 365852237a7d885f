#pragma once

#include <vector>

namespace core {
struct Command;
}  // namespace core

namespace backoffice {
// Attendance's commands beside their bodies: check_in_out and list_attendance.
std::vector<core::Command> attendance_commands();
}  // namespace backoffice
