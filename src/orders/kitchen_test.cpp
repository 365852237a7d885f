#include "orders/kitchen.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "orders/bills.h"
#include "orders/kot_test_support.h"
#include "orders/load.h"
#include "orders/rearrange.h"
#include "orders/save.h"
#include "orders/unprinted.h"

namespace orders {
namespace {

using testing::KotDb;
using testing::OrderRow;

class Kitchen : public KotDb {
 protected:
  // Ids of the KOTs the kitchen screens show, in their order.
  std::vector<std::int64_t> kitchen_ids() {
    auto locked = state().lock();
    auto kitchen = list_kitchen(locked.db());
    EXPECT_TRUE(kitchen) << kitchen.error();
    std::vector<std::int64_t> ids;
    if (kitchen) {
      for (const auto& kot : kitchen->kots) ids.push_back(kot.id);
    }
    return ids;
  }
  std::string set_status(std::int64_t kot_id, std::string_view status) {
    return call("set_kot_status", nlohmann::json{{"kotId", kot_id}, {"status", status}}.dump());
  }
};

TEST_F(Kitchen, ListsOnlyOpenKotsOfLiveOrdersFromTheLastTwelveHours) {
  const auto running = add_order();
  const auto paid = add_order({.status = "paid"});
  const auto printed = add_order({.status = "printed"});
  const auto cancelled = add_order({.status = "cancelled"});
  const auto merged = add_order({.status = "merged"});

  const auto preparing = add_kot(running, 1, "-2 hours", "preparing");
  const auto fresh = add_kot(running, 2);
  const auto old = add_kot(running, 3, "-13 hours");
  const auto late = add_kot(running, 4, "-721 minutes", "ready");  // twelve hours and one minute
  const auto served = add_kot(running, 5, "+0 seconds", "served");
  const auto unserved_of_paid = add_kot(paid, 6, "-1 hours", "ready");
  const auto of_printed = add_kot(printed, 7);
  const auto of_cancelled = add_kot(cancelled, 8);
  const auto of_merged = add_kot(merged, 9);
  for (const auto kot : {preparing, fresh, old, late, served, unserved_of_paid, of_printed, of_cancelled, of_merged}) {
    add_kot_item(kot, "Dal Tadka", 1);
  }

  EXPECT_EQ(kitchen_ids(), (std::vector<std::int64_t>{preparing, fresh, unserved_of_paid, of_printed}));
}

TEST_F(Kitchen, AKotExactlyTwelveHoursOldIsStillListed) {
  const auto order = add_order();
  // The cut-off moves with the clock: retry when a second ticks over between
  // writing the KOT and reading the list.
  for (int attempt = 0; attempt < 5; ++attempt) {
    exec("DELETE FROM kots");
    const auto before = rows("SELECT datetime('now','localtime')");
    const auto kot = add_kot(order, 1, "-12 hours");
    add_kot_item(kot, "Dal Tadka", 1);
    const auto listed = kitchen_ids();
    if (rows("SELECT datetime('now','localtime')") != before) continue;
    EXPECT_EQ(listed, std::vector<std::int64_t>{kot});
    return;
  }
  FAIL() << "the clock kept moving";
}

TEST_F(Kitchen, MergedKotsShowUnderTheReceivingOrder) {
  const auto area = add_area("Hall");
  const auto t1 = add_table(area, "T1");
  const auto t2 = add_table(area, "T2");
  const auto from = add_order({.table_id = t1});
  const auto into = add_order({.table_id = t2, .waiter_id = add_user("Meena")});
  const auto kot = add_kot(from, 4);
  add_kot_item(kot, "Naan", 2);
  // What merging does to the orders, their lines and their KOTs.
  exec(fmt::format("UPDATE order_items SET order_id = {} WHERE order_id = {}", into, from));
  exec(fmt::format("UPDATE kots SET order_id = {} WHERE order_id = {}", into, from));
  exec(fmt::format("UPDATE orders SET status = 'merged' WHERE id = {}", from));

  const auto created_at = rows("SELECT created_at FROM kots WHERE id = ?1", kot);
  EXPECT_EQ(
      call("kds_list"),
      fmt::format(
          R"({{"kots":[{{"id":{},"kotNo":4,"orderId":{},"orderType":"dine_in","tableName":"T2",)"
          R"("waiterName":"Meena","status":"new","createdAt":"{}",)"
          R"("items":[{{"name":"Naan","qty":2,"note":"","printerId":null}}],"cancelsOrder":false,"takenBackFrom":[]}}],)"
          R"("more":0}})",
          kot, into, created_at));
}

TEST_F(Kitchen, AnEmptyKitchenIsAnEmptyList) { EXPECT_EQ(call("kds_list"), R"({"kots":[],"more":0})"); }

TEST_F(Kitchen, TheKitchenListDoesNotDependOnTheKotSwitch) {
  exec("UPDATE settings SET value = '0' WHERE key = 'kot_enabled'");
  const auto kot = add_kot(add_order(), 1);
  add_kot_item(kot, "Dal Tadka", 1);
  const auto listed = nlohmann::json::parse(call("kds_list")).at("kots");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].at("id"), kot);
}

