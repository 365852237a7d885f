#include "orders/save.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/migrate.h"
#include "migrated_db.h"
#include "temp_dir.h"

#include "orders/calc.h"
#include "orders/customers.h"
#include "orders/kot.h"
#include "orders/order_test_support.h"

namespace orders {
namespace {

using nlohmann::json;
using order_testing::line;
using Save = order_testing::OrderDb;

TEST_F(Save, ANewDineInOrderIsStoredRunningWithItsBill) {
  auto tea = line("Tea", 2000, 2);
  tea["addons"] = json::array({{{"name", "Honey"}, {"price", 500}}});
  tea["kotQty"] = 5;  // never taken from the sender
  auto order =
      save({{"orderType", "dine_in"}, {"tableId", t1()}, {"pax", 2}, {"items", {tea, line("Soup", 9000, 1, 18)}}});
  EXPECT_EQ(order["status"], "running");
  EXPECT_EQ(order["tableName"], "T1");
  EXPECT_EQ(order["subtotal"], 14000);
  EXPECT_EQ(order["taxAmount"], 250 + 1620);
  EXPECT_EQ(order["total"], 15900);
  EXPECT_EQ(order["roundOff"], 30);
  EXPECT_EQ(order["items"][0]["kotQty"], 0);
  EXPECT_EQ(order["items"][0]["addons"], json::parse(R"([{"name":"Honey","price":500}])"));
  EXPECT_EQ(rows("SELECT addons, addon_total, kot_qty FROM order_items ORDER BY id"),
            "[{\"name\":\"Honey\",\"price\":500}]|500|0\n[]|0|0");
}

TEST_F(Save, ARefusalOnABusyTableLeavesNothingBehind) {
  save({{"orderType", "dine_in"}, {"tableId", t1()}, {"items", json::array()}});
  const auto before = rows("SELECT COUNT(*) FROM orders") + rows("SELECT COUNT(*) FROM order_items");
  const json second = {{"orderType", "dine_in"},
                       {"tableId", t1()},
                       {"customerPhone", "9822000000"},
                       {"customerName", "Asha"},
                       {"items", {line("Tea", 2000, 1)}}};
  EXPECT_EQ(call("save_order", json{{"input", second}}.dump()), "error: This table already has a running order.");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM customers"), "0");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM orders") + rows("SELECT COUNT(*) FROM order_items"), before);
  // A printed order holds the table too; one without a table is never checked.
  exec("UPDATE orders SET status = 'printed'");
  EXPECT_EQ(call("save_order", json{{"input", second}}.dump()), "error: This table already has a running order.");
  save({{"orderType", "takeaway"}, {"items", json::array()}});
  save({{"orderType", "takeaway"}, {"items", json::array()}});
  // A database refusal rolls back the customer as well.
  EXPECT_EQ(call("save_order",
                 json{{"input",
                       {{"orderType", "dine_in"}, {"tableId", 9999}, {"customerPhone", "1"}, {"items", json::array()}}}}
                     .dump()),
            "error: FOREIGN KEY constraint failed");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM customers"), "0");
}

TEST_F(Save, LinesLeavingTheInputAreDeletedUnlessTheKitchenHasThem) {
  auto order = save({{"orderType", "takeaway"}, {"items", {line("Tea", 2000, 2), line("Soup", 9000, 1)}}});
  const std::int64_t id = order["id"];
  const std::int64_t tea = order["items"][0]["id"];
  const std::int64_t soup = order["items"][1]["id"];

  // Soup removed before any KOT: gone.
  auto tea_line = order["items"][0];
  order = save({{"id", id}, {"orderType", "takeaway"}, {"items", {tea_line}}});
  EXPECT_EQ(rows(fmt::format("SELECT COUNT(*) FROM order_items WHERE id = {}", soup)), "0");

  // Tea sent to the kitchen (2), then removed: it stays at 0 and the next
  // KOT takes the 2 back.
  {
    auto locked = state().lock();
    auto kot = create_kot(locked.db(), id);
    ASSERT_TRUE(kot) << kot.error();
  }
  order = save({{"id", id}, {"orderType", "takeaway"}, {"items", json::array()}});
  EXPECT_EQ(rows(fmt::format("SELECT qty, kot_qty FROM order_items WHERE id = {}", tea)), "0|2");
  EXPECT_EQ(order["total"], 0);
  {
    auto locked = state().lock();
    auto kot = create_kot(locked.db(), id);
    ASSERT_TRUE(kot) << kot.error();
    ASSERT_TRUE(kot->has_value());
    ASSERT_EQ((*kot)->items.size(), 1u);
    EXPECT_EQ((*kot)->items[0].qty, -2);
  }

  // A quantity lowered below what was sent is stored as sent; the bill counts it.
  order = save({{"id", id}, {"orderType", "takeaway"}, {"items", {line("Naan", 4000, 3)}}});
  json naan = order["items"][0];
  {
    auto locked = state().lock();
    ASSERT_TRUE(create_kot(locked.db(), id));
  }
  naan["qty"] = 1;
  order = save({{"id", id}, {"orderType", "takeaway"}, {"items", {naan}}});
  EXPECT_EQ(order["items"][0]["qty"], 1);
  EXPECT_EQ(order["items"][0]["kotQty"], 3);
  EXPECT_EQ(order["subtotal"], 4000);
}

