#pragma once

#include <vector>

namespace core {
struct Command;
}  // namespace core

namespace backoffice {
// The header's commands beside their bodies: header_status and quick_search.
std::vector<core::Command> search_commands();
}  // namespace backoffice
