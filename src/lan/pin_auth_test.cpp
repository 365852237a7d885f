#include "lan/pin_auth.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <latch>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include "build_config.h"
#include "core/device_keys.h"
#include "core/settings.h"
#include "command_db.h"
#include "lan/lan_test_support.h"
#include "lan/pin_counts.h"
#include "lan/routes.h"
#include "lan/server.h"
#include "migrated_db.h"
#include "temp_dir.h"
#include "loopback_client.h"

namespace lan {
namespace {

using namespace std::chrono_literals;
using testing::kCaptainPin;
// The bounds the tests below speak of, as the table has them.
constexpr std::uint32_t kLockoutThreshold = pin_bounds(Holder::Address).window.pins;
constexpr std::chrono::seconds kLockoutWindow = pin_bounds(Holder::Address).window.span;
constexpr std::uint32_t kMemberHourStrikes = pin_bounds(Holder::MemberKeys).hour.pins;
constexpr std::size_t kKeylessFirstLockout = pin_bounds(Holder::Keyless).day.first;
constexpr std::size_t kKeylessDayMost = pin_bounds(Holder::Keyless).day.most;
using testing::kOwnerPin;
namespace asio = boost::asio;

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
  std::expected<Authorized, Refusal> attempt(const char* pin, std::string client = "192.168.1.23") {
    Request request{http::verb::get, "/api/me", 11};
    if (pin) request.set("x-pin", pin);
    return authorize_pin(*state_, lockout_, devices_, request, Asker::keyless(std::move(client)));
  }
  http::status status_of(const char* pin, std::string client = "192.168.1.23") {
    auto result = attempt(pin, std::move(client));
    return result ? http::status::ok : result.error().status;
  }
  // The answer to a request of `asker` carrying `pin`.
  http::status status_as(const Asker& asker, const char* pin) {
    Request request{http::verb::get, "/api/me", 11};
    request.set("x-pin", pin);
    auto result = authorize_pin(*state_, lockout_, devices_, request, asker);
    return result ? http::status::ok : result.error().status;
  }
  void set_pin(const char* name, std::string_view pin) {
    auto db = state_->lock();
    ASSERT_TRUE(db::execute(*db, "UPDATE users SET pin_hash = ?1 WHERE name = ?2", core::hash_pin(pin), name));
  }
  void set_setting(const char* key, const char* value) {
    auto db = state_->lock();
    ASSERT_TRUE(core::put_setting(*db, key, value));
  }

  testing_support::TempDir dir_;
  std::unique_ptr<core::AppState> state_;
  std::string audit() {
    auto db = state_->lock();
    std::string out;
    auto stmt = db->prepare("SELECT action || ' ' || detail FROM audit_log ORDER BY id");
    EXPECT_TRUE(stmt) << stmt.error();
    while (stmt && stmt->step().value_or(false)) out += stmt->get_text(0).value_or("?") + "\n";
    return out;
  }

  // The audit log's lines of gathered wrong PINs, as written so far.
  std::vector<std::string> wrong_pin_lines() {
    auto db = state_->lock();
    std::vector<std::string> lines;
    auto stmt = db->prepare("SELECT detail FROM audit_log WHERE action = 'pin_wrong' ORDER BY id");
    EXPECT_TRUE(stmt) << stmt.error();
    while (stmt && stmt->step().value_or(false)) lines.push_back(stmt->get_text(0).value_or("?"));
    return lines;
  }
  int audited(std::string_view action) {
    auto db = state_->lock();
    return static_cast<int>(
        db::query_int64(*db, "SELECT COUNT(*) FROM audit_log WHERE action = ?1", action).value_or(-1));
  }
  // What the keeper's thread does every few seconds.
  void keep(PinLockout& lockout) {
    auto db = state_->lock();
    ASSERT_TRUE(save_pin_counts(*db, lockout));
  }
  std::int64_t staff_id(const char* name) {
    auto db = state_->lock();
    return db::query_int64(*db, "SELECT id FROM users WHERE name = ?1", name).value_or(-1);
  }
  // A device with the key `key` of staff member `staff`, at `address`.
  static Asker keyed(std::int64_t staff, std::string key, std::string address = "10.8.0.1") {
    return Asker{Lane::Keyed, staff_holder(staff), std::move(address), staff, std::move(key)};
  }

