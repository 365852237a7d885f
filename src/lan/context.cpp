/*
 * Gives route handlers the shared application state and a way to notify the page. The emit
 * functions all send through one wrapper that catches whatever the send throws and reports it with
 * the event's name, so the exception does not reach the route.
 */
#include "lan/context.h"

#include <fmt/format.h>

#include <exception>
#include <stdexcept>

#include "base/fatal.h"

namespace lan {

namespace {

template <class F>
void send_recorded(std::string_view event, F send) {
  try {
    send();
  } catch (const std::exception& e) {
    base::report_fatal(e.what(), fmt::format("event {}", event));
  } catch (...) {
    base::report_fatal("unknown", fmt::format("event {}", event));
  }
}

}  // namespace

// The throw here is outside send_recorded, so it propagates to the calling handler.
core::AppState& LanContext::state() const {
  auto state = app.state();
  if (!state) throw std::logic_error("the restaurant-network service ran before AppState was managed");
  // The managed state lives as long as the application core.
  return *state;
}

void emit_event(const host::AppHandle& app, std::string_view event, const nlohmann::json& payload) {
  send_recorded(event, [&] {
    // A handle that tests false skips the send silently; no report is made.
    if (app) app.emit(event, payload);
  });
}

void emit_data_changed(const host::AppHandle& app) { emit_event(app, host::kDataChangedEvent, nullptr); }

void emit_json_text(const host::AppHandle& app, std::string_view event, const std::string& json_text) {
  send_recorded(event, [&] {
    if (app) app.emit_json_text(event, json_text);
  });
}

}  // namespace lan