TEST_F(Save, APrintedOrderSavedAgainRunsWithItsBillNumber) {
  auto order = save({{"orderType", "dine_in"}, {"tableId", t1()}, {"items", {line("Tea", 2000, 1)}}});
  const std::int64_t id = order["id"];
  auto printed = json::parse(call("print_bill", fmt::format(R"({{"orderId":{}}})", id)));
  ASSERT_EQ(printed["status"], "printed");
  auto items = printed["items"];
  items.push_back(line("Soup", 9000, 1));
  order = save({{"id", id}, {"orderType", "dine_in"}, {"tableId", t1()}, {"items", items}});
  EXPECT_EQ(order["status"], "running");
  EXPECT_EQ(order["billNo"], printed["billNo"]);
  EXPECT_EQ(order["billedAt"], printed["billedAt"]);
  EXPECT_EQ(order["printCount"], 1);
  EXPECT_EQ(order["subtotal"], 11000);
}

TEST_F(Save, AClosedOrderOrAnUnknownOneCannotBeSaved) {
  const auto paid = add_order("paid", std::nullopt);
  const auto merged = add_order("merged", std::nullopt);
  const auto save_as = [&](std::int64_t id) {
    return call("save_order",
                json{{"input", {{"id", id}, {"orderType", "takeaway"}, {"items", json::array()}}}}.dump());
  };
  EXPECT_EQ(save_as(paid), "error: Order is already paid.");
  EXPECT_EQ(save_as(merged), "error: Order is already merged.");
  EXPECT_EQ(save_as(9999), "error: Order 9999 was not found.");
}

// A made-up order type would be stored and billed as none of the three (a
// dine-in order re-saved as one loses its service charge), and a negative line
// would take food back from the kitchen and money off the bill. Each input is
// a new order, or the stored takeaway order of Tea × 2 (sent to the kitchen)
// and Soup × 1 with one change; every refusal leaves every table as it was.
TEST_F(Save, AnUnknownOrderTypeOrANegativeQuantityIsRefused) {
  const auto stored = save({{"orderType", "takeaway"}, {"items", {line("Tea", 2000, 2), line("Soup", 9000, 1)}}});
  {
    auto locked = state().lock();
    ASSERT_TRUE(create_kot(locked.db(), stored["id"]));
  }
  const json copy = json::parse(call("get_order", json{{"id", stored["id"]}}.dump()));
  struct Case {
    const char* what;
    std::function<void(json& input)> change;  // of the stored order's copy
    bool new_order;
    std::string want;
  };
  const auto half_rice = [] {
    auto rice = line("Rice", 10000, 0);
    rice["variantName"] = "Half";
    return rice;
  };
  const Case cases[] = {
      {"a made-up type", [](json& in) { in["orderType"] = "parcel-xyz"; }, true,
       "An order must be Dine In, Pick Up or Delivery."},
      {"no type", [](json& in) { in["orderType"] = ""; }, true, "An order must be Dine In, Pick Up or Delivery."},
      {"a type in other letters", [](json& in) { in["orderType"] = "Dine_In"; }, true,
       "An order must be Dine In, Pick Up or Delivery."},
      {"a stored order re-saved as a made-up type", [](json& in) { in["orderType"] = "parcel-xyz"; }, false,
       "An order must be Dine In, Pick Up or Delivery."},
      {"a new line below 0", [](json& in) { in["items"].push_back(line("Tea", 2000, -2)); }, false,
       "The quantity of Tea cannot be below 0."},
      {"a new line at 0", [&](json& in) { in["items"].push_back(half_rice()); }, false,
       "The quantity of Rice (Half) must be at least 1."},
      {"a stored line below 0", [](json& in) { in["items"][1]["qty"] = -1; }, false,
       "The quantity of Soup cannot be below 0."},
      {"a new order's line below 0", [](json& in) { in["items"] = {line("Tea", 2000, -1)}; }, true,
       "The quantity of Tea cannot be below 0."},
  };
  const auto everything = [&] {
    return rows("SELECT * FROM orders ORDER BY id") + "\n--\n" + rows("SELECT * FROM order_items ORDER BY id");
  };
  const std::string before = everything();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    json input = copy;
    if (c.new_order) input.erase("id");
    c.change(input);
    EXPECT_EQ(call("save_order", json{{"input", input}}.dump()), "error: " + c.want);
    EXPECT_EQ(everything(), before);
  }
}

