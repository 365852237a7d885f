#pragma once
// A migrated restaurant served by the real network service on loopback, for
// the route tests: staff with known PINs, the page's events recorded in order,
// and a client that speaks to the service as a phone would.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command_db.h"
#include "core/pin.h"
#include "headless_app.h"
#include "lan/pin_auth.h"
#include "lan/server.h"

namespace lan::testing {

using testing_support::HttpHeaders;
using testing_support::HttpResponse;

inline constexpr std::string_view kOwnerPin = "5511";
inline constexpr std::string_view kCaptainPin = "4242";

struct Event {
  std::string name;
  std::string payload;
};

class LanServer : public ::testing_support::CommandDb {
 protected:
  void SetUp() override {
    CommandDb::SetUp();
    if (HasFatalFailure()) return;
    app_.core().event_sink = [this](std::string_view name, const std::string& payload) {
      std::lock_guard lock(events_mutex_);
      events_.push_back(Event{std::string(name), payload});
    };
    owner_id_ = add_user("Asha", "owner", kOwnerPin);
    captain_id_ = add_user("Ravi", "captain", kCaptainPin);
    auto bound = start_lan_server(app_, 0, network_, options());
    ASSERT_TRUE(bound) << bound.error();
    port_ = *bound;
  }

  // The service keeps the application alive for as long as it listens, as it
  // does in the program; stopping the run time first makes sure no request is
  // still being handled while the fixture goes away.
  void TearDown() override {
    if (app_) app_.runtime().stop();
  }

  virtual ServerOptions options() const { return {}; }

  std::int64_t add_user(std::string_view name, std::string_view role, std::string_view pin) {
    auto db = state_->lock();
    auto done = db::execute(*db, "INSERT INTO users (name, pin_hash, role) VALUES (?1, ?2, ?3)", name,
                            core::hash_pin(pin), role);
    EXPECT_TRUE(done) << done.error();
    return db->last_insert_rowid();
  }

  HttpResponse request(std::string_view method, std::string_view target, HttpHeaders headers = {},
                       std::string_view body = {}) {
    return testing_support::http_request(port_, method, target, headers, body);
  }
  HttpResponse get(std::string_view target, std::string_view pin) {
    return request("GET", target, {{"x-pin", std::string(pin)}});
  }
  HttpResponse post_json(std::string_view target, std::string_view pin, std::string_view body) {
    return request("POST", target, {{"x-pin", std::string(pin)}, {"content-type", "application/json"}}, body);
  }
  // As a phone that signed in before sends it: with the key its browser
  // keeps (phone_key) beside its PIN.
  HttpResponse post_json(std::string_view target, std::string_view pin, std::string_view body, const std::string& key) {
    return request("POST", target, {{"x-pin", std::string(pin)}, {"content-type", "application/json"}, {"cookie", key}},
                   body);
  }
  // The cookie of the key a phone that signs in with `pin` is given, as its
  // browser sends it back.
  std::string phone_key(std::string_view pin) {
    const std::string given = get("/api/me", pin).header("set-cookie");
    EXPECT_TRUE(given.starts_with("lumvaro_device=")) << given;
    return given.substr(0, given.find(';'));
  }

  std::vector<Event> events() {
    std::lock_guard lock(events_mutex_);
    return events_;
  }
  void clear_events() {
    std::lock_guard lock(events_mutex_);
    events_.clear();
  }

  Network network_;
  PinLockout& lockout_ = network_.lockout();
  KnownDevices& devices_ = network_.devices();
  std::uint16_t port_ = 0;
  std::int64_t owner_id_ = 0;
  std::int64_t captain_id_ = 0;

 private:
  std::mutex events_mutex_;
  std::vector<Event> events_;
};

}  // namespace lan::testing
