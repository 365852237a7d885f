#include "orders/phone_kots.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "migrated_db.h"
#include "orders/kot_test_support.h"
#include "orders/phone_kot_commands.h"
#include "orders/print_claims.h"
#include "orders/unprinted.h"
#include "orders/unprinted_commands.h"
#include "temp_dir.h"

namespace orders {
namespace {

using nlohmann::json;

class PhoneKots : public testing::KotDb {
 protected:
  void SetUp() override {
    KotDb::SetUp();
    dispatcher_.add(phone_kot_commands());
    dispatcher_.add(unprinted_commands());
    hear_events();
    t1_ = add_table(add_area("AC Hall"), "T1");
    ravi_ = add_user("Ravi");
    meera_ = add_user("Meera");
    // A network bill printer: the counter prints what phones send.
    set_setting("printer_type", "lan");
    set_setting("printer_host", "192.168.1.50");
  }

  void hear_events() {
    app_.core().event_sink = [this](std::string_view event, const std::string&) { events_.emplace_back(event); };
  }

  // A phone's KOT #n of one Dal Tadka, sent by `waiter`, as the route keeps
  // it; its id.
  std::int64_t send(std::int64_t kot_no, std::int64_t waiter) {
    const std::int64_t kot = add_kot(add_order({.table_id = t1_}), kot_no);
    add_kot_item(kot, "Dal Tadka", 1);
    auto locked = state_->lock();
    keep(locked.db(), kot, waiter);
    return kot;
  }

  // Keeps a stored KOT to print as the route keeps a phone's.
  void keep(db::Connection& conn, std::int64_t kot_id, std::optional<std::int64_t> waiter) {
    auto read = conn.prepare(kKotByIdSql);
    ASSERT_TRUE(read && read->bind(1, kot_id));
    const auto kots = read_kots(conn, *read);
    ASSERT_TRUE(kots && kots->size() == 1);
    const auto kept = keep_phone_kot(conn, kots->front(), waiter);
    ASSERT_TRUE(kept) << kept.error();
    kept_changed_ = *kept;
  }

  // The KOT number a window's claim answers; 0 for null. The claim its
  // report names is kept by the KOT's id.
  std::int64_t claim() {
    const std::string answer = call("claim_phone_kot");
    if (answer == "null") return 0;
    const json claimed = json::parse(answer);
    EXPECT_TRUE(claimed.contains("kot") && claimed["kot"].contains("kotNo") && claimed.contains("claim")) << answer;
    if (!claimed.contains("kot") || !claimed.contains("claim")) return -1;
    claims_[claimed["kot"]["id"].get<std::int64_t>()] = claimed["claim"].get<std::int64_t>();
    return claimed["kot"].value("kotNo", -1);
  }

  // The report of the window that claimed the KOT last.
  std::string release(std::int64_t kot_id, const json& unprinted = nullptr) {
    return call("release_phone_kot", json{{"kotId", kot_id}, {"claim", claims_[kot_id]}, {"unprinted", unprinted}});
  }

  // What waits: "#n waiter", with " held" while a window prints it.
  std::string waiting() {
    return rows(
        "SELECT '#' || k.kot_no || ' ' || COALESCE(u.name, '-') || "
        "CASE WHEN EXISTS (SELECT 1 FROM print_claims c WHERE c.kot_id = p.kot_id) THEN ' held' ELSE '' END "
        "FROM phone_kot_prints p JOIN kots k ON k.id = p.kot_id LEFT JOIN users u ON u.id = p.user_id ORDER BY p.id");
  }

  // The alerts' entries' sentences, in turn.
  std::vector<std::string> said() {
    const json list = json::parse(call("list_unprinted"));
    std::vector<std::string> out;
    for (const json& entry : list["entries"]) out.push_back(entry["said"]);
    return out;
  }

  // The failed prints as the alerts show them: "#n lines reason".
  std::string failed() {
    const json list = json::parse(call("list_unprinted"));
    std::string out;
    for (const json& entry : list["entries"]) {
      if (!out.empty()) out += "\n";
      out += fmt::format("#{} {} {}", entry["kot"]["kotNo"].get<int>(), entry["lines"].dump(),
                         entry["reason"].get<std::string>());
    }
    return out;
  }

  void age(std::string_view column, std::int64_t kot_id, std::int64_t seconds) {
    exec(fmt::format("UPDATE phone_kot_prints SET {} = datetime('now','localtime','-{} seconds') WHERE kot_id = {}",
                     column, seconds, kot_id));
  }