TEST_F(Save, AnotherOrdersLineIdIsIgnored) {
  auto other = save({{"orderType", "takeaway"}, {"items", {line("Tea", 2000, 2)}}});
  const std::int64_t foreign = other["items"][0]["id"];
  auto mine = save({{"orderType", "takeaway"}, {"items", {line("Soup", 9000, 1)}}});
  auto stolen = line("Tea", 1, 50);
  stolen["id"] = foreign;
  mine = save({{"id", mine["id"]}, {"orderType", "takeaway"}, {"items", {mine["items"][0], stolen}}});
  EXPECT_EQ(mine["items"].size(), 1u);
  EXPECT_EQ(mine["subtotal"], 9000);
  EXPECT_EQ(rows(fmt::format("SELECT order_id, price, qty FROM order_items WHERE id = {}", foreign)),
            fmt::format("{}|2000|2", other["id"].get<std::int64_t>()));
}

// A dish with sizes is sold in one of its own: without one it would cost the
// item's own price, and another dish's size would carry that dish's price and
// name. A refused save leaves nothing behind, not even the customer; a line
// already stored, and food the menu does not list, are left as they are.
TEST_F(Save, ANewLineOfADishWithSizesNamesOneOfItsOwn) {
  const auto jeera = number("SELECT id FROM items WHERE name = 'Jeera Rice'");
  const auto paneer = number("SELECT id FROM items WHERE name = 'Paneer Tikka'");
  const auto half = number(fmt::format("SELECT id FROM item_variants WHERE item_id = {} AND name = 'Half'", jeera));
  const auto litre = number("SELECT id FROM item_variants WHERE name = '1 Ltr'");
  const auto dish = [](std::int64_t item, const char* name, std::optional<std::int64_t> size, const char* size_name) {
    auto l = line(name, 16000, 1);
    l["itemId"] = item;
    if (size) l["variantId"] = *size;
    l["variantName"] = size_name;
    return l;
  };
  const auto order = [](const json& l) {
    return json{{"orderType", "delivery"}, {"customerPhone", "9822000000"}, {"items", {line("Tea", 2000, 1), l}}};
  };
  struct Case {
    const char* what;
    json line;
    std::string want;
  };
  const Case cases[] = {
      {"no size", dish(jeera, "Jeera Rice", {}, ""), "Choose a size for Jeera Rice."},
      {"another dish's size", dish(jeera, "Jeera Rice", litre, "1 Ltr"),
       "Size 1 Ltr of Jeera Rice is not on the menu."},
      {"a size that is gone", dish(jeera, "Jeera Rice", 99999, "Large"),
       "Size Large of Jeera Rice is not on the menu."},
      {"a size on a dish without sizes", dish(paneer, "Paneer Tikka", half, "Half"),
       "Size Half of Paneer Tikka is not on the menu."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(call("save_order", json{{"input", order(c.line)}}.dump()), "error: " + c.want);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM orders") + rows("SELECT COUNT(*) FROM customers"), "00");
  }

  auto saved = save(order(dish(jeera, "Jeera Rice", half, "Half")));
  EXPECT_EQ(rows("SELECT name, variant_id FROM order_items ORDER BY id"), fmt::format("Tea|NULL\nJeera Rice|{}", half));
  const std::int64_t id = saved["id"];
  // A line stored before the dish had sizes.
  insert(
      "INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty) VALUES (?1, ?2, 'Jeera Rice', 16000, 5, "
      "1)",
      id, jeera);
  saved = json::parse(call("get_order", json{{"id", id}}.dump()));
  saved["items"][0]["qty"] = 2;
  EXPECT_EQ(save(saved)["items"].size(), 3u);
}

TEST_F(Save, TheCustomerIsFoundByTheTrimmedPhone) {
  auto first = save({{"orderType", "delivery"},
                     {"customerPhone", " 9822000000\t"},
                     {"customerName", " Asha "},
                     {"customerAddress", "Lane 2"},
                     {"items", json::array()}});
  EXPECT_EQ(rows("SELECT phone, name, address FROM customers"), "9822000000|Asha|Lane 2");
  EXPECT_EQ(first["customerPhone"], " 9822000000\t");  // the order keeps what was sent
  const std::int64_t customer = first["customerId"];

  // Empty name and address never blank the stored ones; new ones replace them.
  auto second = save({{"orderType", "delivery"}, {"customerPhone", "9822000000"}, {"items", json::array()}});
  EXPECT_EQ(second["customerId"], customer);
  EXPECT_EQ(rows("SELECT name, address FROM customers"), "Asha|Lane 2");
  save({{"orderType", "delivery"},
        {"customerPhone", "9822000000"},
        {"customerName", "Asha K"},
        {"items", json::array()}});
  EXPECT_EQ(rows("SELECT name, address FROM customers"), "Asha K|Lane 2");

  // Saved again without a phone, the order loses its customer.
  second = save({{"id", second["id"]}, {"orderType", "delivery"}, {"items", json::array()}});
  EXPECT_TRUE(second["customerId"].is_null());
  EXPECT_EQ(rows("SELECT COUNT(*) FROM customers"), "1");
}

// An earlier release let customers' phones grow past the rule, and two of
// them are one phone once cut. The upgrade gives the second its own ending,
// and every order naming a customer by phone names exactly that customer's
// new phone: the counter's next save of the order files it where it was,
// and leaves every other customer as it was. An order naming no customer
// does not come to name one, and a phone cut to end in a blank loses it, as
// the save looks the customer up by the trimmed phone.
TEST_F(Save, AfterTheUpgradeEachOrderIsSavedUnderTheCustomerItNamed) {
  const std::string shared = "98200 11111 (home), 98200 22222 (shop), call after";  // the rule's 50 characters
  const std::string nines(49, '9');
  struct Guest {
    const char* name;
    std::string phone;
    bool known;  // in the customer book
  };
  const Guest guests[] = {
      {"Mr A", shared + " 8 pm - Mr A", true},
      {"Mrs A", shared + " 8 pm - Mrs A", true},
      {"A walk-in", shared + " 9 pm", false},
      {"Mr B", nines + " after 6 pm", true},
  };
  {
    auto locked = state().lock();
    testing_support::as_release_before_rules(locked.db());
  }
  std::vector<std::int64_t> ids;
  for (const Guest& guest : guests) {
    std::optional<std::int64_t> customer;
    if (guest.known) customer = insert("INSERT INTO customers (phone, name) VALUES (?1, ?2)", guest.phone, guest.name);
    ids.push_back(insert(
        "INSERT INTO orders (order_type, customer_name, customer_phone, customer_id) VALUES ('delivery', ?1, ?2, ?3)",
        guest.name, guest.phone, customer));
    add_line(ids.back(), "Tea", 2000, 1);
  }
  {
    auto locked = state().lock();
    const auto upgraded = core::migrate_db(locked.db());
    ASSERT_TRUE(upgraded) << upgraded.error();
  }

  const std::string cut = "98200 11111 (home), 98200 22222 (shop), call a";
  EXPECT_EQ(rows("SELECT o.customer_phone, quote(c.name) FROM orders o LEFT JOIN customers c "
                 "ON c.phone = o.customer_phone ORDER BY o.id"),
            shared + "|'Mr A'\n" + cut + " (2)|'Mrs A'\n" + cut + " (3)|NULL\n" + nines + "|'Mr B'");
  EXPECT_EQ(rows("SELECT detail FROM audit_log WHERE action = 'value_changed_to_fit' ORDER BY id"),
            "orders row 1, column customer_phone\norders row 2, column customer_phone\n"
            "orders row 3, column customer_phone\norders row 4, column customer_phone\n"
            "customers row 1, column phone\ncustomers row 2, column phone\ncustomers row 3, column phone");
  const std::string book = rows("SELECT id, phone, name, address FROM customers ORDER BY id");
  const auto filed_under = [&] {
    return rows("SELECT o.id, quote(c.name) FROM orders o LEFT JOIN customers c ON c.id = o.customer_id ORDER BY o.id");
  };
  EXPECT_EQ(filed_under(), "1|'Mr A'\n2|'Mrs A'\n3|NULL\n4|'Mr B'");

  // The counter saves each order as it loaded it.
  for (const std::int64_t id : ids) {
    const json loaded = json::parse(call("get_order", json{{"id", id}}));
    save({{"id", id},
          {"orderType", loaded["orderType"]},
          {"customerName", loaded["customerName"]},
          {"customerPhone", loaded["customerPhone"]},
          {"customerAddress", loaded["customerAddress"]},
          {"items", loaded["items"]},
          {"revision", loaded["revision"]}});
  }
  // Only the walk-in is new to the customer book, under a phone of its own.
  EXPECT_EQ(rows("SELECT id, phone, name, address FROM customers WHERE id <= 3 ORDER BY id"), book);
  EXPECT_EQ(rows("SELECT phone, name FROM customers WHERE id > 3"), cut + " (3)|A walk-in");
  EXPECT_EQ(filed_under(), "1|'Mr A'\n2|'Mrs A'\n3|'A walk-in'\n4|'Mr B'");
}

// The release before this one cut the phones that ran past the rule on its
// upgrade: a second customer whose phone became another's took the phone cut
// shorter with an ending " (2)", but her orders' phones were cut to the
// other customer's, so that the next save of her order filed it under him
// and renamed his record. The first start on such a file gives each of her
// orders her own phone, keeping a copy of the file first and listing each in
// the audit log; every other order keeps the phone it was taken with, and
// the next start changes nothing. Her order then saves under her, and his
// record stays his.
TEST_F(Save, TheCustomersThePreviousUpgradeMixedUpGetTheirPhonesBackOnce) {
  const std::string his = "98200 11111 (home), 98200 22222 (shop), call after";  // the rule's 50 characters
  const std::string cut = "98200 11111 (home), 98200 22222 (shop), call a";
  struct Customer {
    const char* name;
    std::string phone;
  };
  const Customer book[] = {
      {"Mr A", his},           {"Mrs A", cut + " (2)"},         {"Mrs B", cut + " (3)"},
      {"Ms C", "98111 22222"},  // took her phone from "98000 00000" since
      {"Mr D", "98000 00000"}, {"Office", "020 2345 6789 (2)"}, {"Ms F", "98300 33333 ext (2)"},
  };
  struct Case {
    const char* what;
    const char* customer;  // the customer the order names; none for a walk-in
    std::string phone;     // as the release before left it
    std::string mended;    // after the first start
  };
  const Case cases[] = {
      {"her order, with his phone", "Mrs A", his, cut + " (2)"},
      {"her order saved since, with her phone", "Mrs A", cut + " (2)", cut + " (2)"},
      {"the third of that phone, with his phone", "Mrs B", his, cut + " (3)"},
      {"his order", "Mr A", his, his},
      {"a walk-in's order with his phone", nullptr, his, his},
      {"an order taken before she changed her phone", "Ms C", "98000 00000", "98000 00000"},
      {"a phone ending in (2) of its own", "Office", "020 2345 6789 (2)", "020 2345 6789 (2)"},
      {"her phone cut shorter, his phone in no record", "Ms F", "98300 33333 ext 45", "98300 33333 ext 45"},
  };
  {
    auto locked = state().lock();
    testing_support::as_previous_release(locked.db());
  }
  std::map<std::string, std::int64_t> customer_ids;
  for (const Customer& c : book) {
    customer_ids[c.name] = insert("INSERT INTO customers (phone, name) VALUES (?1, ?2)", c.phone, c.name);
  }
  std::vector<std::int64_t> ids;
  for (const Case& c : cases) {
    std::optional<std::int64_t> customer;
    if (c.customer) customer = customer_ids.at(c.customer);
    ids.push_back(
        insert("INSERT INTO orders (order_type, customer_name, customer_phone, customer_id) "
               "VALUES ('delivery', ?1, ?2, ?3)",
               c.customer ? c.customer : "A walk-in", c.phone, customer));
    add_line(ids.back(), "Tea", 2000, 1);
  }
  const auto phones = [&] {
    return rows(
        "SELECT o.id, quote(c.name), o.customer_phone FROM orders o LEFT JOIN customers c "
        "ON c.id = o.customer_id ORDER BY o.id");
  };
  const std::string before = phones();
  const std::string customers = rows("SELECT id, phone, name, address FROM customers ORDER BY id");

  testing_support::TempDir kept;
  int copies = 0;
  const core::KeepCopy keep = [&](db::Connection& conn, std::string_view) -> base::Result<std::filesystem::path> {
    const auto file = kept / fmt::format("before-mend-{}.db", ++copies);
    TRY(db::execute(conn, "VACUUM INTO ?1", file.string()));
    return file;
  };
  {
    auto locked = state().lock();
    const auto started = core::migrate_db(locked.db(), keep);
    ASSERT_TRUE(started) << started.error();
    EXPECT_EQ(started->changed, 2);
    EXPECT_EQ(started->copy.filename(), "before-mend-1.db");
  }
  fmt::print("orders as the release before left them (id, customer, phone):\n{}\nafter the first start:\n{}\n", before,
             phones());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(rows("SELECT customer_phone FROM orders WHERE id = ?1", ids[i]), cases[i].mended);
  }
  EXPECT_EQ(rows("SELECT detail FROM audit_log WHERE action = 'value_changed_to_fit' ORDER BY id"),
            fmt::format("orders row {0}, column customer_phone; the value before is in before-mend-1.db\n"
                        "orders row {1}, column customer_phone; the value before is in before-mend-1.db",
                        ids[0], ids[2]));
  {
    auto copy = db::Connection::open(kept / "before-mend-1.db");
    ASSERT_TRUE(copy) << copy.error();
    EXPECT_EQ(db::query_text(*copy, "SELECT customer_phone FROM orders WHERE id = ?1", ids[0]).value_or("?"), his);
  }
  // Once: the next start keeps no copy and changes nothing, nor does one
  // after the counter gave the order his phone again.
  const std::string mended = phones();
  {
    auto locked = state().lock();
    const auto again = core::migrate_db(locked.db(), keep);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->changed, 0);
  }
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(phones(), mended);
  EXPECT_EQ(rows("SELECT id, phone, name, address FROM customers ORDER BY id"), customers);

  // The counter saves her order as it loads it: it stays hers, and his record his.
  const json loaded = json::parse(call("get_order", json{{"id", ids[0]}}));
  save({{"id", ids[0]},
        {"orderType", loaded["orderType"]},
        {"customerName", loaded["customerName"]},
        {"customerPhone", loaded["customerPhone"]},
        {"customerAddress", "Flat 2, Baner"},
        {"items", loaded["items"]},
        {"revision", loaded["revision"]}});
  fmt::print("her order saved (id, customer, phone):\n{}\nMr A and Mrs A in the book:\n{}\n",
             rows("SELECT o.id, quote(c.name), o.customer_phone FROM orders o LEFT JOIN customers c "
                  "ON c.id = o.customer_id WHERE o.id = ?1",
                  ids[0]),
             rows("SELECT id, phone, name, address FROM customers WHERE id IN (?1, ?2) ORDER BY id",
                  customer_ids.at("Mr A"), customer_ids.at("Mrs A")));
  EXPECT_EQ(rows("SELECT customer_id FROM orders WHERE id = ?1", ids[0]), std::to_string(customer_ids.at("Mrs A")));
  EXPECT_EQ(rows("SELECT phone, name, address FROM customers WHERE id = ?1", customer_ids.at("Mr A")), his + "|Mr A|");
  EXPECT_EQ(rows("SELECT phone, name, address FROM customers WHERE id = ?1", customer_ids.at("Mrs A")),
            cut + " (2)|Mrs A|Flat 2, Baner");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM customers"), std::to_string(std::size(book)));
}

