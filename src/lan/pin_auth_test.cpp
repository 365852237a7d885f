#include "lan/pin_auth.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <latch>
#include <map>
#include <mutex>
#include <optional>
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
#include "core/settings.h"
#include "lan/lan_test_support.h"
#include "lan/server.h"
#include "migrated_db.h"
#include "temp_dir.h"
#include "loopback_client.h"

namespace lan {
namespace {

using namespace std::chrono_literals;
using testing::kCaptainPin;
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
// its lock-out allows. Fifty requests from fifty fresh addresses arrive together, as in
// parallel: each takes its turn on arrival, before any PIN is checked, and is
// checked when its turn has come. Past twenty wrong PINs in the window they
// are checked one a second, no turn more than kLongestTurnWait ahead; the
// rest are told to try again in a moment. The waiter's phone that signed in
// earlier is answered at once.
TEST_F(PinAuth, GuessesFromManyAddressesWaitTheirTurnOneASecond) {
  const std::string waiter = "192.168.1.50";
  ASSERT_EQ(status_of("4242", waiter), http::status::ok);
  now_ += 1h;
  const auto start = now_;
  std::deque<std::pair<std::string, PinLockout::Turn>> requests;
  std::size_t refused = 0;
  for (int i = 0; i < 50; ++i) {
    std::string client = fmt::format("10.0.{}.{}", i / 100, i % 100 + 1);
    auto turn = lockout_.take_turn(client);
    if (turn.refused()) {
      EXPECT_EQ(turn.refused(), kChecksQueuedText);
      ++refused;
      continue;
    }
    EXPECT_LE(turn.wait(), kLongestTurnWait);
    requests.emplace_back(std::move(client), std::move(turn));
  }
  std::size_t at_once = 0;
  auto previous = start;
  for (auto& [client, turn] : requests) {
    SCOPED_TRACE(client);
    const auto due = start + turn.wait();
    if (turn.wait() == 0s) {
      ++at_once;
    } else {
      EXPECT_GE(due - previous, kQueuedCheckGap);
      previous = due;
    }
    now_ = std::max(now_, due);
    EXPECT_EQ(status_of("0000", client), http::status::unauthorized);
    if (at_once == kSlowdownThreshold) {
      EXPECT_TRUE(lockout_.guessing());
      EXPECT_EQ(lockout_.take_turn(waiter).wait(), 0s);
      EXPECT_EQ(status_of("4242", waiter), http::status::ok);
    }
  }
  EXPECT_EQ(at_once, kSlowdownThreshold);
  EXPECT_EQ(requests.size() - at_once, 3u);
  EXPECT_EQ(refused, 50 - requests.size());
  EXPECT_EQ(now_ - start, kLongestTurnWait);

  // A phone that never signed in waits its turn too; once the wrong PINs are
  // a window old, nobody waits.
  EXPECT_GE(lockout_.take_turn("192.168.1.51").wait(), kQueuedCheckGap);
  requests.clear();
  now_ += kLockoutWindow;
  EXPECT_FALSE(lockout_.guessing());
  EXPECT_EQ(lockout_.take_turn("192.168.1.52").wait(), 0s);
}

// A request that goes ahead unqueued holds its place until it is answered,
// whatever its PIN; then the place is free again.
TEST_F(PinAuth, AnsweredRequestsGiveBackTheirPlaces) {
  std::deque<PinLockout::Turn> under_way;
  for (std::size_t i = 0; i < kSlowdownThreshold; ++i) {
    under_way.push_back(lockout_.take_turn(fmt::format("10.0.0.{}", i + 1)));
    ASSERT_EQ(under_way.back().wait(), 0s);
  }
  EXPECT_EQ(lockout_.take_turn("10.0.1.1").wait(), kQueuedCheckGap);
  under_way.clear();
  now_ += kQueuedCheckGap;
  EXPECT_EQ(lockout_.take_turn("10.0.1.2").wait(), 0s);
}

// Past the threshold an address keeps one check in the queue at most, and an
// address locked out none: their further requests are refused at once
// instead of pushing every other address's turn back. A check given up
// before its turn leaves its slot to the next, and its address may queue
// again.
TEST_F(PinAuth, AnAddressWaitsWithOneCheckAtMostAndALockedOutOneWithNone) {
  for (std::size_t i = 0; i < kSlowdownThreshold; ++i) {
    ASSERT_EQ(status_of("0000", fmt::format("10.0.{}.1", i / kLockoutThreshold)), http::status::unauthorized);
  }
  ASSERT_TRUE(lockout_.guessing());
  const auto locked = lockout_.take_turn("10.0.0.1");
  EXPECT_EQ(locked.refused(), kLockedOutText);
  EXPECT_EQ(locked.wait(), 0s);

  std::optional<PinLockout::Turn> first(lockout_.take_turn("10.0.9.1"));
  EXPECT_EQ(first->refused(), std::nullopt);
  EXPECT_EQ(first->wait(), 0s);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(lockout_.take_turn("10.0.9.1").refused(), kCheckWaitingText);
  std::optional<PinLockout::Turn> second(lockout_.take_turn("10.0.9.2"));
  EXPECT_EQ(second->wait(), kQueuedCheckGap);

  second.reset();  // its phone went away before its turn
  std::optional<PinLockout::Turn> third(lockout_.take_turn("10.0.9.3"));
  EXPECT_EQ(third->wait(), kQueuedCheckGap);
  EXPECT_EQ(lockout_.take_turn("10.0.9.2").wait(), 2 * kQueuedCheckGap);

  first.reset();  // answered
  EXPECT_EQ(lockout_.take_turn("10.0.9.1").refused(), std::nullopt);
}

// The counter hears of a spell of many wrong PINs: one audit entry when it
// begins, and its alert for as long as the spell lasts.
TEST_F(PinAuth, ASpellOfManyWrongPinsIsAuditedOnceAndLastsItsWindow) {
  const auto guess = [&](int from, int count) {
    for (int i = from; i < from + count; ++i) {
      ASSERT_EQ(status_of("0000", fmt::format("10.0.{}.1", i / 4)), http::status::unauthorized);
    }
  };
  constexpr int kThreshold = static_cast<int>(kSlowdownThreshold);
  guess(0, kThreshold - 1);
  EXPECT_FALSE(lockout_.guessing());
  EXPECT_EQ(audit(), "");
  now_ += 10s;
  guess(kThreshold - 1, 1);
  EXPECT_TRUE(lockout_.guessing());
  const std::string first = "pin_guessing 20 wrong PINs from 5 addresses within 5 minutes\n";
  EXPECT_EQ(audit(), first);
  guess(100, 30);
  EXPECT_EQ(audit(), first);

  now_ += kLockoutWindow;
  EXPECT_FALSE(lockout_.guessing());
  guess(200, kThreshold);
  EXPECT_EQ(audit(), first + first);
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

// A request without a PIN guesses nothing: five lock its address out as five
// wrong PINs do, but however many come from however many addresses, no
// spell of guessing begins and nobody waits for a turn.
TEST_F(PinAuth, RequestsWithoutAPinGuessNothing) {
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(status_of(i % 2 ? nullptr : " ", fmt::format("10.0.{}.1", i / 5)), http::status::unauthorized);
  }
  EXPECT_FALSE(lockout_.guessing());
  EXPECT_EQ(audit(), "");
  EXPECT_EQ(lockout_.take_turn("10.9.0.1").wait(), 0s);
  EXPECT_EQ(status_of("5511", "10.0.0.1"), http::status::too_many_requests);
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

// Twenty wrong PINs from other addresses, straight into `lockout`.
void guess_from_many(core::AppState& state, PinLockout& lockout) {
  for (std::size_t i = 0; i < kSlowdownThreshold; ++i) {
    Request request{http::verb::get, "/api/me", 11};
    request.set("x-pin", "0000");
    request.set("x-client-ip", fmt::format("10.9.{}.1", i / 4));
    ASSERT_FALSE(authorize_pin(state, lockout, request));
  }
}

class QueuedPins : public testing::LanServer {};

// Requests waiting for their turn wait on a timer, no thread of the service
// held, and a few seconds at most: the signed-in phone is answered at once,
// each waiting request when its turn comes, and those whose turn would be
// further away are told at once to try again in a moment.
TEST_F(QueuedPins, RequestsWaitingTheirTurnHoldNoThreadOfTheService) {
  ASSERT_EQ(get("/api/me", kCaptainPin).status, 200);  // this phone, 127.0.0.1, signs in
  guess_from_many(*state_, lockout_);
  ASSERT_TRUE(lockout_.guessing());

  asio::io_context io;
  std::vector<asio::ip::tcp::socket> waiting;
  for (int i = 0; i < 12; ++i) {
    asio::ip::tcp::socket socket(io);
    ASSERT_FALSE(open_from(socket, fmt::format("127.0.0.{}", i + 2)));
    socket.connect({asio::ip::make_address("127.0.0.1"), port_});
    const std::string ask = "GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\nx-pin: 0000\r\n\r\n";
    asio::write(socket, asio::buffer(ask));
    const timeval patience{5, 0};
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    waiting.push_back(std::move(socket));
  }
  // The requests above reach the service before the signed-in phone's.
  std::this_thread::sleep_for(200ms);
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(get("/api/me", kCaptainPin).status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms);

  std::map<std::string, int> answers;
  for (auto& socket : waiting) {
    Response answer;
    boost::beast::flat_buffer buffer;
    boost::beast::error_code ec;
    http::read(socket, buffer, answer, ec);
    ++answers[ec ? "no answer" : fmt::format("{} {}", answer.result_int(), answer.body())];
  }
  // The turns within kLongestTurnWait of the last check, one a second.
  const int checked = answers["401 Wrong PIN"];
  EXPECT_GE(checked, 3);
  EXPECT_LE(checked, 4);
  EXPECT_EQ(answers["429 The counter PC is checking other PINs. Try again in a moment."], 12 - checked);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, kLongestTurnWait + 1s);
}

// A connection from `from` that has sent `ask` and waits for the answer.
asio::ip::tcp::socket held_request(asio::io_context& io, std::uint16_t port, const std::string& from,
                                   std::string_view ask) {
  asio::ip::tcp::socket socket(io);
  if (const auto ec = open_from(socket, from)) throw boost::system::system_error(ec);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  asio::write(socket, asio::buffer(ask.data(), ask.size()));
  return socket;
}

// One address holding many requests open cannot clog the queue of PIN
// checks: its first waits its turn and the rest are refused at once, so a
// new waiter at another phone is let in within seconds.
TEST_F(QueuedPins, ManyRequestsHeldOpenFromOneAddressDoNotHoldUpANewWaiter) {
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

  const auto asked = std::chrono::steady_clock::now();
  try {
    testing_support::HttpConnection waiter(port_, 10s, "127.0.0.7");
    EXPECT_EQ(waiter.request("GET", "/api/me", {{"x-pin", std::string(kNewWaiterPin)}}).status, 200);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
  EXPECT_LT(waited, 5s);
  std::printf("[ figures  ] the new waiter was let in after %lld ms\n", static_cast<long long>(waited.count()));
}

// A request waiting for its turn whose phone has gone is dropped then: its
// PIN is never checked, and its address may ask again.
TEST_F(QueuedPins, ARequestWhoseClientLeftWhileWaitingIsDropped) {
  guess_from_many(*state_, lockout_);
  ASSERT_TRUE(lockout_.guessing());
  const auto ahead = lockout_.take_turn("10.9.9.9");  // the request before it in the queue
  const std::size_t tracked = lockout_.tracked_clients();
  const std::string ask = "GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\nx-pin: 0000\r\n\r\n";
  asio::io_context io;
  {
    auto gone = held_request(io, port_, "127.0.0.9", ask);
    std::this_thread::sleep_for(200ms);
  }
  // Well past the turn it had.
  std::this_thread::sleep_for(kQueuedCheckGap + 1s);
  EXPECT_EQ(lockout_.tracked_clients(), tracked);

  auto again = held_request(io, port_, "127.0.0.9", ask);
  const timeval patience{5, 0};
  ::setsockopt(again.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  Response answer;
  boost::beast::flat_buffer buffer;
  boost::beast::error_code ec;
  http::read(again, buffer, answer, ec);
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_EQ(answer.result(), http::status::unauthorized);
}

}  // namespace
}  // namespace lan
