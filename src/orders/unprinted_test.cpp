#include "orders/unprinted.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "migrated_db.h"
#include "orders/kot_print.h"
#include "orders/kot_test_support.h"
#include "orders/print_claims.h"
#include "orders/unprinted_commands.h"

namespace orders {
namespace {

using nlohmann::json;
using testing::Evening;

class Unprinted : public testing::KotDb {
 protected:
  void SetUp() override {
    KotDb::SetUp();
    dispatcher_.add(unprinted_commands());
    hear_events();
    const std::int64_t area = add_area("AC Hall");
    t1_ = add_table(area, "T1");
  }

  // The events the counter windows are sent.
  void hear_events() {
    app_.core().event_sink = [this](std::string_view event, const std::string&) { events_.emplace_back(event); };
  }

  // A KOT of a running order on T1 with these lines, each one of.
  std::int64_t kot_with(std::int64_t kot_no, const std::vector<std::string_view>& lines) {
    const std::int64_t order = add_order({.table_id = t1_});
    const std::int64_t kot = add_kot(order, kot_no);
    for (const auto name : lines) add_kot_item(kot, name, 1);
    return kot;
  }

  // The list as the cashier reads it: one entry a line, "KOT #n" with its
  // lines still to print and their places, or "Bill no" with its order's
  // place, then why it waits, and "printing" while a press holds it; then
  // how many gave way.
  std::string shown() {
    const json list = json::parse(call("list_unprinted"));
    std::string out;
    for (const json& entry : list["entries"]) {
      if (entry["kind"] == "kot") {
        std::vector<std::string> names;
        for (const json& item : entry["kot"]["items"]) names.push_back(item["name"].get<std::string>());
        out += fmt::format("{} KOT #{} {} {}", entry["key"].get<std::string>(), entry["kot"]["kotNo"].get<int>(),
                           fmt::join(names, "+"), entry["lines"].dump());
      } else {
        const json& order = entry["order"];
        out += fmt::format("{} Bill {} {} {}", entry["key"].get<std::string>(),
                           order["billNo"].is_null() ? "-" : order["billNo"].get<std::string>(),
                           order["tableName"].is_null() ? "-" : order["tableName"].get<std::string>(),
                           order["status"].get<std::string>());
      }
      out += " " + entry["reason"].get<std::string>();
      if (!entry["said"].get<std::string>().empty()) out += " \"" + entry["said"].get<std::string>() + "\"";
      if (entry["printing"].get<bool>()) out += " printing";
      out += "\n";
    }
    return out + fmt::format("{} gave way", list["overflow"].get<int>());
  }

  std::string keep(const std::string& key, const json& lines = nullptr) {
    return call("keep_unprinted", json{{"key", key}, {"lines", lines}});
  }

