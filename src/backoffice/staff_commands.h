#pragma once
// The staff's commands beside their bodies: login, verify_approver, list_users,
// save_user and save_settings.

#include <functional>
#include <vector>

#include "core/app_state.h"
#include "core/device_keys.h"
#include "core/json_read.h"
#include "host/app.h"

namespace core {
struct Command;
}  // namespace core

namespace backoffice {

// Work that follows a saved change of settings, given the keys and values
// saved; it runs after the save, with the database unlocked.
using SettingsSaved =
    std::function<void(const host::AppHandle& app, core::AppState& state, const core::json_read::TextMap& saved)>;

// The rows, with the work that follows each saved change of settings and
// each saved staff member, which may have given device keys up (none when
// empty).
std::vector<core::Command> staff_commands(SettingsSaved settings_saved = {}, core::DeviceKeysChanged keys_changed = {});

}  // namespace backoffice
