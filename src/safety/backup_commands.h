#pragma once
// The page's commands for backups: the list, a backup now, its folder, a
// restore, and the encrypted file of the cloud backup.

#include <vector>

namespace core {
struct Command;
}  // namespace core

namespace safety {
std::vector<core::Command> backup_commands();
}  // namespace safety