TEST_F(Save, TheWaiterChangesOnlyWhenNamedAndTheCreatorNever) {
  const auto waiter = insert("INSERT INTO users (name, pin_hash, role) VALUES ('Ravi', 'x', 'captain')");
  const auto other = insert("INSERT INTO users (name, pin_hash, role) VALUES ('Meena', 'y', 'captain')");
  auto order = save({{"orderType", "takeaway"}, {"waiterId", waiter}, {"userId", waiter}, {"items", json::array()}});
  EXPECT_EQ(order["waiterName"], "Ravi");
  order = save({{"id", order["id"]}, {"orderType", "takeaway"}, {"userId", other}, {"items", json::array()}});
  EXPECT_EQ(order["waiterId"], waiter);
  EXPECT_EQ(order["userId"], waiter);
  order = save({{"id", order["id"]}, {"orderType", "takeaway"}, {"waiterId", other}, {"items", json::array()}});
  EXPECT_EQ(order["waiterName"], "Meena");
}

TEST_F(Save, AnOverflowingLineIsRefusedAndNothingIsWritten) {
  // A price past what a line may hold is refused before its sum could overflow.
  EXPECT_EQ(call("save_order",
                 json{{"input", {{"orderType", "takeaway"}, {"items", {line("Gold", 1'000'000'000'000'000'000, 10)}}}}}
                     .dump()),
            "error: The price of Gold must be a whole number of paise from ₹0 to ₹1,00,00,000.");
  auto addons = line("Tea", 1, 1);
  addons["addons"] = json::array({{{"name", "a"}, {"price", INT64_MAX}}, {{"name", "b"}, {"price", 1}}});
  EXPECT_EQ(call("save_order", json{{"input", {{"orderType", "takeaway"}, {"items", {addons}}}}}.dump()),
            "error: The numbers on this order are too large.");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM orders"), "0");
}

