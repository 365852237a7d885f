#include "lan/context.h"

#include <stdexcept>

namespace lan {

core::AppState& LanContext::state() const {
  auto state = app.state<core::AppState>();
  if (!state) throw std::logic_error("the restaurant-network service ran before AppState was managed");
  // The managed state lives as long as the application core.
  return *state;
}

void emit_data_changed(const shell::AppHandle& app) {
  try {
    app.emit("data-changed", nullptr);
  } catch (...) {
  }
}

void emit_json_text(const shell::AppHandle& app, std::string_view event, const std::string& json_text) {
  try {
    if (app) app.emit_json_text(event, json_text);
  } catch (...) {
  }
}

}  // namespace lan
