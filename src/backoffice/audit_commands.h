#pragma once

#include <vector>

namespace core {
struct Command;
}  // namespace core

namespace backoffice {
// The audit log's commands beside their bodies: log_audit and list_audit.
std::vector<core::Command> audit_commands();
}  // namespace backoffice
