#pragma once

#include <vector>

namespace core {
struct Command;
}  // namespace core

namespace backoffice {
// The reports' commands beside their bodies: sales_report, accounts_export and
// save_export.
std::vector<core::Command> report_commands();
}  // namespace backoffice
