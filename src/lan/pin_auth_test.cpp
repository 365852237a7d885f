#include "lan/pin_auth.h"

#include <gtest/gtest.h>

#include "core/migrate.h"
#include "core/settings.h"
#include "temp_dir.h"

namespace lan {
namespace {

using namespace std::chrono_literals;

class PinAuth : public ::testing::Test {
 protected:
  void SetUp() override {
    auto conn = db::Connection::open(dir_ / "lumvaro.db");
    ASSERT_TRUE(conn) << conn.error();
    ASSERT_TRUE(conn->exec("PRAGMA foreign_keys = ON; PRAGMA synchronous = OFF;"));
    ASSERT_TRUE(core::migrate_db(*conn));
    for (auto [name, role, pin] : {std::tuple{"Asha", "owner", "5511"}, std::tuple{"Ravi", "captain", "4242"}}) {
      ASSERT_TRUE(db::execute(*conn, "INSERT INTO users (name, pin_hash, role) VALUES (?1, ?2, ?3)", name,
                              core::hash_pin(pin), role));
    }
    state_ = std::make_unique<core::AppState>(std::move(*conn));
  }

  // One request from `client` carrying `pin` (nullptr: no x-pin header).
  std::expected<core::User, Refusal> attempt(const char* pin, std::string client = "192.168.1.23") {
    Request request{http::verb::get, "/api/me", 11};
    if (pin) request.set("x-pin", pin);
    request.set("x-client-ip", client);
    return authorize_pin(*state_, lockout_, request);
  }
  http::status status_of(const char* pin, std::string client = "192.168.1.23") {
    auto result = attempt(pin, std::move(client));
    return result ? http::status::ok : result.error().status;
  }
  void set_setting(const char* key, const char* value) {
    auto db = state_->lock();
    ASSERT_TRUE(core::put_setting(*db, key, value));
  }

  testing_support::TempDir dir_;
  std::unique_ptr<core::AppState> state_;
  std::chrono::steady_clock::time_point now_{std::chrono::hours(1000)};
  PinLockout lockout_{[this] { return now_; }};
};

TEST_F(PinAuth, FindsTheStaffMemberByTrimmedPin) {
  auto user = attempt(" 5511\t");
  ASSERT_TRUE(user);
  EXPECT_EQ(user->name, "Asha");
  EXPECT_EQ(user->role, "owner");
}

TEST_F(PinAuth, FiveWrongPinsLockTheClientOutForFiveMinutesFromTheFirst) {
  for (int i = 0; i < 5; ++i) {
    auto refused = attempt("0000");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().status, http::status::unauthorized);
    EXPECT_EQ(refused.error().text, "Wrong PIN");
    now_ += 10s;
  }
  auto locked = attempt("5511");
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.error().status, http::status::too_many_requests);
  EXPECT_EQ(locked.error().text, "Too many wrong PINs. Try again in 5 minutes.");
  EXPECT_EQ(status_of("5511", "192.168.1.24"), http::status::ok);  // another phone is not locked

  now_ += 249s;  // 299 s after the first wrong PIN
  EXPECT_EQ(status_of("5511"), http::status::too_many_requests);
  now_ += 1s;
  EXPECT_EQ(status_of("0000"), http::status::unauthorized);  // a new window, count 1
  EXPECT_EQ(status_of("5511"), http::status::ok);
}

TEST_F(PinAuth, WrongPinsSpreadOverMoreThanTheWindowNeverLock) {
  for (int second : {0, 80, 160, 240, 320}) {
    now_ = std::chrono::steady_clock::time_point(std::chrono::hours(1000)) + std::chrono::seconds(second);
    EXPECT_EQ(status_of("0000"), http::status::unauthorized) << second;
  }
  EXPECT_EQ(status_of("5511"), http::status::ok);
}

TEST_F(PinAuth, ARightPinClearsTheCount) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(status_of("0000"), http::status::unauthorized);
  EXPECT_EQ(status_of("5511"), http::status::ok);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(status_of("0000"), http::status::unauthorized);
  EXPECT_EQ(status_of("5511"), http::status::ok);
}

TEST_F(PinAuth, MissingOrUnreadablePinsCountAsWrong) {
  EXPECT_EQ(status_of(nullptr), http::status::unauthorized);
  EXPECT_EQ(status_of("55\xc3\xa9" "11"), http::status::unauthorized);
  EXPECT_EQ(status_of("5511\x01"), http::status::unauthorized);
  EXPECT_EQ(status_of(""), http::status::unauthorized);
  EXPECT_EQ(status_of("0000"), http::status::unauthorized);
  EXPECT_EQ(status_of("5511"), http::status::too_many_requests);
}

TEST_F(PinAuth, AClockThatGoesBackCountsAsNoTimePassed) {
  for (int i = 0; i < 5; ++i) EXPECT_EQ(status_of("0000"), http::status::unauthorized);
  now_ -= 1h;
  EXPECT_EQ(status_of("5511"), http::status::too_many_requests);
}

TEST_F(PinAuth, ClientsWithoutAnAddressShareOneKey) {
  Request request{http::verb::get, "/api/me", 11};
  request.set("x-pin", "0000");
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(authorize_pin(*state_, lockout_, request));
  EXPECT_EQ(status_of("5511", "?"), http::status::too_many_requests);
}

TEST_F(PinAuth, TheCaptainGateRefusesOnlyCaptainsAndStillClearsTheCount) {
  set_setting("captain_enabled", "0");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(status_of("0000"), http::status::unauthorized);
  auto refused = attempt("4242");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().status, http::status::forbidden);
  EXPECT_EQ(refused.error().text, "Captain access is turned off on the counter PC.");
  EXPECT_EQ(status_of("0000"), http::status::unauthorized);  // count restarted at 1
  EXPECT_EQ(status_of("5511"), http::status::ok);             // an owner passes
  set_setting("captain_enabled", "false");
  EXPECT_EQ(status_of("4242"), http::status::ok);
}

TEST_F(PinAuth, ADeactivatedStaffMembersPinIsWrong) {
  {
    auto db = state_->lock();
    ASSERT_TRUE(db->exec("UPDATE users SET active = 0 WHERE name = 'Asha'"));
  }
  EXPECT_EQ(status_of("5511"), http::status::unauthorized);
}

TEST_F(PinAuth, SwitchesAreOnUnlessExactlyZero) {
  struct Case {
    const char* value;  // nullptr: the setting is missing
    bool on;
  };
  for (const Case& c : {Case{nullptr, true}, Case{"", true}, Case{"1", true}, Case{"no", true}, Case{"0 ", true},
                        Case{"0", false}}) {
    {
      auto db = state_->lock();
      ASSERT_TRUE(db->exec("DELETE FROM settings WHERE key IN ('kot_enabled', 'captain_enabled')"));
    }
    if (c.value) {
      set_setting("kot_enabled", c.value);
      set_setting("captain_enabled", c.value);
    }
    const LanFlags flags = lan_flags(*state_);
    EXPECT_EQ(flags.kot_on, c.on) << (c.value ? c.value : "(missing)");
    EXPECT_EQ(flags.captain_on, c.on) << (c.value ? c.value : "(missing)");
  }
}

}  // namespace
}  // namespace lan