  // The hold of the window printing the KOT began `seconds` ago.
  void age_claim(std::int64_t kot_id, std::int64_t seconds) {
    exec(fmt::format("UPDATE print_claims SET since = datetime('now','localtime','-{} seconds') WHERE kot_id = {}",
                     seconds, kot_id));
  }

  // The program starts again, as its start-up does.
  void restart() {
    ASSERT_TRUE(state_->close());
    state_ = std::make_shared<core::AppState>(::testing_support::open_migrated_db(dir_ / "lumvaro.db"));
    {
      auto locked = state_->lock();
      ASSERT_TRUE(end_prints_of_last_run(locked.db()));
    }
    app_ = host::make_app("com.lumvaro.test");
    ASSERT_TRUE(app_.manage(state_));
    hear_events();
  }

  std::int64_t t1_ = 0;
  std::int64_t ravi_ = 0;
  std::int64_t meera_ = 0;
  std::vector<std::string> events_;
  // Whether the last phone KOT kept changed the failed prints.
  bool kept_changed_ = false;
  // The claim each KOT's window was handed last, by the KOT's id.
  std::map<std::int64_t, std::int64_t> claims_;
};

// Each window that asks gets the oldest ticket nobody holds, once; printed,
// it leaves; not printed, what the printer did not take goes to the alerts.
TEST_F(PhoneKots, EachTicketIsPrintedByTheWindowThatClaimedIt) {
  const std::int64_t kot1 = send(1, ravi_);
  const std::int64_t kot2 = send(2, meera_);
  send(3, ravi_);
  EXPECT_EQ(waiting(), "#1 Ravi\n#2 Meera\n#3 Ravi");

  EXPECT_EQ(claim(), 1);
  EXPECT_EQ(claim(), 2);
  EXPECT_EQ(waiting(), "#1 Ravi held\n#2 Meera held\n#3 Ravi");
  EXPECT_EQ(release(kot1), "null");
  EXPECT_TRUE(events_.empty());
  // Two lines on KOT #2 now: the station took the first, the bill printer refused the second.
  add_kot_item(kot2, "Sweet Lassi", 2);
  EXPECT_EQ(release(kot2, {1}), "null");
  EXPECT_EQ(events_, std::vector<std::string>{std::string(kUnprintedChanged)});
  EXPECT_EQ(failed(), "#2 [1] printer");
  EXPECT_EQ(waiting(), "#3 Ravi");

  EXPECT_EQ(claim(), 3);
  EXPECT_EQ(claim(), 0);
  EXPECT_EQ(claim(), 0);
  EXPECT_EQ(waiting(), "#3 Ravi held");
}

// Two windows asking at the same moment, over and over: every ticket is
// handed out once, to one of them.
TEST_F(PhoneKots, TwoWindowsAskingAtOnceGetEachTicketOnce) {
  constexpr int kTickets = 40;
  for (int n = 1; n <= kTickets; ++n) send(n, n % 2 ? ravi_ : meera_);
  std::vector<std::int64_t> got[2];
  std::thread windows[2];
  for (int w = 0; w < 2; ++w) {
    windows[w] = std::thread([&, w] {
      while (const std::int64_t kot_no = claim()) got[w].push_back(kot_no);
    });
  }
  for (auto& window : windows) window.join();
  std::vector<std::int64_t> all = got[0];
  all.insert(all.end(), got[1].begin(), got[1].end());
  std::sort(all.begin(), all.end());
  std::vector<std::int64_t> each(kTickets);
  for (int n = 0; n < kTickets; ++n) each[n] = n + 1;
  EXPECT_EQ(all, each) << "first window " << json(got[0]).dump() << ", second " << json(got[1]).dump();
}

// A window that closed or reloaded in the middle of a print never reports
// back: the ticket is held for the hold's time; then the next window's look
// puts it in the alerts, saying it may not have printed, and no window
// prints it by itself (the kitchen may have it). The window's report after
// that changes nothing: the cashier decides with the kitchen.
TEST_F(PhoneKots, AClaimNeverReportedGoesToTheAlertsAfterTheHold) {
  const std::int64_t kot1 = send(1, ravi_);
  EXPECT_EQ(claim(), 1);
  age_claim(kot1, kPrintingHoldSeconds - 5);
  EXPECT_EQ(claim(), 0);
  EXPECT_TRUE(events_.empty());
  age_claim(kot1, kPrintingHoldSeconds + 1);
  EXPECT_EQ(claim(), 0);
  EXPECT_EQ(events_, std::vector<std::string>{std::string(kUnprintedChanged)});
  EXPECT_EQ(waiting(), "");
  EXPECT_EQ(failed(), "#1 [0] said");
  EXPECT_EQ(said(), std::vector<std::string>{std::string(kPrintMayNotHavePrinted)});
  EXPECT_EQ(release(kot1), "null");
  EXPECT_EQ(release(kot1, json::array()), "null");
  EXPECT_EQ(failed(), "#1 [0] said");
  EXPECT_EQ(said(), std::vector<std::string>{std::string(kPrintMayNotHavePrinted)});
  EXPECT_EQ(claim(), 0);
}

// A restart finds the tickets in the restaurant's database as they were:
// those waiting print at the first window's claim; the one a window was
// printing goes to the alerts at once, as its window went with the run.
TEST_F(PhoneKots, ARestartPutsWhatAWindowWasPrintingInTheAlerts) {
  send(1, ravi_);
  send(2, meera_);
  EXPECT_EQ(claim(), 1);
  EXPECT_EQ(waiting(), "#1 Ravi held\n#2 Meera");

  restart();
  EXPECT_EQ(waiting(), "#2 Meera");
  EXPECT_EQ(failed(), "#1 [0] said");
  EXPECT_EQ(said(), std::vector<std::string>{std::string(kPrintMayNotHavePrinted)});
  EXPECT_EQ(claim(), 2);
  EXPECT_EQ(claim(), 0);
}

// A ticket no window printed for long is not printed as if just ordered: it
// goes to the alerts, saying why, at the next claim or the next phone KOT.
// One a window is printing now stays with that window.
TEST_F(PhoneKots, ATicketThatWaitedTooLongGoesToTheAlerts) {
  const std::int64_t kot1 = send(1, ravi_);
  const std::int64_t kot2 = send(2, ravi_);
  send(3, meera_);
  EXPECT_EQ(claim(), 1);
  age("created_at", kot1, kPhoneKotWaitSeconds + 60);
  age("created_at", kot2, kPhoneKotWaitSeconds + 60);

  EXPECT_EQ(claim(), 3);
  EXPECT_EQ(failed(), "#2 [0] said");
  EXPECT_EQ(json::parse(call("list_unprinted"))["entries"][0]["said"], kPhoneKotNotPrintedInTime);
  EXPECT_EQ(events_, std::vector<std::string>{std::string(kUnprintedChanged)});
  EXPECT_EQ(waiting(), "#1 Ravi held\n#3 Meera held");

  // The window printing #1 dies; the next phone KOT finds its hold ran out.
  age_claim(kot1, kPrintingHoldSeconds + 1);
  send(4, meera_);
  EXPECT_EQ(failed(), "#2 [0] said\n#1 [0] said");
  EXPECT_EQ(said()[1], kPrintMayNotHavePrinted);
  EXPECT_EQ(waiting(), "#3 Meera held\n#4 Meera");
}

// The phones of a whole service cannot grow the list without bound while no
// window prints: past a waiter's share his oldest ticket goes to the alerts,
// past the whole list's the oldest of all; a ticket a window is printing
// never goes, and when all in the way are printing the new one goes itself.
TEST_F(PhoneKots, TheListHasACapPerWaiterAndInAll) {
  std::vector<std::int64_t> ravis;
  for (std::int64_t n = 1; n <= kMaxPhoneKotPrintsPerWaiter; ++n) ravis.push_back(send(n, ravi_));
  const std::int64_t meeras_first = send(100, meera_);
  EXPECT_EQ(failed(), "");
  send(kMaxPhoneKotPrintsPerWaiter + 1, ravi_);
  EXPECT_EQ(failed(), "#1 [0] said");
  EXPECT_EQ(number("SELECT COUNT(*) FROM phone_kot_prints WHERE user_id = " + std::to_string(ravi_)),
            kMaxPhoneKotPrintsPerWaiter);
  EXPECT_EQ(number("SELECT COUNT(*) FROM phone_kot_prints WHERE user_id = " + std::to_string(meera_)), 1);

  // Others fill the list to its end: the oldest of all gives way, whoever sent it.
  std::int64_t n = 200;
  while (number("SELECT COUNT(*) FROM phone_kot_prints") < kMaxPhoneKotPrints) {
    send(++n, add_user(fmt::format("Waiter {}", n)));
  }
  EXPECT_EQ(claim(), 2);
  send(++n, meera_);
  EXPECT_EQ(number("SELECT COUNT(*) FROM phone_kot_prints"), kMaxPhoneKotPrints);
  EXPECT_EQ(failed(), "#1 [0] said\n#3 [0] said");
  EXPECT_EQ(number(fmt::format("SELECT COUNT(*) FROM phone_kot_prints WHERE kot_id = {}", ravis[1])), 1);
  EXPECT_EQ(number(fmt::format("SELECT COUNT(*) FROM phone_kot_prints WHERE kot_id = {}", meeras_first)), 1);

  // Every ticket in the list being printed: the next one cannot wait, and
  // goes to the alerts itself.
  exec(
      "INSERT INTO print_claims (kot_id) SELECT kot_id FROM phone_kot_prints p WHERE NOT EXISTS (SELECT 1 FROM "
      "print_claims c WHERE c.kot_id = p.kot_id)");
  const std::int64_t last = send(++n, meera_);
  EXPECT_EQ(number(fmt::format("SELECT COUNT(*) FROM phone_kot_prints WHERE kot_id = {}", last)), 0);
  EXPECT_EQ(number(fmt::format("SELECT COUNT(*) FROM unprinted_jobs WHERE kot_id = {} AND reason = 'said'", last)), 1);
  EXPECT_EQ(number("SELECT COUNT(*) FROM phone_kot_prints"), kMaxPhoneKotPrints);
}

// The counter prints phone KOTs only while KOT printing is on and a printer
// takes them without asking; otherwise nothing waits that nobody would print.
// The page decides the same from the same table.
TEST_F(PhoneKots, NothingWaitsWhenTheCounterDoesNotPrintPhoneKots) {
  std::ifstream in(::testing_support::test_data_dir() / "kot_printer_cases.json");
  const json cases = json::parse(in);
  ASSERT_FALSE(cases.empty());
  std::int64_t n = 0;
  for (const json& c : cases) {
    exec("DELETE FROM phone_kot_prints; DELETE FROM printers;");
    for (const char* key : {"print_kot", "printer_type", "printer_name", "printer_host"}) {
      set_setting(key, c["settings"].value(key, ""));
    }
    for (int s = 0; s < c["stations"].get<int>(); ++s) add_printer(fmt::format("Station {}", s));
    {
      auto locked = state_->lock();
      EXPECT_EQ(phone_kots_print(locked.db()).value(), c["prints"].get<bool>()) << c["why"];
    }
    send(++n, ravi_);
    EXPECT_EQ(number("SELECT COUNT(*) FROM phone_kot_prints"), c["prints"].get<bool>() ? 1 : 0) << c["why"];
  }
}

// Every way the counter stops printing phone KOTs while tickets wait for a
// window: the next window's look, or the next phone's KOT, sends each ticket
// no window holds to the alerts, saying why, and prints none; the one a
// window is printing stays with it. Switched on again, none of them prints a
// second time, and a restart keeps them in the alerts.
TEST_F(PhoneKots, TicketsWaitingWhenTheCounterStopsPrintingGoToTheAlerts) {
  using Settings = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* what;
    Settings before;  // the counter printing phone KOTs
    Settings stop;    // what the cashier changed
    int stations;     // kitchen stations before; stopping removes them all when `stop` is empty
    bool by_phone;    // a phone's next KOT finds it, not a window's look
  };
  const Settings lan{{"print_kot", "1"}, {"printer_type", "lan"}, {"printer_host", "192.168.1.50"}};
  const Settings usb{{"print_kot", "1"}, {"printer_type", "usb"}, {"printer_name", "EPSON TM-T82"}};
  const Settings dialog{{"print_kot", "1"}, {"printer_type", "dialog"}};
  const Case cases[] = {
      {"KOT printing switched off", lan, {{"print_kot", "0"}}, 0, false},
      {"KOT printing switched off, found by a phone's KOT", lan, {{"print_kot", "0"}}, 0, true},
      {"KOT printing switched off with a kitchen station", usb, {{"print_kot", "0"}}, 1, false},
      {"the bill printer's kind changed to the print dialog", lan, {{"printer_type", "dialog"}}, 0, false},
      {"the bill printer's kind changed from network to USB", lan, {{"printer_type", "usb"}}, 0, true},
      {"the USB printer's name cleared", usb, {{"printer_name", ""}}, 0, false},
      {"the network printer's address cleared", lan, {{"printer_host", "  "}}, 0, false},
      {"the last kitchen station removed, the print dialog the bill printer", dialog, {}, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exec(
        "DELETE FROM phone_kot_prints; DELETE FROM unprinted_jobs; DELETE FROM print_claims; DELETE FROM printers; "
        "DELETE FROM kots;");
    for (const char* key : {"print_kot", "printer_type", "printer_name", "printer_host"}) set_setting(key, "");
    for (const auto& [key, value] : c.before) set_setting(key, value);
    for (int s = 0; s < c.stations; ++s) add_printer(fmt::format("Station {}", s));
    const std::int64_t kot1 = send(1, ravi_);
    send(2, meera_);
    send(3, ravi_);
    EXPECT_EQ(claim(), 1);
    events_.clear();

    for (const auto& [key, value] : c.stop) set_setting(key, value);
    if (c.stop.empty()) exec("DELETE FROM printers");
    if (c.by_phone) {
      send(4, meera_);
      // The network service tells every window as the command does.
      if (kept_changed_) events_.emplace_back(kUnprintedChanged);
    } else {
      EXPECT_EQ(claim(), 0);
    }
    EXPECT_EQ(waiting(), "#1 Ravi held");
    EXPECT_EQ(failed(), "#2 [0] said\n#3 [0] said");
    for (const json& entry : json::parse(call("list_unprinted"))["entries"]) {
      EXPECT_EQ(entry["said"], kPhoneKotPrintingStopped);
    }
    EXPECT_EQ(events_, std::vector<std::string>{std::string(kUnprintedChanged)});

    // Printing on again: the window reports #1 printed, and nothing else prints.
    for (const auto& [key, value] : c.before) set_setting(key, value);
    for (int s = 0; s < c.stations; ++s) add_printer(fmt::format("Station {}", s));
    EXPECT_EQ(claim(), 0);
    EXPECT_EQ(release(kot1), "null");
    EXPECT_EQ(waiting(), "");
    restart();
    EXPECT_EQ(claim(), 0);
    EXPECT_EQ(failed(), "#2 [0] said\n#3 [0] said");
  }
}

// A window that dies mid-print while the counter prints no phone KOTs: once
// its hold runs out, its ticket goes to the alerts too, never printed again
// by a window that looks later.
TEST_F(PhoneKots, ATicketHeldWhenPrintingStoppedGoesToTheAlertsAfterItsHold) {
  const std::int64_t kot1 = send(1, ravi_);
  EXPECT_EQ(claim(), 1);
  set_setting("print_kot", "0");
  EXPECT_EQ(claim(), 0);
  EXPECT_EQ(waiting(), "#1 Ravi held");
  age_claim(kot1, kPrintingHoldSeconds + 1);
  EXPECT_EQ(claim(), 0);
  EXPECT_EQ(waiting(), "");
  EXPECT_EQ(failed(), "#1 [0] said");
  EXPECT_EQ(said(), std::vector<std::string>{std::string(kPrintMayNotHavePrinted)});
  set_setting("print_kot", "1");
  EXPECT_EQ(claim(), 0);
}

// A phone's ticket that waited for a window (none was open, one died
// mid-print, a hold ran out) prints, when a window claims it, what the bills
// want of it then, and back what the take-backs and cancels printed at once
// meanwhile took off it (the kitchen's paper never had it), at the place
// where the bills wanting it sit, as a first print; one nothing of which is
// to print stops waiting without an alert, and the next ticket is claimed
// instead. So does one that waited too long: only a ticket with something to
// print goes to the alerts.
TEST_F(PhoneKots, AWaitingTicketPrintsWhatTheKitchenStillWants) {
  using namespace testing::evening;
  struct Case {
    const char* what;
    std::vector<Step> steps;           // after phones sent A's KOT #1 and C's KOT #2
    bool waited_too_long;              // KOT #1 waited past the bound meanwhile
    std::vector<std::string> claimed;  // each claim in turn, until none is answered
    std::string alerts;
  };
  const std::string c2 = "KOT #2 new at T2: 1 Veg Crispy [0]";
  const Case cases[] = {
      {"as sent", {}, false, {"KOT #1 new at T5: 1 Paneer Tikka, 1 Dal Tadka [0,1]", c2}, ""},
      // The cancel's and take-back's slips printed at once stopped nothing:
      // the kitchen's paper never had the ticket. It prints what the bills
      // want of it, or nothing.
      {"the order cancelled", {cancel("A")}, false, {c2}, ""},
      {"the order moved to N3",
       {move("A", "N3")},
       false,
       {"KOT #1 new at N3: 1 Paneer Tikka, 1 Dal Tadka [0,1]", c2},
       ""},
      {"the Dal Tadka taken back",
       {set("A", "Dal Tadka", 0), kot("A")},
       false,
       {"KOT #1 new at T5: 1 Paneer Tikka [0]", c2},
       ""},
      {"everything taken back", {set("A", "Dal Tadka", 0), set("A", "Paneer Tikka", 0), kot("A")}, false, {c2}, ""},
      {"the Dal Tadka split off to a bill moved to G2, the first bill cancelled",
       {split("A", "B", {{"Dal Tadka", 1}}), move("B", "G2"), cancel("A")},
       false,
       {"KOT #1 new at G2: 1 Dal Tadka [1]", c2},
       ""},
      {"the Dal Tadka split off, both bills cancelled",
       {split("A", "B", {{"Dal Tadka", 1}}), cancel("A"), cancel("B")},
       false,
       {c2},
       ""},
      {"served from the kitchen screen", {status(1, "served")}, false, {c2}, ""},
      {"started on the kitchen screen",
       {status(1, "preparing")},
       false,
       {"KOT #1 preparing at T5: 1 Paneer Tikka, 1 Dal Tadka [0,1]", c2},
       ""},
      {"the order cancelled, and the ticket waited too long", {cancel("A")}, true, {c2}, ""},
      {"the order moved, and the ticket waited too long", {move("A", "N3")}, true, {c2}, "#1 [0,1] said"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exec(
        "DELETE FROM phone_kot_prints; DELETE FROM unprinted_jobs; DELETE FROM kot_paper; DELETE FROM kot_items; "
        "DELETE FROM kots; DELETE FROM order_items; DELETE FROM orders");
    std::int64_t first = 0;
    {
      auto locked = state_->lock();
      testing::Evening evening(locked.db());
      ASSERT_TRUE(evening.order("A", "T5", {{"Paneer Tikka", 1}, {"Dal Tadka", 1}}));
      ASSERT_TRUE(evening.kot("A"));
      first = evening.kot_id(1).value();
      keep(locked.db(), first, ravi_);
      ASSERT_TRUE(evening.order("C", "T2", {{"Veg Crispy", 1}}));
      ASSERT_TRUE(evening.kot("C"));
      keep(locked.db(), evening.kot_id(2).value(), meera_);
      for (const auto& step : c.steps) {
        const auto done = step(evening);
        ASSERT_TRUE(done) << done.error();
      }
    }
    if (c.waited_too_long) age("created_at", first, kPhoneKotWaitSeconds + 60);
    std::vector<std::string> claimed;
    for (std::string answer; (answer = call("claim_phone_kot")) != "null";) {
      const json got = json::parse(answer);
      claimed.push_back(
          fmt::format("{} {}", testing::ticket_text(testing::kot_from_json(got["kot"])), got["lines"].dump()));
      // The window printed it whole.
      EXPECT_EQ(
          call("release_phone_kot", json{{"kotId", got["kot"]["id"]}, {"claim", got["claim"]}, {"unprinted", nullptr}}),
          "null");
      ASSERT_LT(claimed.size(), 3u) << answer;
    }
    EXPECT_EQ(claimed, c.claimed);
    EXPECT_EQ(failed(), c.alerts);
    EXPECT_EQ(waiting(), "");
  }
}

// What names no KOT, or a line it does not have, is refused and changes nothing.
TEST_F(PhoneKots, AReportOfWhatTheTicketDoesNotHaveIsRefused) {
  const std::int64_t kot1 = send(1, ravi_);
  EXPECT_EQ(claim(), 1);
  EXPECT_EQ(release(kot1, {3}), fmt::format("error: KOT {} has 1 lines: it has none at place 3.", kot1));
  EXPECT_EQ(waiting(), "#1 Ravi held");
  EXPECT_EQ(release(4242, {0}), "null");
  EXPECT_EQ(call("release_phone_kot", json{{"kotId", "one"}}).substr(0, 22), "error: invalid args `k");
  EXPECT_EQ(failed(), "");
}

}  // namespace
}  // namespace orders
