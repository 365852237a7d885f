#pragma once
// The staff's commands beside their bodies: login, verify_approver, list_users,
// save_user and save_settings.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "backoffice/staff.h"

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

// Work that follows a saved change of a staff member's PIN, under the
// database's lock (`conn`): `staff`'s PIN changed, by the member signed in
// at the counter (`by`), when anyone is.
using PinChanged = std::function<void(db::Connection& conn, std::int64_t staff, std::optional<std::int64_t> by)>;

// The rows, with the member signed in at this counter (shared with the
// other commands that act on their word), and the work that follows each
// saved change of settings, each saved staff member, which may have given
// device keys up, and each changed PIN (none when empty).
std::vector<core::Command> staff_commands(std::shared_ptr<SignedIn> signed_in = std::make_shared<SignedIn>(),
                                          SettingsSaved settings_saved = {}, core::DeviceKeysChanged keys_changed = {},
                                          PinChanged pin_changed = {});

}  // namespace backoffice
