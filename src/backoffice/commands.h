#pragma once

#include <functional>

#include "core/app_state.h"
#include "core/json_read.h"
#include "host/app.h"

namespace core {
class Dispatcher;
}  // namespace core

namespace backoffice {

// Work that follows a saved change of settings, given the keys and values
// saved; it runs after the save, with the database unlocked.
using SettingsSaved =
    std::function<void(const host::AppHandle& app, core::AppState& state, const core::json_read::TextMap& saved)>;

// Gives the back office's staff, audit, attendance, table editor, stock and
// recipe commands, the sales report and the exports their bodies.
void register_commands(core::Dispatcher& dispatcher);
// The same with the work that follows each saved change of settings.
void register_commands(core::Dispatcher& dispatcher, SettingsSaved settings_saved);

}  // namespace backoffice
