// The program's commands as the subsystems give them, and the work that
// follows a saved change of settings.

#include "app/commands.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "build_config.h"
#include "command_db.h"
#include "headless_app.h"
#include "app/services.h"
#include "lan/http.h"
#include "lan/pin_auth.h"
#include "lan/routes.h"
#include "lan/server.h"
#include "lan/status.h"
#include "migrated_db.h"
#include "orders/order_row_test_support.h"
#include "temp_dir.h"
#include "core/pin.h"

namespace app {
namespace {

namespace asio = boost::asio;

using nlohmann::json;

// A port nobody listens on at the moment of asking.
std::uint16_t free_port() {
  asio::io_context local;
  asio::ip::tcp::acceptor probe(local, {asio::ip::address_v4::any(), 0});
  return probe.local_endpoint().port();
}

// Saving the waiter app's port moves the restaurant-network service at once:
// a port another program holds is told in words, a free one is served, and
// switching the service off stops it.
TEST(WaiterAppSettings, ASavedPortIsServedWithoutARestart) {
  testing_support::TempDir dir;
  Services services;
  auto app = host::make_app("com.lumvaro.waiter-app-settings-test");
  app.manage(std::make_shared<core::AppState>(testing_support::open_migrated_db(dir / "lumvaro.db")));
  auto save = [&](nlohmann::json settings) {
    auto promise = std::make_shared<std::promise<host::Answer>>();
    auto future = promise->get_future();
    host::Invocation invocation{"save_settings",
                                nlohmann::json{{"settings", std::move(settings)}},
                                {},
                                host::Reply([promise](host::Answer a) { promise->set_value(std::move(a)); })};
    EXPECT_TRUE(services.dispatcher.invoke(app, invocation));
    return future.get().text;
  };

  asio::io_context local;
  asio::ip::tcp::acceptor other(local, {asio::ip::address_v4::any(), 0});
  const std::uint16_t taken = other.local_endpoint().port();
  EXPECT_EQ(save({{"lan_enabled", "1"}, {"lan_port", std::to_string(taken)}}), "null");
  EXPECT_EQ(services.network.status(),
            lan::LanStatus(lan::LanFailed{
                fmt::format("Port {} is used by another program. Choose another port in Settings → Waiter app.", taken),
                taken}));

  const std::uint16_t chosen = free_port();
  EXPECT_EQ(save({{"lan_port", std::to_string(chosen)}}), "null");
  EXPECT_EQ(services.network.status(), lan::LanStatus(lan::LanRunning{chosen}));
  EXPECT_EQ(testing_support::http_request(chosen, "GET", "/manifest.webmanifest").status, 200);

  EXPECT_EQ(save({{"restaurant_name", "Hotel Surya"}}), "null");  // other settings leave it be
  EXPECT_EQ(services.network.status(), lan::LanStatus(lan::LanRunning{chosen}));

  EXPECT_EQ(save({{"lan_enabled", "0"}}), "null");
  EXPECT_EQ(services.network.status(), lan::LanStatus(lan::LanOff{}));
  app.runtime().stop();
}

// The kitchen screens and the counter's header ask all evening, whatever
// the till is writing: their commands read beside the writer, so each
// answers from the last commit while a waiter's save holds it.
TEST(ReadBesideTheTill, TheKitchenAndTheHeaderAnswerWhileASaveHoldsTheWriter) {
  testing_support::TempDir dir;
  Services services;
  auto app = host::make_app("com.lumvaro.read-beside-the-till-test");
  const auto state = std::make_shared<core::AppState>(
      testing_support::open_migrated_db(dir / "lumvaro.db", testing_support::Journal::Wal));
  app.manage(state);
  // A running order with a ticket the kitchen has not started.
  const auto send_ticket = [](db::Connection& conn) {
    const auto order = orders::testing::insert_order_row(conn, {}, {.order_type = "dine_in", .status = "running"});
    orders::testing::insert_sent_ticket(conn, order);
  };
  send_ticket(*state->lock());
  const auto asked = [&](std::string name) {
    return std::async(std::launch::async, [&app, &services, name] {
      auto promise = std::make_shared<std::promise<host::Answer>>();
      auto future = promise->get_future();
      host::Invocation invocation{
          name, json::object(), {}, host::Reply([promise](host::Answer a) { promise->set_value(std::move(a)); })};
      EXPECT_TRUE(services.dispatcher.invoke(app, invocation));
      return future.get().text;
    });
  };

  struct Case {
    const char* command;
    std::function<std::int64_t(const json&)> tickets;
  };
  const Case cases[] = {
      {"kds_list", [](const json& answer) { return static_cast<std::int64_t>(answer.at("kots").size()); }},
      {"header_status", [](const json& answer) { return answer.at("kotsNew").get<std::int64_t>(); }},
  };
  // Declared before the save: should an answer wait for it, the save ends
  // first and the answer comes after all.
  std::vector<std::future<std::string>> answers;
  {
    auto saving = state->lock();
    auto tx = db::Transaction::begin(saving.db());
    ASSERT_TRUE(tx);
    send_ticket(saving.db());
    for (const Case& c : cases) answers.push_back(asked(c.command));
    for (std::size_t i = 0; i < answers.size(); ++i) {
      SCOPED_TRACE(cases[i].command);
      ASSERT_EQ(answers[i].wait_for(std::chrono::seconds(5)), std::future_status::ready) << "it waited for the save";
      EXPECT_EQ(cases[i].tickets(json::parse(answers[i].get())), 1) << "the last commit's tickets";
    }
  }
  app.runtime().stop();
}

// The program's database behind the program's own command table.
class Commands : public testing_support::CommandDb {
 protected:
  // The answer as the page gets it: the JSON text, or "error: " and the sentence.
  std::string run(std::string_view name, const json& args) {
    auto promise = std::make_shared<std::promise<host::Answer>>();
    auto future = promise->get_future();
    host::Invocation invocation{
        std::string(name), args, {}, host::Reply([promise](host::Answer a) { promise->set_value(std::move(a)); })};
    if (!services_.dispatcher.invoke(app_, invocation)) return "not registered";
    auto answer = future.get();
    if (answer.kind == host::Answer::Kind::Error) return "error: " + answer.text;
    return answer.text;
  }