// The phone adds a dish that the kitchen cooks; the counter then saves the
// copy it loaded before, with a dish of its own. That save is refused whole,
// the phone's dish stays, and once the counter has reloaded and saved again
// the next KOT asks only for the counter's dish.
TEST_F(Save, AStaleCopyIsRefusedAndNothingIsLost) {
  const auto loaded = save({{"orderType", "dine_in"}, {"tableId", t1()}, {"items", {line("Tea", 2000, 1)}}});
  const std::int64_t id = loaded["id"];
  ASSERT_EQ(loaded["revision"], 0);
  const auto order_input = [&](const json& items, std::optional<std::int64_t> revision) {
    json input = {{"id", id}, {"orderType", "dine_in"}, {"tableId", t1()}, {"items", items}};
    if (revision) input["revision"] = *revision;
    return input;
  };

  auto phone_items = loaded["items"];
  phone_items.push_back(line("Soup", 9000, 1));
  const auto phone = save(order_input(phone_items, 0));
  EXPECT_EQ(phone["revision"], 1);
  ASSERT_TRUE(call("send_kot", json{{"orderId", id}}).starts_with("{"));
  // The KOT leaves the phone's copy current.
  EXPECT_EQ(save(order_input(phone["items"], 1))["revision"], 2);

  auto counter_items = loaded["items"];
  counter_items.push_back(line("Naan", 4000, 2));
  auto stale = order_input(counter_items, 0);
  stale["customerPhone"] = "9822000000";
  const std::string before = rows("SELECT * FROM orders ORDER BY id") + rows("SELECT * FROM order_items ORDER BY id");
  EXPECT_EQ(call("save_order", json{{"input", stale}}),
            "error: This order was changed on another device. It has been reloaded: check it and save again.");
  stale["revision"] = 5;  // a revision from the future is just as stale
  EXPECT_EQ(call("save_order", json{{"input", stale}}),
            "error: This order was changed on another device. It has been reloaded: check it and save again.");
  EXPECT_EQ(rows("SELECT * FROM orders ORDER BY id") + rows("SELECT * FROM order_items ORDER BY id"), before);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM customers"), "0");

  const auto reloaded = json::parse(call("get_order", json{{"id", id}}));
  EXPECT_EQ(reloaded["revision"], 2);
  counter_items = reloaded["items"];
  counter_items.push_back(line("Naan", 4000, 2));
  const auto saved = save(order_input(counter_items, 2));
  EXPECT_EQ(saved["revision"], 3);
  EXPECT_EQ(saved["subtotal"], 2000 + 9000 + 8000);
  const auto kot = json::parse(call("send_kot", json{{"orderId", id}}));
  EXPECT_EQ(kot["items"].size(), 1u) << kot.dump();
  EXPECT_EQ(kot["items"][0]["name"], "Naan");
  EXPECT_EQ(kot["items"][0]["qty"], 2);

  // A save that names no revision is not checked, as scripts have always saved.
  EXPECT_EQ(save(order_input(json::array({line("Tea", 2000, 1)}), std::nullopt))["revision"], 4);
}

