// What a start finds on its way to paper: the claims of the run before,
// whose windows are gone, and the prints a release before the claims left
// on their way (it kept their holds beside each route). Each KOT of them
// waits in the alerts, saying it may not have printed, with no claim: what
// went stays on its way until the cashier decides (printed, it never
// reached the kitchen; dismissed, it did). A bill's press lets go of its
// entry.

#include "orders/print_claims.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "orders/kot_print.h"
#include "orders/kot_test_support.h"
#include "orders/unprinted.h"
#include "orders/unprinted_commands.h"

namespace orders {
namespace {

class PrintClaims : public testing::KotDb {
 protected:
  void SetUp() override {
    KotDb::SetUp();
    dispatcher_.add(unprinted_commands());
    t1_ = add_table(add_area("AC Hall"), "T1");
  }

  // KOT #1 of a Paneer Tikka and a Dal Tadka, sent `age` ago; its id.
  std::int64_t sent(std::string_view age = "+0 seconds") {
    const std::int64_t kot = add_kot(add_order({.table_id = t1_}), 1, age);
    add_kot_item(kot, "Paneer Tikka", 1);
    add_kot_item(kot, "Dal Tadka", 2);
    return kot;
  }

  // Its lines on their way to paper as a release before the claims left
  // them: with the time they went, and no claim.
  void left_on_its_way(std::int64_t kot) {
    exec(
        fmt::format("INSERT INTO kot_paper (kot_item_id, printing_qty, printing_since) SELECT id, qty, "
                    "datetime('now','localtime','-30 seconds') FROM kot_items WHERE kot_id = {}",
                    kot));
  }

  // What the next window finds: the alerts, what waits for a window, the
  // KOT lines on their way and the claims.
  std::string found() {
    std::vector<std::string> alerts;
    const nlohmann::json list = nlohmann::json::parse(call("list_unprinted"));
    for (const auto& entry : list["entries"]) {
      const std::string said = entry["said"];
      const std::string what = entry["kind"] == "kot" ? fmt::format("KOT #{}", entry["kot"]["kotNo"].get<int>())
                                                      : fmt::format("bill {}", entry["order"]["id"].get<int>());
      alerts.push_back(fmt::format("{} {} {}{}", what, entry.value("lines", nlohmann::json::array()).dump(),
                                   said == kPrintMayNotHavePrinted ? "may not have printed" : entry["reason"],
                                   entry["printing"].get<bool>() ? " printing" : ""));
    }
    return fmt::format("alerts: {}; waiting for a window: {}; on its way: {}; claims: {}",
                       alerts.empty() ? "none" : fmt::format("{}", fmt::join(alerts, ", ")),
                       number("SELECT COUNT(*) FROM phone_kot_prints"),
                       number("SELECT COUNT(*) FROM kot_paper WHERE printing_qty IS NOT NULL"),
                       number("SELECT COUNT(*) FROM print_claims"));
  }

  std::int64_t t1_ = 0;
};

TEST_F(PrintClaims, AStartPutsEveryKotLeftOnItsWayBeforeTheCashier) {
  struct Case {
    const char* what;
    std::function<void(std::int64_t kot)> left;
    std::string age;
    std::string found;
  };
  const auto keep = [this](std::int64_t kot, std::string_view lines) {
    exec(fmt::format("INSERT INTO unprinted_jobs (kot_id, lines) VALUES ({}, '{}')", kot, lines));
  };
  const Case cases[] = {
      {"printed at once under a claim of the run before",
       [this](std::int64_t kot) {
         auto locked = state().lock();
         ASSERT_TRUE(claim_kot_print(locked.db(), kot, PrintWhen::Asked));
       },
       "+0 seconds", "alerts: KOT #1 [0,1] may not have printed; waiting for a window: 0; on its way: 2; claims: 0"},
      {"printed at once by a release before the claims", [this](std::int64_t kot) { left_on_its_way(kot); },
       "+0 seconds", "alerts: KOT #1 [0,1] may not have printed; waiting for a window: 0; on its way: 2; claims: 0"},
      {"its second line pressed in the alerts by a release before the claims",
       [&](std::int64_t kot) {
         keep(kot, "[1]");
         exec("UPDATE unprinted_jobs SET printing_since = datetime('now','localtime')");
         exec(fmt::format("INSERT INTO kot_paper (kot_item_id, qty) SELECT MIN(id), 1 FROM kot_items WHERE kot_id = {}",
                          kot));
         exec(fmt::format(
             "INSERT INTO kot_paper (kot_item_id, printing_qty) SELECT MAX(id), 2 FROM kot_items WHERE kot_id = {}",
             kot));
       },
       "+0 seconds", "alerts: KOT #1 [1] may not have printed; waiting for a window: 0; on its way: 1; claims: 0"},
      {"a waiter's KOT a window of a release before the claims was printing",
       [this](std::int64_t kot) {
         exec(fmt::format(
             "INSERT INTO phone_kot_prints (kot_id, printing_since) VALUES ({}, datetime('now','localtime'))", kot));
         left_on_its_way(kot);
       },
       "+0 seconds", "alerts: KOT #1 [0,1] may not have printed; waiting for a window: 0; on its way: 2; claims: 0"},
      {"a waiter's KOT waiting, never taken: it waits on",
       [this](std::int64_t kot) { exec(fmt::format("INSERT INTO phone_kot_prints (kot_id) VALUES ({})", kot)); },
       "+0 seconds", "alerts: none; waiting for a window: 1; on its way: 0; claims: 0"},
      {"sent thirteen hours ago: no kitchen cooks it now, and it is let go",
       [this](std::int64_t kot) { left_on_its_way(kot); }, "-13 hours",
       "alerts: none; waiting for a window: 0; on its way: 0; claims: 0"},
      {"in the alerts, its press never begun: it stays as it was", [&](std::int64_t kot) { keep(kot, "[]"); },
       "+0 seconds", "alerts: KOT #1 [0,1] printer; waiting for a window: 0; on its way: 0; claims: 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exec(
        "DELETE FROM print_claims; DELETE FROM unprinted_jobs; DELETE FROM phone_kot_prints; DELETE FROM kot_paper; "
        "DELETE FROM kot_holdings; DELETE FROM kot_items; DELETE FROM kots; DELETE FROM order_items; "
        "DELETE FROM orders");
    const std::int64_t kot = sent(c.age);
    c.left(kot);
    {
      auto locked = state().lock();
      ASSERT_TRUE(end_prints_of_last_run(locked.db()));
    }
    EXPECT_EQ(found(), c.found);
  }
}

// A bill pressed in the alerts when the program stopped: its entry waits
// unpressed, for any window to print.
TEST_F(PrintClaims, AStartLetsGoOfABillsPress) {
  const std::int64_t paid = add_order({.table_id = t1_, .status = "paid", .bill_no = "LM0042"});
  ASSERT_EQ(call("keep_unprinted", nlohmann::json{{"key", fmt::format("bill:{}", paid)}}), "null");
  ASSERT_NE(call("claim_unprinted", nlohmann::json{{"key", fmt::format("bill:{}", paid)}}), "null");
  EXPECT_EQ(found(), fmt::format("alerts: bill {} [] printer printing; waiting for a window: 0; on its way: 0; "
                                 "claims: 1",
                                 paid));
  {
    auto locked = state().lock();
    ASSERT_TRUE(end_prints_of_last_run(locked.db()));
  }
  EXPECT_EQ(found(),
            fmt::format("alerts: bill {} [] printer; waiting for a window: 0; on its way: 0; claims: 0", paid));
}

}  // namespace
}  // namespace orders
