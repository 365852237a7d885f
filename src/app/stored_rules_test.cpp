// What a column may hold is one rule for every way a value comes in: the
// counter, the phones, the table editor, the menu import, and any other
// writer through the database's own triggers. A value one of them let through
// would make every later backup one the restore refuses.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "backoffice/table_editor_commands.h"
#include "core/stored_values.h"
#include "lan/lan_test_support.h"
#include "menu/menu_commands.h"
#include "orders/order_commands.h"
#include "safety/backup_commands.h"

namespace app {
namespace {

using nlohmann::json;

// Sends bad and borderline orders, table rows and menu lines through the dispatcher's commands and
// through the phones' HTTP route, and compares the answers with the exact text expected. The
// helpers line() and order() build a valid body that a test then spoils in one place, so the
// refusal can be traced to that place. dump() turns the tables into one string, and comparing it
// before and after a write shows whether a refused write left anything behind. The tests keep
// their cases as tables of lambdas run in order against one database, so what an earlier case
// stores is still there for the next.
class EveryWayIn : public lan::testing::LanServer {
 protected:
  void SetUp() override {
    LanServer::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so without this check the
    // lines below would go on with a fixture that is half built.
    if (HasFatalFailure()) return;
    // The list holds functions, and calling one gives the command rows to register. A command has
    // to be registered before a test can reach it by name through call().
    for (const auto rows :
         {orders::order_commands, backoffice::table_editor_commands, menu::menu_commands, safety::backup_commands}) {
      dispatcher_.add(rows());
    }
    set_setting("backup_dir", (dir_ / "backups").string());
    // The restore answers with this name, and two tests compare that answer word for word, so a
    // change here has to be made there too.
    set_setting("restaurant_name", "Hotel Surya");
    // The dish is found by name, so the test data must hold an item called exactly this; the same
    // name also stands in the expected refusals about quantity and price.
    paneer_ = number("SELECT id FROM items WHERE name = 'Paneer Tikka'");
  }

  // Prices are in paise: the default 26000 is ₹260, and line(1, -5'000'000) is a line at minus
  // 50,000 rupees.
  json line(std::int64_t qty = 2, std::int64_t price = 26000) const {
    return json{{"itemId", paneer_}, {"name", "Paneer Tikka"}, {"price", price}, {"taxRate", 5.0}, {"qty", qty}};
  }
  // Null `lines` stand for one ordinary line. `fields` are merged last and replace keys of the
  // same name, so a caller can turn the takeaway order into a dine-in one or override any other
  // top-level key.
  json order(const json& fields = json::object(), const json& lines = json()) const {
    json body = {{"orderType", "takeaway"}, {"items", lines.is_null() ? json::array({line()}) : lines}};
    // A bare {} passed as `fields` becomes a null json, not an empty object, and update() throws
    // when given null. This check is what lets calls such as order({}, lines(n)) work.
    if (fields.is_object()) body.update(fields);
    return body;
  }

  // Every row of the tables that hold the restaurant's data.
  std::string dump(bool bills_only = false) {
    std::string out;
    std::string_view last;
    for (const core::ColumnRule& rule : core::column_rules()) {
      // The rules are per column, so a table comes up once for each of its rules; comparing with
      // the last name prints it once as long as its rules stand together. Settings are left out,
      // so a changed setting does not count as changed data.
      if (rule.table == last || rule.table == "settings") continue;
      last = rule.table;
      if (bills_only && rule.table != "orders" && rule.table != "order_items" && rule.table != "payments") continue;
      out += fmt::format("{}:\n{}\n", rule.table, rows(fmt::format("SELECT * FROM \"{}\" ORDER BY rowid", rule.table)));
    }
    return out;
  }