  Services services_;
};

// The counter's header reads the lock-out of the program's own network
// service: a staff member's keys locked out by their wrong PINs show there
// by the member's name, and wrong PINs from many addresses show there too,
// and nowhere else.
TEST_F(Commands, TheHeaderShowsWrongPinsFromTheRestaurantNetwork) {
  const auto wrong_pins = [&](const lan::Asker& asker) {
    lan::Request request{boost::beast::http::verb::get, "/api/me", 11};
    request.set("x-pin", "0000");
    return lan::authorize_pin(*state_, services_.network.lockout(), services_.network.devices(), request, asker)
        .has_value();
  };
  const auto alert = [&] {
    const auto header = json::parse(run("header_status", json::object()));
    return json{{"pinGuessing", header["pinGuessing"]},
                {"manyWrongPins", header["manyWrongPins"]},
                {"pinGuessingStaff", header["pinGuessingStaff"]}};
  };
  EXPECT_EQ(alert(), (json{{"pinGuessing", false}, {"manyWrongPins", false}, {"pinGuessingStaff", json::array()}}));
  const std::int64_t owner = number("SELECT id FROM users WHERE role = 'owner'");
  const std::string name = text("SELECT name FROM users WHERE role = 'owner'");
  const std::uint32_t lockout = lan::pin_bounds(lan::Holder::MemberKeys).window.pins;
  for (std::uint32_t i = 0; i < lockout; ++i) {
    ASSERT_FALSE(wrong_pins(lan::Asker{lan::Lane::Keyed, lan::staff_holder(owner), "10.9.99.1", owner, "a key"}));
  }
  const json guessing_staff = json::array({{{"staffId", owner}, {"name", name}}});
  EXPECT_EQ(alert(), (json{{"pinGuessing", true}, {"manyWrongPins", false}, {"pinGuessingStaff", guessing_staff}}));
  for (std::size_t i = lockout; i < lan::kManyWrongPins.pins; ++i) {
    ASSERT_FALSE(wrong_pins(lan::Asker::keyless(fmt::format("10.9.{}.1", i / 4))));
  }
  EXPECT_EQ(alert(), (json{{"pinGuessing", true}, {"manyWrongPins", true}, {"pinGuessingStaff", guessing_staff}}));
  Services other;
  EXPECT_FALSE(other.network.lockout().alert().on());
}

// A key given up is a stranger's from its next request on, whichever way it
// was given up: the counter's commands that give keys up take them out of
// the network service's memory in the same step, and the service leaves out,
// from its start, the keys that a file from an earlier release kept for a
// member who is no longer active. Another member's key stays known
// throughout, a restore's included.
TEST_F(Commands, AKeyGivenUpIsAStrangersFromItsNextRequest) {
  testing_support::ScopedEnv no_data_dir("LUMVARO_DATA_DIR", nullptr);
  set_setting("backup_dir", (dir_ / "backups").string());
  lan::Network& network = services_.network;
  const lan::LanService service(lan::LanContext{app_, &network.lockout(), &network.devices(), &network.admission()});
  ASSERT_EQ(json::parse(run("login", {{"pin", build_config::kDefaultOwnerPin}}))["role"], "owner");
  const std::int64_t owner = number("SELECT id FROM users WHERE role = 'owner'");

  int address = 0;
  // The cookie of the key a phone is given for `pin`.
  const auto key_for = [&](std::string_view pin) {
    lan::Request request{boost::beast::http::verb::get, "/api/me", 11};
    request.set("x-pin", std::string(pin));
    auto signed_in = lan::authorize_pin(*state_, network.lockout(), network.devices(), request,
                                        lan::Asker::keyless(fmt::format("10.6.0.{}", ++address)));
    EXPECT_TRUE(signed_in && signed_in->device_cookie);
    const std::string cookie = signed_in && signed_in->device_cookie ? *signed_in->device_cookie : "";
    return cookie.substr(0, cookie.find(';'));
  };
  // The lane of a phone's next request with that key.
  const auto lane = [&](const std::string& cookie) {
    lan::Request request{boost::beast::http::verb::get, "/api/order/1", 11};
    request.set(boost::beast::http::field::cookie, cookie);
    return service.identify(boost::asio::ip::make_address("10.6.1.1"), request).lane;
  };
  const auto save = [&](std::int64_t id, std::string_view name, bool active, std::optional<std::string> pin) {
    return run("save_user", {{"user", {{"id", id}, {"name", name}, {"role", "captain"}, {"active", active}}},
                             {"pin", pin ? json(*pin) : json(nullptr)},
                             {"editorId", owner}});
  };
  const std::int64_t manager =
      insert("INSERT INTO users (name, pin_hash, role) VALUES ('Asha', ?1, 'manager')", core::hash_pin("5511"));
  const std::string managers = key_for("5511");

  struct Case {
    const char* what;
    std::function<void(std::int64_t waiter, const std::string& name, const std::string& backup)> give_up;
  };
  const Case cases[] = {
      {"made inactive at the counter",
       [&](std::int64_t waiter, const std::string& name, const std::string&) {
         EXPECT_EQ(save(waiter, name, false, std::nullopt), "null");
       }},
      {"a restore of a backup taken before it was given",
       [&](std::int64_t, const std::string&, const std::string& backup) {
         const std::string restored = run("restore_backup", {{"path", backup}});
         EXPECT_FALSE(restored.starts_with("error")) << restored;
       }},
      {"made inactive by an earlier release, then the service starts",
       [&](std::int64_t waiter, const std::string&, const std::string&) {
         exec(fmt::format("UPDATE users SET active = 0 WHERE id = {}", waiter));
         ASSERT_TRUE(lan::start_lan_server(app_, 0, network));
       }},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string pin = fmt::format("42{:02}", ++round);
    const std::string name = fmt::format("Ravi {}", round);
    const std::int64_t waiter =
        insert("INSERT INTO users (name, pin_hash, role) VALUES (?1, ?2, 'captain')", name, core::hash_pin(pin));
    const std::string backup = json::parse(run("backup_database", json::object())).get<std::string>();
    const std::string key = key_for(pin);
    ASSERT_EQ(lane(key), lan::Lane::Keyed);
    c.give_up(waiter, name, backup);
    EXPECT_EQ(lane(key), lan::Lane::Keyless);
    EXPECT_EQ(number(fmt::format("SELECT COUNT(*) FROM device_keys WHERE user_id = {}", waiter)), 0);
    EXPECT_EQ(lane(managers), lan::Lane::Keyed);
    EXPECT_EQ(number(fmt::format("SELECT COUNT(*) FROM device_keys WHERE user_id = {}", manager)), 1);
  }
  app_.runtime().stop();
}

// A member's phone or kitchen screen, with its key, waits for wrong PINs:
// a guest's, which lock out every device without a key; someone's with
// copies of the member's keys, which lock out every key of the member's; or
// both. The owner changes the member's PIN at the counter: the device keeps
// its key and is judged at once with the new PIN, from its address and from
// a new one, whatever else still waits; the old PIN is wrong. A phone
// without a key still waits for the guest, and the member's day still
// counts the wrong PINs sent before. The change is in the audit log as the
// one that let the member's keys in.
TEST_F(Commands, AChangedPinLetsTheMembersDevicesInWhateverElseWaits) {
  lan::Network& network = services_.network;
  const lan::LanService service(lan::LanContext{app_, &network.lockout(), &network.devices(), &network.admission()});
  ASSERT_EQ(json::parse(run("login", {{"pin", build_config::kDefaultOwnerPin}}))["role"], "owner");
  const std::int64_t owner = number("SELECT id FROM users WHERE role = 'owner'");
  // A request as a phone's page sends it: its status, and the key it holds after.
  struct Poll {
    int status = 0;
    std::string key;
  };
  const auto poll = [&](const std::string& address, std::string_view pin, const std::string& key) {
    lan::Request request{boost::beast::http::verb::get, "/api/kds", 11};
    request.set("x-pin", std::string(pin));
    if (!key.empty()) request.set(boost::beast::http::field::cookie, key);
    const lan::Asker asker = service.identify(boost::asio::ip::make_address(address), request);
    auto answer = lan::authorize_pin(*state_, network.lockout(), network.devices(), request, asker);
    if (!answer) return Poll{static_cast<int>(answer.error().status), key};
    const std::string cookie = answer->device_cookie.value_or(key);
    return Poll{200, cookie.substr(0, cookie.find(';'))};
  };
  struct Case {
    const char* what;
    const char* role;
    bool guest;   // a guest locks out every device without a key, who stays so
    bool copies;  // someone with copies of the member's keys locks them out
  };
  const Case cases[] = {
      {"the kitchen screen while the kitchen's keys wait", "cashier", false, true},
      {"a waiter's phone while phones without a key wait", "captain", true, false},
      {"the kitchen screen while both wait", "cashier", true, true},
  };
  // Every device signs in before anyone guesses: a phone without a key
  // cannot once the guest has locked them out.
  struct Member {
    std::int64_t id = 0;
    std::string name, old_pin, new_pin, device, key;
    std::vector<std::pair<std::string, std::string>> copies;  // address, key
  };
  std::vector<Member> members;
  int round = 0;
  for (const Case& c : cases) {
    ++round;
    Member& m = members.emplace_back();
    m.name = fmt::format("Member {}", round);
    m.old_pin = fmt::format("70{:02}", round);
    m.new_pin = fmt::format("71{:02}", round);
    m.id = insert("INSERT INTO users (name, pin_hash, role) VALUES (?1, ?2, ?3)", m.name, core::hash_pin(m.old_pin),
                  c.role);
    m.device = fmt::format("10.{}.0.1", 20 + round);
    m.key = poll(m.device, m.old_pin, "").key;
    ASSERT_FALSE(m.key.empty());
    for (int n = 0; c.copies && n < 10; ++n) {
      const std::string address = fmt::format("10.{}.1.{}", 20 + round, 1 + n);
      m.copies.emplace_back(address, poll(address, m.old_pin, "").key);
    }
  }
  int fresh = 0;
  const auto new_address = [&] {
    ++fresh;
    return fmt::format("10.30.{}.{}", 1 + fresh / 200, 1 + fresh % 200);
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const Member& m = members[i];
    SCOPED_TRACE(c.what);
    if (c.copies) {
      // Five wrong PINs lock the member's keys out, and each of the five
      // keys that had sent none is judged once while they wait, which
      // leaves no key of the member's a check.
      for (const auto& [address, copy] : m.copies) ASSERT_EQ(poll(address, "9911", copy).status, 401);
      ASSERT_EQ(poll(m.device, m.old_pin, m.key).status, 429);
    }
    if (c.guest) {
      for (std::size_t n = 0; n < 25; ++n) (void)poll(new_address(), "0000", "");
      ASSERT_EQ(poll(new_address(), m.old_pin, "").status, 429);
    }
    const std::int64_t audit_seen = number("SELECT COALESCE(MAX(id), 0) FROM audit_log");
    ASSERT_EQ(run("save_user", {{"user", {{"id", m.id}, {"name", m.name}, {"role", c.role}, {"active", true}}},
                                {"pin", m.new_pin},
                                {"editorId", owner}}),
              "null");
    const Poll signed_in = poll(new_address(), m.new_pin, m.key);
    EXPECT_EQ(signed_in.status, 200);
    EXPECT_EQ(signed_in.key, m.key);
    EXPECT_EQ(poll(m.device, m.new_pin, m.key).status, 200);
    EXPECT_EQ(poll(m.device, m.old_pin, m.key).status, 401);
    if (c.guest) {
      EXPECT_EQ(poll(new_address(), m.new_pin, "").status, 429);
    }
    EXPECT_EQ(number(fmt::format("SELECT COUNT(*) FROM audit_log WHERE action = 'pin_let_in' AND id > {} AND "
                                 "user_id = {} AND detail LIKE 'The device keys of {} let in by a change of their "
                                 "PIN: a lock-out with % left ended; the % wrong PINs of the last 24 hours still "
                                 "count, of the 50 a day allows'",
                                 audit_seen, owner, m.name)),
              c.copies ? 1 : 0);
  }
  app_.runtime().stop();
}

// The counter lets a holder of wrong PINs in on the PIN of someone who may
// approve others, typed in the window that asks, as a cashier's discount is
// approved: an owner, a manager, or anyone granted it; never a cashier or a
// captain as such, a manager told not to approve, a member no longer
// active, a wrong PIN or none. Who signed in last at the counter, in this
// window or another, stands in for nobody: after a cashier signs in, the
// owner's PIN still lets them in; after the owner signs in, a cashier's PIN
// still cannot. The audit log names who asked and whose PIN approved.
TEST_F(Commands, LettingDevicesInAsksForThePinOfSomeoneWhoMayApprove) {
  lan::Network& network = services_.network;
  const auto codes_locked = [&] { return network.lockout().locked_out(lan::kAdmissionCodesHolder); };
  const auto lock_codes = [&] {
    for (int n = 0; !codes_locked() && n < 10; ++n) {
      lan::Request request{boost::beast::http::verb::get, "/api/me", 11};
      request.set("x-pin", "0000");
      (void)lan::authorize_pin(
          *state_, network.lockout(), network.devices(), request,
          lan::Asker{lan::Lane::Admitted, lan::admission_holder("seen"), "10.5.0.1", std::nullopt});
    }
    ASSERT_TRUE(codes_locked());
  };
  const std::string cannot = "error: This PIN cannot approve. Ask a manager.";
  const std::string wrong = "error: Wrong PIN.";
  const std::string none = "error: Type the PIN of someone who may approve others to let them in.";
  const std::int64_t first_owner = number("SELECT id FROM users WHERE role = 'owner'");
  const std::int64_t cashier =
      insert("INSERT INTO users (name, pin_hash, role) VALUES ('Counter', ?1, 'cashier')", core::hash_pin("6200"));
  enum class Typed { Own, Wrong, None };
  struct Case {
    const char* what;
    const char* role;
    const char* permissions;
    bool active;
    Typed typed;
    bool cashier_signed_in_last;  // else the owner
    std::string answer;
  };
  const Case cases[] = {
      {"the owner, after a cashier signed in", "owner", "", true, Typed::Own, true, "null"},
      {"a manager", "manager", "", true, Typed::Own, true, "null"},
      {"a cashier allowed to approve", "cashier", R"({"approve":"allow"})", true, Typed::Own, true, "null"},
      {"a cashier, after the owner signed in", "cashier", "", true, Typed::Own, false, cannot},
      {"a captain", "captain", "", true, Typed::Own, false, cannot},
      {"a manager told not to approve", "manager", R"({"approve":"deny"})", true, Typed::Own, false, cannot},
      {"an owner made inactive since", "owner", "", false, Typed::Own, false, wrong},
      {"a wrong PIN", "owner", "", true, Typed::Wrong, false, wrong},
      {"no PIN", "owner", "", true, Typed::None, false, none},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string pin = fmt::format("61{:02}", ++round);
    const std::int64_t member = insert("INSERT INTO users (name, pin_hash, role, permissions) VALUES (?1, ?2, ?3, ?4)",
                                       c.what, core::hash_pin(pin), c.role, c.permissions);
    if (!c.active) exec(fmt::format("UPDATE users SET active = 0 WHERE id = {}", member));
    const std::int64_t acting = c.cashier_signed_in_last ? cashier : first_owner;
    ASSERT_EQ(
        json::parse(run("login", {{"pin", c.cashier_signed_in_last ? "6200" : build_config::kDefaultOwnerPin}}))["id"],
        acting);
    ASSERT_NO_FATAL_FAILURE(lock_codes());
    const std::int64_t audit_seen = number("SELECT COALESCE(MAX(id), 0) FROM audit_log");
    const json typed = c.typed == Typed::Own ? json(pin) : c.typed == Typed::Wrong ? json("9999") : json(nullptr);
    EXPECT_EQ(
        run("let_in_devices",
            {{"holder", "codes"}, {"staffId", nullptr}, {"approval", {{"userId", acting}, {"approverPin", typed}}}}),
        c.answer);
    const bool let_in = c.answer == "null";
    EXPECT_EQ(codes_locked(), !let_in);
    EXPECT_EQ(number(fmt::format("SELECT COUNT(*) FROM audit_log WHERE action = 'pin_let_in' AND id > {} AND "
                                 "user_id = {} AND approved_by = {}",
                                 audit_seen, acting, member)),
              let_in ? 1 : 0);
  }
  // A holder no row names, and a staff member's keys without the member,
  // are refused as the page's mistakes.
  const json approval = {{"userId", first_owner}, {"approverPin", "6101"}};
  EXPECT_TRUE(run("let_in_devices", {{"holder", "everyone"}, {"staffId", nullptr}, {"approval", approval}})
                  .starts_with("error: "));
  EXPECT_TRUE(run("let_in_devices", {{"holder", "staff"}, {"staffId", nullptr}, {"approval", approval}})
                  .starts_with("error: "));
  EXPECT_EQ(run("let_in_devices", {{"holder", "staff"}, {"staffId", first_owner}, {"approval", approval}}), "null");
  app_.runtime().stop();
}

// Every command that names an order, customer, menu item or staff member by
// id answers an id that names nothing with a sentence saying which, never
// with the database wrapper's words nor with success.
TEST_F(Commands, AnIdThatNamesNothingIsSaidToBeNotFound) {
  const std::int64_t open = insert("INSERT INTO orders (order_type) VALUES ('takeaway')");
  const std::string order = "error: Order 4242 was not found.";
  const std::string customer = "error: Customer 4242 was not found.";
  const std::string item = "error: Menu item 4242 was not found.";
  const std::string staff = "error: Staff member 4242 was not found.";
  const json menu_item = {{"id", 4242},     {"categoryId", 1}, {"name", "Tea"},     {"shortCode", ""}, {"price", 2000},
                          {"taxRate", 5.0}, {"isVeg", true},   {"available", true}, {"sort", 0}};
  struct Case {
    const char* command;
    json args;
    std::string want;
  } cases[] = {
      {"get_order", {{"id", 4242}}, order},
      {"save_order", {{"input", {{"id", 4242}, {"orderType", "takeaway"}, {"items", json::array()}}}}, order},
      {"send_kot", {{"orderId", 4242}}, order},
      {"list_kots", {{"orderId", 4242}}, order},
      {"print_bill", {{"orderId", 4242}}, order},
      {"reprint_bill", {{"orderId", 4242}}, order},
      {"settle_order", {{"orderId", 4242}, {"payments", json::array()}}, order},
      {"cancel_order", {{"orderId", 4242}, {"reason", "test"}}, order},
      {"move_order", {{"orderId", 4242}, {"tableId", 1}}, order},
      {"merge_orders", {{"fromId", 4242}, {"intoId", open}}, order},
      {"merge_orders", {{"fromId", open}, {"intoId", 4242}}, order},
      {"split_order", {{"orderId", 4242}, {"lines", {{{"lineId", 1}, {"qty", 1}}}}}, order},
      {"receive_due", {{"orderId", 4242}, {"mode", "cash"}, {"amount", 100}}, order},
      {"keep_unprinted", {{"key", "bill:4242"}}, order},
      {"customer_orders", {{"customerId", 4242}}, customer},
      {"adjust_points", {{"customerId", 4242}, {"points", 5}, {"note", ""}}, customer},
      {"loyalty_history", {{"customerId", 4242}}, customer},
      {"save_item", {{"item", menu_item}}, item},
      {"delete_item", {{"id", 4242}}, item},
      {"set_special", {{"itemId", 4242}, {"on", true}}, item},
      {"get_recipe", {{"itemId", 4242}}, item},
      {"save_recipe", {{"itemId", 4242}, {"lines", json::array()}}, item},
      {"save_user", {{"user", {{"id", 4242}, {"name", "Ghost"}, {"role", "cashier"}, {"active", true}}}}, staff},
      {"check_in_out", {{"userId", 4242}}, staff},
  };
  const std::string before = rows("SELECT COUNT(*) FROM kots") + "/" + rows("SELECT COUNT(*) FROM loyalty_moves") +
                             "/" + rows("SELECT COUNT(*) FROM attendance");
  for (const auto& c : cases) EXPECT_EQ(run(c.command, c.args), c.want) << c.command << " " << c.args.dump();
  EXPECT_EQ(rows("SELECT COUNT(*) FROM kots") + "/" + rows("SELECT COUNT(*) FROM loyalty_moves") + "/" +
                rows("SELECT COUNT(*) FROM attendance"),
            before);
}

// A database that fails is said so: never read as a default, which would
// number a bill wrongly, refuse a right PIN or count the drawer from nothing.
TEST_F(Commands, ADatabaseFailureIsPassedOnNotReadAsADefault) {
  struct Case {
    const char* name;
    const char* breaks;  // SQL that leaves the database failing one read
    const char* command;
    json args;
    std::string want;
  } cases[] = {
      {"bill prefix unreadable",
       "UPDATE settings SET value = X'01' WHERE key = 'bill_prefix'",
       "print_bill",
       {{"orderId", 0}},
       "error: Invalid column type Blob at index: 0, name: value"},
      {"staff table gone",
       "DROP TABLE attendance; DROP TABLE users",
       "login",
       {{"pin", "1234"}},
       "error: no such table: users"},
      {"staff table gone, approving",
       "DROP TABLE attendance; DROP TABLE users",
       "verify_approver",
       {{"pin", "1234"}},
       "error: no such table: users"},
      {"last close unreadable",
       "INSERT INTO day_closes (business_date, counted_cash) VALUES ('2025-01-01', 'lots')",
       "day_summary",
       {{"date", "2025-01-02"}},
       "error: Invalid column type Text at index: 0, name: counted_cash"},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case breaks a database of its own.
    state_ =
        std::make_shared<core::AppState>(testing_support::open_migrated_db(dir_ / fmt::format("case-{}.db", ++number)));
    app_ = host::make_app("com.lumvaro.test");
    ASSERT_TRUE(app_.manage(state_));
    json args = c.args;
    if (args.contains("orderId")) args["orderId"] = insert("INSERT INTO orders (order_type) VALUES ('takeaway')");
    // Broken as a program other than ours would leave the file.
    exec_past_rules(c.breaks);
    EXPECT_EQ(run(c.command, args), c.want);
  }
}

}  // namespace
}  // namespace app
