#include "lan/pin_auth.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <latch>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "migrated_db.h"
#include "temp_dir.h"

namespace lan {
namespace {

using namespace std::chrono_literals;

class PinAuth : public ::testing::Test {
 protected:
  void SetUp() override {
    auto conn = testing_support::open_migrated_db(dir_ / "lumvaro.db");
    for (auto [name, role, pin] : {std::tuple{"Asha", "owner", "5511"}, std::tuple{"Ravi", "captain", "4242"}}) {
      ASSERT_TRUE(db::execute(conn, "INSERT INTO users (name, pin_hash, role) VALUES (?1, ?2, ?3)", name,
                              core::hash_pin(pin), role));
    }
    state_ = std::make_unique<core::AppState>(std::move(conn));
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
  // Slowed checks wait on the test's clock, and the waits are recorded.
  std::vector<std::chrono::steady_clock::duration> waits_;
  std::function<void(std::chrono::steady_clock::duration)> wait_ = [this](std::chrono::steady_clock::duration d) {
    waits_.push_back(d);
    now_ += d;
  };
  PinLockout lockout_{[this] { return now_; }, [this](std::chrono::steady_clock::duration d) { wait_(d); }};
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

// A waiter who knows their own PIN types it after every four guesses: the
// guesses still add up, so the owner's PIN is never reached.
TEST_F(PinAuth, ARightPinBetweenGuessesDoesNotResetTheCount) {
  int checked_wrong = 0;
  for (int guess = 0; guess < 10000; ++guess) {
    if (guess % 4 == 0) {
      const auto own = status_of("4242");
      if (own != http::status::ok) {
        EXPECT_EQ(own, http::status::too_many_requests) << guess;
        break;
      }
    }
    const std::string pin = fmt::format("{:04}", guess);
    if (pin == "4242") continue;
    const auto answer = status_of(pin.c_str());
    ASSERT_NE(answer, http::status::ok) << "guessed " << pin;
    if (answer == http::status::unauthorized) ++checked_wrong;
    now_ += 1ms;
  }
  EXPECT_EQ(checked_wrong, 5);
  EXPECT_EQ(status_of("5511"), http::status::too_many_requests);
  EXPECT_EQ(status_of("4242"), http::status::too_many_requests);

  // The wrong PINs leave only with their window.
  now_ = std::chrono::steady_clock::time_point(std::chrono::hours(1000)) + kLockoutWindow;
  EXPECT_EQ(status_of("4242"), http::status::ok);
  EXPECT_EQ(status_of("0000"), http::status::unauthorized);
}

// Requests that arrive together from one address: however many there are,
// no more PINs are checked than the lock-out leaves, and right PINs that come
// together are not refused for it.
TEST_F(PinAuth, PinsArrivingTogetherAreCheckedNoMoreThanTheLockOutAllows) {
  struct Case {
    const char* what;
    int wrong_before;
    int wrong;
    int right;
    int want_checked_wrong;
    std::optional<int> want_locked;
  };
  const Case cases[] = {
      {"a burst of wrong PINs", 0, 300, 0, 5, 295},
      {"right PINs together", 0, 0, 60, 0, 0},
      {"wrong and right PINs after four wrong", 4, 100, 100, 1, std::nullopt},
  };
  int round = 0;
  for (const Case& c : cases) {
    const std::string client = fmt::format("192.168.7.{}", ++round);
    for (int i = 0; i < c.wrong_before; ++i) ASSERT_EQ(status_of("0000", client), http::status::unauthorized);
    const int total = c.wrong + c.right;
    std::vector<http::status> answers(total);
    std::latch start(total);
    std::vector<std::thread> threads;
    for (int i = 0; i < total; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        answers[i] = status_of(i < c.wrong ? "0000" : "4242", client);
      });
    }
    for (auto& thread : threads) thread.join();
    const auto count = [&](http::status status) { return std::ranges::count(answers, status); };
    EXPECT_EQ(count(http::status::unauthorized), c.want_checked_wrong) << c.what;
    if (c.want_locked) {
      EXPECT_EQ(count(http::status::too_many_requests), *c.want_locked) << c.what;
    }
    EXPECT_EQ(count(http::status::unauthorized) + count(http::status::too_many_requests) + count(http::status::ok), total)
        << c.what;
  }
}

// Wrong PINs from many addresses: each address is locked out on its own, and
// past the cap on all of them together every check waits for its address's
// turn, one a second, but a right PIN is never refused for it.
TEST_F(PinAuth, ManyWrongPinsFromAllAddressesSlowEveryCheckWithoutRefusing) {
  struct Case {
    std::size_t wrong_before;
    std::vector<std::chrono::steady_clock::duration> want_waits;
  };
  const Case cases[] = {
      {kSlowdownThreshold - 1, {}},
      {kSlowdownThreshold, {1s, 1s}},
  };
  for (const Case& c : cases) {
    now_ += kLockoutWindow;  // the wrong PINs of the case before have expired
    for (std::size_t i = 0; i < c.wrong_before; ++i) {
      ASSERT_EQ(status_of("0000", fmt::format("10.0.0.{}", i / 5 + 1)), http::status::unauthorized);
    }
    waits_.clear();
    const auto start = now_;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(status_of("4242", "192.168.1.50"), http::status::ok) << c.wrong_before;
    EXPECT_EQ(waits_, c.want_waits) << c.wrong_before;
    EXPECT_EQ(now_ - start, 1s * c.want_waits.size()) << c.wrong_before;
    // An address that is locked out is answered at once.
    EXPECT_EQ(status_of("4242", "10.0.0.1"), http::status::too_many_requests);
    EXPECT_EQ(waits_, c.want_waits) << c.wrong_before;
  }
  // Once those wrong PINs are a window old, checks run at once again.
  now_ += kLockoutWindow;
  waits_.clear();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(status_of("4242", "192.168.1.50"), http::status::ok);
  EXPECT_TRUE(waits_.empty());
}

// Every slowed check that waits holds a thread of the network service; when
// all the places to wait are taken, a check goes ahead rather than wait.
TEST_F(PinAuth, SlowedChecksNeverTakeMoreThanTheirPlacesToWait) {
  for (std::size_t i = 0; i < kSlowdownThreshold; ++i) {
    ASSERT_EQ(status_of("0000", fmt::format("10.0.0.{}", i / 5 + 1)), http::status::unauthorized);
  }
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t waiting = 0;
  bool release = false;
  wait_ = [&](std::chrono::steady_clock::duration) {
    std::unique_lock lock(mutex);
    ++waiting;
    changed.notify_all();
    if (waiting <= kSlowedWaitingPlaces) changed.wait(lock, [&] { return release; });
  };
  std::vector<std::thread> held;
  for (std::size_t i = 0; i <= kSlowedWaitingPlaces; ++i) {
    const std::string client = fmt::format("192.168.2.{}", i + 1);
    EXPECT_EQ(status_of("4242", client), http::status::ok);  // its first check runs at once
    if (i == kSlowedWaitingPlaces) {
      // Every place is taken: this address's check runs without waiting.
      EXPECT_EQ(status_of("4242", client), http::status::ok);
      break;
    }
    held.emplace_back([this, client] { EXPECT_EQ(status_of("4242", client), http::status::ok); });
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, 10s, [&] { return waiting == i + 1; })) << "check " << i << " did not wait";
  }
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(waiting, kSlowedWaitingPlaces);
    release = true;
  }
  changed.notify_all();
  for (auto& thread : held) thread.join();
}