TEST_F(Kitchen, StatusWords) {
  const auto kot = add_kot(add_order(), 1, "+0 seconds", "preparing");
  struct Case {
    const char* status;
    const char* want_answer;
    const char* want_stored;
  };
  const Case cases[] = {
      {"new", "null", "new"},
      {"ready", "null", "ready"},
      {"served", "null", "served"},
      {"preparing", "null", "preparing"},
      {"Ready", "error: Unknown KOT status.", "preparing"},
      {" ready", "error: Unknown KOT status.", "preparing"},
      {"done", "error: Unknown KOT status.", "preparing"},
      {"", "error: Unknown KOT status.", "preparing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(set_status(kot, c.status), c.want_answer);
    EXPECT_EQ(rows("SELECT status FROM kots WHERE id = ?1", kot), c.want_stored);
  }
  // An id that names no KOT changes nothing and is not an error.
  EXPECT_EQ(set_status(kot + 100, "served"), "null");
}

TEST_F(Kitchen, ReadyStampsTheTimeAndOtherStatesKeepIt) {
  const auto kot = add_kot(add_order(), 1);
  add_kot_item(kot, "Dal Tadka", 1);
  EXPECT_EQ(rows("SELECT ready_at FROM kots WHERE id = ?1", kot), "NULL");

  EXPECT_EQ(set_status(kot, "ready"), "null");
  EXPECT_EQ(rows("SELECT ready_at >= datetime('now','localtime','-5 seconds') FROM kots WHERE id = ?1", kot), "1");

  // Ready again moves the stamp to the second time.
  exec(fmt::format("UPDATE kots SET ready_at = '2000-01-01 00:00:00' WHERE id = {}", kot));
  EXPECT_EQ(set_status(kot, "ready"), "null");
  const auto stamped = rows("SELECT ready_at FROM kots WHERE id = ?1", kot);
  EXPECT_NE(stamped, "2000-01-01 00:00:00");

  for (const char* later : {"preparing", "served", "new"}) {
    EXPECT_EQ(set_status(kot, later), "null");
    EXPECT_EQ(rows("SELECT ready_at FROM kots WHERE id = ?1", kot), stamped) << later;
  }
  // Served leaves the kitchen list; set back to new it returns.
  EXPECT_EQ(set_status(kot, "served"), "null");
  EXPECT_EQ(kitchen_ids(), std::vector<std::int64_t>{});
  EXPECT_EQ(set_status(kot, "new"), "null");
  EXPECT_EQ(kitchen_ids(), std::vector<std::int64_t>{kot});
}

TEST_F(Kitchen, ListKotsShowsEveryKotOfTheOrder) {
  const auto order = add_order({.status = "paid"});
  const auto first = add_kot(order, 7, "-1 day", "served");
  add_kot_item(first, "Dal", 3);
  const auto second = add_kot(order, 2, "-2 hours", "served");
  add_kot_item(second, "Dal", -2);
  add_kot_item(second, "Jeera Rice", 1);
  add_kot(add_order(), 3);  // another order's

  const auto answer = call("list_kots", fmt::format(R"({{"orderId":{}}})", order));
  const auto first_at = rows("SELECT created_at FROM kots WHERE id = ?1", first);
  const auto second_at = rows("SELECT created_at FROM kots WHERE id = ?1", second);
  EXPECT_EQ(
      answer,
      fmt::format(
          R"([{{"id":{},"kotNo":7,"orderId":{},"orderType":"dine_in","tableName":null,)"
          R"("waiterName":null,"status":"served","createdAt":"{}","items":[)"
          R"({{"name":"Dal","qty":3,"note":"","printerId":null}}],"cancelsOrder":false,"takenBackFrom":[]}},)"
          R"({{"id":{},"kotNo":2,"orderId":{},"orderType":"dine_in","tableName":null,)"
          R"("waiterName":null,"status":"served","createdAt":"{}","items":[)"
          R"({{"name":"Dal","qty":-2,"note":"","printerId":null}},)"
          R"({{"name":"Jeera Rice","qty":1,"note":"","printerId":null}}],"cancelsOrder":false,"takenBackFrom":[]}}])",
          first, order, first_at, second, order, second_at));
  EXPECT_EQ(call("list_kots", R"({"orderId":424242})"), "error: Order 424242 was not found.");
}

// A screen has room for so many tickets: the oldest are shown whole, and the
// rest are counted as waiting, as the header counts them all.
TEST_F(Kitchen, AScreenShowsTheOldestTicketsWholeAndCountsTheRest) {
  // A ticket of `lines` dishes, each held by its own line of the order.
  const auto ticket = [&](std::int64_t order, std::int64_t kot_no, std::int64_t lines) {
    const auto kot = add_kot(order, kot_no);
    exec(fmt::format(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {2}) "
        "INSERT INTO order_items (order_id, name, price, tax_rate, qty, kot_qty) "
        "SELECT {0}, 'Dish ' || {1} || '.' || i, 100, 5, 1, 1 FROM n;"
        "INSERT INTO kot_items (kot_id, name, qty) SELECT {1}, name, 1 FROM order_items "
        "WHERE order_id = {0} AND name LIKE 'Dish ' || {1} || '.%';"
        "INSERT INTO kot_holdings (kot_item_id, order_item_id, qty) SELECT ki.id, oi.id, 1 FROM kot_items ki "
        "JOIN order_items oi ON oi.name = ki.name AND oi.order_id = {0} WHERE ki.kot_id = {1};",
        order, kot, lines));
    return kot;
  };
  struct Case {
    const char* what;
    std::vector<std::int64_t> lines;  // of each ticket, oldest first
    std::size_t shown;
  };
  const Case cases[] = {
      {"one ticket more than a screen holds", std::vector<std::int64_t>(kKitchenListTickets + 1, 1),
       kKitchenListTickets},
      {"tickets of 500 dishes: three fill the lines, the fourth waits, and so does the small one after it",
       {500, 500, 500, 500, 1},
       3},
      {"a ticket is never cut: one that would pass the lines waits whole", {499, 1002, 1}, 1},
      {"the oldest ticket is always shown", {1600, 1}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    exec("DELETE FROM kot_items; DELETE FROM kots; DELETE FROM order_items; DELETE FROM orders");
    const auto order = add_order();
    std::vector<std::int64_t> kots;
    for (std::size_t i = 0; i < c.lines.size(); ++i) kots.push_back(ticket(order, std::ssize(kots) + 1, c.lines[i]));
    auto locked = state().lock();
    auto kitchen = list_kitchen(locked.db());
    ASSERT_TRUE(kitchen) << kitchen.error();
    std::vector<std::int64_t> shown;
    for (const auto& kot : kitchen->kots) shown.push_back(kot.id);
    EXPECT_EQ(shown, std::vector<std::int64_t>(kots.begin(), kots.begin() + static_cast<std::ptrdiff_t>(c.shown)));
    EXPECT_EQ(kitchen->more, std::ssize(kots) - std::ssize(shown));
    for (std::size_t i = 0; i < kitchen->kots.size(); ++i) {
      EXPECT_EQ(std::ssize(kitchen->kots[i].items), c.lines[i]);
    }
    EXPECT_EQ(count_kitchen_work(locked.db()).value().fresh, std::ssize(kots));
  }
}

// The list finds a ticket's dishes among the holdings of the lines written
// from its first line to its last, as a KOT writes them, one after another;
// a ticket whose lines were written between another's is still judged by its
// own lines alone.
TEST_F(Kitchen, TicketsWhoseLinesInterleaveAreEachJudgedByTheirOwn) {
  struct Case {
    const char* what;
    bool first_held;
    bool second_held;
  };
  const Case cases[] = {
      {"both held", true, true},
      {"the first's dishes taken back: the second's held line sits between its lines", false, true},
      {"the second's dish taken back", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    exec("DELETE FROM kot_items; DELETE FROM kots; DELETE FROM order_items; DELETE FROM orders");
    const auto order = add_order();
    const auto first = add_kot(order, 1);
    const auto second = add_kot(order, 2);
    // Written in this order (a braced list is evaluated left to right).
    const std::vector<std::int64_t> lines = {add_kot_item(first, "Dal Tadka", 1),
                                             add_kot_item(second, "Paneer Tikka", 1),
                                             add_kot_item(first, "Veg Crispy", 1)};
    if (!c.first_held) exec(fmt::format("DELETE FROM kot_holdings WHERE kot_item_id IN ({}, {})", lines[0], lines[2]));
    if (!c.second_held) exec(fmt::format("DELETE FROM kot_holdings WHERE kot_item_id = {}", lines[1]));
    std::vector<std::int64_t> want;
    if (c.first_held) want.push_back(first);
    if (c.second_held) want.push_back(second);
    EXPECT_EQ(kitchen_ids(), want);
    auto locked = state().lock();
    EXPECT_EQ(count_kitchen_work(locked.db()).value().fresh, std::ssize(want));
  }
}

// A cancelled order's tickets are no food to make: they leave the kitchen
// screens, and the ticket taking the dishes back shows in their place, marked
// as such, until the kitchen clears it.
TEST_F(Kitchen, ACancelledOrderShowsOnlyTheTicketTakingItsDishesBack) {
  const auto area = add_area("Hall");
  const auto order = add_order({.table_id = add_table(area, "T7")});
  add_line(order, {.name = "Dal Tadka", .qty = 2});
  add_line(order, {.name = "Butter Naan", .qty = 3});
  const auto other = add_order();
  add_line(other, {.name = "Sweet Lassi", .qty = 1});
  std::vector<std::int64_t> sent;
  for (const auto id : {order, other}) {
    auto locked = state().lock();
    auto kot = create_kot(locked.db(), id);
    ASSERT_TRUE(kot && *kot);
    sent.push_back((**kot).id);
  }
  std::int64_t take_back = 0;
  {
    auto locked = state().lock();
    auto kot = cancel_open_order(locked.db(), order, "guest left");
    ASSERT_TRUE(kot && *kot);
    take_back = (**kot).id;
  }

  EXPECT_EQ(kitchen_ids(), (std::vector<std::int64_t>{sent[1], take_back}));
  const auto listed = nlohmann::ordered_json::parse(call("kds_list")).at("kots");
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].at("cancelsOrder"), false);
  EXPECT_EQ(listed[1].at("cancelsOrder"), true);
  EXPECT_EQ(listed[1].at("tableName"), "T7");
  EXPECT_EQ(listed[1].at("items").dump(), R"([{"name":"Dal Tadka","qty":-2,"note":"","printerId":null},)"
                                          R"({"name":"Butter Naan","qty":-3,"note":"","printerId":null}])");
  // The order's own list keeps every ticket, each with its mark.
  const auto own = nlohmann::json::parse(call("list_kots", nlohmann::json{{"orderId", order}}.dump()));
  ASSERT_EQ(own.size(), 2u);
  EXPECT_EQ(own[0].at("cancelsOrder"), false);
  EXPECT_EQ(own[1].at("cancelsOrder"), true);

  EXPECT_EQ(set_status(take_back, "served"), "null");
  EXPECT_EQ(kitchen_ids(), std::vector<std::int64_t>{sent[1]});
}