  std::int64_t paneer_ = 0;
};

// The steps depend on their order: two orders are stored and the phone signs in, then the tables
// are recorded, then the attempts run against that record, and last a backup is taken and
// restored. Anything written between the record and the loop would make the attempts look as if
// they had stored something.
TEST_F(EveryWayIn, RefusesWhatTheRestoreWouldAndTheBackupRestoresWithTheBillsAsTheyWere) {
  // A bill settled and an order still running, as the day left them.
  const json paid = json::parse(call("save_order", json{{"input", order({{"pax", 2}, {"note", "no onion"}})}}));
  // A success is a JSON object and a refusal starts with "error: ", so the first character tells
  // them apart. The payment is the total the save answered with, which settles the bill in full.
  ASSERT_EQ(
      call("settle_order", json{{"orderId", paid["id"]}, {"payments", {{{"mode", "cash"}, {"amount", paid["total"]}}}}})
          .substr(0, 1),
      "{");
  const json running = json::parse(call("save_order", json{{"input", order()}}));
  // Reading a missing key from a const json with [] is undefined behaviour, so the id is checked
  // here before the attempts below read it.
  ASSERT_TRUE(running.contains("id")) << running.dump();
  // The waiter's phone signed in before, and sends the key it keeps.
  const std::string key = phone_key(lan::testing::kCaptainPin);
  // The service writes its own counts of PINs every few seconds as they
  // change: they are not the restaurant's data, and on a loaded machine one
  // such write falls between two looks at it. They are written now, once.
  network_.stop_keeping_counts();
  const std::string stored = dump();
  // Kept for the end of the test: after the restore only the orders, their lines and the payments
  // are compared.
  const std::string bills = dump(true);

  const std::string million(1'000'000, 'n');
  const auto counter = [&](const json& input) { return call("save_order", json{{"input", input}}); };
  // A phone takes dine-in orders at a table.
  const std::int64_t table = number("SELECT id FROM dining_tables ORDER BY id LIMIT 1");
  // The body is taken by value and changed after order() built it, so the takeaway type is
  // replaced whatever the caller passed. Status and text are joined so that one string comparison
  // covers both.
  const auto phone = [&](json body) {
    body["orderType"] = "dine_in";
    body["tableId"] = table;
    const auto res = post_json("/api/order", lan::testing::kCaptainPin, body.dump(), key);
    return fmt::format("{} {}", res.status, res.body);
  };
  const auto editor = [&](std::string_view table, const json& row) {
    return call("crud_save", json{{"table", table}, {"row", row}});
  };
  const auto import = [&](const json& row) {
    return call("import_menu", json{{"rows", json::array({row})}, {"mode", "add"}});
  };
  // A valid row for the import, in which the given fields replace the ones of the same name; each
  // attempt below spoils a single one.
  const auto dish = [](const json& fields) {
    json row = {{"category", "Starters"}, {"item", "Paneer Tikka"}, {"price", 26000},
                {"isVeg", true},          {"taxRate", 5.0},         {"shortCode", "PT"}};
    row.update(fields);
    return row;
  };
  // The limits are written out in these texts and not built from the constants in the code, so a
  // changed limit or wording fails here until the text is changed as well.
  const std::string guests = "The number of guests must be a whole number from 0 to 9,999.";
  const std::string packing = "The packing charge must be a whole number of paise from ₹0 to ₹1,00,00,000.";
  const std::string quantity = "The quantity of Paneer Tikka must be at most 9,999.";
  const std::string note = "The order note must be text of at most 500 characters.";
  // This is 2^53 - 1, or 9007199254740991, with its digits grouped in the Indian way: the last
  // three together, then pairs.
  const std::string wide = "9,00,71,99,25,47,40,991";

  struct Attempt {
    const char* what;
    std::function<std::string()> send;
    // The whole answer, prefix included: "error: " from a command, "400 " from the phones' route.
    std::string want;
  };
  const std::vector<Attempt> attempts = {
      {"counter: minus one guest",
       [&] {
         return counter(order({{"pax", -1}}));
       },
       "error: " + guests},
      {"counter: a packing charge of 2^60",
       [&] {
         // 2^60 still fits a signed 64-bit integer, so the value arrives whole and is refused for
         // its size, not for failing to parse.
         return counter(order({{"packingCharge", 1LL << 60}}));
       },
       "error: " + packing},
      {"counter: a line of 10^14", [&] { return counter(order({}, json::array({line(100'000'000'000'000)}))); },
       "error: " + quantity},
      {"counter: a note of a million characters",
       [&] {
         return counter(order({{"note", million}}));
       },
       "error: " + note},
      {"counter: a line at minus 50,000 rupees", [&] { return counter(order({}, json::array({line(1, -5'000'000)}))); },
       "error: The price of Paneer Tikka must be a whole number of paise from ₹0 to ₹1,00,00,000."},
      {"counter: the running order given minus one guest",
       [&] {
         // The order's own id and saved lines are sent back, so this takes the path of a change to
         // a stored order, with the guests as the one bad value.
         return counter(order({{"id", running["id"]}, {"pax", -1}}, running["items"]));
       },
       "error: " + guests},
      {"phone: minus one guest",
       [&] {
         return phone(order({{"pax", -1}}));
       },
       "400 " + guests},
      {"phone: a line of 10^14", [&] { return phone(order({}, json::array({line(100'000'000'000'000)}))); },
       "400 " + quantity},
      {"phone: a note of a million characters",
       [&] {
         return phone(order({{"note", million}}));
       },
       "400 " + note},
      {"table editor: a reservation of minus two guests",
       [&] {
         // The table editor names the field by its key in quotes, where the order commands speak
         // of the number of guests, so `guests` cannot be reused for the expected text.
         return editor(
             "reservations",
             {{"customerName", "Asha"}, {"pax", -2}, {"reservedFor", "2026-03-01 20:00"}, {"status", "booked"}});
       },
       "error: \"pax\" must be a whole number from 0 to 9,999."},
      {"table editor: a printer on port minus one",
       [&] {
         return editor("printers", {{"name", "Bar"}, {"host", "192.168.1.9"}, {"port", -1}});
       },
       "error: \"port\" must be a whole number from 0 to 65,535."},
      {"table editor: an add-on group choosing minus one",
       [&] {
         return editor("addon_groups", {{"name", "Dips"}, {"minSelect", -1}});
       },
       "error: \"minSelect\" must be a whole number from 0 to " + wide + "."},
      {"table editor: a low-stock level of 1e300",
       [&] {
         // 1e300 is a finite double, so it is a proper number and fails on the range alone.
         return editor("stock_items", {{"name", "Onion"}, {"minQty", 1e300}});
       },
       "error: \"minQty\" must be a number from 0 to " + wide + "."},
      {"table editor: an expense by staff member minus five",
       [&] {
         return editor("expenses", {{"date", "2026-03-01"}, {"amount", 5000}, {"mode", "cash"}, {"userId", -5}});
       },
       "error: \"userId\" must be a whole number from 0 to " + wide + "."},
      {"table editor: a reservation status the floor does not know",
       [&] {
         return editor("reservations",
                       {{"customerName", "Asha"}, {"pax", 2}, {"reservedFor", "2026-03-01 20:00"}, {"status", "late"}});
       },
       "error: \"status\" must be booked, seated, cancelled or no_show."},
      {"import: a category of 61 characters",
       [&] {
         return import(dish({{"category", std::string(61, 'S')}}));
       },
       "error: Line 1: The category name must be 1 to 60 characters."},
      {"import: a dish at 2^60",
       [&] {
         return import(dish({{"price", 1LL << 60}}));
       },
       "error: Line 1: The item price must be from ₹0 to ₹10,00,000."},
      // No check of its own: the database's trigger names the field.
      {"counter: a payment in a mode no bill knows",
       [&] {
         // The amount is the order's full total, which leaves the mode as the only thing wrong.
         // The order is still running here because the attempts before it were refused.
         return call("settle_order", json{{"orderId", running["id"]},
                                          {"payments", {{{"mode", "wallet"}, {"amount", running["total"]}}}}});
       },
       "error: The mode of a payment must be cash, card, upi, other or loyalty."},
  };
  for (const Attempt& attempt : attempts) {
    SCOPED_TRACE(attempt.what);
    EXPECT_EQ(attempt.send(), attempt.want);
    // `stored` is not taken again between attempts, so if one of them does store something, the
    // later ones fail here too; the first failure is the one to look at.
    EXPECT_EQ(dump(), stored) << "nothing is stored";
  }

  // The command answers with the path as a JSON string, quotes and escapes included, so it has to
  // be parsed before it can be passed on.
  const std::string file = json::parse(call("backup_database")).get<std::string>();
  EXPECT_EQ(call("restore_backup", json{{"path", file}}), R"({"changed":0,"name":"Hotel Surya"})");
  EXPECT_EQ(dump(true), bills);
}

// A banquet: guests up to the limit from the counter and the phones, and a
// merge whose guests stay within it.
TEST_F(EveryWayIn, ABanquetIsTakenAndMergedWithinTheGuestLimit) {
  const std::string refused = "The number of guests must be a whole number from 0 to 9,999.";
  const std::int64_t table = number("SELECT id FROM dining_tables ORDER BY id LIMIT 1");
  const auto counter = [&](std::int64_t pax) {
    const std::string answer = call("save_order", json{{"input", order({{"pax", pax}})}});
    // The number is read from the saved order in the answer, not from the argument, so a count
    // that was cut down on the way in would show.
    return answer.starts_with("{") ? fmt::format("{} guests", json::parse(answer)["pax"].get<std::int64_t>()) : answer;
  };
  const auto phone = [&](std::int64_t pax) {
    json body = order({{"pax", pax}, {"orderType", "dine_in"}, {"tableId", table}});
    const auto res = post_json("/api/order", lan::testing::kCaptainPin, body.dump());
    if (res.status != 200) return fmt::format("{} {}", res.status, res.body);
    const json saved = json::parse(res.body);
    // The table is free again for the next attempt.
    exec(fmt::format("UPDATE orders SET status = 'cancelled' WHERE id = {}", saved["id"].get<std::int64_t>()));
    return fmt::format("{} guests", saved["pax"].get<std::int64_t>());
  };
  const auto merge = [&](std::int64_t from_pax, std::int64_t into_pax) {
    const json from = json::parse(call("save_order", json{{"input", order({{"pax", from_pax}})}}));
    const json into = json::parse(call("save_order", json{{"input", order({{"pax", into_pax}})}}));
    // Taken after both orders are saved, so that only the merge itself can make a difference. A
    // refusal that changed the tables gets a suffix, which no expected text has. For example,
    // 5,000 and 5,000 are each allowed, but their sum of 10,000 is one past the limit.
    const std::string before = dump();
    const std::string answer = call("merge_orders", json{{"fromId", from["id"]}, {"intoId", into["id"]}});
    if (!answer.starts_with("{")) return answer + (dump() == before ? "" : " (and something was stored)");
    return fmt::format("{} guests", json::parse(answer)["pax"].get<std::int64_t>());
  };

  struct Attempt {
    const char* what;
    std::function<std::string()> send;
    std::string want;
  };
  const std::vector<Attempt> attempts = {
      {"counter: 9,999 guests", [&] { return counter(9'999); }, "9999 guests"},
      {"counter: 10,000 guests", [&] { return counter(10'000); }, "error: " + refused},
      {"phone: 9,999 guests", [&] { return phone(9'999); }, "9999 guests"},
      {"phone: 10,000 guests", [&] { return phone(10'000); }, "400 " + refused},
      {"merge: 600 and 500 guests", [&] { return merge(600, 500); }, "1100 guests"},
      {"merge: 5,000 and 5,000 guests", [&] { return merge(5'000, 5'000); }, "error: " + refused},
  };
  for (const Attempt& attempt : attempts) {
    SCOPED_TRACE(attempt.what);
    EXPECT_EQ(attempt.send(), attempt.want);
  }
}

// However lines come onto an order, it holds at most the limit: at the limit
// it is taken whole, and one line past it nothing is stored.
TEST_F(EveryWayIn, AnOrderHoldsNoMoreLinesThanTheLimitFromEveryWayIn) {
  // The number of lines sent follows the constant, while the expected texts say 500 outright, so
  // changing the limit means changing those texts too.
  const std::int64_t most = core::kMaxOrderLines;
  const std::string refused = "An order can hold at most 500 dishes.";
  const auto lines = [&](std::int64_t n) {
    json out = json::array();
    // The lines are identical on purpose of the count: 500 of them must be stored as 500 rows, so
    // a save that joined equal dishes into one line would fail the test.
    for (std::int64_t i = 0; i < n; ++i) out.push_back(line(1));
    return out;
  };
  const auto joined = [](json first, const json& more) {
    for (const auto& item : more) first.push_back(item);
    return first;
  };
  // Counts the rows in the table and does not trust the list of items in the answer.
  const auto lines_of = [&](const json& order_id) {
    return number(fmt::format("SELECT COUNT(*) FROM order_items WHERE order_id = {}", order_id.get<std::int64_t>()));
  };
  // The answer, and for a refusal whether anything was stored all the same.
  const auto alone = [&](const std::function<std::string()>& write) {
    const std::string before = dump();
    const std::string answer = write();
    // taken() starts a success with this word. A success is meant to change the tables, so they
    // are compared only after a refusal.
    if (answer.starts_with("taken")) return answer;
    return answer + (dump() == before ? "" : " (and something was stored)");
  };
  const auto taken = [&](const std::string& answer) {
    if (!answer.starts_with("{")) return answer;
    return fmt::format("taken with {} lines", lines_of(json::parse(answer)["id"]));
  };
  const auto counter = [&](const json& input) { return taken(call("save_order", json{{"input", input}})); };
  // A phone takes dine-in orders at a table, one open order a table.
  std::vector<std::int64_t> free_tables;
  // Walks the tables by id: each query asks for the smallest id above the last one, and COALESCE
  // turns "none left" into 0, which ends the loop. With ids 1, 2 and 5 the queries give 1, 2, 5
  // and then 0.
  for (std::int64_t table = 0;
       (table = number(fmt::format("SELECT COALESCE(MIN(id), 0) FROM dining_tables WHERE id > {}", table))) != 0;) {
    free_tables.push_back(table);
  }
  // Two of the ways below use up a table on each send, and each is sent twice, so the test data
  // needs at least four tables; with fewer, at() throws.
  std::size_t next_table = 0;
  // The waiter's phone signed in before, and sends the key it keeps.
  const std::string key = phone_key(lan::testing::kCaptainPin);
  const auto phone = [&](json body, std::int64_t table) {
    body["orderType"] = "dine_in";
    body["tableId"] = table;
    const auto res = post_json("/api/order", lan::testing::kCaptainPin, body.dump(), key);
    return res.status == 200 ? taken(res.body) : fmt::format("{} {}", res.status, res.body);
  };
  const auto saved = [&](std::int64_t n) {
    return json::parse(call("save_order", json{{"input", order({}, lines(n))}}));
  };
  // The stored lines go back as they were answered, followed by `more` new ones without an id. The
  // callers store one line and ask for n - 1 more, which makes n lines sent.
  const auto stored_with_more = [&](const json& stored, std::int64_t more) {
    return order({{"id", stored["id"]}, {"revision", stored["revision"]}}, joined(stored["items"], lines(more)));
  };

  struct Way {
    const char* what;
    // Takes the number of lines the order should end up with or be refused at. Orders needed
    // beforehand are stored outside alone(), so they do not count as something the refused write
    // left.
    std::function<std::string(std::int64_t lines)> send;
  };
  const std::vector<Way> ways = {
      {"counter: a new order", [&](std::int64_t n) { return alone([&] { return counter(order({}, lines(n))); }); }},
      {"counter: a running order given new lines",
       [&](std::int64_t n) {
         const json stored = saved(1);
         return alone([&] { return counter(stored_with_more(stored, n - 1)); });
       }},
      {"counter: lines that name no line of the order",
       [&](std::int64_t n) {
         const json stored = saved(1);
         json strangers = lines(n - 1);
         // Gives the extra lines ids far above those in use, so they match no line of the stored
         // order.
         for (std::size_t i = 0; i < strangers.size(); ++i) strangers[i]["id"] = 1'000'000 + i;
         return alone([&] {
           return counter(
               order({{"id", stored["id"]}, {"revision", stored["revision"]}}, joined(stored["items"], strangers)));
         });
       }},
      {"phone: a new order",
       [&](std::int64_t n) { return alone([&] { return phone(order({}, lines(n)), free_tables.at(next_table++)); }); }},
      {"phone: a running order given new lines",
       [&](std::int64_t n) {
         const std::int64_t table = free_tables.at(next_table++);
         const auto first = post_json("/api/order", lan::testing::kCaptainPin,
                                      order({{"orderType", "dine_in"}, {"tableId", table}}).dump());
         const json stored = json::parse(first.body);
         return alone([&] { return phone(stored_with_more(stored, n - 1), table); });
       }},
      {"merge",
       [&](std::int64_t n) {
         // With a limit of 500 this is 250 lines, and the other order gets 250 or 251. Both are
         // well within the limit by themselves, so only the merge can pass it.
         const json into = saved(most / 2);
         const json from = saved(n - most / 2);
         return alone([&] {
           return taken(call("merge_orders", json{{"fromId", from["id"]}, {"intoId", into["id"]}}));
         });
       }},
      {"split: a line named once for each line of the new bill",
       [&](std::int64_t n) {
         // One line with the highest quantity allowed. Taking 1 from it 501 times stays far below
         // 9,999, so the split can be refused for its number of lines but not for lack of
         // quantity.
         const json source = json::parse(call("save_order", json{{"input", order({}, json::array({line(9'999)}))}}));
         json chosen = json::array();
         for (std::int64_t i = 0; i < n; ++i) chosen.push_back({{"lineId", source["items"][0]["id"]}, {"qty", 1}});
         return alone([&] { return taken(call("split_order", json{{"orderId", source["id"]}, {"lines", chosen}})); });
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    const std::string at_limit = way.send(most);
    // One stored line and 499 strangers are accepted, yet one line remains. One more stranger is
    // still refused below, so the limit counts the lines sent and not those that would be stored.
    if (std::string_view(way.what).starts_with("counter: lines that name")) {
      EXPECT_EQ(at_limit, "taken with 1 lines") << "the lines of no order are passed over";
    } else {
      EXPECT_EQ(at_limit, "taken with 500 lines");
    }
    // The prefix is chosen by how `what` begins, as is the special case above, so renaming a way
    // can change what is expected of it.
    const std::string prefix = std::string_view(way.what).starts_with("phone") ? "400 " : "error: ";
    EXPECT_EQ(way.send(most + 1), prefix + refused);
  }
}

// An order an earlier version stored past the limit keeps every line: the
// phone and the counter save it as it is, it prints, settles and comes back
// from a backup; only a new line is refused.
TEST_F(EveryWayIn, AnOrderStoredPastTheLimitKeepsEveryLineAndTakesNoNewOne) {
  const std::string refused = "An order can hold at most 500 dishes.";
  const std::int64_t table = number("SELECT id FROM dining_tables ORDER BY id LIMIT 1");
  // Shared by the lambdas below: each successful answer replaces it, and as_stored() builds the
  // next body from its id, revision and items. A refusal leaves it alone, so the next save still
  // starts from the last good state.
  json stored;
  // The answer in short; a saved order becomes `stored`.
  const auto kept = [&](const std::string& answer) {
    if (!answer.starts_with("{")) return answer;
    stored = json::parse(answer);
    return fmt::format("{} with {} lines", stored["status"].get<std::string>(), stored["items"].size());
  };
  const auto phone = [&](json body) {
    body["orderType"] = "dine_in";
    body["tableId"] = table;
    const auto res = post_json("/api/order", lan::testing::kCaptainPin, body.dump());
    return res.status == 200 ? kept(res.body) : fmt::format("{} {}", res.status, res.body);
  };
  const auto counter = [&](const json& input) { return kept(call("save_order", json{{"input", input}})); };
  const auto as_stored = [&](std::int64_t more) {
    json items = stored["items"];
    for (std::int64_t i = 0; i < more; ++i) items.push_back(line());
    return order({{"id", stored["id"]}, {"revision", stored["revision"]}}, items);
  };

  ASSERT_EQ(phone(order()), "running with 1 lines");
  const std::int64_t id = stored["id"].get<std::int64_t>();
  // Written straight into the table, since the commands would refuse so many lines. The recursive
  // query counts from 1 to 599, and with the line already there the order holds 600.
  exec(
      fmt::format("INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty) "
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 599) "
                  "SELECT {}, {}, 'Paneer Tikka', 26000, 5.0, 1 FROM n",
                  id, paneer_));
  // Besides checking the count, this loads the 600 lines into `stored`; without it the saves below
  // would send back the single line of the first answer.
  ASSERT_EQ(kept(call("get_order", json{{"id", id}})), "running with 600 lines");

  // 601 lines are refused and the same 600 are then accepted, both over the limit of 500, so what
  // decides is whether a line is new.
  EXPECT_EQ(phone(as_stored(1)), "400 " + refused);
  EXPECT_EQ(phone(as_stored(0)), "running with 600 lines");
  EXPECT_EQ(counter(as_stored(1)), "error: " + refused);
  EXPECT_EQ(counter(as_stored(0)), "running with 600 lines");
  EXPECT_EQ(kept(call("print_bill", json{{"orderId", id}})), "printed with 600 lines");
  // The total comes from the answer to print_bill, the last one kept, and is read before this
  // answer replaces `stored`.
  EXPECT_EQ(kept(call("settle_order",
                      json{{"orderId", id}, {"payments", {{{"mode", "cash"}, {"amount", stored["total"]}}}}})),
            "paid with 600 lines");

  const std::string file = json::parse(call("backup_database")).get<std::string>();
  EXPECT_EQ(call("restore_backup", json{{"path", file}}), R"({"changed":0,"name":"Hotel Surya"})");
  // Read again by id after the restore, so the count comes from the restored data and not from
  // what `stored` still held.
  EXPECT_EQ(kept(call("get_order", json{{"id", id}})), "paid with 600 lines");
}

}  // namespace
}  // namespace app
