#pragma once

#include <vector>

namespace core {
struct Command;
}  // namespace core

namespace backoffice {
// The table editor's commands beside their bodies: crud_list, crud_save and
// crud_delete.
std::vector<core::Command> table_editor_commands();
}  // namespace backoffice