// A dish split off to another bill stays the kitchen's work on the ticket it
// was sent on when the bill it came from is cancelled: the ticket shows the
// dishes still wanted, at the table of the bill that wants them, until that
// bill is cancelled too.
TEST_F(Kitchen, ADishSplitOffStaysOnItsTicketWhenItsFirstBillIsCancelled) {
  const auto area = add_area("Hall");
  const auto first = add_order({.table_id = add_table(area, "T1")});
  const auto t5 = add_table(area, "T5");
  add_line(first, {.name = "Paneer Tikka", .qty = 1});
  const auto veg_crispy = add_line(first, {.name = "Veg Crispy", .qty = 4, .note = "less oil"});
  const auto kitchen = [&] {
    std::vector<std::string> cards;
    const auto listed = nlohmann::ordered_json::parse(call("kds_list"));
    for (const auto& kot : listed.at("kots")) {
      cards.push_back(fmt::format("{}{} {}: {}", kot.at("cancelsOrder").get<bool>() ? "cancel " : "",
                                  kot.at("kotNo").get<std::int64_t>(), kot.at("tableName").get<std::string>(),
                                  kot.at("items").dump()));
    }
    return cards;
  };
  std::int64_t split_off = 0;
  std::int64_t cancel_ticket = 0;
  {
    auto locked = state().lock();
    ASSERT_TRUE(create_kot(locked.db(), first));
    auto split = split_order_lines(locked.db(), first, {{veg_crispy, 2}});
    ASSERT_TRUE(split) << split.error();
    split_off = split->id;
    auto cancelled = cancel_open_order(locked.db(), first, "guests left");
    ASSERT_TRUE(cancelled && *cancelled);
    cancel_ticket = (**cancelled).id;
  }
  const std::string two_veg_crispy = R"([{"name":"Veg Crispy","qty":2,"note":"less oil","printerId":null}])";
  EXPECT_EQ(kitchen(), (std::vector<std::string>{
                           "1 T1: " + two_veg_crispy,
                           R"(cancel 2 T1: [{"name":"Paneer Tikka","qty":-1,"note":"","printerId":null},)"
                           R"({"name":"Veg Crispy","qty":-2,"note":"less oil","printerId":null}])",
                       }));

  // The new bill's guests move; the kitchen clears the cancel's ticket.
  {
    auto locked = state().lock();
    ASSERT_TRUE(move_order_to_table(locked.db(), split_off, t5));
    ASSERT_TRUE(update_kot_status(locked.db(), cancel_ticket, "served"));
  }
  EXPECT_EQ(kitchen(), std::vector<std::string>{"1 T5: " + two_veg_crispy});

  {
    auto locked = state().lock();
    ASSERT_TRUE(cancel_open_order(locked.db(), split_off, "guests left"));
  }
  EXPECT_EQ(kitchen(), std::vector<std::string>{
                           R"(cancel 3 T5: [{"name":"Veg Crispy","qty":-2,"note":"less oil","printerId":null}])"});
}

