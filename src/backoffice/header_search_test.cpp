#include "backoffice/header_search.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "backoffice/test_db.h"
#include "orders/bills.h"
#include "orders/kitchen.h"
#include "orders/kot.h"
#include "orders/rearrange.h"

namespace backoffice {
namespace {

using nlohmann::json;

class HeaderSearchTest : public test::CommandsDb {
 protected:
  // An order at a sample table (by name) or none, created `age` ago.
  std::int64_t add_order(const char* status, std::optional<std::string> table, std::int64_t total,
                         const char* age = "-0 seconds", bool nc = false) {
    return insert(
        "INSERT INTO orders (order_type, table_id, status, total, is_nc, created_at) VALUES ('dine_in', "
        "(SELECT id FROM dining_tables WHERE name = ?2), ?1, ?3, ?4, datetime('now','localtime',?5))",
        status, table, total, nc, age);
  }
  // A KOT of a dish, held by a line of its order as a sent dish is.
  void add_kot(std::int64_t order_id, const char* status, const char* age) {
    const auto kot = insert(
        "INSERT INTO kots (order_id, kot_no, status, created_at) VALUES (?1, 1, ?2, datetime('now','localtime',?3))",
        order_id, status, age);
    const auto item = insert("INSERT INTO kot_items (kot_id, name, qty) VALUES (?1, 'Dal Tadka', 1)", kot);
    const auto line = insert(
        "INSERT INTO order_items (order_id, name, price, tax_rate, qty, kot_qty) "
        "VALUES (?1, 'Dal Tadka', 100, 5, 1, 1)",
        order_id);
    insert("INSERT INTO kot_holdings (kot_item_id, order_item_id, qty) VALUES (?1, ?2, 1)", item, line);
  }
  std::string search(std::string_view query) { return call("quick_search", json{{"query", query}}); }
};

// KOTs of the last 12 hours whose order still stands; sales of orders
// created today, whatever the day they were settled, no-charge left out.
TEST_F(HeaderSearchTest, HeaderCounts) {
  const auto running = add_order("running", "T1", 5000);
  add_order("printed", "T2", 7000);
  const auto cancelled = add_order("cancelled", "T3", 9000);
  const auto merged = add_order("merged", "T4", 0);
  add_order("paid", std::nullopt, 10000);
  add_order("paid", std::nullopt, 20000, "-0 seconds", true);
  add_order("paid", std::nullopt, 40000, "-1 day");
  add_kot(running, "new", "-1 minutes");
  add_kot(running, "new", "-13 hours");
  add_kot(running, "preparing", "-0 seconds");
  add_kot(running, "ready", "-11 hours");
  add_kot(running, "served", "-0 seconds");
  add_kot(cancelled, "new", "-0 seconds");
  add_kot(merged, "preparing", "-0 seconds");
  EXPECT_EQ(call("header_status"),
            R"({"kotsNew":1,"kotsPreparing":1,"kotsReady":1,"todaySales":10000,)"
            R"("todayBills":1,"runningOrders":2,"lastBackup":"","pinGuessing":false,"manyWrongPins":false,)"
            R"("pinGuessingStaff":[],"pinGuessingAdmission":false,"pinLockouts":[]})");
  set_setting("last_backup", "2026-03-03 23:00:01");
  EXPECT_EQ(json::parse(call("header_status"))["lastBackup"], "2026-03-03 23:00:01");
}

// The alert of wrong PINs is on for whichever of its causes the network
// sees, and names the staff members whose devices sent them as the staff
// list does; and says who waits, and how long more, for the counter to let
// them in.
TEST_F(HeaderSearchTest, TheAlertOfWrongPinsNamesWhoseDevicesSentThem) {
  const auto meera = insert("INSERT INTO users (name, pin_hash, role) VALUES ('Meera Kulkarni', 'x', 'captain')");
  const auto namesake = insert("INSERT INTO users (name, pin_hash, role) VALUES ('Meera Kulkarni', 'y', 'cashier')");
  struct Case {
    const char* what;
    PinAlert pins;
    std::string want;
  };
  const Case cases[] = {
      {"nobody",
       {},
       R"("pinGuessing":false,"manyWrongPins":false,"pinGuessingStaff":[],"pinGuessingAdmission":false,)"
       R"("pinLockouts":[])"},
      {"many from any devices",
       {true, {}, false, {}},
       R"("pinGuessing":true,"manyWrongPins":true,"pinGuessingStaff":[],"pinGuessingAdmission":false,)"
       R"("pinLockouts":[])"},
      {"a waiter's devices",
       {false, {meera}, false, {}},
       R"("pinGuessing":true,"manyWrongPins":false,"pinGuessingStaff":[{"staffId":)" + std::to_string(meera) +
           R"(,"name":"Meera Kulkarni"}],"pinGuessingAdmission":false,"pinLockouts":[])"},
      {"two members with one name, each by their own",
       {false, {meera, namesake}, false, {}},
       R"("pinGuessing":true,"manyWrongPins":false,"pinGuessingStaff":[{"staffId":)" + std::to_string(meera) +
           R"(,"name":"Meera Kulkarni"},{"staffId":)" + std::to_string(namesake) +
           R"(,"name":"Meera Kulkarni"}],"pinGuessingAdmission":false,"pinLockouts":[])"},
      {"the admission codes",
       {false, {}, true, {}},
       R"("pinGuessing":true,"manyWrongPins":false,"pinGuessingStaff":[],"pinGuessingAdmission":true,)"
       R"("pinLockouts":[])"},
      {"a member no longer on the list, beside the rest",
       {true, {meera, 9999}, true, {}},
       R"("pinGuessing":true,"manyWrongPins":true,"pinGuessingStaff":[{"staffId":)" + std::to_string(meera) +
           R"(,"name":"Meera Kulkarni"},{"staffId":9999,"name":"#9999"}],"pinGuessingAdmission":true,"pinLockouts":[])"},
      {"who waits: the codes, devices without a key at two addresses, a waiter and a member no longer listed",
       {true,
        {meera},
        true,
        {{"codes", std::nullopt, std::chrono::hours(14), 0, false},
         {"keyless", std::nullopt, std::chrono::seconds(241), 2},
         {"staff", meera, std::chrono::minutes(10), 0},
         {"staff", 9999, std::chrono::seconds(1), 0}}},
       R"("pinGuessing":true,"manyWrongPins":true,"pinGuessingStaff":[{"staffId":)" + std::to_string(meera) +
           R"(,"name":"Meera Kulkarni"}],"pinGuessingAdmission":true,)"
           R"("pinLockouts":[{"holder":"codes","staffId":null,"name":"","seconds":50400,"until":"T","addresses":0,)"
           R"("letIn":false},)"
           R"({"holder":"keyless","staffId":null,"name":"","seconds":241,"until":"T","addresses":2,"letIn":true},)"
           R"({"holder":"staff","staffId":)" +
           std::to_string(meera) +
           R"(,"name":"Meera Kulkarni","seconds":600,"until":"T","addresses":0,"letIn":true},)"
           R"({"holder":"staff","staffId":9999,"name":"#9999","seconds":1,"until":"T","addresses":0,"letIn":true}])"},
  };
  for (const Case& c : cases) {
    auto locked = state_->lock();
    const auto status = header_status(*locked, c.pins);
    ASSERT_TRUE(status) << status.error();
    // The local time each wait ends, as the database writes local times.
    const std::string text = std::regex_replace(
        header_status_json(*status), std::regex(R"("until":"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d")"), R"("until":"T")");
    EXPECT_TRUE(text.ends_with(",\"lastBackup\":\"\"," + c.want + "}")) << c.what << ": " << text;
  }
}

// A cancelled order's food is nobody's: its tickets leave the kitchen's list
// and the header's counts, and the ticket taking the food back shows once,
// counted as no work, until the kitchen says it has seen it.
TEST_F(HeaderSearchTest, ACancelledOrderIsNoWorkForTheKitchen) {
  struct Case {
    const char* what;
    const char* sent_state;       // where the kitchen had the order's ticket when it was cancelled
    const char* take_back_state;  // what the kitchen then did with the ticket taking it back; "" nothing
    bool take_back_listed;
  };
  const Case cases[] = {
      {"not yet seen", "new", "", true},
      {"cancelled while cooking", "preparing", "", true},
      {"cancelled once ready", "ready", "", true},
      {"seen and cleared", "preparing", "served", false},
      // What a kitchen page from before the ticket had its own button sends.
      {"started on an older page", "new", "preparing", true},
      {"marked ready on an older page", "new", "ready", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    exec("DELETE FROM kot_items; DELETE FROM kots; DELETE FROM order_items; DELETE FROM orders");
    const auto live = add_order("running", "T1", 5000);
    const auto cancelled = add_order("running", "T2", 9000);
    for (const auto order : {live, cancelled}) {
      insert("INSERT INTO order_items (order_id, name, price, tax_rate, qty) VALUES (?1, 'Dal Tadka', 100, 5, 2)",
             order);
    }
    std::vector<std::int64_t> sent;
    std::int64_t take_back = 0;
    {
      auto locked = state_->lock();
      for (const auto order : {live, cancelled}) {
        auto kot = orders::create_kot(locked.db(), order);
        ASSERT_TRUE(kot && *kot);
        sent.push_back((**kot).id);
      }
      ASSERT_TRUE(orders::update_kot_status(locked.db(), sent[1], c.sent_state));
      auto kot = orders::cancel_open_order(locked.db(), cancelled, "guests left");
      ASSERT_TRUE(kot && *kot);
      take_back = (**kot).id;
      if (*c.take_back_state) {
        ASSERT_TRUE(orders::update_kot_status(locked.db(), take_back, c.take_back_state));
      }
    }

    std::vector<std::pair<std::int64_t, bool>> want{{sent[0], false}};
    if (c.take_back_listed) want.emplace_back(take_back, true);
    std::vector<std::pair<std::int64_t, bool>> listed;
    {
      auto locked = state_->lock();
      auto kitchen = orders::list_kitchen(locked.db());
      ASSERT_TRUE(kitchen) << kitchen.error();
      // As the kitchen screens read it.
      for (const auto& kot : json::parse(orders::serialize_kots(kitchen->kots))) {
        listed.emplace_back(kot.at("id"), kot.at("cancelsOrder"));
      }
    }
    EXPECT_EQ(listed, want);
    // Only the live order's ticket is work, new as it was sent.
    const auto header = json::parse(call("header_status"));
    EXPECT_EQ(header["kotsNew"], 1);
    EXPECT_EQ(header["kotsPreparing"], 0);
    EXPECT_EQ(header["kotsReady"], 0);
  }
}

// The bills of one evening that a case rearranges: the first at T1, the one
// split off it, another table's, and a free table to move to.
struct Floor {
  std::int64_t first = 0;
  std::int64_t split_off = 0;
  std::int64_t other = 0;
  std::int64_t free_table = 0;
};

using Step = base::Status (*)(db::Connection&, Floor&);

base::Result<std::int64_t> line_of(db::Connection& conn, std::int64_t order_id, std::string_view dish) {
  return db::query_int64(conn, "SELECT id FROM order_items WHERE order_id = ?1 AND name = ?2", order_id, dish);
}

template <int Qty>
base::Status split_veg_crispy(db::Connection& conn, Floor& floor) {
  const auto line = TRY(line_of(conn, floor.first, "Veg Crispy"));
  floor.split_off = TRY(orders::split_order_lines(conn, floor.first, {{line, Qty}})).id;
  return {};
}
base::Status cancel(db::Connection& conn, std::int64_t order_id) {
  TRY(orders::cancel_open_order(conn, order_id, "guests left"));
  return {};
}
base::Status cancel_first(db::Connection& conn, Floor& floor) { return cancel(conn, floor.first); }
base::Status cancel_split_off(db::Connection& conn, Floor& floor) { return cancel(conn, floor.split_off); }
base::Status cancel_other(db::Connection& conn, Floor& floor) { return cancel(conn, floor.other); }
base::Status merge_other_into_first(db::Connection& conn, Floor& floor) {
  TRY(orders::merge_order_into(conn, floor.other, floor.first));
  return {};
}
base::Status merge_first_into_other(db::Connection& conn, Floor& floor) {
  TRY(orders::merge_order_into(conn, floor.first, floor.other));
  return {};
}
base::Status merge_split_off_into_other(db::Connection& conn, Floor& floor) {
  TRY(orders::merge_order_into(conn, floor.split_off, floor.other));
  return {};
}
base::Status move_first(db::Connection& conn, Floor& floor) {
  return orders::move_order_to_table(conn, floor.first, floor.free_table);
}
// What a save of one dish fewer and the KOT after it do.
base::Status take_back_one(db::Connection& conn, std::int64_t order_id, std::string_view dish) {
  TRY(db::execute(conn, "UPDATE order_items SET qty = qty - 1 WHERE id = ?1", TRY(line_of(conn, order_id, dish))));
  TRY(orders::create_kot(conn, order_id));
  return {};
}
base::Status take_back_paneer(db::Connection& conn, Floor& floor) {
  return take_back_one(conn, floor.first, "Paneer Tikka");
}
base::Status take_back_split_veg_crispy(db::Connection& conn, Floor& floor) {
  return take_back_one(conn, floor.split_off, "Veg Crispy");
}
base::Status settle_split_off(db::Connection& conn, Floor& floor) {
  return db::execute(conn, "UPDATE orders SET status = 'paid' WHERE id = ?1", floor.split_off);
}
// The kitchen presses "Got it" on every ticket that takes a cancel's dishes back.
base::Status clear_cancel_tickets(db::Connection& conn, Floor&) {
  return db::execute(conn, "UPDATE kots SET status = 'served' WHERE cancels_order = 1");
}

// Whatever the bills went through, the kitchen's work of each dish is what
// the bills still standing have sent of it: a dish split off to another bill
// stays on the kitchen's list when the bill it came from is cancelled, and a
// cancel takes off only the dishes it took back. The header counts the
// tickets the kitchen shows as work: a ticket that only takes dishes back is
// a notice, no work.
TEST_F(HeaderSearchTest, TheKitchenMakesWhatTheStandingBillsSent) {
  struct Case {
    const char* what;
    std::int64_t paneer;  // on the first bill, all sent with its Veg Crispy
    std::int64_t veg_crispy;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"split a dish off, cancel the first bill", 1, 1, {split_veg_crispy<1>, cancel_first}},
      {"split half a line off, cancel the first bill", 1, 4, {split_veg_crispy<2>, cancel_first}},
      {"split a dish off, cancel the new bill", 1, 1, {split_veg_crispy<1>, cancel_split_off}},
      {"split a dish off, cancel both bills", 1, 1, {split_veg_crispy<1>, cancel_first, cancel_split_off}},
      {"split a dish off, cancel the first bill, the kitchen clears its cancel",
       1,
       1,
       {split_veg_crispy<1>, cancel_first, clear_cancel_tickets}},
      {"split a dish off, settle the new bill, cancel the first",
       1,
       1,
       {split_veg_crispy<1>, settle_split_off, cancel_first}},
      {"split a dish off, take it back on the new bill, cancel the first",
       1,
       1,
       {split_veg_crispy<1>, take_back_split_veg_crispy, cancel_first}},
      {"split a dish off, move the table, cancel the first bill",
       1,
       1,
       {split_veg_crispy<1>, move_first, cancel_first}},
      {"split a dish off, merge the first into T2's, cancel that",
       1,
       1,
       {split_veg_crispy<1>, merge_first_into_other, cancel_other}},
      {"split a dish off, merge it into T2's, cancel that",
       1,
       1,
       {split_veg_crispy<1>, merge_split_off_into_other, cancel_other}},
      {"merge T2's in, cancel", 1, 1, {merge_other_into_first, cancel_first}},
      {"move to a free table, cancel", 1, 1, {move_first, cancel_first}},
      {"take a dish back, cancel", 2, 1, {take_back_paneer, cancel_first}},
  };
  const auto dishes = [](const std::map<std::string, std::int64_t>& counts) {
    std::string out;
    for (const auto& [dish, qty] : counts) {
      if (qty != 0) out += fmt::format("{}{} {}", out.empty() ? "" : ", ", qty, dish);
    }
    return out.empty() ? std::string("nothing") : out;
  };
  fmt::print("{:<70} | {:<38} | {}\n", "case", "the kitchen's work", "the standing bills' sent dishes");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    exec("DELETE FROM kot_items; DELETE FROM kots; DELETE FROM order_items; DELETE FROM orders");
    Floor floor;
    floor.first = add_order("running", "T1", 0);
    floor.other = add_order("running", "T2", 0);
    floor.free_table = number("SELECT id FROM dining_tables WHERE name = 'T3'");
    const auto line =
        "INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty) "
        "VALUES (?1, (SELECT id FROM items WHERE name = ?2), ?2, 26000, 5, ?3)";
    insert(line, floor.first, "Paneer Tikka", c.paneer);
    insert(line, floor.first, "Veg Crispy", c.veg_crispy);
    insert(line, floor.other, "Dal Tadka", 1);
    {
      auto locked = state_->lock();
      for (const auto order : {floor.first, floor.other}) ASSERT_TRUE(orders::create_kot(locked.db(), order));
      for (const Step step : c.steps) {
        const auto done = step(locked.db(), floor);
        ASSERT_TRUE(done) << done.error();
      }
    }

    std::map<std::string, std::int64_t> work;
    std::int64_t work_tickets = 0;
    {
      auto locked = state_->lock();
      auto kitchen = orders::list_kitchen(locked.db());
      ASSERT_TRUE(kitchen) << kitchen.error();
      // As the kitchen screens read it: a notice (a ticket with no dish to
      // make: a cancel's own, or one only taking dishes back) is no work.
      for (const auto& kot : json::parse(orders::serialize_kots(kitchen->kots))) {
        if (kot.at("notice")) continue;
        ++work_tickets;
        // A dish taken back shows as a notice to stop, beside the dishes still to make: no work.
        for (const auto& item : kot.at("items")) {
          if (item.at("qty").get<std::int64_t>() > 0) work[item.at("name")] += item.at("qty").get<std::int64_t>();
        }
      }
    }
    std::map<std::string, std::int64_t> sent;
    {
      auto locked = state_->lock();
      auto stmt = locked->prepare(
          "SELECT oi.name, SUM(oi.kot_qty) FROM order_items oi JOIN orders o ON o.id = oi.order_id "
          "WHERE o.status NOT IN ('cancelled','merged') GROUP BY oi.name ORDER BY oi.name");
      ASSERT_TRUE(stmt) << stmt.error();
      while (stmt->step().value_or(false)) sent[stmt->get_text(0).value_or("?")] = stmt->get_int64(1).value_or(0);
    }
    fmt::print("{:<70} | {:<38} | {}\n", c.what, dishes(work), dishes(sent));
    EXPECT_EQ(dishes(work), dishes(sent));
    const auto header = json::parse(call("header_status"));
    EXPECT_EQ(header["kotsNew"].get<std::int64_t>() + header["kotsPreparing"].get<std::int64_t>() +
                  header["kotsReady"].get<std::int64_t>(),
              work_tickets);
  }
}

TEST_F(HeaderSearchTest, HitsAndTheirTexts) {
  const auto at_t1 = add_order("running", "T1", 125000);
  const auto bill = insert(
      "INSERT INTO orders (order_type, status, total, bill_no, customer_name, customer_phone, created_at) "
      "VALUES ('takeaway', 'paid', 45050, 'LM/21', 'Meera', '9822000001', '2026-03-03 20:10:45')");
  const auto unnamed = insert(
      "INSERT INTO orders (order_type, status, total, bill_no, created_at) "
      "VALUES ('takeaway', 'cancelled', 100, 'LM/22', '2026-03-04 09:00:00')");
  const auto meera = insert("INSERT INTO customers (phone, name) VALUES ('9822000001', 'Meera')");
  const auto no_name = insert("INSERT INTO customers (phone, name) VALUES ('9822111111', '')");
  const auto paneer_tikka = std::stoll(rows("SELECT id FROM items WHERE name = 'Paneer Tikka'"));
  struct Case {
    const char* query;
    std::string want;
  } cases[] = {
      // Blanks around the text go; table names match in any case.
      {" \t t1\u3000",
       fmt::format(R"([{{"kind":"table","id":{},"title":"Table T1","subtitle":"Running · ₹1250.00"}}])", at_t1)},
      {"Meera", fmt::format(R"([{{"kind":"bill","id":{},"title":"Bill #LM/21",)"
                            R"("subtitle":"paid · ₹450.50 · 2026-03-03 20:10 · Meera"}},)"
                            R"({{"kind":"customer","id":{},"title":"Meera","subtitle":"9822000001"}}])",
                            bill, meera)},
      {"LM/22", fmt::format(R"([{{"kind":"bill","id":{},"title":"Bill #LM/22",)"
                            R"("subtitle":"cancelled · ₹1.00 · 2026-03-04 09:00"}}])",
                            unnamed)},
      {"9822111111",
       fmt::format(R"([{{"kind":"customer","id":{},"title":"9822111111","subtitle":"9822111111"}}])", no_name)},
      // A short code only when typed exactly, letter case included.
      {"PT", fmt::format(R"([{{"kind":"item","id":{},"title":"Paneer Tikka","subtitle":"Starters · ₹260.00"}}])",
                         paneer_tikka)},
      {"pt", "[]"},
      {"", "[]"},
      {" \n\t ", "[]"},
  };
  for (const auto& c : cases) EXPECT_EQ(search(c.query), c.want) << c.query;
}

// A typed % keeps its LIKE meaning and matches everything, so every group
// fills to its limit, in the fixed order of groups.
TEST_F(HeaderSearchTest, GroupsInOrderWithTheirLimits) {
  for (const char* table : {"T1", "T2", "T3", "T4", "T5", "T6", "T7"}) add_order("running", table, 100);
  for (int i = 1; i <= 8; ++i) {
    insert("INSERT INTO orders (order_type, status, total, bill_no) VALUES ('takeaway', 'paid', 100, ?1)",
           "LM/" + std::to_string(i));
    insert("INSERT INTO customers (phone, name) VALUES (?1, ?2)", "90000" + std::to_string(i), "C" + std::to_string(i));
  }
  const auto hits = json::parse(search("%"));
  std::vector<std::string> kinds;
  for (const auto& hit : hits) kinds.push_back(hit["kind"]);
  std::vector<std::string> want;
  for (auto [kind, count] : {std::pair{"table", 5}, {"bill", 6}, {"customer", 5}, {"item", 6}}) {
    want.insert(want.end(), count, kind);
  }
  EXPECT_EQ(kinds, want);
  EXPECT_EQ(hits[5]["title"], "Bill #LM/8");       // newest bill first
  EXPECT_EQ(hits[11]["title"], "C8");              // newest customer first
  EXPECT_EQ(hits[16]["title"], "Butter Chicken");  // items by name
  // "_" matches any one character; the bound text is never SQL.
  EXPECT_EQ(json::parse(search("LM/_"))[0]["title"], "Bill #LM/8");
  EXPECT_EQ(search("' OR 1=1 --"), "[]");
}

// A blank query runs no statement at all: with a table gone, only a search
// that runs can fail.
TEST_F(HeaderSearchTest, BlankQueryRunsNothing) {
  exec("ALTER TABLE customers RENAME TO customers_gone");
  EXPECT_EQ(search("   "), "[]");
  EXPECT_EQ(search("x"), "error: no such table: customers");
}

}  // namespace
}  // namespace backoffice
