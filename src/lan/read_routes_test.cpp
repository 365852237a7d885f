// The read routes, the pages and the manifest over real HTTP.

#include "lan/read_routes.h"

#include <gtest/gtest.h>

#include "lan/lan_test_support.h"

namespace lan {
namespace {

using testing::kCaptainPin;
using testing::kOwnerPin;

// Sends HTTP requests to the LAN server fixture and checks the answers for the signed-in user, the
// menu, the tables, the two pages and the web manifest. A test first changes rows or settings
// through the fixture, then asks, so each answer shows that database state. Where the exact text
// matters to a client the raw body is compared, which also pins key order and number format;
// elsewhere the body is parsed or searched. Tests that don't call small_restaurant work on the
// fixture's own tables and staff.
class ReadRoutes : public testing::LanServer {
 protected:
  // A restaurant small enough to read its whole bootstrap.
  void small_restaurant() {
    // Rows that point at others are deleted before the rows they point at, so the order also holds
    // under foreign keys. The new rows cover the edge cases: an inactive category, an unavailable
    // variant, an add-on group linked to no item (32), and one whose only add-on is unavailable.
    exec(R"sql(
      DELETE FROM item_addon_groups; DELETE FROM addons; DELETE FROM addon_groups; DELETE FROM item_variants;
      DELETE FROM items; DELETE FROM categories; DELETE FROM dining_tables; DELETE FROM areas;
      INSERT INTO areas (id, name, sort, markup_type, markup_value) VALUES (4, 'Roof', 1, 'percent', 10);
      INSERT INTO areas (id, name, sort) VALUES (3, 'Hall', 0);
      INSERT INTO categories (id, name, sort, active, printer_id) VALUES (7, 'Starters', 0, 1, NULL);
      INSERT INTO categories (id, name, sort, active) VALUES (8, 'Old', 1, 0);
      INSERT INTO items (id, category_id, name, short_code, price, tax_rate, is_veg, available, sort)
        VALUES (11, 7, 'Paneer Tikka', 'PT', 25000, 5, 1, 1, 0);
      INSERT INTO item_variants (id, item_id, name, price, sort, available) VALUES (21, 11, 'Half', 14000, 0, 0);
      INSERT INTO addon_groups (id, name, min_select, max_select) VALUES (31, 'Extras', 0, 2);
      INSERT INTO addon_groups (id, name, min_select, max_select) VALUES (32, 'Dips', 1, 1);
      INSERT INTO addons (id, group_id, name, price, available) VALUES (41, 31, 'Cheese', 3000, 1);
      INSERT INTO addons (id, group_id, name, price, available) VALUES (42, 31, 'Mayo', 2000, 0);
      INSERT INTO addons (id, group_id, name, price, available) VALUES (43, 32, 'Mint', 0, 0);
      INSERT INTO item_addon_groups (item_id, group_id) VALUES (11, 31);
      UPDATE settings SET value = 'Hotel Surya' WHERE key = 'restaurant_name';
      UPDATE settings SET value = 'mr' WHERE key = 'language';
    )sql");
    // The trailing space matters: only the exact text "0" switches KOT off, so "0 " must still
    // read as enabled.
    set_setting("kot_enabled", "0 ");
    set_setting("captain_enabled", "0");
  }
};

TEST_F(ReadRoutes, MeAnswersTheSignedInStaffMember) {
  auto me = get("/api/me", kCaptainPin);
  EXPECT_EQ(me.status, 200);
  EXPECT_EQ(me.body,
            fmt::format(R"({{"id":{},"name":"Ravi","role":"captain","active":true,"permissions":""}})", captain_id_));
  // This PIN must belong to no staff member of the fixture, or the request would be answered with
  // 200.
  auto wrong = get("/api/me", "9999");
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.body, "Wrong PIN");
  EXPECT_EQ(wrong.header("content-type"), "text/plain; charset=utf-8");
}

TEST_F(ReadRoutes, BootstrapIsTheWholeMenuWithSortedKeys) {
  small_restaurant();
  auto boot = get("/api/bootstrap", kOwnerPin);
  ASSERT_EQ(boot.status, 200) << boot.body;
  // Keys come sorted because the reply is built from nlohmann::json objects, so the whole text can
  // be compared. The add-ons are JSON text inside a string, hence the escaped quotes, and the
  // client parses them a second time. Mayo is unavailable and drops out, leaving Cheese alone, and
  // Dips keeps an empty list; the unavailable variant and the inactive category stay, flagged
  // false. Tax and markup are written as decimals (5.0), prices as integers.
  EXPECT_EQ(
      boot.body,
      R"({"addonGroups":[)"
      R"({"addons":"[{\"id\":41,\"name\":\"Cheese\",\"price\":3000}]","id":31,"maxSelect":2,"minSelect":0,"name":"Extras"},)"
      R"({"addons":"[]","id":32,"maxSelect":1,"minSelect":1,"name":"Dips"}],)"
      R"("areas":[{"id":3,"markupType":"flat","markupValue":0.0,"name":"Hall","sort":0},)"
      R"({"id":4,"markupType":"percent","markupValue":10.0,"name":"Roof","sort":1}],)"
      R"("captainEnabled":false,)"
      R"("categories":[{"active":true,"id":7,"name":"Starters","printerId":null,"sort":0},)"
      R"({"active":false,"id":8,"name":"Old","printerId":null,"sort":1}],)"
      R"("items":[{"addonGroupIds":[31],"available":true,"categoryId":7,"hsn":"","id":11,"isSpecial":false,)"
      R"("isVeg":true,"name":"Paneer Tikka","price":25000,"shortCode":"PT","sort":0,"taxRate":5.0,)"
      R"("variants":[{"available":false,"id":21,"name":"Half","price":14000,"sort":0}]}],)"
      R"("kotEnabled":true,"language":"mr","restaurant":"Hotel Surya"})");
}

TEST_F(ReadRoutes, BootstrapWithoutAddOnGroupsOrSettings) {
  // Links and add-ons go before their groups. The settings rows are removed altogether, which is a
  // different case from a row holding an empty value.
  exec(
      "DELETE FROM item_addon_groups; DELETE FROM addons; DELETE FROM addon_groups;"
      "DELETE FROM settings WHERE key IN ('restaurant_name', 'language', 'kot_enabled', 'captain_enabled')");
  auto boot = nlohmann::json::parse(get("/api/bootstrap", kOwnerPin).body);
  // With no groups the reply must still carry an empty array, not null or a missing key.
  EXPECT_EQ(boot["addonGroups"], nlohmann::json::array());
  EXPECT_EQ(boot["restaurant"], "");
  EXPECT_EQ(boot["language"], "");
  // Both switches are computed as "not equal to 0", so a missing row counts as on.
  EXPECT_EQ(boot["kotEnabled"], true);
  EXPECT_EQ(boot["captainEnabled"], true);
}

TEST_F(ReadRoutes, TablesListsEveryTableWithItsOrders) {
  const auto table = number("SELECT id FROM dining_tables WHERE name = 'T2'");
  // Argument {0} is used twice, putting both orders on T2; only the running one has a waiter.
  exec(
      fmt::format("INSERT INTO orders (order_type, table_id, status, total, waiter_id) VALUES "
                  "('dine_in', {0}, 'running', 10000, {1}), ('dine_in', {0}, 'printed', 5000, NULL)",
                  table, captain_id_));
  auto tables = get("/api/tables", kCaptainPin);
  ASSERT_EQ(tables.status, 200);
  auto list = nlohmann::json::parse(tables.body);
  // Counted from the database, so the check holds however many tables the fixture seeds.
  EXPECT_EQ(list.size(), static_cast<std::size_t>(number("SELECT COUNT(*) FROM dining_tables")));
  // Compared as raw text because these keys keep a fixed order of their own, not the sorted one of
  // the bootstrap, and parsing would hide that. A table without orders has a null total but an
  // order count of 0. The closing comma requires another table after T1.
  EXPECT_TRUE(tables.body.starts_with(
      fmt::format(R"([{{"id":{},"areaId":{},"name":"T1","seats":4,"orderId":null,"status":null,"total":null,)"
                  R"("startedAt":null,"pendingKot":false,"orderCount":0,"reservation":null,"waiterName":null}},)",
                  number("SELECT id FROM dining_tables WHERE name = 'T1'"),
                  number("SELECT area_id FROM dining_tables WHERE name = 'T1'"))))
      << tables.body.substr(0, 300);
  // Relies on T2 being second in the reply; the name check below catches a change in that order.
  const auto& t2 = list[1];
  EXPECT_EQ(t2["name"], "T2");
  // Sum of both open orders: 10000 + 5000.
  EXPECT_EQ(t2["total"], 15000);
  EXPECT_EQ(t2["orderCount"], 2);
  // With a running and a printed order on one table, the running one's status and waiter are
  // expected.
  EXPECT_EQ(t2["status"], "running");
  EXPECT_EQ(t2["waiterName"], "Ravi");
}

TEST_F(ReadRoutes, PagesFollowTheirSwitchesAndTheManifestTheRestaurantName) {
  // Both notices are compared byte for byte, so any change to their wording or styling has to be
  // made here too.
  const std::string captain_off =
      "<!doctype html><meta name=viewport content='width=device-width,initial-scale=1'><title>Lumvaro</title><body "
      "style='margin:0;min-height:100vh;display:grid;place-items:center;font-family:-apple-system,Segoe UI,Roboto,"
      "sans-serif;background:#f2f3f5;color:#222831;text-align:center;padding:24px'><div><img src='/icon-180.png' "
      "width=72 height=72 style='border-radius:18px'><h2>Captain app is turned off</h2><p style='color:#6b7280'>The "
      "restaurant uses counter billing only. Ask the manager to turn on the captain app in Lumvaro Settings."
      "</p></div></body>";
  const std::string kitchen_off =
      "<!doctype html><meta name=viewport content='width=device-width,initial-scale=1'><title>Lumvaro</title><body "
      "style='margin:0;min-height:100vh;display:grid;place-items:center;font-family:-apple-system,Segoe UI,Roboto,"
      "sans-serif;background:#f2f3f5;color:#222831;text-align:center;padding:24px'><div><img src='/icon-180.png' "
      "width=72 height=72 style='border-radius:18px'><h2>Kitchen display is off</h2><p style='color:#6b7280'>Lumvaro "
      "is in simple billing mode (no KOT). Turn on the KOT system in Settings to use the kitchen display."
      "</p></div></body>";

  auto captain = request("GET", "/");
  EXPECT_NE(captain.body.find("<title>Lumvaro Captain</title>"), std::string::npos);
  EXPECT_EQ(captain.body.find("<script src="), std::string::npos);  // the logic is inline
  // The same server must show the change on the very next request, without a restart.
  set_setting("captain_enabled", "0");
  auto off = request("GET", "/");
  EXPECT_EQ(off.status, 200);
  EXPECT_EQ(off.body, captain_off);
  // Turning the captain app off leaves the kitchen display on, since each page follows its own
  // switch.
  EXPECT_NE(request("GET", "/kds").body.find("<title>Lumvaro Kitchen Display</title>"), std::string::npos);
  set_setting("kot_enabled", "0");
  EXPECT_EQ(request("GET", "/kds").body, kitchen_off);
  // Any value other than "0", even "false", leaves the captain page on.
  set_setting("captain_enabled", "false");
  EXPECT_NE(request("GET", "/").body, captain_off);

  // The spaces around the name are deliberate: the manifest must carry it untrimmed, which gives
  // two spaces after the dot and one before the closing quote.
  set_setting("restaurant_name", " Hotel Surya ");
  auto manifest = request("GET", "/manifest.webmanifest");
  EXPECT_EQ(manifest.header("content-type"), "application/manifest+json");
  EXPECT_EQ(manifest.header("cache-control"), "");
  // The name line is an ordinary literal because a raw one would not turn \xc2\xb7 into the two
  // UTF-8 bytes of the middle dot.
  EXPECT_EQ(
      manifest.body,
      R"({"background_color":"#f2f3f5","display":"standalone","icons":[{"sizes":"180x180","src":"/icon-180.png",)"
      R"("type":"image/png"},{"purpose":"any maskable","sizes":"512x512","src":"/icon-512.png","type":"image/png"}],)"
      "\"name\":\"Lumvaro Captain \xc2\xb7  Hotel Surya \","
      R"("orientation":"portrait","scope":"/","short_name":"Lumvaro","start_url":"/","theme_color":"#d7262f"})");
  exec("DELETE FROM settings WHERE key = 'restaurant_name'");
  // Without a restaurant name the separator stays, so the name ends in the dot and a space.
  EXPECT_NE(request("GET", "/manifest.webmanifest").body.find("\"name\":\"Lumvaro Captain \xc2\xb7 \","),
            std::string::npos);
}

}  // namespace
}  // namespace lan
