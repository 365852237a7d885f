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

class EveryWayIn : public lan::testing::LanServer {
 protected:
  void SetUp() override {
    LanServer::SetUp();
    if (HasFatalFailure()) return;
    for (const auto rows :
         {orders::order_commands, backoffice::table_editor_commands, menu::menu_commands, safety::backup_commands}) {
      dispatcher_.add(rows());
    }
    set_setting("backup_dir", (dir_ / "backups").string());
    set_setting("restaurant_name", "Hotel Surya");
    paneer_ = number("SELECT id FROM items WHERE name = 'Paneer Tikka'");
  }

  json line(std::int64_t qty = 2, std::int64_t price = 26000) const {
    return json{{"itemId", paneer_}, {"name", "Paneer Tikka"}, {"price", price}, {"taxRate", 5.0}, {"qty", qty}};
  }
  json order(const json& fields = json::object(), const json& lines = json()) const {
    json body = {{"orderType", "takeaway"}, {"items", lines.is_null() ? json::array({line()}) : lines}};
    if (fields.is_object()) body.update(fields);
    return body;
  }

  // Every row of the tables that hold the restaurant's data.
  std::string dump(bool bills_only = false) {
    std::string out;
    std::string_view last;
    for (const core::ColumnRule& rule : core::column_rules()) {
      if (rule.table == last || rule.table == "settings") continue;
      last = rule.table;
      if (bills_only && rule.table != "orders" && rule.table != "order_items" && rule.table != "payments") continue;
      out += fmt::format("{}:\n{}\n", rule.table, rows(fmt::format("SELECT * FROM \"{}\" ORDER BY rowid", rule.table)));
    }
    return out;
  }

  std::int64_t paneer_ = 0;
};

TEST_F(EveryWayIn, RefusesWhatTheRestoreWouldAndTheBackupRestoresWithTheBillsAsTheyWere) {
  // A bill settled and an order still running, as the day left them.
  const json paid = json::parse(call("save_order", json{{"input", order({{"pax", 2}, {"note", "no onion"}})}}));
  ASSERT_EQ(
      call("settle_order", json{{"orderId", paid["id"]}, {"payments", {{{"mode", "cash"}, {"amount", paid["total"]}}}}})
          .substr(0, 1),
      "{");
  const json running = json::parse(call("save_order", json{{"input", order()}}));
  ASSERT_TRUE(running.contains("id")) << running.dump();
  const std::string stored = dump();
  const std::string bills = dump(true);

  const std::string million(1'000'000, 'n');
  const auto counter = [&](const json& input) { return call("save_order", json{{"input", input}}); };
  // A phone takes dine-in orders at a table.
  const std::int64_t table = number("SELECT id FROM dining_tables ORDER BY id LIMIT 1");
  const auto phone = [&](json body) {
    body["orderType"] = "dine_in";
    body["tableId"] = table;
    const auto res = post_json("/api/order", lan::testing::kCaptainPin, body.dump());
    return fmt::format("{} {}", res.status, res.body);
  };
  const auto editor = [&](std::string_view table, const json& row) {
    return call("crud_save", json{{"table", table}, {"row", row}});
  };
  const auto import = [&](const json& row) {
    return call("import_menu", json{{"rows", json::array({row})}, {"mode", "add"}});
  };
  const auto dish = [](const json& fields) {
    json row = {{"category", "Starters"}, {"item", "Paneer Tikka"}, {"price", 26000},
                {"isVeg", true},          {"taxRate", 5.0},         {"shortCode", "PT"}};
    row.update(fields);
    return row;
  };
  const std::string guests = "The number of guests must be a whole number from 0 to 999.";
  const std::string packing = "The packing charge must be a whole number of paise from ₹0 to ₹1,00,00,000.";
  const std::string quantity = "The quantity of Paneer Tikka must be at most 9,999.";
  const std::string note = "The order note must be text of at most 500 characters.";
  const std::string wide = "9,00,71,99,25,47,40,991";

  struct Attempt {
    const char* what;
    std::function<std::string()> send;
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
         return editor(
             "reservations",
             {{"customerName", "Asha"}, {"pax", -2}, {"reservedFor", "2026-03-01 20:00"}, {"status", "booked"}});
       },
       "error: \"pax\" must be a whole number from 0 to 999."},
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
         return call("settle_order", json{{"orderId", running["id"]},
                                          {"payments", {{{"mode", "wallet"}, {"amount", running["total"]}}}}});
       },
       "error: The mode of a payment must be cash, card, upi, other or loyalty."},
  };
  for (const Attempt& attempt : attempts) {
    SCOPED_TRACE(attempt.what);
    EXPECT_EQ(attempt.send(), attempt.want);
    EXPECT_EQ(dump(), stored) << "nothing is stored";
  }

  const std::string file = json::parse(call("backup_database")).get<std::string>();
  EXPECT_EQ(call("restore_backup", json{{"path", file}}), R"({"changed":0,"name":"Hotel Surya"})");
  EXPECT_EQ(dump(true), bills);
}

}  // namespace
}  // namespace app
