#pragma once
// What every route handler of the restaurant-network service shares: the
// application handle (the database and the page's event channel), the PIN
// lock-out, the devices it knows and the admission code of the moment.

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/app_state.h"
#include "lan/pin_auth.h"
#include "host/app.h"

namespace lan {

struct LanContext {
  host::AppHandle app;
  PinLockout* lockout = nullptr;
  KnownDevices* devices = nullptr;
  Admission* admission = nullptr;

  // AppState is managed before the service starts; a handler never runs
  // without it.
  core::AppState& state() const;
};

// The events of the page's windows go out after the change is committed, so a
// failure to send one must not turn the phone's answer into a failure: it is
// recorded as a crash report and the route answers as usual.

// Sends an event with a JSON payload.
void emit_event(const host::AppHandle& app, std::string_view event, const nlohmann::json& payload);
// Tells every window of the page that data changed (payload null).
void emit_data_changed(const host::AppHandle& app);
// Sends an event whose payload is a JSON text written by a record writer, so
// the page receives exactly those bytes, key order included.
void emit_json_text(const host::AppHandle& app, std::string_view event, const std::string& json_text);

}  // namespace lan
