#include "lan/known_devices.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace lan {
namespace {

using namespace std::chrono_literals;

class Devices : public ::testing::Test {
 protected:
  std::chrono::steady_clock::time_point now_{std::chrono::hours(1000)};
  KnownDevices known_{[this] { return now_; }};
  Admission admission_{[this] { return now_; }};
};

// Memory holds what the database keeps, and follows what a PIN check finds
// there; past its cap it forgets the key seen longest ago.
TEST_F(Devices, MemoryFollowsTheDatabaseWithinItsCap) {
  known_.load({{"a", 1}, {"b", 2}});
  EXPECT_EQ(known_.staff_of("a"), 1);
  EXPECT_EQ(known_.staff_of("b"), 2);
  EXPECT_EQ(known_.staff_of("c"), std::nullopt);
  known_.forget("a");
  known_.learn("c", 3);
  EXPECT_EQ(known_.staff_of("a"), std::nullopt);
  EXPECT_EQ(known_.staff_of("c"), 3);
  known_.load({{"d", 4}});
  EXPECT_EQ(known_.size(), 1u);

  for (std::size_t i = 1; i < kMostKnownDevices; ++i) {
    now_ += 1ms;
    known_.learn(fmt::format("key {}", i), 5);
  }
  now_ += 1ms;
  known_.learn("d", 4);  // seen again: "key 1" is now the one seen longest ago
  known_.learn("one more", 6);
  EXPECT_EQ(known_.size(), kMostKnownDevices);
  EXPECT_EQ(known_.staff_of("key 1"), std::nullopt);
  EXPECT_EQ(known_.staff_of("d"), 4);
  EXPECT_EQ(known_.staff_of("one more"), 6);
}

// A key's last use is written once a day at most, and first at its first
// use after the service started.
TEST_F(Devices, AKeysUseIsWrittenOnceADay) {
  known_.load({{"a", 1}});
  EXPECT_TRUE(known_.touch_due("a"));
  EXPECT_FALSE(known_.touch_due("a"));
  now_ += kKeyTouchInterval - 1s;
  EXPECT_FALSE(known_.touch_due("a"));
  now_ += 1s;
  EXPECT_TRUE(known_.touch_due("a"));
  EXPECT_FALSE(known_.touch_due("unknown"));
}

// The keys a staff member who holds all they may gives up for a new one:
// those used longest ago in fact, as memory saw them used, before the use
// the database last wrote says; never one used within the last few minutes,
// and none at all when too few are left.
TEST_F(Devices, TheKeysGivenUpAreThoseUsedLongestAgoInFactAndNeverOneInUse) {
  // The database wrote each key's use once; "a" it saw lately.
  const std::vector<core::HeldKey> held = {
      {"a", "2026-03-01 20:00:00", true},  {"b", "2026-03-01 09:00:00", false}, {"c", "2026-02-20 09:00:00", false},
      {"d", "2026-02-25 09:00:00", false}, {"e", "2026-02-10 09:00:00", false},
  };
  known_.load({{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 1}});
  // "e", oldest by what was written, was used since the service started:
  // twenty minutes ago, and "c" ten minutes ago, and "d" just now.
  known_.touch_due("e");
  now_ += 10min;
  known_.touch_due("c");
  now_ += 10min - core::kDeviceKeyInUse + 1s;
  known_.touch_due("d");
  now_ += core::kDeviceKeyInUse - 1s;
  struct Case {
    std::size_t count;
    std::optional<std::vector<std::string>> given_up;
  };
  const Case cases[] = {
      {1, std::vector<std::string>{"b"}},
      {2, std::vector<std::string>{"b", "e"}},
      {3, std::vector<std::string>{"b", "e", "c"}},
      {4, std::nullopt},  // "a" and "d" are in use
  };
  for (const Case& c : cases) EXPECT_EQ(known_.keys_to_give_up(held, c.count), c.given_up) << c.count;
  now_ += 1s;
  EXPECT_EQ(known_.keys_to_give_up(held, 4), (std::vector<std::string>{"b", "e", "c", "d"}));
}

// The devices at one address signing in as one staff member get a few new
// keys in kKeyGivenMemory, and one member's devices a few more from all
// addresses together: a browser that keeps no cookie, or a guest who knows a
// PIN and takes address after address, does not cost a write with every
// request.
TEST_F(Devices, AFewNewKeysAreGivenAWhileAtAnAddressAndToOneMember) {
  for (std::size_t i = 0; i < kKeysGivenPerAddress; ++i) EXPECT_TRUE(known_.may_give_key("10.0.0.5", 1)) << i;
  EXPECT_FALSE(known_.may_give_key("10.0.0.5", 1));
  EXPECT_TRUE(known_.may_give_key("10.0.0.5", 2));
  EXPECT_TRUE(known_.may_give_key("10.0.0.6", 1));
  now_ += kKeyGivenMemory - 1s;
  EXPECT_FALSE(known_.may_give_key("10.0.0.5", 1));
  now_ += 1s;
  EXPECT_TRUE(known_.may_give_key("10.0.0.5", 1));

  for (std::size_t i = 0; i < kKeysGivenPerStaff; ++i) {
    EXPECT_TRUE(known_.may_give_key(fmt::format("10.2.0.{}", i), 7)) << i;
  }
  EXPECT_FALSE(known_.may_give_key("10.2.1.1", 7));
  EXPECT_TRUE(known_.may_give_key("10.2.1.1", 8));
  now_ += kKeyGivenMemory;
  EXPECT_TRUE(known_.may_give_key("10.2.1.1", 7));

  // Past the memory's cap, the address given keys longest ago is forgotten
  // first; the others are still remembered.
  for (std::size_t i = 0; i < kKeysGivenRemembered; ++i) {
    now_ += 1ms;
    for (std::size_t n = 0; n < kKeysGivenPerAddress; ++n) {
      EXPECT_TRUE(known_.may_give_key(fmt::format("10.1.{}.{}", i / 250, i % 250), 100 + static_cast<int>(i)));
    }
  }
  EXPECT_TRUE(known_.may_give_key("10.0.0.5", 1));
  EXPECT_FALSE(known_.may_give_key("10.1.16.95", 100 + 4095));
}

// The admission code of the moment lives kAdmissionLife from when the
// counter first showed it, however often the counter shows it again
// meanwhile; then, or once its wrong PINs used it up, the counter shows a
// new one. No other text passes for it.
TEST_F(Devices, TheAdmissionCodeLivesTenMinutesFromWhenItWasFirstShown) {
  EXPECT_EQ(admission_.current(), std::nullopt);
  const auto first = admission_.renew(false);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->code.size(), 32u);
  EXPECT_EQ(first->life, kAdmissionLife);
  EXPECT_EQ(admission_.life_left(first->code), kAdmissionLife);