  std::chrono::steady_clock::time_point now_{std::chrono::hours(1000)};
  // The wall clock moves with the monotonic one, from a day of its own.
  std::chrono::system_clock::time_point wall() const {
    return std::chrono::system_clock::time_point(std::chrono::hours(24 * 20'000)) +
           std::chrono::duration_cast<std::chrono::system_clock::duration>(now_.time_since_epoch());
  }
  PinLockout lockout_{[this] { return now_; }, [this] { return wall(); }};
  KnownDevices devices_{[this] { return now_; }};
};

TEST_F(PinAuth, FindsTheStaffMemberByTrimmedPin) {
  auto user = attempt(" 5511\t");
  ASSERT_TRUE(user);
  EXPECT_EQ(user->user.name, "Asha");
  EXPECT_EQ(user->user.role, "owner");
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
    EXPECT_EQ(count(http::status::unauthorized) + count(http::status::too_many_requests) + count(http::status::ok),
              total)
        << c.what;
  }
}

// Guessing spread over many addresses, each address trying fewer PINs than
// its lock-out allows. Fifty requests from fifty fresh addresses arrive
// together, as in parallel: each takes its turn on arrival, before any PIN is
// checked. Twenty go ahead, as many as the first lock-out of devices without
// a key leaves; the others wait for their outcome, since a right PIN among
// them would leave room. Once the twenty are wrong, those waiting are told
// how long every device without a key waits, whatever PIN they carry; the
// waiter's phone with its key is answered at once all along.
TEST_F(PinAuth, GuessesFromManyAddressesTogetherGetNoMoreJudgedThanTheLockOutLeaves) {
  using Next = PinLockout::Turn::Next;
  const Asker waiter{Lane::Keyed, staff_holder(2), "192.168.1.50", 2};
  std::list<std::pair<std::string, PinLockout::Turn>> requests;
  for (int i = 0; i < 50; ++i) {
    std::string client = fmt::format("10.0.{}.{}", i / 100, i % 100 + 1);
    auto turn = lockout_.take_turn(Asker::keyless(client));
    requests.emplace_back(std::move(client), std::move(turn));
  }
  std::size_t checked = 0;
  std::size_t waiting = 0;
  for (auto& [client, turn] : requests) {
    const auto next = turn.next();
    checked += next == Next::Check;
    waiting += next == Next::Wait;
  }
  EXPECT_EQ(checked, kKeylessFirstLockout);
  EXPECT_EQ(waiting, 50 - kKeylessFirstLockout);
  for (auto& [client, turn] : requests) {
    if (turn.next() != Next::Check) continue;
    EXPECT_EQ(status_of("0000", client), http::status::unauthorized) << client;
  }
  std::erase_if(requests, [](auto& request) { return request.second.next() == Next::Check; });  // answered
  now_ += 1s;
  for (auto& [client, turn] : requests) {
    SCOPED_TRACE(client);
    ASSERT_EQ(turn.next(), Next::Refuse);
    EXPECT_EQ(turn.refused(), "Too many wrong PINs. Try again in 60 minutes.");
    EXPECT_EQ(status_of("5511", client), http::status::too_many_requests);
  }
  EXPECT_TRUE(lockout_.guessing());
  EXPECT_EQ(lockout_.take_turn(waiter).next(), Next::Check);
  EXPECT_EQ(status_as(waiter, "4242"), http::status::ok);
}

// A check that goes ahead holds its room until it is answered, whatever its
// PIN; a right one gives it back, and one that waited for it goes ahead. A
// check that finds no room for longer than a request may wait is told to try
// again in a moment.
TEST_F(PinAuth, AnsweredRequestsGiveBackTheirRoom) {
  using Next = PinLockout::Turn::Next;
  std::deque<PinLockout::Turn> under_way;
  for (std::size_t i = 0; i < kKeylessFirstLockout; ++i) {
    under_way.push_back(lockout_.take_turn(Asker::keyless(fmt::format("10.0.0.{}", i + 1))));
    ASSERT_EQ(under_way.back().next(), Next::Check);
  }
  auto waits = lockout_.take_turn(Asker::keyless("10.0.1.1"));
  EXPECT_EQ(waits.next(), Next::Wait);
  auto waits_too_long = lockout_.take_turn(Asker::keyless("10.0.1.2"));
  now_ += kLongestTurnWait;
  EXPECT_EQ(waits_too_long.next(), Next::Refuse);
  EXPECT_EQ(waits_too_long.refused(), kChecksQueuedText);
  under_way.pop_front();  // a right PIN
  EXPECT_EQ(waits.next(), Next::Check);
  EXPECT_EQ(lockout_.take_turn(Asker::keyless("10.0.1.3")).next(), Next::Wait);
}

// Twenty wrong PINs from four addresses, straight into the lock-out of each
// address and of every device without a key.
void start_guessing(core::AppState& state, PinLockout& lockout, KnownDevices& devices, int subnet = 9) {
  for (std::size_t i = 0; i < kKeylessFirstLockout; ++i) {
    Request request{http::verb::get, "/api/me", 11};
    request.set("x-pin", "0000");
    ASSERT_FALSE(authorize_pin(state, lockout, devices, request,
                               Asker::keyless(fmt::format("10.{}.{}.1", subnet, i / kLockoutThreshold))));
  }
  ASSERT_TRUE(lockout.guessing());
}

// The lock-outs of every holder bounded by the day (a staff member's keys,
// the admission codes, all devices without a key), by its wrong PINs
// within a day: an hour at twenty, twice as long at each five more, up to a
// day, and the day's fiftieth the last judged; an address has none of its
// own. And how a refusal says the wait, rounded up.
TEST(DayLockout, GrowsWithEachFiveMoreWrongPinsOfTheDay) {
  struct Case {
    std::size_t wrong;
    std::optional<std::chrono::seconds> lockout;
    std::size_t next_stop;
  };
  for (const Holder holder : {Holder::MemberKeys, Holder::AdmissionCodes, Holder::Keyless}) {
    const DayBound& day = pin_bounds(holder).day;
    for (const Case& c : {Case{0, std::nullopt, 20}, Case{19, std::nullopt, 20}, Case{20, 1h, 25},
                          Case{21, std::nullopt, 25}, Case{24, std::nullopt, 25}, Case{25, 2h, 30}, Case{30, 4h, 35},
                          Case{35, 8h, 40}, Case{40, 16h, 45}, Case{45, 24h, 50}, Case{50, 24h, 50}}) {
      EXPECT_EQ(day_lockout(day, c.wrong), c.lockout) << pin_bounds(holder).name << " " << c.wrong;
      EXPECT_EQ(day_next_stop(day, c.wrong), c.next_stop) << pin_bounds(holder).name << " " << c.wrong;
    }
  }
  EXPECT_EQ(day_lockout(pin_bounds(Holder::Address).day, 20), std::nullopt);
  struct Said {
    std::chrono::steady_clock::duration wait;
    const char* text;
  };
  for (const Said& c : {Said{1s, "Too many wrong PINs. Try again in 1 minute."},
                        Said{60s, "Too many wrong PINs. Try again in 1 minute."},
                        Said{61s, "Too many wrong PINs. Try again in 2 minutes."},
                        Said{kLockoutWindow, "Too many wrong PINs. Try again in 5 minutes."},
                        Said{1h, "Too many wrong PINs. Try again in 60 minutes."},
                        Said{2h - 60s, "Too many wrong PINs. Try again in 119 minutes."},
                        Said{2h - 1s, "Too many wrong PINs. Try again in 2 hours."},
                        Said{2h, "Too many wrong PINs. Try again in 2 hours."},
                        Said{2h + 1s, "Too many wrong PINs. Try again in 3 hours."},
                        Said{16h, "Too many wrong PINs. Try again in 16 hours."}}) {
    EXPECT_EQ(locked_out_text(c.wait), c.text);
  }
}

// A device with a key or the admission code is judged at once while every
// device without a key is locked out. Its wrong PINs count against the key's
// staff member, or against the admission codes, every code together: five
// lock them out, while its address, another member's key and the devices
// without a key stay as they were. The code the counter shows next shares
// the lock-out: whoever guessed with one sees the next on the same screen.
TEST_F(PinAuth, AKeyOrAnAdmissionCodeIsJudgedAtOnceAndLocksOutItsHolderAlone) {
  using Next = PinLockout::Turn::Next;
  ASSERT_NO_FATAL_FAILURE(start_guessing(*state_, lockout_, devices_));
  const std::string strangers_wait = "Too many wrong PINs. Try again in 60 minutes.";
  EXPECT_EQ(lockout_.take_turn(Asker::keyless("10.5.9.2")).refused(), strangers_wait);

  const auto judge = [&](const Asker& asker, const char* pin) { return status_as(asker, pin); };
  struct Case {
    const char* what;
    Asker asker;
    Asker other;  // another member's key or another code, at another address
    bool other_locked_out;
  };
  const Case cases[] = {
      {"a key", Asker{Lane::Keyed, staff_holder(1), "10.5.0.1", 1}, Asker{Lane::Keyed, staff_holder(2), "10.5.0.2", 2},
       false},
      {"another member's key", Asker{Lane::Keyed, staff_holder(2), "10.5.0.3", 2},
       Asker{Lane::Keyed, staff_holder(3), "10.5.0.4", 3}, false},
      {"a third member's key", Asker{Lane::Keyed, staff_holder(3), "10.5.0.5", 3},
       Asker{Lane::Keyed, staff_holder(4), "10.5.0.6", 4}, false},
      {"an admission code", Asker{Lane::Admitted, admission_holder("c1"), "10.5.0.7", std::nullopt},
       Asker{Lane::Admitted, admission_holder("c2"), "10.5.0.8", std::nullopt}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::uint32_t i = 0; i < kLockoutThreshold; ++i) {
      EXPECT_EQ(lockout_.take_turn(c.asker).next(), Next::Check) << i;
      EXPECT_EQ(judge(c.asker, "0000"), http::status::unauthorized) << i;
    }
    EXPECT_EQ(lockout_.take_turn(c.asker).refused(), "Too many wrong PINs. Try again in 5 minutes.");
    EXPECT_EQ(judge(c.asker, "4242"), http::status::too_many_requests);
    if (c.other_locked_out) {
      EXPECT_EQ(lockout_.take_turn(c.other).refused(), "Too many wrong PINs. Try again in 5 minutes.");
      EXPECT_EQ(judge(c.other, "4242"), http::status::too_many_requests);
    } else {
      EXPECT_EQ(lockout_.take_turn(c.other).next(), Next::Check);
      EXPECT_EQ(judge(c.other, "4242"), http::status::ok);
    }
  }
  // Twenty wrong PINs with keys and codes: had they counted among those of
  // the devices without a key, these would now wait sixteen hours, not one.
  EXPECT_EQ(lockout_.take_turn(Asker::keyless("10.5.9.2")).refused(), strangers_wait);
  EXPECT_TRUE(lockout_.guessing());
  now_ += 1h;
  EXPECT_EQ(lockout_.take_turn(Asker::keyless("10.5.9.2")).next(), Next::Check);
}

// The counter keeps showing one admission code while its dialog stays open;
// once the wrong PINs sent with it have locked the codes out, the next
// renewal shows a new one, and the old one lets nobody in. The new one,
// which sent no wrong PIN, is shown on: the lock-out holds it too.
TEST(Admitting, ACodeUsedUpByWrongPinsIsReplacedAtTheNextRenewal) {
  Network network;
  const auto first = network.admit_devices();
  ASSERT_TRUE(first);
  EXPECT_EQ(network.admit_devices()->code, first->code);
  const Asker admitted{Lane::Admitted, admission_holder(first->code), "10.6.0.1", std::nullopt};
  for (std::uint32_t i = 0; i < kLockoutThreshold; ++i) {
    auto attempt = network.lockout().begin_attempt(admitted);
    ASSERT_TRUE(attempt);
    attempt->wrong();
  }
  const auto second = network.admit_devices();
  ASSERT_TRUE(second);
  EXPECT_NE(second->code, first->code);
  EXPECT_EQ(network.admission().life_left(first->code), std::nullopt);
  EXPECT_EQ(network.admission().life_left(second->code), kAdmissionLife);
  EXPECT_EQ(network.admit_devices()->code, second->code);
  const Asker next{Lane::Admitted, admission_holder(second->code), "10.6.0.2", std::nullopt};
  EXPECT_EQ(network.lockout().take_turn(next).refused(), "Too many wrong PINs. Try again in 5 minutes.");
}

// A right PIN gives the device a key, as a cookie only the service reads; the
// database keeps its hash for the staff member. A device that sends its key
// back is given no other, and the same key again once a day, when its use is
// written. A key whose member is no longer active is forgotten at the next
// check. A browser that keeps no cookie is given a few keys, not one with
// each request.
TEST_F(PinAuth, ARightPinGivesTheDeviceAKey) {
  const auto sign_in = [&](const char* pin, std::optional<std::string> key, std::string address = "192.168.1.30") {
    Request request{http::verb::get, "/api/me", 11};
    request.set("x-pin", pin);
    if (key) request.set(http::field::cookie, "theme=dark; lumvaro_device=" + *key + "; lang=mr");
    return authorize_pin(*state_, lockout_, devices_, request, Asker::keyless(std::move(address)));
  };
  const auto stored = [&](std::string_view sql, std::string_view value) {
    auto db = state_->lock();
    return db::query_int64(*db, sql, value).value_or(-1);
  };
  const std::regex kCookie("lumvaro_device=([0-9a-f]{64}); Path=/; Max-Age=34560000; HttpOnly; SameSite=Strict");
  const auto key_of = [&](const std::optional<std::string>& cookie) {
    std::smatch found;
    EXPECT_TRUE(cookie && std::regex_match(*cookie, found, kCookie)) << cookie.value_or("no cookie");
    return found.size() > 1 ? found[1].str() : std::string();
  };
  const std::int64_t ravi = stored("SELECT id FROM users WHERE name = ?1", "Ravi");
  const std::int64_t asha = stored("SELECT id FROM users WHERE name = ?1", "Asha");

  auto first = sign_in("4242", std::nullopt);
  ASSERT_TRUE(first);
  const std::string key = key_of(first->device_cookie);
  const std::string hash = core::hash_device_key(key);
  EXPECT_EQ(devices_.staff_of(hash), ravi);
  EXPECT_EQ(stored("SELECT COUNT(*) FROM device_keys WHERE key_hash = ?1", hash), 1);
  EXPECT_EQ(stored("SELECT COUNT(*) FROM device_keys WHERE key_hash = ?1", key), 0);

  struct Step {
    const char* what;
    const char* pin;
    std::optional<std::string> key;
    std::chrono::hours later;
    bool cookie;
  };
  for (std::size_t i = 1; i < kKeysGivenPerAddress; ++i) {
    auto another = sign_in("4242", std::nullopt);
    ASSERT_TRUE(another);
    EXPECT_TRUE(another->device_cookie) << i;
  }
  const Step steps[] = {
      {"no key, given a few lately", "4242", std::nullopt, 0h, false},
      {"the key comes back", "4242", key, 0h, false},
      {"and again", "4242", key, 1h, false},
      {"a day after its use was written", "4242", key, 23h, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    now_ += step.later;
    auto again = sign_in(step.pin, step.key);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->device_cookie.has_value(), step.cookie);
    if (step.cookie) {
      EXPECT_EQ(key_of(again->device_cookie), key);
    }
  }
  // Another member at the same device is given a key of their own.
  auto owner = sign_in("5511", key);
  ASSERT_TRUE(owner);
  const std::string owners = key_of(owner->device_cookie);
  EXPECT_NE(owners, key);
  EXPECT_EQ(devices_.staff_of(core::hash_device_key(owners)), asha);

  {
    auto db = state_->lock();
    ASSERT_TRUE(db::execute(*db, "UPDATE users SET active = 0 WHERE id = ?1", ravi));
    ASSERT_TRUE(core::give_up_device_keys_of_inactive_staff(*db));
  }
  EXPECT_EQ(devices_.staff_of(hash), ravi);
  ASSERT_TRUE(sign_in("5511", key, "192.168.1.31"));
  EXPECT_EQ(devices_.staff_of(hash), std::nullopt);
}

// The counter hears of what wrong PINs begin, and the audit log records each
// once, when it begins: the alert of many wrong PINs, while twenty of any
// lane fall within five minutes, and every lock-out that a wrong PIN
// begins, of a staff member's keys, of the admission codes or of every
// device without a key, with the wait a device is told; and again, saying
// so, when a wrong PIN judged while they wait makes that wait longer.
TEST_F(PinAuth, TheAlertAndEveryLockOutAreEachAuditedWhenTheyBegin) {
  const std::string alert = "pin_guessing 20 wrong PINs from 5 addresses within 5 minutes\n";
  const auto keyless_lockout = [](int wrong, int addresses, const char* length) {
    return fmt::format(
        "pin_lockout Every device without a key locked out for {}: {} wrong PINs from {} addresses within 24 hours\n",
        length, wrong, addresses);
  };
  const std::int64_t ravi = staff_id("Ravi");
  ASSERT_EQ(status_as(keyed(ravi, "his kitchen screen"), "4242"), http::status::ok);
  enum class Who { Keyless, Ravi, Screen, Codes };
  struct Step {
    const char* what;
    std::chrono::seconds later;
    Who who;
    int from;  // four wrong PINs from each address
    int wrong;
    bool guessing;
    std::string audited;  // the entries it adds
  };
  const Step steps[] = {
      {"19 wrong PINs without a key", 0s, Who::Keyless, 0, 19, false, ""},
      {"the twentieth, ten seconds on", 10s, Who::Keyless, 19, 1, true, alert + keyless_lockout(20, 5, "60 minutes")},
      {"thirty more, all refused", 0s, Who::Keyless, 100, 30, true, ""},
      {"four with a waiter's keys", 0s, Who::Ravi, 200, 4, true, ""},
      {"his fifth, a minute on", 60s, Who::Ravi, 200, 1, true,
       "pin_lockout The device keys of Ravi locked out for 4 minutes: 5 wrong PINs within 5 minutes\n"},
      {"a sixth with his kitchen screen's key, judged while he waits", 0s, Who::Screen, 200, 1, true,
       "pin_lockout The device keys of Ravi locked out for 5 minutes, made longer: 6 wrong PINs within 5 minutes\n"},
      {"five with admission codes", 0s, Who::Codes, 300, 5, true,
       "pin_lockout The admission codes locked out for 5 minutes: 5 wrong PINs within 5 minutes\n"},
      {"the hour over, five more without a key", 1h, Who::Keyless, 400, 5, false, keyless_lockout(25, 7, "2 hours")},
      {"two hours on, five more", 2h, Who::Keyless, 500, 5, false, keyless_lockout(30, 9, "4 hours")},
  };
  std::string audited;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    now_ += step.later;
    for (int i = step.from; i < step.from + step.wrong; ++i) {
      const std::string address = fmt::format("10.0.{}.1", i / 4);
      const Asker asker = step.who == Who::Keyless ? Asker::keyless(address)
                          : step.who == Who::Ravi  ? keyed(ravi, "his phone", address)
                          : step.who == Who::Screen
                              ? keyed(ravi, "his kitchen screen", address)
                              : Asker{Lane::Admitted, admission_holder("code"), address, std::nullopt};
      status_as(asker, "0000");
    }
    EXPECT_EQ(lockout_.guessing(), step.guessing);
    audited += step.audited;
    EXPECT_EQ(audit(), audited);
  }
}

// However many keys a staff member's devices hold, and however many of them
// keep sending the member's right PIN to stay clean, the member's wrong PINs
// judged over hours are one phone's: five every five minutes, fifteen an
// hour, and the day's lock-outs from the twentieth. Clean keys' wrong PINs,
// judged while their member waits, five at most in each wait, make the
// member wait the longer for them, and add nothing to the first hour's
// twenty. A kitchen screen that sends the right PIN alone is answered all
// the while, through the day's lock-outs too.
TEST_F(PinAuth, AMembersKeysGuessNoFasterThanOnePhone) {
  const std::int64_t ravi = staff_id("Ravi");
  const PinBounds& member = pin_bounds(Holder::MemberKeys);
  struct Case {
    const char* what;
    int keys;     // each sends the right PIN, then a wrong one while it is answered
    bool screen;  // another key sends the right PIN alone
    int most_judged;
  };
  // One phone: fifteen in the first hour, the twentieth early in the second,
  // which waits an hour, and the twenty-fifth, which waits two.
  const int one_phone = 25;
  const Case cases[] = {
      {"one phone", 1, false, one_phone},
      {"one phone beside a kitchen screen", 1, true, one_phone},
      {"sixteen keys kept clean and spent", 16, false, one_phone + static_cast<int>(member.judged_in_wait)},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++round;
    const auto key = [&](int n) { return keyed(ravi, fmt::format("key {} {}", round, n)); };
    int judged = 0;
    int in_first_hour = 0;
    int screen_refused = 0;
    const auto start = now_;
    for (; now_ - start < 4h; now_ += 10s) {
      std::vector<int> answered;
      for (int n = 0; n < c.keys; ++n) {
        if (status_as(key(n), "4242") == http::status::ok) answered.push_back(n);
      }
      for (int n : answered) {
        const bool wrong = status_as(key(n), "0000") == http::status::unauthorized;
        judged += wrong;
        in_first_hour += wrong && now_ - start < 1h;
      }
      if (c.screen) screen_refused += status_as(key(99), "4242") != http::status::ok;
    }
    EXPECT_GE(judged, one_phone);
    EXPECT_LE(judged, c.most_judged);
    EXPECT_LE(in_first_hour, static_cast<int>(member.day.first));
    EXPECT_EQ(screen_refused, 0);
    std::printf("[ figures  ] %s: %d wrong PINs judged in the first hour, %d in four hours\n", c.what, in_first_hour,
                judged);
    // The member's day is over before the next case.
    now_ += 24h;
  }
}

// While its member waits, a clean key has one check at a time: a second
// sent with it (from a copy, say) waits for the first, and is refused
// unjudged once the first was wrong. With the right PIN it goes on.
TEST_F(PinAuth, AKeyJudgedWhileItsMemberWaitsHasOneCheckAtATime) {
  const std::int64_t ravi = staff_id("Ravi");
  const Asker screen = keyed(ravi, "screen");
  const Asker copy = keyed(ravi, "screen", "10.8.9.9");
  ASSERT_EQ(status_as(screen, "4242"), http::status::ok);
  for (std::uint32_t i = 0; i < kLockoutThreshold; ++i) {
    ASSERT_EQ(status_as(keyed(ravi, "another"), "0000"), http::status::unauthorized);
  }
  ASSERT_TRUE(lockout_.locked_out(staff_holder(ravi)));
  for (const bool first_right : {true, false}) {
    SCOPED_TRACE(first_right ? "the first right" : "the first wrong");
    auto first = lockout_.begin_attempt(screen);
    ASSERT_TRUE(first);
    std::atomic<int> second_ran{-1};  // -1 while it waits
    std::thread second([&] { second_ran = lockout_.begin_attempt(copy).has_value() ? 1 : 0; });
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(second_ran, -1) << "the second went ahead of the first's outcome";
    if (first_right) {
      first->right(ravi);
    } else {
      first->wrong();
    }
    second.join();
    EXPECT_EQ(second_ran, first_right ? 1 : 0);
  }
  EXPECT_EQ(status_as(screen, "4242"), http::status::too_many_requests);
}

// A staff member holds the sixteen keys they may. A new sign-in gives up the
// key used longest ago in fact, whatever the database last wrote of the
// keys' use, and never one used within the last few minutes: when every key
// was, the new device is served without one, and each screen keeps its own.
TEST_F(PinAuth, ASignInPastTheCapGivesUpTheKeyUsedLongestAgoAndNeverOneInUse) {
  const std::regex kCookie("lumvaro_device=([0-9a-f]{64});.*");
  const auto sign_in = [&](std::optional<std::string> key, std::string address = "10.8.3.1") {
    Request request{http::verb::get, "/api/me", 11};
    request.set("x-pin", "4242");
    if (key) request.set(http::field::cookie, "lumvaro_device=" + *key);
    auto signed_in = authorize_pin(*state_, lockout_, devices_, request, Asker::keyless(std::move(address)));
    EXPECT_TRUE(signed_in);
    std::smatch found;
    const std::string cookie = signed_in ? signed_in->device_cookie.value_or("") : "";
    return std::regex_match(cookie, found, kCookie) ? std::optional(found[1].str()) : std::nullopt;
  };
  const std::int64_t ravi = staff_id("Ravi");
  const auto held = [&] {
    auto db = state_->lock();
    return db::query_int64(*db, "SELECT COUNT(*) FROM device_keys WHERE user_id = ?1", ravi).value_or(-1);
  };
  const auto kept = [&](const std::string& key) {
    auto db = state_->lock();
    return core::device_key_staff(*db, core::hash_device_key(key)).value_or(std::nullopt).has_value();
  };
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < core::kDeviceKeysPerStaff; ++i) {
    const auto key = sign_in(std::nullopt, fmt::format("10.8.3.{}", i / kKeysGivenPerAddress + 1));
    ASSERT_TRUE(key) << i;
    keys.push_back(*key);
  }
  // The database wrote each key's use when it was given; key 7's it wrote
  // days ago, though its screen polls.
  {
    auto db = state_->lock();
    ASSERT_TRUE(db->exec("UPDATE device_keys SET last_used = datetime('now','localtime','-1 day')"));
    ASSERT_TRUE(db::execute(*db,
                            "UPDATE device_keys SET last_used = datetime('now','localtime','-3 days') "
                            "WHERE key_hash = ?1",
                            core::hash_device_key(keys[7])));
  }
  now_ += kKeyGivenMemory;
  // Every screen polls but key 3's.
  const auto poll = [&] {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (i != 3) {
        ASSERT_FALSE(sign_in(keys[i]));
      }
    }
  };
  ASSERT_NO_FATAL_FAILURE(poll());
  const auto fresh = sign_in(std::nullopt);
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(kept(keys[3]));
  EXPECT_EQ(devices_.staff_of(core::hash_device_key(keys[3])), std::nullopt);
  keys[3] = *fresh;
  EXPECT_TRUE(kept(keys[7]));
  EXPECT_EQ(held(), static_cast<std::int64_t>(core::kDeviceKeysPerStaff));

  // All sixteen in use now: the next sign-ins are served, without a key.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sign_in(std::nullopt, fmt::format("10.8.4.{}", i + 1)), std::nullopt);
  for (const auto& key : keys) EXPECT_TRUE(kept(key));
  EXPECT_EQ(held(), static_cast<std::int64_t>(core::kDeviceKeysPerStaff));

  // A few minutes on, with every screen but key 12's still polling, it is
  // key 12 that gives way.
  now_ += core::kDeviceKeyInUse - 1s;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i != 12) {
      ASSERT_FALSE(sign_in(keys[i]));
    }
  }
  now_ += 1s;
  EXPECT_TRUE(sign_in(std::nullopt, "10.8.5.1"));
  EXPECT_FALSE(kept(keys[12]));
  EXPECT_TRUE(kept(keys[3]));
}