using testing::Evening;
using testing::kot_from_json;
using testing::ticket_text;

// A take-back is shown once: the ticket it came off shows what is left, and
// the take-back is a notice naming that ticket, no work for the header.
// What came off a ticket the kitchen served is left off; a take-back from a
// file of an earlier release, which kept no record, shows as sent, naming no
// ticket.
TEST_F(Kitchen, ATakeBackIsANoticeNamingTheTicketsItCameOff) {
  using namespace testing::evening;
  struct Case {
    const char* what;
    std::vector<Step> steps;
    bool unrecorded;  // the take-backs written as an earlier release wrote them
    std::vector<std::string> want;
    std::string counts;  // new, preparing, ready
  };
  const Case cases[] = {
      {"T1: 2 Paneer Tikka (#1), the guest wants one (#2)",
       {order("A", "T1", {{"Paneer Tikka", 2}}), kot("A"), set("A", "Paneer Tikka", 1), kot("A")},
       false,
       {"KOT #1 new at T1: 1 Paneer Tikka", "notice KOT #2 new at T1: -1 Paneer Tikka from #1"},
       "1 0 0"},
      {"Gulab Jamun x3 (#1), then -1 (#2), started on an older kitchen page",
       {order("A", "T2", {{"Gulab Jamun", 3}}), kot("A"), set("A", "Gulab Jamun", 2), kot("A"), status(2, "preparing")},
       false,
       {"KOT #1 new at T2: 2 Gulab Jamun", "notice KOT #2 preparing at T2: -1 Gulab Jamun from #1"},
       "1 0 0"},
      {"two tickets of Paneer Tikka (#1, #2 preparing), all three taken back (#3): off the newest not started first",
       {order("A", "T1", {{"Paneer Tikka", 1}}), kot("A"), set("A", "Paneer Tikka", 3), kot("A"),
        status(2, "preparing"), set("A", "Paneer Tikka", 0), kot("A")},
       false,
       {"notice KOT #3 new at T1: -3 Paneer Tikka from #1, #2"},
       "0 0 0"},
      {"a dish added and another taken back on one ticket: work, with its notice",
       {order("A", "T1", {{"Paneer Tikka", 2}}), kot("A"), set("A", "Paneer Tikka", 1), add("A", {{"Butter Naan", 2}}),
        kot("A")},
       false,
       {"KOT #1 new at T1: 1 Paneer Tikka", "KOT #2 new at T1: -1 Paneer Tikka, 2 Butter Naan from #1"},
       "2 0 0"},
      {"N3: Paneer Tikka (#1, served), one more (#2); the served one split off and cancelled",
       {order("A", "N3", {{"Paneer Tikka", 1}}), kot("A"), status(1, "served"), set("A", "Paneer Tikka", 2), kot("A"),
        split("A", "B", {{"Paneer Tikka", 1}}), cancel("B")},
       false,
       {"KOT #2 new at N3: 1 Paneer Tikka"},
       "1 0 0"},
      {"a take-back of a served ticket",
       {order("A", "T1", {{"Paneer Tikka", 2}}), kot("A"), status(1, "served"), set("A", "Paneer Tikka", 1), kot("A")},
       false,
       {},
       "0 0 0"},
      {"a take-back from an earlier release's file",
       {order("A", "T1", {{"Paneer Tikka", 2}}), kot("A"), status(1, "served"), set("A", "Paneer Tikka", 1), kot("A")},
       true,
       {"notice KOT #2 new at T1: -1 Paneer Tikka"},
       "0 0 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    exec(
        "DELETE FROM kot_takebacks; DELETE FROM kot_holdings; DELETE FROM kot_items; DELETE FROM kots; "
        "DELETE FROM order_items; DELETE FROM orders");
    auto locked = state().lock();
    Evening evening(locked.db());
    for (const auto& step : c.steps) ASSERT_TRUE(step(evening));
    if (c.unrecorded) ASSERT_TRUE(locked->exec("DELETE FROM kot_takebacks"));
    auto kitchen = list_kitchen(locked.db());
    ASSERT_TRUE(kitchen) << kitchen.error();
    std::vector<std::string> listed;
    for (const auto& kot : kitchen->kots) {
      listed.push_back(fmt::format(
          "{}{}{}", is_kitchen_notice(kot) ? "notice " : "", ticket_text(kot),
          kot.taken_back_from.empty() ? "" : fmt::format(" from #{}", fmt::join(kot.taken_back_from, ", #"))));
    }
    auto counts = count_kitchen_work(locked.db());
    ASSERT_TRUE(counts) << counts.error();
    EXPECT_EQ(listed, c.want);
    EXPECT_EQ(fmt::format("{} {} {}", counts->fresh, counts->preparing, counts->ready), c.counts);
  }
}