// Every change to what an order holds makes the copies on other devices
// stale; what only tells the kitchen, counts copies or redoes the figures does
// not. `other` is a second open order that no case may touch unless it is
// part of the change.
TEST_F(Save, TheRevisionRisesWithEveryChangeToTheOrder) {
  std::int64_t main_id = 0;
  std::int64_t other_id = 0;
  const auto must = [](const std::string& answer) { EXPECT_FALSE(answer.starts_with("error: ")) << answer; };
  const auto revision = [&](std::int64_t id) { return rows("SELECT revision FROM orders WHERE id = ?1", id); };
  const auto total = [&](std::int64_t id) { return rows("SELECT total FROM orders WHERE id = ?1", id); };
  const auto first_line = [&](std::int64_t id) {
    return rows("SELECT id FROM order_items WHERE order_id = ?1 ORDER BY id LIMIT 1", id);
  };
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::function<void()> act;
    bool main_rises;
    bool other_rises;
  };
  const Case cases[] = {
      {"save", [] {},
       [&] {
         save({{"id", main_id}, {"orderType", "dine_in"}, {"tableId", t1()}, {"items", json::array()}});
       },
       true, false},
      {"send a KOT", [] {},
       [&] {
         must(call("send_kot", json{{"orderId", main_id}}));
       },
       false, false},
      {"recalculate", [] {},
       [&] {
         auto locked = state().lock();
         ASSERT_TRUE(recalc_order(locked.db(), main_id));
       },
       false, false},
      {"print", [] {},
       [&] {
         must(call("print_bill", json{{"orderId", main_id}}));
       },
       true, false},
      {"reprint",
       [&] {
         must(call("print_bill", json{{"orderId", main_id}}));
       },
       [&] {
         must(call("reprint_bill", json{{"orderId", main_id}}));
       },
       false, false},
      {"settle", [] {},
       [&] {
         must(call("settle_order", fmt::format(R"({{"orderId":{},"payments":[{{"mode":"cash","amount":{}}}]}})",
                                               main_id, total(main_id))));
       },
       true, false},
      {"no charge", [] {},
       [&] {
         must(call("settle_order", json{{"orderId", main_id}, {"payments", json::array()}, {"kind", "nc"}}));
       },
       true, false},
      {"credit", [] {},
       [&] {
         must(call("settle_order", json{{"orderId", main_id}, {"payments", json::array()}, {"kind", "credit"}}));
       },
       true, false},
      {"money received on credit",
       [&] {
         must(call("settle_order", json{{"orderId", main_id}, {"payments", json::array()}, {"kind", "credit"}}));
       },
       [&] {
         auto locked = state().lock();
         ASSERT_TRUE(receive_due(locked.db(), main_id, "cash", 1000));
       },
       true, false},
      {"cancel", [] {},
       [&] {
         must(call("cancel_order", json{{"orderId", main_id}, {"reason", "left"}}));
       },
       true, false},
      {"move", [] {},
       [&] {
         must(call("move_order", json{{"orderId", main_id}, {"tableId", t2()}}));
       },
       true, false},
      {"merge", [] {},
       [&] {
         must(call("merge_orders", json{{"fromId", other_id}, {"intoId", main_id}}));
       },
       true, true},
      {"split", [] {},
       [&] {
         must(call("split_order",
                   fmt::format(R"({{"orderId":{},"lines":[{{"lineId":{},"qty":1}}]}})", main_id, first_line(main_id))));
       },
       true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM orders");
    main_id = save({{"orderType", "dine_in"},
                    {"tableId", t1()},
                    {"customerPhone", "9822000000"},
                    {"items", {line("Tea", 2000, 2), line("Soup", 9000, 1)}}})["id"];
    other_id = save({{"orderType", "takeaway"}, {"items", {line("Naan", 4000, 1)}}})["id"];
    c.setup();
    const auto main_before = revision(main_id);
    const auto other_before = revision(other_id);
    c.act();
    EXPECT_EQ(revision(main_id) != main_before, c.main_rises) << main_before << " -> " << revision(main_id);
    EXPECT_EQ(revision(other_id) != other_before, c.other_rises) << other_before << " -> " << revision(other_id);
  }
}

TEST_F(Save, AnUnreadableInputIsRefusedBeforeAnythingIsWritten) {
  EXPECT_EQ(call("save_order", R"({"input":{"orderType":"takeaway","items":[{"name":"Tea","price":1,"taxRate":5}]}})"),
            "error: invalid args `input` for command `save_order`: missing field `qty`");
  EXPECT_EQ(call("save_order", R"({"input":{"orderType":"takeaway"}})"),
            "error: invalid args `input` for command `save_order`: missing field `items`");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM orders"), "0");
}

}  // namespace
}  // namespace orders