// The kitchen's member holds sixteen keys, two of them on screens that poll
// every three seconds, and the database wrote each key's use a day ago (it
// writes once a day). The service starts; before the screens ask, the
// member signs in twice on other devices. A key not seen since the start
// may be such a screen: for five minutes none is given up, and the sign-ins
// are served without a key. Later the screens have asked and the keys of
// the others, unused, give way; screens that never asked are unused too.
TEST_F(PinAuth, NoKeyNotSeenSinceTheStartIsGivenUpInItsFirstFiveMinutes) {
  const std::int64_t ravi = staff_id("Ravi");
  struct Case {
    const char* what;
    std::chrono::seconds after_start;
    bool screens_asked;
    bool sign_ins_keyed;
    bool screens_kept;
  };
  const Case cases[] = {
      {"at once", 0s, false, false, true},
      {"a second before five minutes", core::kDeviceKeyInUse - 1s, false, false, true},
      {"five minutes on, the screens having asked", core::kDeviceKeyInUse, true, true, true},
      {"five minutes on, the screens switched off", core::kDeviceKeyInUse, false, true, false},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++round;
    std::vector<std::string> keys;
    {
      auto db = state_->lock();
      ASSERT_TRUE(db::execute(*db, "DELETE FROM device_keys WHERE user_id = ?1", ravi));
      for (std::size_t i = 0; i < core::kDeviceKeysPerStaff; ++i) {
        keys.push_back(fmt::format("round {} key {}", round, i));
        ASSERT_TRUE(db::execute(*db,
                                "INSERT INTO device_keys (user_id, key_hash, created_at, last_used) VALUES (?1, ?2, "
                                "datetime('now','localtime','-2 days'), datetime('now','localtime','-1 day'))",
                                ravi, core::hash_device_key(keys.back())));
      }
    }
    // The counter starts, as the service does.
    KnownDevices started{[this] { return now_; }};
    started.serving_began();
    {
      auto db = state_->lock();
      started.follow_database(*db);
    }
    const auto sign_in = [&](std::optional<std::string> key, std::string address) {
      Request request{http::verb::get, "/api/kds", 11};
      request.set("x-pin", "4242");
      if (key) request.set(http::field::cookie, "lumvaro_device=" + *key);
      auto signed_in = authorize_pin(*state_, lockout_, started, request, Asker::keyless(std::move(address)));
      EXPECT_TRUE(signed_in);
      return signed_in && signed_in->device_cookie;
    };
    const auto kept = [&](const std::string& key) {
      auto db = state_->lock();
      return core::device_key_staff(*db, core::hash_device_key(key)).value_or(std::nullopt).has_value();
    };
    now_ += c.after_start;
    if (c.screens_asked) {
      sign_in(keys[0], "10.8.40.1");
      sign_in(keys[1], "10.8.40.2");
    }
    EXPECT_EQ(sign_in(std::nullopt, "10.8.41.1"), c.sign_ins_keyed);
    EXPECT_EQ(sign_in(std::nullopt, "10.8.41.2"), c.sign_ins_keyed);
    EXPECT_EQ(kept(keys[0]), c.screens_kept);
    EXPECT_EQ(kept(keys[1]), c.screens_kept);
    // A key given up leaves the service's memory with it.
    EXPECT_EQ(started.staff_of(core::hash_device_key(keys[0])).has_value(), c.screens_kept);
    now_ += 1h;
  }
}

// Every wrong PIN judged leaves a trace, gathered into one audit line for
// each holder every five minutes, with the count. A waiter's key guessing
// as fast as his lock-out lets him for ten minutes stays under the alert of
// many wrong PINs and writes two lines; a guest's burst from fresh
// addresses, then an hour of his slow guessing, keeps that alert on from
// the burst, through the lock-out of devices without a key and past it, as
// the day's wrong PINs stand, written once; and one address's flood writes
// one line.
TEST_F(PinAuth, EveryWrongPinLeavesATraceAndTheAlertLastsThroughTheLockOut) {
  const std::int64_t ravi = staff_id("Ravi");
  const std::regex member_line(
      "5 wrong PINs with the device keys of Ravi, from 10\\.8\\.0\\.1, "
      "between \\d\\d:\\d\\d:\\d\\d and \\d\\d:\\d\\d:\\d\\d");
  // Ten minutes of a waiter's key, a wrong PIN every ten seconds.
  int judged = 0;
  for (const auto start = now_; now_ - start < 10min; now_ += 10s) {
    judged += status_as(keyed(ravi, "waiter's key"), "0000") == http::status::unauthorized;
    EXPECT_FALSE(lockout_.alert().many_wrong_pins);
    ASSERT_NO_FATAL_FAILURE(keep(lockout_));
  }
  EXPECT_EQ(judged, 10);
  now_ += kWrongPinsGathered;
  ASSERT_NO_FATAL_FAILURE(keep(lockout_));
  auto lines = wrong_pin_lines();
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, member_line)) << line;
  EXPECT_EQ(audited(kGuessingAuditAction), 0);

  // A guest: twenty wrong PINs from fresh addresses in a burst, then for an
  // hour one every forty seconds, each from another fresh address.
  now_ += 1h;
  auto guest = [n = 0]() mutable {
    ++n;
    return fmt::format("10.9.{}.{}", n / 200, n % 200 + 1);
  };
  for (std::size_t i = 0; i < kKeylessFirstLockout; ++i) {
    ASSERT_EQ(status_of("1111", guest()), http::status::unauthorized);
  }
  EXPECT_TRUE(lockout_.guessing());
  int alert_off = 0;
  int guessed = static_cast<int>(kKeylessFirstLockout);
  const auto burst = now_;
  for (; now_ - burst < 1h; now_ += 10s) {
    if ((now_ - burst) % 40s == 30s) guessed += status_of("1111", guest()) == http::status::unauthorized;
    alert_off += !lockout_.alert().many_wrong_pins;
    ASSERT_NO_FATAL_FAILURE(keep(lockout_));
  }
  EXPECT_EQ(guessed, static_cast<int>(kKeylessFirstLockout));
  EXPECT_EQ(alert_off, 0);
  EXPECT_FALSE(lockout_.guessing());  // the spell of many wrong PINs itself ended five minutes after the burst
  EXPECT_EQ(audited(kGuessingAuditAction), 1);
  EXPECT_EQ(audited(kLockoutAuditAction), 3);  // the waiter's two, and the guest's
  // Past the lock-out and five minutes more, the day's twenty wrong PINs
  // keep the alert on.
  now_ = burst + 1h + kLockoutWindow;
  EXPECT_TRUE(lockout_.alert().many_wrong_pins);
  ASSERT_NO_FATAL_FAILURE(keep(lockout_));
  lines = wrong_pin_lines();
  EXPECT_EQ(static_cast<int>(lines.size()), 2 + guessed);
  std::printf(
      "[ figures  ] a waiter's ten minutes: %d judged, 2 audit lines, no alert of many wrong PINs; a guest's burst "
      "and hour: %d judged, %zu audit lines of wrong PINs, the alert on %d times of %d, written once\n",
      judged, guessed, lines.size() - 2, 360 - alert_off, 360);
  EXPECT_TRUE(
      std::regex_match(lines.back(), std::regex("1 wrong PIN from 10\\.9\\.\\d+\\.\\d+, a device without a key, "
                                                "at \\d\\d:\\d\\d:\\d\\d")))
      << lines.back();

  // One address's flood: five judged, one line; they lock every device
  // without a key out again, and the address, whose lock-out is gathered
  // into a line of its own.
  for (int i = 0; i < 300; ++i) status_of("2222", "10.8.7.7");
  now_ += kWrongPinsGathered;
  ASSERT_NO_FATAL_FAILURE(keep(lockout_));
  lines = wrong_pin_lines();
  EXPECT_EQ(static_cast<int>(lines.size()), 3 + guessed);
  EXPECT_TRUE(lines.back().starts_with("5 wrong PINs from 10.8.7.7, a device without a key, at ")) << lines.back();
  EXPECT_EQ(audited(kLockoutAuditAction), 5);
}

// Every lock-out that wrong PINs make turns the counter's alert on: of a
// staff member's keys or of the admission codes, naming whose they are, and
// of an address, as many wrong PINs. Each stays on until five minutes pass
// without another wrong PIN of theirs, counted from when the lock-out lets
// them try again; the wrong PINs of them all, once no holder's own alert
// names them, as many wrong PINs. Every lock-out is written to the audit
// log: a member's and the codes' at once, the addresses' gathered. A
// request that carries no PIN guesses nothing: it counts against its own
// address, whatever key or code it carries, never against a staff member
// or the codes, and the lock-out it makes leaves the alert as it is.
TEST_F(PinAuth, EveryLockOutTurnsTheAlertOnAndIsAudited) {
  const std::int64_t ravi = staff_id("Ravi");
  const std::int64_t asha = staff_id("Asha");
  const auto admitted = [](std::string code) {
    return Asker{Lane::Admitted, admission_holder(code), "10.8.60.9", std::nullopt};
  };
  struct Step {
    const char* what;
    std::chrono::seconds later;
    Asker asker;
    const char* pin;  // nullptr: none
    int sent;
    std::vector<std::int64_t> staff;
    bool codes;
    bool many;
    int lockouts_audited;  // so far
  };
  const Step steps[] = {
      {"four wrong PINs with a waiter's keys", 0s, keyed(ravi, "phone"), "0000", 4, {}, false, false, 0},
      {"the fifth, with another of his keys", 0s, keyed(ravi, "tablet"), "1111", 1, {ravi}, false, false, 1},
      {"four wrong PINs with the owner's key", 0s, keyed(asha, "owner's phone"), "0000", 4, {ravi}, false, false, 1},
      {"then one without a PIN with another of her keys",
       0s,
       keyed(asha, "owner's tablet", "10.8.0.2"),
       nullptr,
       1,
       {ravi},
       false,
       false,
       1},
      {"five requests without a PIN with the owner's key",
       0s,
       keyed(asha, "owner's phone"),
       nullptr,
       5,
       {ravi},
       false,
       false,
       1},
      {"five requests without a PIN with an admission code",
       0s,
       admitted("first"),
       nullptr,
       5,
       {ravi},
       false,
       false,
       1},
      {"five wrong PINs from one address", 0s, Asker::keyless("10.8.60.1"), "2222", 5, {ravi}, false, true, 1},
      {"ten seconds on, five wrong PINs with the code from there",
       10s,
       admitted("first"),
       "3333",
       5,
       {ravi},
       true,
       true,
       2},
      {"his lock-out over", 4min + 50s, admitted("first"), "3333", 0, {ravi}, true, true, 3},
      {"five minutes on", 5min - 1s, admitted("first"), "3333", 0, {ravi}, true, true, 3},
      {"and a second", 1s, admitted("first"), "3333", 0, {}, true, false, 3},
      {"a wrong PIN with the code shown next", 9s, admitted("second"), "4444", 1, {}, true, false, 3},
      // No holder's own alert names them now: the twenty wrong PINs of them
      // all within the day are many wrong PINs.
      {"five minutes after it", 5min, admitted("second"), "4444", 0, {}, false, true, 3},
      {"a wrong PIN with his key", 0s, keyed(ravi, "phone"), "5555", 1, {}, false, true, 3},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    now_ += step.later;
    for (int i = 0; i < step.sent; ++i) {
      Request request{http::verb::get, "/api/me", 11};
      if (step.pin) request.set("x-pin", step.pin);
      ASSERT_FALSE(authorize_pin(*state_, lockout_, devices_, request, step.asker));
    }
    const PinAlert alert = lockout_.alert();
    EXPECT_EQ(alert.staff, step.staff);
    EXPECT_EQ(alert.admission_codes, step.codes);
    EXPECT_EQ(alert.many_wrong_pins, step.many);
    ASSERT_NO_FATAL_FAILURE(keep(lockout_));
    EXPECT_EQ(audited(kLockoutAuditAction), step.lockouts_audited);
  }
  EXPECT_FALSE(lockout_.guessing());
  const std::string audit_log = audit();
  for (const char* line :
       {"pin_lockout The device keys of Ravi locked out for 5 minutes: 5 wrong PINs within 5 minutes\n",
        "pin_lockout The admission codes locked out for 5 minutes: 5 wrong PINs within 5 minutes\n",
        "pin_lockout 3 devices without a key locked out, 10\\.8\\.0\\.1, 10\\.8\\.60\\.9, 10\\.8\\.60\\.1: "
        "5 wrong PINs and 10 requests without a PIN, at \\d\\d:\\d\\d:\\d\\d\n"}) {
    EXPECT_TRUE(std::regex_search(audit_log, std::regex(line))) << line << " in\n" << audit_log;
  }
}

