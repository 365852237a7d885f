#include "orders/kitchen.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orders/bills.h"
#include "orders/kot_test_support.h"
#include "orders/rearrange.h"

namespace orders {
namespace {

using testing::KotDb;
using testing::OrderRow;

class Kitchen : public KotDb {
 protected:
  // Ids of the KOTs the kitchen screens show, in their order.
  std::vector<std::int64_t> kitchen_ids() {
    auto locked = state().lock();
    auto kots = list_kds_kots(locked.db());
    EXPECT_TRUE(kots) << kots.error();
    std::vector<std::int64_t> ids;
    if (kots) {
      for (const auto& kot : *kots) ids.push_back(kot.id);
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
  add_kot(running, 3, "-13 hours");
  add_kot(running, 4, "-721 minutes", "ready");  // twelve hours and one minute
  add_kot(running, 5, "+0 seconds", "served");
  const auto unserved_of_paid = add_kot(paid, 6, "-1 hours", "ready");
  const auto of_printed = add_kot(printed, 7);
  add_kot(cancelled, 8);
  add_kot(merged, 9);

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
  // What merging does to the orders and their KOTs.
  exec(fmt::format("UPDATE kots SET order_id = {} WHERE order_id = {}", into, from));
  exec(fmt::format("UPDATE orders SET status = 'merged' WHERE id = {}", from));

  const auto created_at = rows("SELECT created_at FROM kots WHERE id = ?1", kot);
  EXPECT_EQ(call("kds_list"),
            fmt::format(R"({{"kots":[{{"id":{},"kotNo":4,"orderId":{},"orderType":"dine_in","tableName":"T2",)"
                        R"("waiterName":"Meena","status":"new","createdAt":"{}",)"
                        R"("items":[{{"name":"Naan","qty":2,"note":"","printerId":null}}],"cancelsOrder":false}}],)"
                        R"("more":0}})",
                        kot, into, created_at));
}

TEST_F(Kitchen, AnEmptyKitchenIsAnEmptyList) { EXPECT_EQ(call("kds_list"), R"({"kots":[],"more":0})"); }

TEST_F(Kitchen, TheKitchenListDoesNotDependOnTheKotSwitch) {
  exec("UPDATE settings SET value = '0' WHERE key = 'kot_enabled'");
  const auto kot = add_kot(add_order(), 1);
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
  EXPECT_EQ(answer,
            fmt::format(R"([{{"id":{},"kotNo":7,"orderId":{},"orderType":"dine_in","tableName":null,)"
                        R"("waiterName":null,"status":"served","createdAt":"{}","items":[)"
                        R"({{"name":"Dal","qty":3,"note":"","printerId":null}}],"cancelsOrder":false}},)"
                        R"({{"id":{},"kotNo":2,"orderId":{},"orderType":"dine_in","tableName":null,)"
                        R"("waiterName":null,"status":"served","createdAt":"{}","items":[)"
                        R"({{"name":"Dal","qty":-2,"note":"","printerId":null}},)"
                        R"({{"name":"Jeera Rice","qty":1,"note":"","printerId":null}}],"cancelsOrder":false}}])",
                        first, order, first_at, second, order, second_at));
  EXPECT_EQ(call("list_kots", R"({"orderId":424242})"), "error: Order 424242 was not found.");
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

}  // namespace
}  // namespace orders
