#pragma once
// What every route handler of the restaurant-network service shares: the
// application handle (the database and the page's event channel) and the PIN
// lock-out.

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/app_state.h"
#include "lan/pin_auth.h"
#include "shell/app.h"

namespace lan {

struct LanContext {
  shell::AppHandle app;
  PinLockout* lockout = nullptr;

  // AppState is managed before the service starts; a handler never runs
  // without it.
  core::AppState& state() const;
};

// Tells every window of the page that data changed (payload null). A failure
// to send is ignored: the change itself is already committed.
void emit_data_changed(const shell::AppHandle& app);
// Sends an event whose payload is a JSON text written by a record writer, so
// the page receives exactly those bytes, key order included.
void emit_json_text(const shell::AppHandle& app, std::string_view event, const std::string& json_text);

}  // namespace lan