// A waiter fires wrong PINs with his sixteen keys at the fastest pace they
// allow, each key sending his right PIN to stay answered and a wrong one
// whenever it is, for two hours; the header asks every three seconds. The
// alert comes on at his fifth wrong PIN and stays on, naming him, through
// the attack, and goes off five minutes after both his lock-out is over and
// fewer than ten of his wrong PINs are left within the last day.
TEST_F(PinAuth, AWaitersAttackWithHisKeysKeepsTheAlertOn) {
  const std::int64_t ravi = staff_id("Ravi");
  const auto key = [&](int n) { return keyed(ravi, fmt::format("key {}", n)); };
  std::vector<std::chrono::steady_clock::time_point> wrong_at;
  int judged = 0;
  int reads = 0;
  int off = 0;
  std::optional<int> came_on_at_wrong;
  std::optional<std::chrono::seconds> came_on_after;
  const auto start = now_;
  auto last_wrong = now_;
  for (; now_ - start < 2h; now_ += 3s) {
    if ((now_ - start) % 9s == 0s) {
      std::vector<int> answered;
      for (int n = 0; n < 16; ++n) {
        if (status_as(key(n), "4242") == http::status::ok) answered.push_back(n);
      }
      for (int n : answered) {
        if (status_as(key(n), "0000") == http::status::unauthorized) {
          ++judged;
          last_wrong = now_;
          wrong_at.push_back(now_);
        }
      }
    }
    const PinAlert alert = lockout_.alert();
    EXPECT_FALSE(alert.many_wrong_pins);
    if (!came_on_at_wrong) {
      if (!alert.on()) continue;
      came_on_at_wrong = judged;
      came_on_after = std::chrono::duration_cast<std::chrono::seconds>(now_ - start);
    }
    ++reads;
    off += alert.staff != std::vector{ravi};
  }
  // The first nine seconds' wrong PINs are ten: five, then five judged
  // while he waits; the fifth locked him out.
  EXPECT_EQ(came_on_at_wrong, static_cast<int>(2 * kLockoutThreshold));
  EXPECT_EQ(came_on_after, 0s);
  EXPECT_EQ(off, 0);
  // Once the attack stops, the alert lasts through his lock-out and while
  // ten of his wrong PINs stand within the day, and five minutes more.
  const auto stopped = now_;
  auto last_locked = now_;
  while (lockout_.alert().on() && now_ - stopped < 26h) {
    if (lockout_.locked_out(staff_holder(ravi))) last_locked = now_;
    now_ += 1s;
  }
  const auto steady_until = wrong_at[wrong_at.size() - pin_bounds(Holder::MemberKeys).alert_at] + kPinDay;
  EXPECT_EQ(now_, std::max(last_locked + 1s, steady_until) + kAlertQuiet);
  std::printf(
      "[ figures  ] a waiter's sixteen keys for two hours: %d wrong PINs judged; the alert came on %lld s in, at "
      "the reads after the first wrong PINs, and was on %d of the %d reads from then; off %lld minutes after he "
      "stopped, %lld after his last wrong PIN\n",
      judged, static_cast<long long>(came_on_after.value_or(-1s).count()), reads - off, reads,
      static_cast<long long>(std::chrono::duration_cast<std::chrono::minutes>(now_ - stopped).count()),
      static_cast<long long>(std::chrono::duration_cast<std::chrono::minutes>(now_ - last_wrong).count()));
}

