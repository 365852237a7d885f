#pragma once
// The page's commands for backups: the list, a backup now, its folder, a
// restore, and the encrypted file of the cloud backup.

#include <vector>

#include "core/device_keys.h"

namespace core {
struct Command;
}  // namespace core

namespace safety {
// The rows; a restore hands the keys it put live to `keys_changed`.
std::vector<core::Command> backup_commands(core::DeviceKeysChanged keys_changed);
// The rows, for a program without the restaurant-network service.
std::vector<core::Command> backup_commands();
}  // namespace safety