// Addresses are remembered only while their wrong PINs count, so guessing
// from ever new addresses cannot fill the memory.
TEST_F(PinAuth, AddressesAreForgottenWhenTheirWindowIsOver) {
  for (int i = 0; i < 2000; ++i) status_of("0000", fmt::format("10.1.{}.{}", i / 250, i % 250 + 1));
  EXPECT_EQ(lockout_.tracked_clients(), 2000u);
  now_ += kLockoutWindow;
  for (int i = 0; i < 100; ++i) status_of("0000", fmt::format("10.2.0.{}", i + 1));
  EXPECT_EQ(lockout_.tracked_clients(), 100u);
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

TEST_F(PinAuth, TheCaptainGateRefusesOnlyCaptainsAndLeavesTheCount) {
  set_setting("captain_enabled", "0");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(status_of("0000"), http::status::unauthorized);
  auto refused = attempt("4242");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().status, http::status::forbidden);
  EXPECT_EQ(refused.error().text, "Captain access is turned off on the counter PC.");
  EXPECT_EQ(status_of("5511"), http::status::ok);  // an owner passes
  EXPECT_EQ(status_of("0000"), http::status::unauthorized);
  EXPECT_EQ(status_of("0000"), http::status::unauthorized);  // the fifth
  EXPECT_EQ(status_of("5511"), http::status::too_many_requests);
  now_ += kLockoutWindow;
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
    const LanFlags flags = lan_flags(*state_).value();
    EXPECT_EQ(flags.kot_on, c.on) << (c.value ? c.value : "(missing)");
    EXPECT_EQ(flags.captain_on, c.on) << (c.value ? c.value : "(missing)");
  }
}

}  // namespace
}  // namespace lan