// Someone spreads his guesses over holders of wrong PINs, each paced below
// its own bounds and marks: four within each holder's five minutes, nine in
// all, so that no holder is locked out nor reaches ten of its own within
// the day. The counter's alert sees them all together: it comes on at the
// tenth wrong PIN of them all, as many wrong PINs, naming no holder, and
// stays on while ten of them fall within the last 24 hours, and five
// minutes more, as a holder's own alert does.
TEST_F(PinAuth, TheAlertSeesWrongPinsSpreadOverHolders) {
  const std::int64_t ravi = staff_id("Ravi");
  const std::int64_t asha = staff_id("Asha");
  const Asker waiter = keyed(ravi, "waiter's phone");
  const Asker owner = keyed(asha, "owner's phone", "10.8.0.2");
  const Asker guest = Asker::keyless("10.8.1.1");
  const Asker qr = Asker{Lane::Admitted, admission_holder("seen"), "10.8.1.2", std::nullopt};
  struct Case {
    const char* what;
    std::vector<Asker> holders;  // each sends one wrong PIN in turn
    int each;
  };
  const Case cases[] = {
      {"nine each with a waiter's key, the owner's key, without a key and with the QR code",
       {waiter, owner, guest, qr},
       9},
      {"five each with a waiter's key and with the QR code", {waiter, qr}, 5},
      {"four each with a waiter's key, without a key and with the QR code", {waiter, guest, qr}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    now_ += 48h;  // a day of its own, with the last one's counts long gone
    PinLockout lockout{[this] { return now_; }, [this] { return wall(); }};
    const auto wrong = [&](const Asker& asker) {
      Request request{http::verb::get, "/api/me", 11};
      request.set("x-pin", "0000");
      const auto answer = authorize_pin(*state_, lockout, devices_, request, asker);
      return !answer && answer.error().status == http::status::unauthorized;
    };
    std::vector<std::chrono::steady_clock::time_point> wrong_at;
    std::optional<std::size_t> on_at;
    bool named = false;
    const auto start = now_;
    // Four a holder every half minute, then the next window.
    for (int sent = 0; sent < c.each; ++sent) {
      now_ = start + (sent / 4) * kLockoutWindow + (sent % 4) * 30s;
      for (const Asker& holder : c.holders) {
        ASSERT_TRUE(wrong(holder)) << sent;
        wrong_at.push_back(now_);
        const PinAlert alert = lockout.alert();
        if (!on_at && alert.many_wrong_pins) on_at = wrong_at.size();
        named = named || !alert.staff.empty() || alert.admission_codes || !alert.locked_out.empty();
      }
    }
    EXPECT_EQ(on_at, std::optional<std::size_t>(kAllHoldersAlertAt));
    EXPECT_FALSE(named);
    const auto off_from = wrong_at[wrong_at.size() - kAllHoldersAlertAt] + kPinDay + kAlertQuiet;
    int off = 0;
    for (; now_ < off_from - 1s; now_ = std::min(now_ + 10min, off_from - 1s)) off += !lockout.alert().many_wrong_pins;
    EXPECT_EQ(off, 0);
    EXPECT_TRUE(lockout.alert().many_wrong_pins);
    now_ = off_from;
    EXPECT_FALSE(lockout.alert().on());
  }
}

// The counts live where the program keeps its data: a restart leaves a
// member waiting, the admission codes locked out, an address locked out,
// every device without a key locked out for what is left of its hour, the
// alerts on and naming the member and the codes, a clean key answered, the
// wrong PINs and lock-outs gathered before it in the same audit line as
// those after, and a member's wrong PINs of the day counted on.
TEST_F(PinAuth, TheCountsOutliveARestart) {
  const std::int64_t ravi = staff_id("Ravi");
  const std::int64_t asha = staff_id("Asha");
  const Asker screen = keyed(ravi, "screen");
  const Asker waiter = keyed(ravi, "waiter's phone");
  const Asker owner = keyed(asha, "owner's phone");
  ASSERT_EQ(status_as(screen, "4242"), http::status::ok);
  for (std::uint32_t i = 0; i < kLockoutThreshold; ++i)
    ASSERT_EQ(status_as(waiter, "0000"), http::status::unauthorized);
  for (std::uint32_t i = 0; i < kLockoutThreshold; ++i) {
    ASSERT_EQ(status_as(Asker{Lane::Admitted, admission_holder("before"), "10.8.6.9", std::nullopt}, "0000"),
              http::status::unauthorized);
  }
  for (int i = 0; i < 3; ++i) ASSERT_EQ(status_as(owner, "1111"), http::status::unauthorized);
  ASSERT_NO_FATAL_FAILURE(start_guessing(*state_, lockout_, devices_));
  ASSERT_NO_FATAL_FAILURE(keep(lockout_));
  // Nothing changed since: nothing to write.
  EXPECT_FALSE(lockout_.take_changes());

  // The program stops; a minute later it starts again.
  now_ += 1min;
  PinLockout after([this] { return now_; }, [this] { return wall(); });
  {
    auto db = state_->lock();
    ASSERT_TRUE(load_pin_counts(*db, after));
  }
  const auto answer = [&](const Asker& asker, const char* pin) {
    Request request{http::verb::get, "/api/me", 11};
    request.set("x-pin", pin);
    auto result = authorize_pin(*state_, after, devices_, request, asker);
    return result ? http::status::ok : result.error().status;
  };
  EXPECT_EQ(answer(waiter, "4242"), http::status::too_many_requests);
  EXPECT_EQ(answer(screen, "4242"), http::status::ok);
  // The codes live in memory only: the counter shows a new one, which the
  // lock-out holds all the same.
  EXPECT_EQ(answer(Asker{Lane::Admitted, admission_holder("after"), "10.8.6.8", std::nullopt}, "4242"),
            http::status::too_many_requests);
  // An address locked out by its own strikes, and every device without a key.
  {
    Request without_a_pin{http::verb::get, "/api/me", 11};
    const auto refused = authorize_pin(*state_, after, devices_, without_a_pin, Asker::keyless("10.9.0.1"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "Too many wrong PINs. Try again in 4 minutes.");
  }
  EXPECT_EQ(after.take_turn(Asker::keyless("10.8.8.1")).refused(), "Too many wrong PINs. Try again in 59 minutes.");
  EXPECT_TRUE(after.guessing());
  const PinAlert alert = after.alert();
  EXPECT_EQ(alert.staff, std::vector{ravi});
  EXPECT_TRUE(alert.admission_codes);
  EXPECT_TRUE(alert.many_wrong_pins);

  ASSERT_EQ(answer(owner, "1111"), http::status::unauthorized);
  now_ += kWrongPinsGathered;
  {
    auto db = state_->lock();
    ASSERT_TRUE(save_pin_counts(*db, after));
  }
  const auto lines = wrong_pin_lines();
  for (const char* begins :
       {"4 wrong PINs with the device keys of Asha", "5 wrong PINs with the device keys of Ravi"}) {
    EXPECT_EQ(std::ranges::count_if(lines, [&](const std::string& line) { return line.starts_with(begins); }), 1)
        << begins;
  }
  EXPECT_EQ(audited(kLockoutAuditAction), 4);  // Ravi's keys, the codes, every device without a key, the addresses
  EXPECT_EQ(answer(waiter, "4242"), http::status::ok);

  // The owner's wrong PINs of the day carry over too: with those after the
  // restart, spread so that no window locks her out, her tenth of the day
  // turns the alert on, naming her.
  now_ += kLockoutWindow;
  for (int i = 0; i < 4; ++i) ASSERT_EQ(answer(owner, "1111"), http::status::unauthorized);
  now_ += kLockoutWindow;
  ASSERT_EQ(answer(owner, "1111"), http::status::unauthorized);
  EXPECT_EQ(after.alert().staff, std::vector<std::int64_t>{});
  ASSERT_EQ(answer(owner, "1111"), http::status::unauthorized);
  EXPECT_EQ(after.alert().staff, std::vector{asha});

  // A row this program did not write reads as no counts.
  EXPECT_TRUE(pin_counts_from_json("{\"holders\":[{\"holder\":7}]}").holders.empty());
  EXPECT_TRUE(pin_counts_from_json("not json").holders.empty());
}

// Addresses are remembered only while their strikes count, so requests from
// ever new addresses cannot fill the memory.
TEST_F(PinAuth, AddressesAreForgottenWhenTheirWindowIsOver) {
  for (int i = 0; i < 2000; ++i) status_of(nullptr, fmt::format("10.1.{}.{}", i / 250, i % 250 + 1));
  EXPECT_EQ(lockout_.tracked_clients(), 2000u);
  now_ += kLockoutWindow;
  for (int i = 0; i < 100; ++i) status_of(nullptr, fmt::format("10.2.0.{}", i + 1));
  EXPECT_EQ(lockout_.tracked_clients(), 100u);
}

// A request without a PIN guesses nothing: five lock its address out as five
// wrong PINs do, which is written to the audit log, but however many come
// from however many addresses, the counter's alert of wrong PINs stays off
// and the other devices without a key are judged as before.
TEST_F(PinAuth, RequestsWithoutAPinGuessNothing) {
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(status_of(i % 2 ? nullptr : " ", fmt::format("10.0.{}.1", i / 5)), http::status::unauthorized);
  }
  EXPECT_FALSE(lockout_.guessing());
  EXPECT_FALSE(lockout_.alert().on());
  EXPECT_EQ(audit(), "");
  EXPECT_EQ(lockout_.take_turn(Asker::keyless("10.9.0.1")).next(), PinLockout::Turn::Next::Check);
  EXPECT_EQ(status_of("5511", "10.0.0.1"), http::status::too_many_requests);
  EXPECT_EQ(status_of("5511", "10.9.0.1"), http::status::ok);
  now_ += kWrongPinsGathered;
  ASSERT_NO_FATAL_FAILURE(keep(lockout_));
  EXPECT_TRUE(std::regex_match(audit(), std::regex("pin_lockout 20 devices without a key locked out, 10\\.0\\.0\\.1, "
                                                   "10\\.0\\.1\\.1, 10\\.0\\.2\\.1, 10\\.0\\.3\\.1 and others: 100 "
                                                   "requests without a PIN, at \\d\\d:\\d\\d:\\d\\d\n")))
      << audit();
}

TEST_F(PinAuth, MissingOrUnreadablePinsCountAsWrong) {
  EXPECT_EQ(status_of(nullptr), http::status::unauthorized);
  EXPECT_EQ(status_of("55\xc3\xa9"
                      "11"),
            http::status::unauthorized);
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

// The README prints the first owner PIN, so anyone on the restaurant's Wi-Fi
// would sign in as the owner until it is changed: the network refuses it with
// what to do, and trying it counts as no wrong PIN.
TEST_F(PinAuth, TheFirstOwnerPinSignsNoPhoneIn) {
  const std::string first = build_config::kDefaultOwnerPin;
  const std::string padded = " " + first + "\t";
  for (int i = 0; i < 6; ++i) {
    auto refused = attempt(i % 2 ? padded.c_str() : first.c_str());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().status, http::status::forbidden);
    EXPECT_EQ(refused.error().text, "Change the first owner PIN at the counter before phones can sign in.");
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(status_of("0000"), http::status::unauthorized);
  EXPECT_EQ(status_of("5511"), http::status::ok);  // four wrong PINs, not ten

  // Whoever holds it, it stays the PIN everyone knows.
  set_pin("Asha", first);
  EXPECT_EQ(status_of(first.c_str()), http::status::forbidden);

  // Once no one has it, it is a wrong PIN like any other.
  now_ += kLockoutWindow;
  set_pin("Owner", "8642");
  set_pin("Asha", "5511");
  EXPECT_EQ(status_of(first.c_str()), http::status::unauthorized);
  EXPECT_EQ(status_of("8642"), http::status::ok);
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
  for (const Case& c :
       {Case{nullptr, true}, Case{"", true}, Case{"1", true}, Case{"no", true}, Case{"0 ", true}, Case{"0", false}}) {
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

// The service's own steps for each request, as a connection takes them: its
// lane from its header, its turn, and its PIN judged once the turn is there;
// on a clock the test moves, with the staff of PinAuth.
class PinsOnTheService : public testing_support::CommandDb {
 protected:
  void SetUp() override {
    CommandDb::SetUp();
    if (HasFatalFailure()) return;
    for (auto [name, role, pin] : {std::tuple{"Asha", "owner", "5511"}, std::tuple{"Ravi", "captain", "4242"}}) {
      auto db = state_->lock();
      ASSERT_TRUE(db::execute(*db, "INSERT INTO users (name, pin_hash, role) VALUES (?1, ?2, ?3)", name,
                              core::hash_pin(pin), role));
    }
    service_.emplace(LanContext{app_, &lockout_, &devices_, &admission_});
  }

  // A request as a phone's page sends it: `pin` (nullptr: none) and the
  // cookies its browser keeps.
  static Request header(const char* pin, const std::string& cookies = {}, std::string_view target = "/api/me") {
    Request request{http::verb::get, std::string(target), 11};
    if (pin) request.set("x-pin", pin);
    if (!cookies.empty()) request.set(http::field::cookie, cookies);
    return request;
  }
  Asker lane_of(std::string_view address, const Request& request) {
    return service_->identify(asio::ip::make_address(address), request);
  }

  // One request on its way: waiting for its turn, or answered.
  struct Sent {
    Asker asker;
    Request request;
    std::optional<PinLockout::Turn> turn;  // while it waits
    std::string answer;                    // "waits", or the status and text
    bool judged = false;                   // its PIN was looked up
    std::string key;                       // the device key it was given, as its browser sends it back
  };
  Sent send(std::string_view address, const char* pin, const std::string& cookies = {}) {
    Request request = header(pin, cookies);
    Asker asker = lane_of(address, request);
    Sent sent{asker, request, service_->pin_turn(asker, request), "waits"};
    go_on(sent);
    return sent;
  }
  // Asks again whether its turn has come.
  void go_on(Sent& sent) {
    if (!sent.turn) return;
    switch (sent.turn->next()) {
      case PinLockout::Turn::Next::Wait: return;
      case PinLockout::Turn::Next::Refuse:
        sent.answer = fmt::format("429 {}", *sent.turn->refused());
        sent.turn.reset();
        return;
      case PinLockout::Turn::Next::Check: break;
    }
    auto checked = service_->check_pin(sent.asker, sent.request);
    sent.turn.reset();
    sent.judged = true;
    if (!checked) {
      sent.answer = fmt::format("{} {}", checked.error().result_int(), checked.error().body());
      return;
    }
    sent.answer = "200";
    if (checked->device_cookie) sent.key = checked->device_cookie->substr(0, checked->device_cookie->find(';'));
  }

  // A holder of wrong PINs as the let-in tests drive it, on a lock-out of
  // its own that the service uses from now on: every PIN comes from a new
  // address of the network `net`, with the QR code the counter shows for
  // the codes, and with the waiter's key `key` for his keys.
  struct Played {
    Holder holder;
    std::int64_t net;
    std::string key;
    std::unique_ptr<PinLockout> lockout;
    int fresh = 0;
  };
  Played play(Holder holder, std::int64_t net, std::string key = {}) {
    Played played{holder, net, std::move(key),
                  std::make_unique<PinLockout>([this] { return now_; }, [this] { return wall(); })};
    service_.emplace(LanContext{app_, played.lockout.get(), &devices_, &admission_});
    return played;
  }
  static std::string new_address(Played& played) {
    ++played.fresh;
    return fmt::format("10.{}.{}.{}", played.net, played.fresh / 250 % 250, played.fresh % 250 + 1);
  }
  std::string code(Played& played) {
    return "lumvaro_admit=" + admission_to_show(admission_, *played.lockout).value().code;
  }
  Sent send_as(Played& played, const char* pin) {
    switch (played.holder) {
      case Holder::AdmissionCodes: return send(new_address(played), pin, code(played));
      case Holder::MemberKeys: return send(new_address(played), pin, played.key);
      default: return send(new_address(played), pin);
    }
  }
  // The owner lets the holder in at the counter.
  base::Status let_in(Played& played) {
    auto db = state_->lock();
    const auto staff = [&](const char* name) {
      return db::query_int64(*db, "SELECT id FROM users WHERE name = ?1", name).value_or(-1);
    };
    return let_in_and_keep(
        *db, *played.lockout, admission_,
        LetIn(played.holder, played.holder == Holder::MemberKeys ? std::optional(staff("Ravi")) : std::nullopt,
              staff("Asha")));
  }

  std::chrono::steady_clock::time_point now_{std::chrono::hours(1000)};
  // The wall clock moves with the monotonic one, from a day of its own.
  std::chrono::system_clock::time_point wall() const {
    return std::chrono::system_clock::time_point(std::chrono::hours(24 * 20'000)) +
           std::chrono::duration_cast<std::chrono::system_clock::duration>(now_.time_since_epoch());
  }
  PinLockout lockout_{[this] { return now_; }, [this] { return wall(); }};
  KnownDevices devices_{[this] { return now_; }};
  Admission admission_{[this] { return now_; }};
  std::optional<LanService> service_;
};

// While every device without a key is locked out, from an address where the
// waiter signed in without keeping his key and where the owner's phone with
// its key asked once, every PIN is refused unjudged with how long the wait
// is, right or wrong, so nothing answered there tells a right PIN from a
// wrong one. The owner's phone with its key is judged at once.
TEST_F(PinsOnTheService, WhileDevicesWithoutAKeyAreLockedOutEveryPinFromAnAddressIsRefused) {
  struct Case {
    const char* what;
    const char* pin;
  };
  const Case cases[] = {
      {"the PIN that signed in there", "4242"},
      {"the owner's PIN her phone sent there", "5511"},
      {"a wrong PIN", "0000"},
  };
  const std::string owners_key = send("10.7.99.1", "5511").key;
  ASSERT_FALSE(owners_key.empty());
  ASSERT_EQ(send("10.7.0.1", "4242").answer, "200");
  ASSERT_EQ(send("10.7.0.1", "5511", owners_key).answer, "200");
  ASSERT_NO_FATAL_FAILURE(start_guessing(*state_, lockout_, devices_));
  now_ += 20min;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 8; ++i) {
      const Sent sent = send("10.7.0.1", c.pin);
      EXPECT_EQ(sent.answer, "429 Too many wrong PINs. Try again in 40 minutes.");
      EXPECT_FALSE(sent.judged);
    }
  }
  EXPECT_EQ(send("10.7.0.1", "5511", owners_key).answer, "200");
}

// A waiter's keys, however many, share one count of wrong PINs: five sent
// with any of them, from any addresses, lock out every key of his that has
// sent a wrong PIN until five minutes after the first. A key that has sent
// only his right PIN is still judged, once: its wrong PIN counts, keeps him
// waiting a minute longer and leaves it waiting too; after five such, every
// key of his waits. Another member's key, and the waiter's phone without
// its key, are judged as before.
TEST_F(PinsOnTheService, OneMembersKeysShareTheirWrongPins) {
  std::vector<std::string> ravis;
  for (std::size_t i = 0; i < core::kDeviceKeysPerStaff; ++i) {
    ravis.push_back(send(fmt::format("10.4.{}.1", i / kKeysGivenPerAddress), "4242").key);
    ASSERT_FALSE(ravis.back().empty()) << i;
  }
  const std::string ashas = send("10.4.9.1", "5511").key;
  ASSERT_FALSE(ashas.empty());
  const std::string wrong = "401 Wrong PIN";
  const auto locked = [](int minutes) { return fmt::format("429 {}", locked_out_text(std::chrono::minutes(minutes))); };
  struct Case {
    const char* what;
    std::string key;
    const char* pin;
    std::string answer;
  };
  const Case cases[] = {
      {"a wrong PIN with his first key", ravis[0], "0000", wrong},
      {"with his sixth", ravis[5], "1111", wrong},
      {"with his eleventh", ravis[10], "2222", wrong},
      {"with his last", ravis[15], "3333", wrong},
      {"with his fourth: the fifth wrong PIN", ravis[3], "5555", wrong},
      {"with his eighth, which had sent none", ravis[7], "6666", wrong},
      {"with his eighth again: six wrong PINs, six minutes", ravis[7], "7777", locked(6)},
      {"his own PIN with his first key", ravis[0], "4242", locked(6)},
      {"his own PIN with his last", ravis[15], "4242", locked(6)},
      {"his own PIN with his thirteenth, which sent none wrong", ravis[12], "4242", "200"},
      {"with his ninth", ravis[8], "1212", wrong},
      {"with his tenth", ravis[9], "1313", wrong},
      {"with his twelfth", ravis[11], "1414", wrong},
      {"with his fourteenth: five judged in the wait", ravis[13], "1515", wrong},
      {"with his second, which had sent none", ravis[1], "1616", locked(10)},
      {"his own PIN with his thirteenth", ravis[12], "4242", locked(10)},
      {"the owner's PIN with her key", ashas, "5511", "200"},
      {"a wrong PIN with her key", ashas, "0000", wrong},
      {"his own PIN without a key", "", "4242", "200"},
  };
  int at = 0;
  for (const Case& c : cases) {
    // Each from an address of its own.
    EXPECT_EQ(send(fmt::format("10.5.{}.1", ++at), c.pin, c.key).answer, c.answer) << c.what;
  }
  // Ten wrong PINs: ten minutes.
  now_ += 10min - 1s;
  EXPECT_EQ(send("10.5.99.1", "4242", ravis[7]).answer, locked(1));
  now_ += 1s;
  EXPECT_EQ(send("10.5.99.1", "4242", ravis[7]).answer, "200");
}

// Two kitchen screens sign in as one staff member, each with its own key.
// While one strikes, the other, whose last PIN was its member's right one,
// goes on being answered. The first wrong PIN sent with its key, by the
// screen or by a copy of the key elsewhere, is judged and counted as any
// other, keeps the member waiting a minute longer, and leaves that key
// waiting with the other until the wait is over.
TEST_F(PinsOnTheService, OneKeyOfAMemberIsAnsweredWhileAnotherStrikes) {
  const std::string screen_a = send("10.6.0.1", "4242").key;
  const std::string screen_b = send("10.6.0.2", "4242").key;
  ASSERT_FALSE(screen_a.empty());
  ASSERT_FALSE(screen_b.empty());
  const std::string wrong = "401 Wrong PIN";
  // Waiting, for as long as the lock-out has left to run.
  const auto locked = [&](std::chrono::steady_clock::time_point until) {
    return fmt::format("429 {}", locked_out_text(until - now_));
  };
  const auto start = now_;
  for (std::uint32_t i = 0; i < kLockoutThreshold; ++i) ASSERT_EQ(send("10.6.0.2", "0000", screen_b).answer, wrong);
  // Screen A polls every three seconds through screen B's five minutes.
  std::map<std::string, int> polls;
  for (; now_ - start < kLockoutWindow; now_ += 3s) {
    ++polls[send("10.6.0.1", "4242", screen_a).answer];
    EXPECT_EQ(send("10.6.0.2", "4242", screen_b).answer, locked(start + kLockoutWindow));
  }
  EXPECT_EQ(polls, (std::map<std::string, int>{{"200", 100}}));

  now_ = start + kLockoutWindow - 1s;
  struct Step {
    const char* what;
    std::chrono::seconds at;  // after the first wrong PIN
    std::string address;
    std::string key;
    const char* pin;
    std::string answer;
  };
  const std::string a_minute_more = fmt::format("429 {}", locked_out_text(61s));
  const std::string a_second_more = fmt::format("429 {}", locked_out_text(1s));
  const Step steps[] = {
      {"a copy of screen A's key guesses: judged", kLockoutWindow - 1s, "10.6.9.9", screen_a, "1111", wrong},
      {"and guesses again", kLockoutWindow - 1s, "10.6.9.9", screen_a, "2222", a_minute_more},
      {"screen A itself now waits", kLockoutWindow - 1s, "10.6.0.1", screen_a, "4242", a_minute_more},
      {"a minute longer for the sixth wrong PIN", kLockoutWindow + 59s, "10.6.0.1", screen_a, "4242", a_second_more},
      {"then screen A", kLockoutWindow + 60s, "10.6.0.1", screen_a, "4242", "200"},
      {"and screen B are answered", kLockoutWindow + 60s, "10.6.0.2", screen_b, "4242", "200"},
  };
  for (const Step& step : steps) {
    now_ = start + step.at;
    EXPECT_EQ(send(step.address, step.pin, step.key).answer, step.answer) << step.what;
  }
}

// The admission code lets new phones in for ten minutes from when the
// counter first showed it, however often the dialog asked again: from then
// on a phone that opens its address, or carries its cookie, is a stranger,
// and the counter shows a new code.
TEST_F(PinsOnTheService, AnAdmissionCodeLetsPhonesInTenMinutesFromWhenItWasFirstShown) {
  const auto first = admission_.renew(false);
  ASSERT_TRUE(first);
  const auto lane = [&](const std::string& code) {
    return std::pair{lane_of("10.3.0.1", header(nullptr, {}, "/?admit=" + code)).lane,
                     lane_of("10.3.0.1", header("4242", "lumvaro_admit=" + code)).lane};
  };
  const std::pair admitted{Lane::Admitted, Lane::Admitted};
  const std::pair stranger{Lane::Keyless, Lane::Keyless};
  EXPECT_EQ(lane(first->code), admitted);
  for (int minute = 1; minute < 10; ++minute) {
    now_ += 1min;
    ASSERT_EQ(admission_.renew(false)->code, first->code);
  }
  now_ += 59s;
  EXPECT_EQ(lane(first->code), admitted);
  now_ += 1s;
  EXPECT_EQ(lane(first->code), stranger);
  const auto second = admission_.renew(false);
  ASSERT_TRUE(second);
  EXPECT_NE(second->code, first->code);
  EXPECT_EQ(lane(second->code), admitted);
  EXPECT_EQ(lane(first->code), stranger);
}

// Whoever sees the counter's screen while its Waiter app dialog is open
// sees each admission code it shows. For an hour the dialog asks for its
// code every minute, as it does; the guesser at the counter takes each code
// and sends wrong PINs with it as fast as they are judged, and in the first
// minute asks for four codes one after another. The codes' wrong PINs are
// one holder's, with a staff member's bounds: five in the first minute,
// fifteen in the hour, while the dialog shows a new code after each
// lock-out. They count against no staff member and not towards the lock-out
// of devices without a key, and the audit log gathers them as the codes'.
// Once the hour is over, a new phone with the code shown signs in.
TEST_F(PinsOnTheService, TheAdmissionCodesGuessNoFasterThanOnePhone) {
  const auto shown = [&] {
    const auto code = admission_to_show(admission_, lockout_);
    EXPECT_TRUE(code);
    return code ? code->code : std::string();
  };
  const std::string ravis = send("10.2.9.1", "4242").key;
  ASSERT_FALSE(ravis.empty());
  int judged = 0;
  int in_first_minute = 0;
  int asked_at_once = 0;
  std::set<std::string> codes;
  std::string code;
  const auto start = now_;
  for (; now_ - start < 1h; now_ += 1s) {
    const bool first_minute = now_ - start < 1min;
    if ((now_ - start) % 1min == 0s) code = shown();
    codes.insert(code);
    for (int tries = 0; tries < 10; ++tries) {
      const std::string pin = fmt::format("{}", 6000 + judged % 1000);
      const Sent sent = send("10.2.0.1", pin.c_str(), "lumvaro_admit=" + code);
      ASSERT_EQ(sent.asker.lane, Lane::Admitted);
      if (sent.judged) {
        ASSERT_EQ(sent.answer, "401 Wrong PIN");
        ++judged;
        in_first_minute += first_minute;
        continue;
      }
      ASSERT_TRUE(sent.answer.starts_with("429 Too many wrong PINs. Try again in ")) << sent.answer;
      if (!first_minute || asked_at_once == 3) break;
      ++asked_at_once;
      code = shown();
      codes.insert(code);
    }
  }
  EXPECT_LE(in_first_minute, static_cast<int>(kLockoutThreshold));
  EXPECT_LE(judged, static_cast<int>(kMemberHourStrikes));
  EXPECT_FALSE(lockout_.guessing());
  EXPECT_EQ(send("10.2.9.1", "4242", ravis).answer, "200");
  EXPECT_EQ(send("10.2.9.2", "4242").answer, "200");
  {
    auto db = state_->lock();
    ASSERT_TRUE(save_pin_counts(*db, lockout_));
  }
  now_ += kWrongPinsGathered;
  {
    auto db = state_->lock();
    ASSERT_TRUE(save_pin_counts(*db, lockout_));
    EXPECT_EQ(db::query_int64(*db,
                              "SELECT COALESCE(SUM(CAST(detail AS INTEGER)), 0) FROM audit_log WHERE action = ?1 AND "
                              "detail LIKE '% wrong PINs with the admission code, from 10.2.0.1, %'",
                              kWrongPinsAuditAction)
                  .value_or(-1),
              judged);
  }
  const std::string after = shown();
  EXPECT_EQ(send("10.2.0.2", "4242", "lumvaro_admit=" + after).answer, "200");
  std::printf("[ figures  ] with %zu admission codes shown: %d wrong PINs judged in the first minute, %d in the hour\n",
              codes.size(), in_first_minute, judged);
}

// A request without a PIN guesses nothing, as the service tells its lane:
// whatever key or admission code it carries, it counts against the address
// it came from and nowhere else, and the counter's alert of wrong PINs
// stays off. Someone who saw one QR code sends requests
// without a PIN with it, with the next code, and again later: the codes
// still let a new phone in, and only his own address is locked out. A
// waiter's four wrong PINs with his key and then a request without a PIN do
// not lock him out; his fifth wrong PIN does, and names him.
TEST_F(PinsOnTheService, ARequestWithoutAPinCountsAgainstItsOwnAddressAlone) {
  const std::string ravis = send("10.1.9.1", "4242").key;
  ASSERT_FALSE(ravis.empty());
  const auto code = [&] { return "lumvaro_admit=" + admission_to_show(admission_, lockout_).value().code; };
  const std::string wrong = "401 Wrong PIN";
  const auto locked = [](std::chrono::seconds wait) { return fmt::format("429 {}", locked_out_text(wait)); };
  struct Step {
    const char* what;
    std::chrono::seconds later;
    std::string address;
    const char* pin;  // nullptr: none
    std::function<std::string()> cookies;
    int sent;
    std::string answer;               // to the last
    std::vector<std::int64_t> staff;  // the alert names
    bool codes;
    bool many;
  };
  const auto none = [] { return std::string(); };
  const auto with_key = [&] { return ravis; };
  const std::int64_t ravi = db::query_int64(*state_->lock(), "SELECT id FROM users WHERE name = 'Ravi'").value_or(-1);
  const Step steps[] = {
      {"five requests without a PIN with the QR code's admission code",
       0s,
       "10.1.0.66",
       nullptr,
       code,
       5,
       wrong,
       {},
       false,
       false},
      {"five more, five minutes on", 5min, "10.1.0.66", nullptr, code, 5, wrong, {}, false, false},
      {"five more with the next code shown, the first one's ten minutes over",
       5min,
       "10.1.0.66",
       nullptr,
       code,
       5,
       wrong,
       {},
       false,
       false},
      {"and a sixth: that address is locked out", 0s, "10.1.0.66", nullptr, code, 1, locked(5min), {}, false, false},
      {"a right PIN from there without a key or code",
       0s,
       "10.1.0.66",
       "5511",
       none,
       1,
       locked(5min),
       {},
       false,
       false},
      {"a new phone with the code signs in", 0s, "10.1.0.70", "5511", code, 1, "200", {}, false, false},
      {"from that address too, with the code", 0s, "10.1.0.66", "5511", code, 1, "200", {}, false, false},
      {"four wrong PINs with the waiter's key", 0s, "10.1.1.1", "0000", with_key, 4, wrong, {}, false, false},
      {"then a request without a PIN with it", 0s, "10.1.1.1", nullptr, with_key, 1, wrong, {}, false, false},
      {"his own PIN with it", 0s, "10.1.1.1", "4242", with_key, 1, "200", {}, false, false},
      {"his fifth wrong PIN", 0s, "10.1.1.1", "0000", with_key, 1, wrong, {ravi}, false, false},
      {"his own PIN with it now", 0s, "10.1.1.1", "4242", with_key, 1, locked(5min), {ravi}, false, false},
      {"the lock-outs over, and five minutes more", 10min, "10.1.0.66", "5511", none, 1, "200", {}, false, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    now_ += step.later;
    const std::string cookies = step.cookies();
    std::string answer;
    for (int i = 0; i < step.sent; ++i) answer = send(step.address, step.pin, cookies).answer;
    EXPECT_EQ(answer, step.answer);
    const PinAlert alert = lockout_.alert();
    EXPECT_EQ(alert.staff, step.staff);
    EXPECT_EQ(alert.admission_codes, step.codes);
    EXPECT_EQ(alert.many_wrong_pins, step.many);
  }
}

// A day of guessing by each holder of wrong PINs, paced (a PIN every four
// and a half minutes, slower than any hour's bound) and flooding (as many
// as are answered, every ten seconds): from one address without a key; with
// a waiter's keys (his sixteen while flooding, each kept clean by his right
// PIN whenever it is answered); with the admission codes the counter shows;
// and from ever new addresses without a key. Each gets at most twenty PINs judged in the
// first hour, or in any hour, and fifty in the day; the counter's alert
// comes on by the tenth wrong PIN, naming whose they are, and stays on
// through the day; every lock-out that begins or is made longer is written
// to the audit log with the wait a device is told then; and the owner's
// phone with its key, and a new phone let in with the admission code, are
// answered at once all along (but while the codes guess: those lock the
// codes out).
TEST_F(PinsOnTheService, ADayOfGuessingByAnyHolderIsBoundedByTheHourAndTheDay) {
  enum class Who { Address, Member, Codes, Keyless };
  struct Case {
    const char* what;
    Who who;
    std::chrono::seconds step;  // between rounds
    int at_once;                // requests going at once in a round
  };
  const Case cases[] = {
      {"one address, paced", Who::Address, 270s, 1},
      {"one address, flooding", Who::Address, 10s, 20},
      {"a waiter's keys, paced", Who::Member, 270s, 1},
      {"a waiter's sixteen keys, flooding", Who::Member, 10s, 16},
      {"the admission codes, paced", Who::Codes, 270s, 1},
      {"the admission codes, flooding", Who::Codes, 10s, 20},
      {"new addresses without a key, paced", Who::Keyless, 270s, 1},
      {"new addresses without a key, flooding", Who::Keyless, 10s, 20},
  };
  {
    auto db = state_->lock();
    ASSERT_TRUE(db::execute(*db, "INSERT INTO users (name, pin_hash, role) VALUES ('Meera', ?1, 'captain')",
                            core::hash_pin("3131")));
  }
  const std::regex audited_wait("locked out.* for (\\d+ (?:minutes|minute|hours))");
  const std::regex told_wait("Too many wrong PINs\\. Try again in (.+)\\.");
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++round;
    now_ += 48h;  // a day of its own, with the last one's counts long gone
    PinLockout lockout{[this] { return now_; }};
    service_.emplace(LanContext{app_, &lockout, &devices_, &admission_});
    const auto at = [&](int a, int b) { return fmt::format("10.{}.{}.{}", 100 + round, a, b); };
    const std::string owners = send(at(255, 1), "5511").key;
    ASSERT_FALSE(owners.empty());
    // A waiter of this case's own, who holds no key yet.
    const std::string waiters_pin = fmt::format("42{:02}", round);
    {
      auto db = state_->lock();
      ASSERT_TRUE(db::execute(*db, "INSERT INTO users (name, pin_hash, role) VALUES (?1, ?2, 'captain')",
                              fmt::format("Waiter {}", round), core::hash_pin(waiters_pin)));
    }
    const std::int64_t waiter = db::query_int64(*state_->lock(), "SELECT MAX(id) FROM users").value_or(-1);
    std::vector<std::string> keys;
    for (int n = 0; c.who == Who::Member && n < c.at_once; ++n) {
      keys.push_back(send(at(254, n + 1), waiters_pin.c_str()).key);
      ASSERT_FALSE(keys.back().empty());
    }
    int fresh = 0;
    const auto new_address = [&] {
      ++fresh;
      return at(fresh / 250 % 250, fresh % 250 + 1);
    };
    const std::string guessing_from = at(253, 1);
    const auto code = [&] { return "lumvaro_admit=" + admission_to_show(admission_, lockout).value().code; };
    // The wrong PIN a guesser sends in slot `n`.
    const auto guess = [&](int n) {
      switch (c.who) {
        case Who::Address: return send(guessing_from, "0000");
        case Who::Member: return send(at(254, n + 1), "0000", keys[static_cast<std::size_t>(n)]);
        case Who::Codes: return send(guessing_from, "0000", code());
        case Who::Keyless: break;
      }
      return send(new_address(), "0000");
    };
    // What a device of the holder that must wait is told, without a PIN
    // judged; of one address, what all devices without a key are told: the
    // lock-outs of single addresses are gathered into lines that name none.
    const Asker probe = c.who == Who::Member ? Asker{Lane::Keyed, staff_holder(waiter), at(252, 1), waiter}
                        : c.who == Who::Codes
                            ? Asker{Lane::Admitted, admission_holder("seen"), at(252, 1), std::nullopt}
                            : Asker::keyless(at(252, 1));
    const auto told = [&]() -> std::optional<std::string> {
      const auto refused = lockout.take_turn(probe).refused();
      std::smatch found;
      if (!refused || !std::regex_match(*refused, found, told_wait)) return std::nullopt;
      return found[1].str();
    };
    std::int64_t audit_seen = db::query_int64(*state_->lock(), "SELECT MAX(id) FROM audit_log").value_or(0);
    // The lock-out lines written since the last look, by the waits they name.
    const auto new_lockout_waits = [&] {
      std::vector<std::string> waits;
      auto db = state_->lock();
      auto stmt = db->prepare("SELECT id, detail FROM audit_log WHERE action = 'pin_lockout' AND id > ?1 ORDER BY id");
      EXPECT_TRUE(stmt);
      if (!stmt || !stmt->bind(1, audit_seen)) return waits;
      while (stmt->step().value_or(false)) {
        audit_seen = stmt->get_int64(0).value_or(audit_seen);
        const std::string detail = stmt->get_text(1).value_or("");
        std::smatch found;
        if (std::regex_search(detail, found, audited_wait)) waits.push_back(found[1].str());
      }
      return waits;
    };
    const auto alert_on = [&] {
      const PinAlert alert = lockout.alert();
      switch (c.who) {
        case Who::Member: return alert.staff == std::vector{waiter};
        case Who::Codes: return alert.admission_codes;
        case Who::Address:
        case Who::Keyless: break;
      }
      return alert.many_wrong_pins;
    };

    std::vector<int> per_hour(24, 0);
    int in_day = 0;
    std::optional<int> alert_at_wrong;
    int reads = 0;
    int alert_off = 0;
    int lockouts_told = 0;
    int audit_named = 0;
    // The first lock-out the audit log named otherwise than the device was
    // told, and the longest.
    std::string unlike;
    std::pair<int, std::string> longest_unlike{0, ""};
    const auto minutes = [](const std::string& wait) { return std::stoi(wait) * (wait.ends_with("hours") ? 60 : 1); };
    int phones_refused = 0;
    std::vector<std::optional<Sent>> going(static_cast<std::size_t>(c.at_once));
    const auto start = now_;
    for (; now_ - start < 24h; now_ += c.step) {
      const auto hour = static_cast<std::size_t>((now_ - start) / 1h);
      // The waiter's keys send his right PIN first, each kept clean where it
      // is answered, to spend them all on wrong PINs.
      for (std::size_t n = 0; n < keys.size(); ++n)
        send(at(254, static_cast<int>(n) + 1), waiters_pin.c_str(), keys[n]);
      for (std::size_t n = 0; n < going.size(); ++n) {
        auto& request = going[n];
        const auto before = told();
        if (!request) {
          request.emplace(guess(static_cast<int>(n)));
        } else {
          go_on(*request);
        }
        if (request->answer == "waits") continue;
        if (request->judged) {
          EXPECT_EQ(request->answer, "401 Wrong PIN");
          ++per_hour[hour];
          ++in_day;
          if (!alert_at_wrong && alert_on()) alert_at_wrong = in_day;
          // A wait that began or grew with this wrong PIN, as the device is
          // told it, beside what the audit log wrote of it.
          const auto after = told();
          const auto written = new_lockout_waits();
          if (after && after != before) {
            ++lockouts_told;
            if (std::ranges::find(written, *after) != written.end()) {
              ++audit_named;
            } else {
              const std::string said = fmt::format("told {}, the audit log said {}", *after,
                                                   written.empty() ? std::string("nothing") : written.back());
              if (unlike.empty()) unlike = said;
              longest_unlike = std::max(longest_unlike, std::pair{minutes(*after), said});
            }
          }
        }
        request.reset();
      }
      if (alert_at_wrong) {
        ++reads;
        alert_off += !alert_on();
      }
      if ((now_ - start) % 10min < c.step) {
        phones_refused += send(at(255, 1), "5511", owners).answer != "200";
        if (c.who != Who::Codes) phones_refused += send(new_address(), "3131", code()).answer != "200";
      }
    }
    const int busiest = std::ranges::max(per_hour);
    EXPECT_LE(per_hour[0], 20);
    EXPECT_LE(busiest, 20);
    EXPECT_LE(in_day, 50);
    EXPECT_LE(alert_at_wrong.value_or(99), 10);
    EXPECT_EQ(alert_off, 0);
    EXPECT_EQ(audit_named, lockouts_told) << unlike;
    EXPECT_EQ(phones_refused, 0);
    std::printf(
        "[ figures  ] %s: wrong PINs judged in the first hour %d, in the busiest %d, in the 24 hours %d; the alert "
        "on at wrong PIN %s, then at %d of %d reads; %d lock-outs begun or made longer, the audit log naming the "
        "wait told for %d%s\n",
        c.what, per_hour[0], busiest, in_day, alert_at_wrong ? std::to_string(*alert_at_wrong).c_str() : "never",
        reads - alert_off, reads, lockouts_told, audit_named,
        unlike.empty() ? "" : fmt::format(" (first unlike: {}; longest: {})", unlike, longest_unlike.second).c_str());
  }
}

// A guest without a key sends wrong PINs from ever new addresses, and
// someone who sees the counter's screen sends them with each QR code it
// shows, both as fast as they are judged, for twenty hours: a new phone with
// a right PIN then waits, with the code and without, for hours. The owner
// lets the codes and every device without a key in at the counter: the new
// phone gets in at once, both ways, with the code the counter shows now,
// and the code shown before lets nobody in by it; the alert stays on, since
// the day's wrong PINs still count, and the audit log says who let whom in,
// what that ended and what still counts. The counts are written with it:
// after a restart they stay let in. Each way out is the holder's own:
// letting the codes in leaves devices without a key waiting, and the other
// way round.
TEST_F(PinsOnTheService, ADayLockedOutIsLetInAtTheCounterAndARestartKeepsItSo) {
  const std::int64_t owner = db::query_int64(*state_->lock(), "SELECT id FROM users WHERE name = 'Asha'").value_or(-1);
  struct Case {
    const char* what;
    std::vector<Holder> let_in;
    bool codes_let_in;
    bool keyless_let_in;
  };
  const Case cases[] = {
      {"the codes and every device without a key", {Holder::AdmissionCodes, Holder::Keyless}, true, true},
      {"the codes alone", {Holder::AdmissionCodes}, true, false},
      {"every device without a key alone", {Holder::Keyless}, false, true},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++round;
    now_ += 48h;
    PinLockout lockout{[this] { return now_; }, [this] { return wall(); }};
    service_.emplace(LanContext{app_, &lockout, &devices_, &admission_});
    int fresh = 0;
    const auto new_address = [&] {
      ++fresh;
      return fmt::format("10.{}.{}.{}", 110 + round, fresh / 250 % 250, fresh % 250 + 1);
    };
    const auto code = [&](PinLockout& of) { return "lumvaro_admit=" + admission_to_show(admission_, of).value().code; };
    const auto start = now_;
    std::string guessed_with;  // the code of the codes' latest wrong PIN
    for (; now_ - start < 20h; now_ += 1min) {
      for (int tries = 0; tries < 5 && send(new_address(), "0000").judged; ++tries) {
      }
      for (int tries = 0; tries < 5; ++tries) {
        const std::string shown = code(lockout);
        if (!send(new_address(), "0000", shown).judged) break;
        guessed_with = shown;
      }
    }
    // A new phone, with the code shown now and without.
    const auto with_code = [&](PinLockout& of) { return send(new_address(), "4242", code(of)).answer; };
    const auto without = [&] { return send(new_address(), "4242").answer; };
    const std::string told_with_code = with_code(lockout);
    const std::string told_without = without();
    ASSERT_TRUE(told_with_code.starts_with("429 Too many wrong PINs. Try again in ")) << told_with_code;
    ASSERT_TRUE(told_without.starts_with("429 Too many wrong PINs. Try again in ")) << told_without;

    const std::int64_t audit_seen = db::query_int64(*state_->lock(), "SELECT MAX(id) FROM audit_log").value_or(0);
    const std::string shown_before = code(lockout);
    for (const Holder holder : c.let_in) {
      auto db = state_->lock();
      ASSERT_TRUE(let_in_and_keep(*db, lockout, admission_, LetIn(holder, std::nullopt, owner)));
    }
    EXPECT_EQ(lane_of(new_address(), header("4242", shown_before)).lane,
              c.codes_let_in ? Lane::Keyless : Lane::Admitted);
    EXPECT_EQ(with_code(lockout) == "200", c.codes_let_in);
    EXPECT_EQ(without() == "200", c.keyless_let_in);
    EXPECT_NE(code(lockout), guessed_with);
    const PinAlert alert = lockout.alert();
    EXPECT_TRUE(alert.admission_codes);
    EXPECT_TRUE(alert.many_wrong_pins);
    const auto waits = [&](std::string_view holder) {
      return std::ranges::any_of(alert.locked_out, [&](const auto& locked) { return locked.holder == holder; });
    };
    EXPECT_EQ(waits("codes"), !c.codes_let_in);
    EXPECT_EQ(waits("keyless"), !c.keyless_let_in);
    std::vector<std::string> audited;
    {
      auto db = state_->lock();
      auto stmt =
          db->prepare("SELECT user_id || ' ' || detail FROM audit_log WHERE action = ?1 AND id > ?2 ORDER BY id");
      ASSERT_TRUE(stmt);
      ASSERT_TRUE(stmt->bind_all(kLetInAuditAction, audit_seen));
      while (stmt->step().value_or(false)) audited.push_back(stmt->get_text(0).value_or("?"));
    }
    ASSERT_EQ(audited.size(), c.let_in.size());
    for (std::size_t i = 0; i < audited.size(); ++i) {
      const std::string who =
          c.let_in[i] == Holder::AdmissionCodes ? "The admission codes" : "Every device without a key";
      EXPECT_TRUE(std::regex_match(
          audited[i], std::regex(fmt::format("{} {} let in at the counter: a lock-out with \\d+ (hours|minutes) "
                                             "left ended; the 4\\d wrong PINs of the last 24 hours still count, of "
                                             "the 50 a day allows",
                                             owner, who))))
          << audited[i];
    }

    // The program stops and starts again.
    now_ += 1min;
    PinLockout after{[this] { return now_; }, [this] { return wall(); }};
    {
      auto db = state_->lock();
      ASSERT_TRUE(load_pin_counts(*db, after));
    }
    service_.emplace(LanContext{app_, &after, &devices_, &admission_});
    EXPECT_EQ(with_code(after) == "200", c.codes_let_in);
    EXPECT_EQ(without() == "200", c.keyless_let_in);
    std::printf(
        "[ figures  ] %s: after twenty hours a new phone was told \"%s\" with the code and \"%s\" without; "
        "let in: %s\n",
        c.what, told_with_code.c_str(), told_without.c_str(), fmt::format("{}", fmt::join(audited, " | ")).c_str());
  }
}

// The holders the counter lets in, as the let-in tests below play them.
struct HolderCase {
  const char* what;
  Holder holder;
};
constexpr HolderCase kLetInHolders[] = {
    {"devices without a key", Holder::Keyless},
    {"the admission codes", Holder::AdmissionCodes},
    {"a waiter's keys", Holder::MemberKeys},
};

// Someone at the counter who may let devices in does so each time his
// wrong PINs lock them out, as fast as a script presses the button: with no
// key from ever new addresses, with the QR code the counter shows, or with
// a waiter's keys. Each let-in ends the wait, and while the day has room a
// phone with a right PIN gets in at once after it; but the day's wrong PINs
// still count, so that within 24 hours no more are judged than the row's
// `most`, however many let-ins come. Once those are spent the let-in is
// refused with how long they wait, the alert says nobody can let them in,
// and a right PIN waits too, until the first of them is a day old; but a
// waiter's phone whose member's day is spent still comes in by the QR code
// the counter shows, judged against the codes' count.
TEST_F(PinsOnTheService, LetInsEndWaitsButNeverHandOutMoreThanTheDaysWrongPins) {
  // The waiter's phone signs in before anyone guesses.
  const std::string ravis_key = send("10.130.0.1", "4242").key;
  ASSERT_FALSE(ravis_key.empty());
  int round = 0;
  for (const HolderCase& c : kLetInHolders) {
    SCOPED_TRACE(c.what);
    now_ += 48h;
    Played played = play(c.holder, 130 + ++round, ravis_key);
    const std::size_t most = pin_bounds(c.holder).day.most;
    const auto start = now_;
    std::size_t judged = 0;
    int let_ins = 0;
    int honest_refused = 0;
    std::optional<std::string> refused;
    while (now_ - start < 24h - 1min) {
      const Sent sent = send_as(played, "0000");
      if (sent.judged) {
        ++judged;
      } else if (const auto answer = let_in(played); answer) {
        ++let_ins;
        honest_refused += send_as(played, "4242").answer != "200";
      } else if (!refused) {
        refused = answer.error().text;
        const PinAlert alert = played.lockout->alert();
        const auto locked = std::ranges::find(alert.locked_out, pin_bounds(c.holder).key, &PinAlert::LockedOut::holder);
        ASSERT_NE(locked, alert.locked_out.end());
        EXPECT_FALSE(locked->let_in);
        EXPECT_GT(locked->left, 20h);
        EXPECT_TRUE(send_as(played, "4242").answer.starts_with("429 Too many wrong PINs. Try again in "));
        // The waiter's phone scans the code the counter shows: it comes in by
        // the codes, whose day has room.
        if (c.holder == Holder::MemberKeys) {
          EXPECT_EQ(send(new_address(played), "4242", ravis_key + "; " + code(played)).answer, "200");
        }
      }
      now_ += refused ? 10min : 1s;
    }
    EXPECT_LE(judged, most);
    EXPECT_EQ(honest_refused, 0);
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->starts_with("They have had all the wrong PINs a day allows: nobody can let them in for "))
        << *refused;
    // A day after the last of them, the next is judged.
    now_ = start + 24h + 10min;
    EXPECT_TRUE(send_as(played, "0000").judged);
    std::printf("[ figures  ] %s: %zu wrong PINs judged in 24 hours with %d let-ins; then: \"%s\"\n", c.what, judged,
                let_ins, refused->c_str());
  }
}

// Five wrong PINs, a let-in, five more, a let-in, five more, a let-in, one
// more: the alert comes on at the tenth and stays on, since a let-in ends a
// wait and never what the alert counts; it goes off once ten no longer fall
// within 24 hours and five quiet minutes have passed.
TEST_F(PinsOnTheService, TheAlertCountsTheWrongPinsOfTheDayLetInOrNot) {
  const std::int64_t ravi = db::query_int64(*state_->lock(), "SELECT id FROM users WHERE name = 'Ravi'").value_or(-1);
  const std::string ravis_key = send("10.140.0.1", "4242").key;
  ASSERT_FALSE(ravis_key.empty());
  int round = 0;
  for (const HolderCase& c : kLetInHolders) {
    SCOPED_TRACE(c.what);
    now_ += 48h;
    Played played = play(c.holder, 140 + ++round, ravis_key);
    const auto on = [&] {
      const PinAlert alert = played.lockout->alert();
      switch (c.holder) {
        case Holder::AdmissionCodes: return alert.admission_codes;
        case Holder::MemberKeys: return std::ranges::find(alert.staff, ravi) != alert.staff.end();
        default: return alert.many_wrong_pins;
      }
    };
    std::vector<bool> seen;
    for (const int burst : {5, 5, 5, 1}) {
      for (int n = 0; n < burst; ++n) {
        ASSERT_TRUE(send_as(played, "0000").judged);
        seen.push_back(on());
        now_ += 10s;
      }
      (void)let_in(played);
    }
    ASSERT_EQ(seen.size(), 16u);
    for (std::size_t n = 9; n < seen.size(); ++n) EXPECT_TRUE(seen[n]) << "at wrong PIN " << n + 1;
    EXPECT_TRUE(on());
    const auto last = now_;
    now_ = last + 24h;
    EXPECT_TRUE(on());
    now_ = last + 24h + kAlertQuiet + 1min;
    EXPECT_FALSE(on());
  }
}

class QueuedPins : public testing::LanServer {};

// The answer to the request a connection sent, waited for `patience` at
// most; nothing when none came.
std::optional<Response> answer_to(asio::ip::tcp::socket& socket, std::chrono::seconds patience) {
  const timeval wait{static_cast<time_t>(patience.count()), 0};
  ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  Response answer;
  boost::beast::flat_buffer buffer;
  boost::beast::error_code ec;
  http::read(socket, buffer, answer, ec);
  if (ec) return std::nullopt;
  return answer;
}

// An answer as the tests count it: its status and text, or "no answer".
std::string said(const std::optional<Response>& answer) {
  return answer ? fmt::format("{} {}", answer->result_int(), answer->body()) : "no answer";
}

// Requests waiting for the outcome of the checks under way wait on a timer,
// no thread of the service held: the phone with its key is answered at
// once, and the waiting requests as soon as the room the checks held is
// given back.
TEST_F(QueuedPins, RequestsWaitingForChecksUnderWayHoldNoThreadOfTheService) {
  const std::string key = phone_key(kCaptainPin);  // this phone, 127.0.0.1, signs in
  std::deque<PinLockout::Turn> under_way;
  for (std::size_t i = 0; i < kKeylessFirstLockout; ++i) {
    under_way.push_back(lockout_.take_turn(Asker::keyless(fmt::format("10.0.0.{}", i + 1))));
    ASSERT_EQ(under_way.back().next(), PinLockout::Turn::Next::Check);
  }

  asio::io_context io;
  std::vector<asio::ip::tcp::socket> waiting;
  for (int i = 0; i < 12; ++i) {
    asio::ip::tcp::socket socket(io);
    ASSERT_FALSE(open_from(socket, fmt::format("127.0.0.{}", i + 2)));
    socket.connect({asio::ip::make_address("127.0.0.1"), port_});
    const std::string ask = "GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\nx-pin: 0000\r\n\r\n";
    asio::write(socket, asio::buffer(ask));
    waiting.push_back(std::move(socket));
  }
  // The requests above reach the service before the signed-in phone's.
  std::this_thread::sleep_for(200ms);
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(request("GET", "/api/me", {{"x-pin", std::string(kCaptainPin)}, {"cookie", key}}).status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms);

  std::this_thread::sleep_for(500ms);
  under_way.clear();  // answered with right PINs: their room is free
  std::map<std::string, int> answers;
  for (auto& socket : waiting) ++answers[said(answer_to(socket, 15s))];
  EXPECT_EQ(answers["401 Wrong PIN"], 12);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
}

// A connection from `from` that has sent `ask` and waits for the answer.
// The service may end one it keeps no room for before the request is sent
// (an address's connections past its share): that one gets no answer.
asio::ip::tcp::socket held_request(asio::io_context& io, std::uint16_t port, const std::string& from,
                                   std::string_view ask) {
  asio::ip::tcp::socket socket(io);
  if (const auto ec = open_from(socket, from)) throw boost::system::system_error(ec);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  boost::system::error_code refused;
  asio::write(socket, asio::buffer(ask.data(), ask.size()), refused);
  return socket;
}

// The value a `Set-Cookie` answer gives the cookie `name`, as a browser
// keeps it; nothing when it gives none.
std::optional<std::string> cookie_given(const testing_support::HttpResponse& answer, std::string_view name) {
  const std::string given = answer.header("set-cookie");
  const std::string prefix = std::string(name) + "=";
  if (!given.starts_with(prefix)) return std::nullopt;
  return given.substr(prefix.size(), given.find(';') - prefix.size());
}

// While every device without a key is locked out, one address holding many
// requests open is answered at once, each with how long the wait is, and
// holds nothing up: a new waiter whose phone opens the address the counter
// shows, with its admission code, is let in at once, and given a key.
TEST_F(QueuedPins, ManyRequestsFromLockedOutDevicesDoNotHoldUpANewWaiterWithTheAdmissionCode) {
  constexpr std::string_view kNewWaiterPin = "7391";
  add_user("Meera", "captain", kNewWaiterPin);
  for (int address = 2; address <= 5; ++address) {
    testing_support::HttpConnection guesser(port_, 5s, fmt::format("127.0.0.{}", address));
    for (std::uint32_t i = 0; i < kLockoutThreshold; ++i) {
      ASSERT_EQ(guesser.request("GET", "/api/me", {{"x-pin", "0000"}}).status, 401);
    }
  }
  ASSERT_TRUE(lockout_.guessing());

  asio::io_context io;
  std::vector<asio::ip::tcp::socket> held;
  for (int i = 0; i < 120; ++i) {
    held.push_back(
        held_request(io, port_, "127.0.0.6", "GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\nx-pin: 0000\r\n\r\n"));
  }
  // They reach the service before the new waiter does.
  std::this_thread::sleep_for(200ms);

  const auto code = network_.admit_devices();
  ASSERT_TRUE(code);
  const auto asked = std::chrono::steady_clock::now();
  std::optional<std::string> key;
  try {
    testing_support::HttpConnection waiter(port_, 10s, "127.0.0.7");
    const auto page = waiter.request("GET", "/?admit=" + code->code);
    EXPECT_EQ(page.status, 200);
    const auto admit = cookie_given(page, kAdmitCookie);
    ASSERT_EQ(admit, code->code) << page.header("set-cookie");
    EXPECT_TRUE(page.header("set-cookie").ends_with("; Path=/; Max-Age=600; HttpOnly; SameSite=Strict"))
        << page.header("set-cookie");
    const auto me = waiter.request("GET", "/api/me",
                                   {{"x-pin", std::string(kNewWaiterPin)}, {"cookie", "lumvaro_admit=" + *admit}});
    EXPECT_EQ(me.status, 200);
    key = cookie_given(me, kDeviceCookie);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
  EXPECT_LT(waited, 2s);
  EXPECT_TRUE(key);
  std::printf("[ figures  ] the new waiter was let in after %lld ms\n", static_cast<long long>(waited.count()));

  // None of the address's requests was judged.
  std::map<std::string, int> answers;
  for (auto& socket : held) ++answers[said(answer_to(socket, 15s))];
  std::string seen;
  for (const auto& [answer, count] : answers) seen += fmt::format("{} × {}\n", count, answer);
  EXPECT_EQ(answers["429 Too many wrong PINs. Try again in 60 minutes."] + answers["no answer"], 120) << seen;
}

// A phone that signed in once is known by its key wherever it asks from: its
// PIN is judged at once while every device without a key is locked out, and
// the same phone without its key is locked out like them.
TEST_F(QueuedPins, APhoneWithAKeyIsJudgedAtOnceAtAnyAddressWhileStrangersAreLockedOut) {
  testing_support::HttpConnection first(port_, 5s, "127.0.0.20");
  const auto signed_in = first.request("GET", "/api/me", {{"x-pin", std::string(kCaptainPin)}});
  ASSERT_EQ(signed_in.status, 200);
  const auto key = cookie_given(signed_in, kDeviceCookie);
  ASSERT_TRUE(key) << signed_in.header("set-cookie");
  EXPECT_TRUE(signed_in.header("set-cookie").ends_with("; Path=/; Max-Age=34560000; HttpOnly; SameSite=Strict"))
      << signed_in.header("set-cookie");
  ASSERT_NO_FATAL_FAILURE(start_guessing(*state_, lockout_, devices_));

  asio::io_context io;
  std::vector<asio::ip::tcp::socket> strangers;
  for (int i = 0; i < 12; ++i) {
    strangers.push_back(held_request(io, port_, fmt::format("127.0.1.{}", i + 2),
                                     "GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\nx-pin: 0000\r\n\r\n"));
  }
  std::this_thread::sleep_for(200ms);
  for (const char* address : {"127.0.0.20", "127.0.0.21"}) {
    SCOPED_TRACE(address);
    const auto asked = std::chrono::steady_clock::now();
    testing_support::HttpConnection phone(port_, 5s, address);
    const auto me =
        phone.request("GET", "/api/me", {{"x-pin", std::string(kCaptainPin)}, {"cookie", "lumvaro_device=" + *key}});
    EXPECT_EQ(me.status, 200);
    EXPECT_EQ(me.header("set-cookie"), "");
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
  }
  // Without its key, at an address it never signed in from, it is a stranger.
  testing_support::HttpConnection keyless(port_, 5s, "127.0.0.22");
  EXPECT_EQ(keyless.request("GET", "/api/me", {{"x-pin", std::string(kCaptainPin)}}).status, 429);
}

// A waiter who signed in at many phones whose browsers keep no key does not
// lend them a way past the lock-out of devices without a key: every PIN
// they send, the waiter's own included, is refused like anyone's. With the
// key his phone keeps he is answered at once.
TEST_F(QueuedPins, ASignedInWaitersPhonesWithoutTheirKeysAreLockedOutForEveryPin) {
  constexpr int kPhones = 20;
  const auto phone = [](int i) { return fmt::format("127.0.4.{}", i + 2); };
  std::optional<std::string> key;
  for (int i = 0; i < kPhones; ++i) {
    testing_support::HttpConnection waiter(port_, 5s, phone(i));
    const auto signed_in = waiter.request("GET", "/api/me", {{"x-pin", std::string(kCaptainPin)}});
    ASSERT_EQ(signed_in.status, 200);
    if (!key) key = cookie_given(signed_in, kDeviceCookie);
  }
  ASSERT_TRUE(key);
  ASSERT_NO_FATAL_FAILURE(start_guessing(*state_, lockout_, devices_));

  asio::io_context io;
  std::vector<asio::ip::tcp::socket> guesses;
  const std::string pins[] = {std::string(kCaptainPin), std::string(kOwnerPin), "0000"};
  for (int i = 0; i < kPhones; ++i) {
    guesses.push_back(held_request(
        io, port_, phone(i), fmt::format("GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\nx-pin: {}\r\n\r\n", pins[i % 3])));
  }
  std::this_thread::sleep_for(200ms);
  const auto asked = std::chrono::steady_clock::now();
  testing_support::HttpConnection waiter(port_, 5s, phone(0));
  EXPECT_EQ(
      waiter.request("GET", "/api/me", {{"x-pin", std::string(kCaptainPin)}, {"cookie", "lumvaro_device=" + *key}})
          .status,
      200);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms);

  std::map<int, int> answers;
  for (auto& socket : guesses) {
    const auto answer = answer_to(socket, 15s);
    ++answers[answer ? answer->result_int() : 0];
  }
  EXPECT_EQ(answers[429], kPhones) << answers[200] << " right PINs and " << answers[401] << " wrong ones checked";
}

// A request waiting for the checks under way whose phone has gone is dropped
// then: its PIN is never checked, and it cost nothing, as it held no room.
// Its address may ask again.
TEST_F(QueuedPins, ARequestWhoseClientLeftWhileWaitingIsDropped) {
  std::deque<PinLockout::Turn> under_way;
  for (std::size_t i = 0; i < kKeylessFirstLockout; ++i) {
    under_way.push_back(lockout_.take_turn(Asker::keyless(fmt::format("10.9.9.{}", i + 1))));
  }
  const std::size_t tracked = lockout_.tracked_clients();
  const std::string ask = "GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\nx-pin: 0000\r\n\r\n";
  asio::io_context io;
  {
    auto gone = held_request(io, port_, "127.0.0.9", ask);
    std::this_thread::sleep_for(200ms);
  }
  std::this_thread::sleep_for(1s);
  under_way.clear();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(lockout_.tracked_clients(), tracked);

  auto again = held_request(io, port_, "127.0.0.9", ask);
  const auto answer = answer_to(again, 5s);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->result(), http::status::unauthorized);
  EXPECT_EQ(lockout_.tracked_clients(), tracked + 1);
}

// The service keeps its counts in the database as it runs, and writes the
// last of them when the program closes.
TEST_F(QueuedPins, TheServiceKeepsItsCountsInTheDatabase) {
  testing_support::HttpConnection guesser(port_, 5s, "127.0.0.9");
  for (std::uint32_t i = 0; i < kLockoutThreshold; ++i) {
    ASSERT_EQ(guesser.request("GET", "/api/me", {{"x-pin", "0000"}}).status, 401);
  }
  network_.stop_keeping_counts();
  auto db = state_->lock();
  const auto kept = db::query_text(*db, "SELECT counts FROM pin_counts WHERE id = 1");
  ASSERT_TRUE(kept) << kept.error();
  const auto counts = pin_counts_from_json(*kept);
  const auto guessing = std::ranges::find(counts.holders, "127.0.0.9", &PinCounts::Holder::holder);
  ASSERT_NE(guessing, counts.holders.end()) << *kept;
  EXPECT_EQ(guessing->failures, kLockoutThreshold);
}

}  // namespace
}  // namespace lan