  // Closes the program's database as the end of the program does, and opens
  // it again as the next start does, upgrade steps and the end of the last
  // run's prints all.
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
  std::vector<std::string> events_;
};

// What failed waits in the list, each KOT with only what the printer did
// not take, until it is printed or dismissed; a new failure of the same KOT
// or bill takes its entry's place. Every window is told of each change, and
// of nothing when nothing changed.
TEST_F(Unprinted, AFailedPrintWaitsUntilPrintedOrDismissed) {
  const std::int64_t kot11 = kot_with(11, {"Paneer Tikka", "Veg Crispy", "Sweet Lassi"});
  const std::int64_t kot12 = kot_with(12, {"Dal Tadka"});
  const std::int64_t paid = add_order({.table_id = t1_, .status = "paid", .bill_no = "LM0042"});
  const std::string k11 = fmt::format("kot:{}", kot11);
  const std::string k12 = fmt::format("kot:{}", kot12);
  const std::string bill = fmt::format("bill:{}", paid);

  // The kitchen station took Paneer Tikka; the bill printer refused the rest.
  EXPECT_EQ(keep(k11, {2, 1}), "null");
  EXPECT_EQ(keep(bill), "null");
  EXPECT_EQ(keep(k12), "null");
  EXPECT_EQ(shown(), fmt::format("{} KOT #11 Veg Crispy+Sweet Lassi [1,2] printer\n"
                                 "{} Bill LM0042 T1 paid printer\n"
                                 "{} KOT #12 Dal Tadka [0] printer\n"
                                 "0 gave way",
                                 k11, bill, k12));
  EXPECT_EQ(events_.size(), 3u);

  // KOT #11 fails whole another time: its entry, in its place, holds all of it.
  EXPECT_EQ(keep(k11, {0, 1, 2}), "null");
  EXPECT_EQ(call("drop_unprinted", json{{"key", bill}}), "null");
  EXPECT_EQ(shown(), fmt::format("{} KOT #11 Paneer Tikka+Veg Crispy+Sweet Lassi [0,1,2] printer\n"
                                 "{} KOT #12 Dal Tadka [0] printer\n"
                                 "0 gave way",
                                 k11, k12));
  EXPECT_EQ(call("drop_unprinted", json{{"key", k11}}), "null");
  EXPECT_EQ(call("drop_unprinted", json{{"key", k12}}), "null");
  EXPECT_EQ(shown(), "0 gave way");
  EXPECT_EQ(events_, std::vector<std::string>(7, std::string(kUnprintedChanged)));

  // Printed another way when nothing waited for it: nobody is told.
  EXPECT_EQ(call("drop_unprinted", json{{"key", bill}}), "null");
  EXPECT_EQ(events_.size(), 7u);
}

// A press holds its entry while it prints: another window's press prints
// nothing, and every window shows it as printing. A press that fails keeps
// what is left and why, and only the press's own report, naming its claim,
// ends it. One that never reports back lets go in time, and the entry says
// its print may not have printed; an entry dismissed meanwhile stays gone.
TEST_F(Unprinted, APressPrintsItsEntryOnce) {
  const std::int64_t kot11 = kot_with(11, {"Paneer Tikka", "Veg Crispy", "Sweet Lassi"});
  const std::string k11 = fmt::format("kot:{}", kot11);
  ASSERT_EQ(keep(k11), "null");

  const json claimed = json::parse(call("claim_unprinted", json{{"key", k11}}));
  EXPECT_EQ(claimed["key"], k11);
  EXPECT_EQ(claimed["kot"]["items"].size(), 3u);
  EXPECT_EQ(call("claim_unprinted", json{{"key", k11}}), "null");
  EXPECT_EQ(shown(),
            fmt::format("{} KOT #11 Paneer Tikka+Veg Crispy+Sweet Lassi [0,1,2] printer printing\n0 gave way", k11));

  // A report that names another claim changes nothing.
  EXPECT_EQ(call("release_unprinted",
                 json{{"key", k11}, {"claim", claimed["claim"].get<int>() + 1}, {"lines", {2}}, {"reason", "still"}}),
            "null");
  EXPECT_EQ(call("drop_unprinted", json{{"key", k11}, {"printed", true}, {"claim", 4242}}), "null");
  EXPECT_EQ(shown(),
            fmt::format("{} KOT #11 Paneer Tikka+Veg Crispy+Sweet Lassi [0,1,2] printer printing\n0 gave way", k11));
  // The stations took their part; the bill printer still refused Sweet Lassi.
  EXPECT_EQ(
      call("release_unprinted", json{{"key", k11}, {"claim", claimed["claim"]}, {"lines", {2}}, {"reason", "still"}}),
      "null");
  EXPECT_EQ(shown(), fmt::format("{} KOT #11 Sweet Lassi [2] still\n0 gave way", k11));

  // The program's own sentence is kept for a reason it alone can tell.
  const json said = json::parse(call("claim_unprinted", json{{"key", k11}}));
  EXPECT_EQ(call("release_unprinted", json{{"key", k11},
                                           {"claim", said["claim"]},
                                           {"lines", {2}},
                                           {"reason", "said"},
                                           {"said", "Order 7 was not found."}}),
            "null");
  EXPECT_EQ(shown(), fmt::format("{} KOT #11 Sweet Lassi [2] said \"Order 7 was not found.\"\n0 gave way", k11));

  // A window closed in the middle of its press: after the hold its entry says the print may not have printed,
  // and may be pressed again; a press of it the printer refuses leaves it so, part of it maybe on paper.
  const json lost = json::parse(call("claim_unprinted", json{{"key", k11}}));
  EXPECT_EQ(call("claim_unprinted", json{{"key", k11}}), "null");
  exec(fmt::format("UPDATE print_claims SET since = datetime('now','localtime','-{} seconds')",
                   kPrintingHoldSeconds + 1));
  const std::string unknown =
      fmt::format("{} KOT #11 Sweet Lassi [2] said \"{}\"\n0 gave way", k11, kPrintMayNotHavePrinted);
  EXPECT_EQ(shown(), unknown);
  EXPECT_EQ(call("release_unprinted", json{{"key", k11}, {"claim", lost["claim"]}, {"reason", "still"}}), "null");
  const json again = json::parse(call("claim_unprinted", json{{"key", k11}}));
  EXPECT_EQ(again["kot"]["items"].size(), 1u);
  EXPECT_EQ(again["lines"], json({2}));
  EXPECT_TRUE(again["mayBeOnPaper"].get<bool>());
  EXPECT_EQ(
      call("release_unprinted", json{{"key", k11}, {"claim", again["claim"]}, {"lines", {2}}, {"reason", "still"}}),
      "null");
  EXPECT_EQ(shown(), unknown);
  const json still_unknown = json::parse(call("claim_unprinted", json{{"key", k11}}));
  EXPECT_TRUE(still_unknown["mayBeOnPaper"].get<bool>());
  EXPECT_EQ(call("release_unprinted", json{{"key", k11}, {"claim", still_unknown["claim"]}, {"reason", "still"}}),
            "null");

  // Dismissed while a press was failing: the failure brings nothing back.
  const json last = json::parse(call("claim_unprinted", json{{"key", k11}}));
  ASSERT_EQ(call("drop_unprinted", json{{"key", k11}}), "null");
  const std::size_t told = events_.size();
  EXPECT_EQ(call("release_unprinted", json{{"key", k11}, {"claim", last["claim"]}, {"reason", "still"}}), "null");
  EXPECT_EQ(call("claim_unprinted", json{{"key", k11}}), "null");
  EXPECT_EQ(shown(), "0 gave way");
  EXPECT_EQ(events_.size(), told);
}

// A printer off all evening while phones keep sending: the list keeps the
// newest, counts the ones that gave way, and never lets go of one being
// printed; the count starts again once the cashier has seen it.
TEST_F(Unprinted, AFullListKeepsTheNewestAndCountsTheOnesThatGaveWay) {
  const std::int64_t order = add_order({.table_id = t1_});
  std::vector<std::string> keys;
  for (std::int64_t n = 1; n <= kMaxUnprinted + 2; ++n) {
    const std::int64_t kot = add_kot(order, n);
    add_kot_item(kot, "Dal Tadka", 1);
    keys.push_back(fmt::format("kot:{}", kot));
  }
  for (std::int64_t n = 0; n < kMaxUnprinted; ++n) ASSERT_EQ(keep(keys[n]), "null");
  ASSERT_NE(call("claim_unprinted", json{{"key", keys[0]}}), "null");
  ASSERT_EQ(keep(keys[kMaxUnprinted]), "null");
  ASSERT_EQ(keep(keys[kMaxUnprinted + 1]), "null");

  const json list = json::parse(call("list_unprinted"));
  ASSERT_EQ(list["entries"].size(), static_cast<std::size_t>(kMaxUnprinted));
  EXPECT_EQ(list["entries"][0]["key"], keys[0]);
  EXPECT_EQ(list["entries"][1]["key"], keys[3]);
  EXPECT_EQ(list["entries"].back()["key"], keys.back());
  EXPECT_EQ(list["overflow"], 2);
  EXPECT_EQ(number("SELECT COUNT(*) FROM unprinted_jobs"), kMaxUnprinted);

  EXPECT_EQ(call("dismiss_unprinted_overflow"), "null");
  EXPECT_EQ(json::parse(call("list_unprinted"))["overflow"], 0);
}

// A reload asks the program again; a restart or a power cut finds the list
// in the restaurant's database as the cashier left it: what was printed or
// dismissed stays gone, and a press's hold ends with the run that held it.
TEST_F(Unprinted, TheListSurvivesARestart) {
  const std::int64_t kot11 = kot_with(11, {"Paneer Tikka", "Sweet Lassi"});
  const std::int64_t kot12 = kot_with(12, {"Dal Tadka"});
  const std::int64_t paid = add_order({.table_id = t1_, .status = "paid", .bill_no = "LM0042"});
  const std::string k11 = fmt::format("kot:{}", kot11);
  const std::string bill = fmt::format("bill:{}", paid);
  ASSERT_EQ(keep(k11, {1}), "null");
  ASSERT_EQ(keep(fmt::format("kot:{}", kot12)), "null");
  ASSERT_EQ(keep(bill), "null");
  ASSERT_EQ(call("drop_unprinted", json{{"key", fmt::format("kot:{}", kot12)}}), "null");
  ASSERT_NE(call("claim_unprinted", json{{"key", bill}}), "null");
  EXPECT_EQ(shown(),
            fmt::format("{} KOT #11 Sweet Lassi [1] printer\n{} Bill LM0042 T1 paid printer printing\n0 gave way", k11,
                        bill));

  restart();
  EXPECT_EQ(shown(),
            fmt::format("{} KOT #11 Sweet Lassi [1] printer\n{} Bill LM0042 T1 paid printer\n0 gave way", k11, bill));
  EXPECT_EQ(call("claim_unprinted", json{{"key", k11}}).substr(0, 8), R"({"key":")");
}

// What names no KOT, bill or line of it is refused, and the list stays as it was.
TEST_F(Unprinted, WhatNamesNothingIsRefused) {
  const std::int64_t kot11 = kot_with(11, {"Paneer Tikka", "Sweet Lassi"});
  const std::string k11 = fmt::format("kot:{}", kot11);
  ASSERT_EQ(keep(k11), "null");
  const std::string before = shown();
  struct Case {
    const char* command;
    json args;
    std::string want;
  };
  const Case cases[] = {
      {"keep_unprinted", {{"key", "kot:4242"}}, "error: KOT 4242 was not found."},
      {"keep_unprinted", {{"key", "bill:4242"}}, "error: Order 4242 was not found."},
      {"keep_unprinted",
       {{"key", k11}, {"lines", {2}}},
       fmt::format("error: KOT {} has 2 lines: it has none at place 2.", kot11)},
      {"keep_unprinted",
       {{"key", k11}, {"lines", {-1}}},
       fmt::format("error: KOT {} has 2 lines: it has none at place -1.", kot11)},
      {"keep_unprinted", {{"key", "table:5"}}, "error: \"table:5\" names no KOT or bill."},
      {"keep_unprinted", {{"key", "kot:"}}, "error: \"kot:\" names no KOT or bill."},
      {"keep_unprinted", {{"key", "kot:+5"}}, "error: \"kot:+5\" names no KOT or bill."},
      {"keep_unprinted", {{"key", "kot:0"}}, "error: \"kot:0\" names no KOT or bill."},
      {"keep_unprinted",
       {{"key", "bill:99999999999999999999"}},
       "error: \"bill:99999999999999999999\" names no KOT or bill."},
      {"release_unprinted",
       {{"key", k11}, {"claim", 1}, {"reason", "lost"}},
       "error: Why a print is waiting must be printer, still, changed, closed or said."},
      {"release_unprinted",
       {{"key", k11}, {"claim", 1}, {"lines", {7}}, {"reason", "still"}},
       fmt::format("error: KOT {} has 2 lines: it has none at place 7.", kot11)},
      {"claim_unprinted", {{"key", "bill"}}, "error: \"bill\" names no KOT or bill."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.dump());
    EXPECT_EQ(call(c.command, c.args), c.want);
  }
  EXPECT_EQ(shown(), before);
}

// A KOT that did not print, pressed in the alerts later, prints what the
// bills want of its lines still to print, at the table where those bills sit
// now; when nothing of it is wanted any more, the press prints nothing and
// its entry leaves with why. A take-back or a cancel's own ticket of dishes
// the kitchen never had on paper prints nothing at once, and never waits in
// the alerts.
TEST_F(Unprinted, AKotPrintedLatePrintsWhatTheKitchenStillWants) {
  using namespace testing::evening;
  struct Case {
    const char* what;
    std::vector<std::int64_t> still;  // KOT #1's lines still to print (none: all)
    std::vector<Step> steps;          // after KOT #1 failed; every KOT they make fails too
    std::vector<std::string> want;    // each KOT pressed in turn, in the alerts' order
  };
  const Case cases[] = {
      {"cancelled", {}, {cancel("A")}, {"KOT #1: nothing, cancelled"}},
      {"moved to N3, then cancelled", {}, {move("A", "N3"), cancel("A")}, {"KOT #1: nothing, cancelled"}},
      {"moved to N3", {}, {move("A", "N3")}, {"KOT #1: KOT #1 new at N3: 1 Paneer Tikka, 1 Dal Tadka [0,1]"}},
      {"served since", {}, {status(1, "served")}, {"KOT #1: nothing, served"}},
      {"sent more than twelve hours ago", {}, {sent_ago(1, "-13 hours")}, {"KOT #1: nothing, old"}},
      {"the Dal Tadka split off to a bill at the same table, the first bill cancelled",
       {},
       {split("A", "B", {{"Dal Tadka", 1}}), cancel("A")},
       {"KOT #1: KOT #1 new at T5: 1 Dal Tadka [1]"}},
      {"the Dal Tadka split off and moved to G2 with its bill, the first bill cancelled",
       {},
       {split("A", "B", {{"Dal Tadka", 1}}), cancel("A"), move("B", "G2")},
       {"KOT #1: KOT #1 new at G2: 1 Dal Tadka [1]"}},
      {"the station took the Paneer Tikka; the Dal Tadka taken back",
       {1},
       {set("A", "Dal Tadka", 0), kot("A")},
       {"KOT #1: nothing, taken_back"}},
      {"the station took the Paneer Tikka; it is split off, the first bill cancelled",
       {1},
       {split("A", "B", {{"Paneer Tikka", 1}}), cancel("A")},
       {"KOT #1: nothing, cancelled"}},
      // The Paneer Tikka the station printed is on paper: taking it back
      // prints, the Dal Tadka still to print does not.
      {"the station took the Paneer Tikka; everything taken back",
       {1},
       {set("A", "Dal Tadka", 0), set("A", "Paneer Tikka", 0), kot("A")},
       {"KOT #1: nothing, taken_back", "KOT #2: KOT #2 new at T5: -1 Paneer Tikka [0]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    exec(
        "DELETE FROM unprinted_jobs; DELETE FROM kot_paper; DELETE FROM kot_items; DELETE FROM kots; "
        "DELETE FROM order_items; DELETE FROM orders");
    {
      auto locked = state().lock();
      Evening evening(locked.db());
      ASSERT_TRUE(evening.order("A", "T5", {{"Paneer Tikka", 1}, {"Dal Tadka", 1}}));
      ASSERT_TRUE(evening.kot("A"));
      // Printed at once, the bill printer taking none of it, or only the station's part.
      const auto fails = [&](std::int64_t kot_id, const std::vector<std::int64_t>& unprinted) {
        const json claimed = json::parse(claim_kot_print(locked.db(), kot_id, PrintWhen::Asked).value().answer.text);
        if (claimed.contains("kot")) {
          ASSERT_TRUE(report_kot_print(locked.db(), kot_id, claimed["claim"], unprinted));
        }
      };
      fails(evening.kot_id(1).value(), c.still);
      for (const auto& step : c.steps) {
        const auto done = step(evening);
        ASSERT_TRUE(done) << done.error();
      }
      std::vector<std::int64_t> later;
      for (auto stmt = locked->prepare("SELECT id FROM kots WHERE kot_no > 1 ORDER BY id");
           stmt && stmt->step().value();) {
        later.push_back(stmt->get_int64(0).value());
      }
      for (const std::int64_t kot_id : later) fails(kot_id, {});
    }
    std::vector<std::string> pressed;
    const json alerts = json::parse(call("list_unprinted"));
    for (const json& entry : alerts["entries"]) {
      const json answer = json::parse(call("claim_unprinted", json{{"key", entry["key"]}}));
      std::string printed;
      if (answer.contains("unwanted")) {
        printed =
            fmt::format("KOT #{}: nothing, {}", answer["kotNo"].get<int>(), answer["unwanted"].get<std::string>());
        if (!answer["changed"].empty()) printed += " " + answer["changed"].dump();
      } else {
        printed = fmt::format("KOT #{}: {} {}", answer["kot"]["kotNo"].get<int>(),
                              testing::ticket_text(testing::kot_from_json(answer["kot"])), answer["lines"].dump());
        EXPECT_EQ(call("drop_unprinted", json{{"key", entry["key"]}, {"printed", true}, {"claim", answer["claim"]}}),
                  "null");
      }
      pressed.push_back(printed);
    }
    EXPECT_EQ(pressed, c.want);
    // Printed or let go: nothing waits.
    EXPECT_EQ(shown(), "0 gave way");
  }
}

// A printer that took a KOT whole and then reset the connection, or took
// part of it before it stopped, may have put part of it on the kitchen's
// paper. The print is not counted printed: it waits in the alerts saying so,
// its lines neither on paper nor off it. Printed from there, the slip says
// part of it may have printed; dismissed, the kitchen has it, so a dish taken
// back later prints its CANCEL. A print the printer refused, nothing of it
// taken, stays as it was: printed late, and off paper when dismissed.
TEST_F(Unprinted, APrintThePrinterMayHoldPartOfWaitsUntilPrintedOrDismissed) {
  using namespace testing::evening;
  struct Case {
    const char* what;
    const char* end;  // the printer's cause; none: it refused the KOT
    bool print;       // pressed Print in the alerts; else Dismiss
    std::string want;
  };
  const std::string reset = fmt::format("said \"{}\"", kPrinterDroppedIt);
  const std::string part = fmt::format("said \"{}\"", kPrinterTookPart);
  const Case cases[] = {
      {"reset, then printed", "printer_reset", true,
       reset + "; pressed, part may be on paper: KOT #1 new at T5: 1 Paneer Tikka, 1 Dal Tadka; reprint: paper; "
               "taken back: KOT #2 new at T5: -1 Paneer Tikka"},
      {"reset, then dismissed", "printer_reset", false,
       reset + "; reprint: paper; taken back: KOT #2 new at T5: -1 Paneer Tikka"},
      {"part taken, then printed", "printer_took_part", true,
       part + "; pressed, part may be on paper: KOT #1 new at T5: 1 Paneer Tikka, 1 Dal Tadka; reprint: paper; "
              "taken back: KOT #2 new at T5: -1 Paneer Tikka"},
      {"part taken, then dismissed", "printer_took_part", false,
       part + "; reprint: paper; taken back: KOT #2 new at T5: -1 Paneer Tikka"},
      {"refused, then printed", nullptr, true,
       "printer; pressed, never on paper: KOT #1 new at T5: 1 Paneer Tikka, 1 Dal Tadka; reprint: paper; taken "
       "back: KOT #2 new at T5: -1 Paneer Tikka"},
      {"refused, then dismissed", nullptr, false, "printer; reprint: claimed; taken back: nothing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    exec(
        "DELETE FROM unprinted_jobs; DELETE FROM print_claims; DELETE FROM kot_paper; DELETE FROM kot_takebacks; "
        "DELETE FROM kot_items; DELETE FROM kots; DELETE FROM order_items; DELETE FROM orders");
    std::int64_t kot_id = 0;
    std::optional<Evening> evening;  // on the one writer, under a lock of each step's own
    {
      auto locked = state().lock();
      evening.emplace(locked.db());
      ASSERT_TRUE(evening->order("A", "T5", {{"Paneer Tikka", 1}, {"Dal Tadka", 1}}));
      ASSERT_TRUE(evening->kot("A"));
      kot_id = evening->kot_id(1).value();
    }
    const json claimed = json::parse(call("claim_kot_print", json{{"kotId", kot_id}, {"when", "asked"}}));
    json report = {{"kotId", kot_id}, {"claim", claimed["claim"]}, {"unprinted", {0, 1}}};
    if (c.end) {
      report["unsure"] = {0, 1};
      report["end"] = c.end;
    }
    ASSERT_EQ(call("report_kot_print", report), "null");
    const json entry = json::parse(call("list_unprinted"))["entries"].at(0);
    std::string got = entry["reason"].get<std::string>();
    if (!entry["said"].get<std::string>().empty()) got += " \"" + entry["said"].get<std::string>() + "\"";

    const std::string key = entry["key"];
    if (c.print) {
      const json pressed = json::parse(call("claim_unprinted", json{{"key", key}}));
      got += fmt::format("; pressed, {}: {}",
                         pressed["mayBeOnPaper"].get<bool>() ? "part may be on paper" : "never on paper",
                         testing::ticket_text(testing::kot_from_json(pressed["kot"])));
      ASSERT_EQ(call("drop_unprinted", json{{"key", key}, {"printed", true}, {"claim", pressed["claim"]}}), "null");
    } else {
      ASSERT_EQ(call("drop_unprinted", json{{"key", key}}), "null");
    }
    const json reprint = json::parse(call("reprint_kot", json{{"kotId", kot_id}}));
    got += "; reprint: " + reprint["kind"].get<std::string>();
    if (reprint.contains("claim")) {
      ASSERT_EQ(call("report_kot_print", json{{"kotId", kot_id}, {"claim", reprint["claim"]}, {"unprinted", {0, 1}}}),
                "null");
      ASSERT_EQ(call("drop_unprinted", json{{"key", key}}), "null");
    }
    std::int64_t takeback = 0;
    {
      auto locked = state().lock();
      ASSERT_TRUE(set("A", "Paneer Tikka", 0)(*evening));
      ASSERT_TRUE(kot("A")(*evening));
      takeback = evening->kot_id(2).value();
    }
    const json cancel_slip = json::parse(call("claim_kot_print", json{{"kotId", takeback}, {"when", "asked"}}));
    got += "; taken back: " + (cancel_slip.contains("kot")
                                   ? testing::ticket_text(testing::kot_from_json(cancel_slip["kot"]))
                                   : std::string("nothing"));
    EXPECT_EQ(got, c.want);
  }
}

// A restart finds a print a printer may hold part of waiting as it was: its
// sentence, the lines the printer may hold part of, and those it never got.
TEST_F(Unprinted, APrintInDoubtWaitsAsItWasThroughARestart) {
  std::int64_t kot_id = 0;
  {
    auto locked = state().lock();
    Evening evening(locked.db());
    ASSERT_TRUE(evening.order("A", "T5", {{"Paneer Tikka", 1}, {"Dal Tadka", 1}}));
    ASSERT_TRUE(evening.kot("A"));
    kot_id = evening.kot_id(1).value();
  }
  const json claimed = json::parse(call("claim_kot_print", json{{"kotId", kot_id}, {"when", "asked"}}));
  // The printer took part of the Paneer Tikka's group and stopped; the Dal Tadka's never left.
  ASSERT_EQ(call("report_kot_print", json{{"kotId", kot_id},
                                          {"claim", claimed["claim"]},
                                          {"unprinted", {0, 1}},
                                          {"unsure", {0}},
                                          {"end", "printer_took_part"}}),
            "null");
  const std::string before = shown();
  EXPECT_EQ(before, fmt::format("kot:{} KOT #1 Paneer Tikka+Dal Tadka [0,1] said \"{}\"\n0 gave way", kot_id,
                                kPrinterTookPart));
  restart();
  EXPECT_EQ(shown(), before);
  const json pressed = json::parse(call("claim_unprinted", json{{"key", fmt::format("kot:{}", kot_id)}}));
  EXPECT_TRUE(pressed["mayBeOnPaper"].get<bool>());
  EXPECT_EQ(pressed["lines"], json({0, 1}));
}

// What names no way a printer may have printed part of a KOT is refused
// before anything changes; a doubt without places is none.
TEST_F(Unprinted, ADoubtIsReadByTheCausesName) {
  struct Case {
    std::optional<std::vector<std::int64_t>> unsure;
    std::optional<std::string> end;
    std::string want;
  } cases[] = {
      {std::vector<std::int64_t>{0}, "printer_reset", "printer_reset [0]"},
      {std::vector<std::int64_t>{1, 2}, "printer_took_part", "printer_took_part [1,2]"},
      {std::nullopt, "printer_reset", "none"},
      {std::vector<std::int64_t>{}, std::nullopt, "none"},
      {std::vector<std::int64_t>{0}, std::nullopt, "\"\" names no way a printer may have printed part of a KOT."},
      {std::vector<std::int64_t>{0}, "disk_full",
       "\"disk_full\" names no way a printer may have printed part of a KOT."},
  };
  for (const auto& c : cases) {
    const auto doubt = read_print_doubt(c.unsure, c.end);
    std::string got;
    if (!doubt) {
      got = doubt.error().text;
      EXPECT_EQ(doubt.error().kind, base::ErrorKind::Input);
    } else if (doubt->places.empty()) {
      got = "none";
    } else {
      got = fmt::format("{} {}", base::cause_name(doubt->end),
                        json(std::vector<std::int64_t>(doubt->places.begin(), doubt->places.end())).dump());
    }
    EXPECT_EQ(got, c.want);
  }
}

}  // namespace
}  // namespace orders