  struct Case {
    std::string code;
    bool valid;
  };
  const Case cases[] = {
      {first->code, true},
      {first->code.substr(0, 31), false},
      {first->code + "0", false},
      {std::string(32, '0'), false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(admission_.life_left(c.code).has_value(), c.valid) << c.code;

  // The dialog asks again while it stays open: the same code, its life
  // running down all the same.
  struct Ask {
    std::chrono::seconds later;
    std::chrono::seconds left;
  };
  for (const Ask& ask : {Ask{60s, 540s}, Ask{240s, 300s}, Ask{299s, 1s}}) {
    now_ += ask.later;
    const auto again = admission_.renew(false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->code, first->code) << ask.left;
    EXPECT_EQ(again->life, ask.left);
    EXPECT_EQ(admission_.life_left(first->code), ask.left);
  }
  now_ += 1s;
  EXPECT_EQ(admission_.life_left(first->code), std::nullopt);
  EXPECT_EQ(admission_.current(), std::nullopt);

  const auto second = admission_.renew(false);
  EXPECT_NE(second->code, first->code);
  EXPECT_EQ(second->life, kAdmissionLife);
  EXPECT_EQ(admission_.life_left(first->code), std::nullopt);
  const auto third = admission_.renew(true);
  EXPECT_NE(third->code, second->code);
  EXPECT_EQ(admission_.life_left(second->code), std::nullopt);
  EXPECT_EQ(admission_.current(), third->code);
}

}  // namespace
}  // namespace lan