// Chains of an evening that a guess at who holds each dish got wrong. On
// each ticket the kitchen sees the dishes the standing bills hold there, in
// the ticket's own state, at their table; a take-back shows, while its bill
// stands, what came off tickets not served; a cancel takes off only what the
// cancelled bill held and shows its own ticket, less what came off served
// tickets. The header counts the tickets that show a dish to make.
TEST_F(Kitchen, EachTicketShowsWhatTheStandingBillsHoldOnIt) {
  using namespace testing::evening;
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> want;
    std::string counts;  // new, preparing, ready
  };
  const Case cases[] = {
      {"food lost: T3 sends Paneer Tikka and Veg Crispy (#1, served), splits the Paneer Tikka off to B, "
       "orders it again (#2), cancels B",
       {order("A", "T3", {{"Paneer Tikka", 1}, {"Veg Crispy", 1}}), kot("A"), status(1, "served"),
        split("A", "B", {{"Paneer Tikka", 1}}), add("A", {{"Paneer Tikka", 1}}), kot("A"), cancel("B")},
       // The cancelled bill's dish was the served one: nothing to stop.
       {"KOT #2 new at T3: 1 Paneer Tikka"},
       "1 0 0"},
      {"food lost, the mirror: T3 sends 2 Paneer Tikka and a Veg Crispy (#1, served), splits a Paneer Tikka off "
       "to B, B orders it again (#2), T3's first bill is cancelled",
       {order("A", "T3", {{"Paneer Tikka", 2}, {"Veg Crispy", 1}}), kot("A"), status(1, "served"),
        split("A", "B", {{"Paneer Tikka", 1}}), set("B", "Paneer Tikka", 2), kot("B"), cancel("A")},
       {"KOT #2 new at T3: 1 Paneer Tikka"},
       "1 0 0"},
      {"cooked food forgotten: T8 sends 2 Veg Crispy and a Paneer Tikka (#1), splits a Veg Crispy off to B, "
       "goes back to 2 (#2, ready), cancels B",
       {order("A", "T8", {{"Veg Crispy", 2}, {"Paneer Tikka", 1}}), kot("A"), split("A", "B", {{"Veg Crispy", 1}}),
        set("A", "Veg Crispy", 2), kot("A"), status(2, "ready"), cancel("B")},
       {"KOT #1 new at T8: 1 Veg Crispy, 1 Paneer Tikka", "KOT #2 ready at T8: 1 Veg Crispy",
        "cancel KOT #3 new at T8: -1 Veg Crispy"},
       "1 0 1"},
      {"a preparing ticket swallowed: T4 sends 4 Paneer Tikka and a Veg Crispy (#1), splits 2 off to B, "
       "B takes one back (#2) and orders it again (#3, preparing), T4's first bill is cancelled",
       {order("A", "T4", {{"Paneer Tikka", 4}, {"Veg Crispy", 1}}), kot("A"), split("A", "B", {{"Paneer Tikka", 2}}),
        set("B", "Paneer Tikka", 1), kot("B"), set("B", "Paneer Tikka", 2), kot("B"), status(3, "preparing"),
        cancel("A")},
       {"KOT #1 new at T4: 1 Paneer Tikka", "KOT #2 new at T4: -1 Paneer Tikka",
        "KOT #3 preparing at T4: 1 Paneer Tikka", "cancel KOT #4 new at T4: -2 Paneer Tikka, -1 Veg Crispy"},
       // KOT #2 shows only a take-back: a notice, no work.
       "1 1 0"},
      {"a merged bill's own ticket moved: T5 sends 3 Paneer Tikka and 2 Veg Crispy (#1), T6 a Veg Crispy "
       "(#2); 2 Paneer Tikka and a Veg Crispy split off T5 and merged into T6, a Paneer Tikka split off again "
       "and cancelled, then T5's bill cancelled",
       {order("A", "T5", {{"Paneer Tikka", 3}, {"Veg Crispy", 2}}), kot("A"), order("C", "T6", {{"Veg Crispy", 1}}),
        kot("C"), split("A", "B", {{"Paneer Tikka", 2}, {"Veg Crispy", 1}}), merge("B", "C"),
        split("C", "D", {{"Paneer Tikka", 1}}), cancel("D"), cancel("A")},
       {"KOT #1 new at T6: 1 Paneer Tikka, 1 Veg Crispy", "KOT #2 new at T6: 1 Veg Crispy",
        "cancel KOT #3 new at T6: -1 Paneer Tikka", "cancel KOT #4 new at T5: -1 Paneer Tikka, -1 Veg Crispy"},
       "2 0 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    exec(
        "DELETE FROM unprinted_jobs; DELETE FROM kot_items; DELETE FROM kots; DELETE FROM order_items; "
        "DELETE FROM orders");
    auto locked = state().lock();
    Evening evening(locked.db());
    for (const auto& step : c.steps) {
      const auto done = step(evening);
      ASSERT_TRUE(done) << done.error();
    }
    auto kitchen = list_kitchen(locked.db());
    ASSERT_TRUE(kitchen) << kitchen.error();
    std::vector<std::string> listed;
    for (const auto& kot : kitchen->kots) listed.push_back(ticket_text(kot));
    auto counts = count_kitchen_work(locked.db());
    ASSERT_TRUE(counts) << counts.error();
    const std::string counted = fmt::format("{} {} {}", counts->fresh, counts->preparing, counts->ready);
    fmt::print("{}\n  kitchen: {}\n  header: {}\n", c.what, fmt::join(listed, " | "), counted);
    EXPECT_EQ(listed, c.want);
    EXPECT_EQ(counted, c.counts);
  }
}

}  // namespace
}  // namespace orders
