#include "orders/save.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/migrate.h"
#include "core/schema.h"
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

// A window saving its copy of a bill that another window settled, cancelled
// or merged meanwhile is told so as a conflict, whatever revision it names:
// the counter knows the case by its kind, reads the order again and leaves it.
TEST_F(Save, AClosedOrderOrAnUnknownOneCannotBeSaved) {
  struct Case {
    const char* what;
    std::optional<std::int64_t> id;
    std::optional<std::int64_t> revision;
    base::ErrorKind kind;
    std::string text;
  };
  const auto paid = add_order("paid", std::nullopt);
  const auto cancelled = add_order("cancelled", std::nullopt);
  const auto merged = add_order("merged", std::nullopt);
  const Case cases[] = {
      {"paid", paid, {}, base::ErrorKind::Conflict, "Order is already paid."},
      {"paid, from an older copy", paid, 0, base::ErrorKind::Conflict, "Order is already paid."},
      {"cancelled", cancelled, 3, base::ErrorKind::Conflict, "Order is already cancelled."},
      {"merged", merged, {}, base::ErrorKind::Conflict, "Order is already merged."},
      {"unknown", 9999, {}, base::ErrorKind::NotFound, "Order 9999 was not found."},
  };
  const std::string before = rows("SELECT * FROM orders ORDER BY id");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OrderInput input;
    input.id = c.id;
    input.order_type = "takeaway";
    input.revision = c.revision;
    auto locked = state().lock();
    const auto saved = upsert_order(locked.db(), input);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind, c.kind);
    EXPECT_EQ(saved.error().text, c.text);
  }
  EXPECT_EQ(rows("SELECT * FROM orders ORDER BY id"), before);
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

// The releases that cut phones past the rule on their upgrade mixed up
// customers whose cut phones met: a customer whose cut phone was taken got it
// cut to 46 characters with an ending " (2)", while her orders' phones were
// cut on their own, blanks and all, to the other customer's phone or to
// nobody's; each save of such an order on those releases filed it under him,
// with its spend and points, and wrote her name and address into his record.
// Their copy of the file (lumvaro-before-upgrade-...db, named by their audit
// lines) holds every order as it was taken. The file is laid here as those
// releases left it, with that copy beside it, lost, or in the backup folder,
// where the backup thread moved it: the start looks only beside the database,
// and the backup thread's pass finishes the mend with the copy it finds.
enum class Copy { Beside, Lost, InTheBackupFolder };

class MixedUpFile : public Save {
 protected:
  static constexpr const char* kCopy = "lumvaro-before-upgrade-20261216-101500.db";
  // Sita's and Priya's phones ran past the rule; Ravi's and Ramesh's are
  // theirs cut to it. Anil's was typed on his order with blanks around it.
  const std::string sita_long = "98200-11111/98200-22222 Sita Kulkarni, Flat-4B, Baner, Pune";
  const std::string ravi = sita_long.substr(0, 50);
  const std::string sita = sita_long.substr(0, 46) + " (2)";
  const std::string priya_long = "98400-33333/98400-44444 Priya Nair, Row-House-7, Aundh, Pune";
  const std::string ramesh = priya_long.substr(0, 50);
  const std::string priya = priya_long.substr(0, 46) + " (2)";
  const std::string anil_long = "+91 98500 11223 ext 4 ask for Anil at reception desk near gate 2";
  const std::string anil = anil_long.substr(0, 50);
  const std::string anil_typed = " " + anil_long + " ";

  struct Customer {
    std::int64_t id;
    const char* name;     // as the file holds it now
    std::string phone;    // now
    const char* address;  // now
    const char* kept_name;
    std::string kept_phone;  // in the copy
    const char* kept_address;
  };
  struct Order {
    std::int64_t id;
    const char* what;
    const char* status;
    const char* bill_no;  // none while open
    std::int64_t total;
    std::optional<std::int64_t> customer;  // now
    std::string phone;                     // now
    const char* name;
    const char* address;
    bool in_copy;  // taken before the upgrade that cut the phones
    std::optional<std::int64_t> kept_customer;
    std::string kept_phone;
    std::int64_t earned;    // points, filed under its customer now
    std::int64_t redeemed;  // points it was paid with
  };

  std::vector<Customer> customers() const {
    return {
        {1, "Ravi Sharma", ravi, "Flat-4B, Baner", "Ravi Sharma", ravi, "Kothrud"},
        {2, "Sita Kulkarni", sita, "Flat-4B, Baner", "Sita Kulkarni", sita_long, "Flat-4B, Baner"},
        {3, "Anil Deshmukh", anil, "", "Anil Deshmukh", anil_long, ""},
        {4, "Ravi Patil", "98200 (2)", "", "Ravi Patil", "98200 (2)", ""},
        {5, "Kiran Rao", "9820012345", "", "Kiran Rao", "9820012345", ""},
        {6, "Meera Joshi", "98111 22222", "", "Meera Joshi", "98111 00000", ""},
        {7, "Deshpande family", "020 2345 6789", "", "Deshpande family", "020 2345 6789", ""},
        {8, "Priya Nair", ramesh, "Row-House-7, Aundh", "Ramesh Iyer", ramesh, "Shivajinagar"},
        {9, "Priya Nair", priya, "Row-House-7, Aundh", "Priya Nair", priya_long, "Row-House-7, Aundh"},
    };
  }
  std::vector<Order> orders() const {
    return {
        {1, "Sita's open order, never saved since", "running", nullptr, 0, 2, ravi, "Sita Kulkarni", "Flat-4B, Baner",
         true, 2, sita_long, 0, 0},
        {2, "Sita's order saved on those releases", "paid", "LM/000102", 37400, 1, ravi, "Sita Kulkarni",
         "Flat-4B, Baner", true, 2, sita_long, 7, 0},
        {3,
         "Sita's order taken on those releases",
         "paid",
         "LM/000131",
         39900,
         1,
         ravi,
         "Sita Kulkarni",
         "Flat-4B, Baner",
         false,
         {},
         "",
         7,
         0},
        {4, "Ravi's order from before", "paid", "LM/000090", 52000, 1, ravi, "Ravi Sharma", "Kothrud", true, 1, ravi,
         10, 0},
        {5, "Ravi's order since, with no name", "paid", "LM/000140", 20000, 1, ravi, "", "", false, {}, "", 4, 0},
        {6, "Anil's open order, his phone typed with blanks", "running", nullptr, 0, 3, (" " + anil_long).substr(0, 50),
         "Anil Deshmukh", "", true, 3, anil_typed, 0, 0},
        {7, "Ravi Patil's order from his old number", "paid", "LM/000050", 30000, 4, "9820012345", "Ravi Patil", "",
         true, 4, "9820012345", 6, 0},
        {8, "Meera's order from before she changed her phone", "paid", "LM/000060", 18000, 6, "98111 00000",
         "Meera Joshi", "", true, 6, "98111 00000", 3, 0},
        {9, "a walk-in", "paid", "LM/000061", 9000, {}, "", "", "", true, {}, "", 0, 0},
        {10, "a shared phone, Asha", "paid", "LM/000070", 15000, 7, "020 2345 6789", "Asha Deshpande", "", true, 7,
         "020 2345 6789", 3, 0},
        {11,
         "a shared phone, Vikram",
         "running",
         nullptr,
         0,
         7,
         "020 2345 6789",
         "Vikram Deshpande",
         "",
         false,
         {},
         "",
         0,
         0},
        {12, "Priya's open order saved on those releases, his record still hers", "running", nullptr, 0, 8, ramesh,
         "Priya Nair", "Row-House-7, Aundh", true, 9, priya_long, 0, 0},
        {13, "Sita's order paid with points from his balance", "paid", "LM/000120", 30000, 1, ravi, "Sita Kulkarni",
         "Flat-4B, Baner", true, 2, sita_long, 0, 100},
        {14, "Ramesh's own order", "paid", "LM/000080", 25000, 8, ramesh, "Ramesh Iyer", "Shivajinagar", true, 8,
         ramesh, 5, 0},
    };
  }

  // The copy as those releases kept it, where `copy` says, and the file as
  // they left it: the rules' version, their audit lines naming the copy.
  void lay_mixed_file(Copy copy) {
    set_setting("loyalty_enabled", "1");
    set_setting("loyalty_earn_per_100", "2");
    {
      auto copy = testing_support::open_migrated_db(dir_ / kCopy);
      testing_support::as_release_before_rules(copy);
      for (const Customer& c : customers()) {
        ASSERT_TRUE(db::execute(copy, "INSERT INTO customers (id, phone, name, address) VALUES (?1, ?2, ?3, ?4)", c.id,
                                c.kept_phone, c.kept_name, c.kept_address));
      }
      for (const Order& o : orders()) {
        if (!o.in_copy) continue;
        ASSERT_TRUE(
            db::execute(copy,
                        "INSERT INTO orders (id, order_type, status, customer_id, customer_phone, customer_name, "
                        "created_at) VALUES (?1, 'delivery', 'running', ?2, ?3, ?4, ?5)",
                        o.id, o.kept_customer, o.kept_phone, o.name, created_at(o)));
      }
    }
    {
      auto locked = state().lock();
      testing_support::as_previous_release(locked.db());
    }
    for (const Customer& c : customers()) {
      insert("INSERT INTO customers (id, phone, name, address) VALUES (?1, ?2, ?3, ?4)", c.id, c.phone, c.name,
             c.address);
    }
    for (const Order& o : orders()) {
      insert(
          "INSERT INTO orders (id, order_type, status, bill_no, total, customer_id, customer_phone, customer_name, "
          "customer_address, loyalty_earned, created_at) VALUES (?1, 'delivery', ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
          o.id, o.status, o.bill_no ? std::optional<std::string>(o.bill_no) : std::nullopt, o.total, o.customer,
          o.phone, o.name, o.address, o.earned, created_at(o));
      add_line(o.id, "Veg Biryani", 24000, 1);
      if (o.earned > 0) {
        insert("INSERT INTO loyalty_moves (customer_id, order_id, points, kind) VALUES (?1, ?2, ?3, 'earn')",
               *o.customer, o.id, o.earned);
      }
      if (o.redeemed > 0) {
        insert("INSERT INTO loyalty_moves (customer_id, order_id, points, kind) VALUES (?1, ?2, ?3, 'redeem')",
               *o.customer, o.id, -o.redeemed);
      }
    }
    insert("INSERT INTO loyalty_moves (customer_id, points, kind, note) VALUES (1, 200, 'adjust', 'opening')");
    for (const char* line : {"customers row 2, column phone", "customers row 3, column phone",
                             "customers row 9, column phone", "orders row 1, column customer_phone"}) {
      insert("INSERT INTO audit_log (action, detail) VALUES ('value_changed_to_fit', ?1)",
             fmt::format("{}; the value before is in {}", line, kCopy));
    }
    place(kCopy, copy);
  }

  // Leaves the copy `name`, made beside the database, where `copy` says.
  void place(const std::string& name, Copy copy) {
    if (copy == Copy::Lost) std::filesystem::remove(dir_ / name);
    if (copy == Copy::InTheBackupFolder) {
      std::filesystem::create_directories(backups_);
      std::filesystem::rename(dir_ / name, backups_ / name);
    }
  }

  static std::string created_at(const Order& o) {
    return fmt::format("2026-12-{:02} 20:{:02}:00", o.in_copy ? 12 : 17, o.id);
  }

  // Starts on the file, looking for the copies beside the database only, as
  // the program's start does; keeps its copy there.
  core::Upgraded start(int& copies) {
    const core::KeepCopy keep = [&](db::Connection& conn, std::string_view) -> base::Result<std::filesystem::path> {
      const auto file = dir_ / fmt::format("lumvaro-before-upgrade-20261217-09000{}.db", ++copies);
      TRY(db::execute(conn, "VACUUM INTO ?1", file.string()));
      return file;
    };
    const core::FindKeptCopy find = [&](std::string_view name) -> std::optional<std::filesystem::path> {
      if (!std::filesystem::exists(dir_ / name)) return std::nullopt;
      return dir_ / name;
    };
    auto locked = state().lock();
    auto started = core::migrate_db(locked.db(), keep, find);
    EXPECT_TRUE(started) << started.error();
    return started.value_or(core::Upgraded{});
  }

  // The backup thread's pass after its backup: it looks for the copies
  // beside the database and in the backup folder, and keeps its copy in the
  // backup folder.
  core::LaterMended look_again(int& copies) {
    const core::KeepCopy keep = [&](db::Connection& conn, std::string_view) -> base::Result<std::filesystem::path> {
      std::filesystem::create_directories(backups_);
      const auto file = backups_ / fmt::format("lumvaro-before-upgrade-20261217-10000{}.db", ++copies);
      TRY(db::execute(conn, "VACUUM INTO ?1", file.string()));
      return file;
    };
    const core::FindKeptCopy find = [&](std::string_view name) -> std::optional<std::filesystem::path> {
      for (const std::filesystem::path& folder : {dir_.path(), backups_}) {
        if (std::filesystem::exists(folder / name)) return folder / name;
      }
      return std::nullopt;
    };
    auto done = core::mend_customers_with_copies(state(), find, keep);
    EXPECT_TRUE(done) << done.error();
    return done.value_or(core::LaterMended{});
  }

  std::string due() { return rows("SELECT COUNT(*) FROM settings WHERE key = 'customer_mend_due'"); }

  std::string filed() { return rows("SELECT o.id, o.customer_id, o.customer_phone FROM orders o ORDER BY o.id"); }
  std::string book() { return rows("SELECT id, phone, name, address FROM customers ORDER BY id"); }
  // Each record's spend (paid bills) and points, as the customer book counts them.
  std::string ledger() {
    return rows(
        "SELECT c.id, c.name, c.address, (SELECT COALESCE(SUM(total), 0) FROM orders WHERE customer_id = c.id AND "
        "status = 'paid'), (SELECT COALESCE(SUM(points), 0) FROM loyalty_moves WHERE customer_id = c.id) "
        "FROM customers c ORDER BY c.id");
  }

  // Saves the order as the counter loads it; answers the save's answer.
  std::string save_as_loaded(std::int64_t id) {
    const json loaded = json::parse(call("get_order", json{{"id", id}}));
    return call("save_order", json{{"input",
                                    {{"id", id},
                                     {"orderType", loaded["orderType"]},
                                     {"customerName", loaded["customerName"]},
                                     {"customerPhone", loaded["customerPhone"]},
                                     {"customerAddress", loaded["customerAddress"]},
                                     {"items", loaded["items"]},
                                     {"revision", loaded["revision"]}}}}
                                  .dump());
  }

  // Saves each order as the counter loads it; answers, for each, the
  // customer it is filed under after, or the refusal.
  std::string save_each() {
    std::string out;
    for (const Order& o : orders()) {
      const std::string answer = save_as_loaded(o.id);
      out += fmt::format(
          "{}|{}\n", o.id,
          answer.starts_with("error: ") ? answer : rows("SELECT quote(customer_id) FROM orders WHERE id = ?1", o.id));
    }
    return out;
  }

  // The owner's notices as the alerts list them: by bill number, with the
  // customers each may be of.
  std::string told() {
    const json notices = json::parse(call("list_customer_notices"));
    std::string told;
    for (const auto& entry : notices["entries"]) {
      told += fmt::format(
          "{} {}:", entry["billNo"].is_null() ? "order " + entry["orderId"].dump() : entry["billNo"].get<std::string>(),
          entry["reason"].get<std::string>());
      for (const auto& customer : entry["customers"]) told += " " + customer["name"].get<std::string>();
      told += "\n";
    }
    return told;
  }

  std::filesystem::path backups_ = dir_ / "backups";
};

class MixedUpCustomers : public MixedUpFile, public ::testing::WithParamInterface<Copy> {};

// Each order after the first start, with the copy found beside the database,
// lost, or found in the backup folder by the backup thread's pass: its
// customer and phone, and a notice where the mend could not tell. The copy
// found later gives what the copy found at once gives.
TEST_P(MixedUpCustomers, EachOrderGoesBackToItsOwnCustomerWhereTheFileOrTheCopyShowsIt) {
  struct Case {
    std::int64_t order;
    std::int64_t customer;  // after the start, copy found; 0 for none
    std::string phone;
    const char* notice;           // the notice's reason and customers, copy found
    std::int64_t customer_alone;  // the same, copy lost
    std::string phone_alone;
    const char* notice_alone;
  };
  const Case cases[] = {
      {1, 2, sita, "", 2, sita, ""},
      {2, 2, sita, "", 2, sita, ""},
      {3, 2, sita, "", 2, sita, ""},
      {4, 1, ravi, "", 1, ravi, ""},
      {5, 1, ravi, "customer [1,2]", 1, ravi, "customer [1,2]"},
      {6, 3, anil, "", 3, anil, ""},
      {7, 4, "9820012345", "", 4, "9820012345", ""},
      {8, 6, "98111 00000", "", 6, "98111 00000", ""},
      {9, 0, "", "", 0, "", ""},
      {10, 7, "020 2345 6789", "", 7, "020 2345 6789", ""},
      {11, 7, "020 2345 6789", "", 7, "020 2345 6789", ""},
      {12, 9, priya, "", 8, ramesh, "customer [8,9]"},
      {13, 1, ravi, "points [1,2]", 1, ravi, "points [1,2]"},
      {14, 8, ramesh, "", 8, ramesh, "customer [8,9]"},
  };
  const Copy copy = GetParam();
  const bool copy_found = copy != Copy::Lost;
  lay_mixed_file(copy);
  const std::string before = filed();
  const std::string book_before = book();
  const std::string ledger_before = ledger();
  int copies = 0;
  const core::Upgraded upgraded = start(copies);
  EXPECT_EQ(copies, 1);
  std::int64_t changed = upgraded.changed;
  const std::string told_alone =
      "LM/000140 customer: Ravi Sharma Sita Kulkarni\n"
      "order 12 customer: Priya Nair Priya Nair\n"
      "LM/000120 points: Ravi Sharma Sita Kulkarni\n"
      "LM/000080 customer: Priya Nair Priya Nair\n";
  if (copy == Copy::InTheBackupFolder) {
    // The start mends what the file alone shows, tells the owner the rest,
    // and leaves the mark that the copy is due.
    EXPECT_EQ(upgraded.changed, 4);
    EXPECT_EQ(told(), told_alone);
    EXPECT_EQ(due(), "1");
    const core::LaterMended later = look_again(copies);
    EXPECT_EQ(later.outcome, core::LaterMend::Done);
    EXPECT_EQ(later.copy.filename(), "lumvaro-before-upgrade-20261217-100002.db");
    changed += later.changed;
  }
  EXPECT_EQ(due(), copy == Copy::Lost ? "1" : "0");
  fmt::print(
      "{}\norders before (id, customer, phone):\n{}\nafter:\n{}\nbook before:\n{}\nafter:\n{}\n"
      "spend and points before (id, name, address, spend, points):\n{}\nafter:\n{}\nnotices:\n{}\n",
      ::testing::UnitTest::GetInstance()->current_test_info()->name(), before, filed(), book_before, book(),
      ledger_before, ledger(), rows("SELECT order_id, reason, customers FROM customer_notices ORDER BY order_id"));
  for (const Case& c : cases) {
    SCOPED_TRACE(orders()[static_cast<std::size_t>(c.order - 1)].what);
    const std::int64_t customer = copy_found ? c.customer : c.customer_alone;
    EXPECT_EQ(rows("SELECT quote(customer_id) FROM orders WHERE id = ?1", c.order),
              customer ? std::to_string(customer) : "NULL");
    EXPECT_EQ(rows("SELECT customer_phone FROM orders WHERE id = ?1", c.order), copy_found ? c.phone : c.phone_alone);
    EXPECT_EQ(rows("SELECT reason || ' ' || customers FROM customer_notices WHERE order_id = ?1", c.order),
              copy_found ? c.notice : c.notice_alone);
    // Each order's points stay with the customer it is filed under.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM loyalty_moves WHERE order_id = ?1 AND customer_id IS NOT "
                   "(SELECT customer_id FROM orders WHERE id = ?1)",
                   c.order),
              "0");
  }
  // Spend and points as the customer book shows them.
  const auto figures = [&](std::int64_t id) {
    const json customer =
        json::parse(call("find_customer", json{{"phone", rows("SELECT phone FROM customers WHERE id = ?1", id)}}));
    return fmt::format("{} {} {} {}", customer["name"].get<std::string>(), customer["address"].get<std::string>(),
                       customer["spent"].get<std::int64_t>(), customer["points"].get<std::int64_t>());
  };
  const std::string kept = "; the value before is in lumvaro-before-upgrade-20261217-090001.db";
  const std::string kept_later = "; the value before is in lumvaro-before-upgrade-20261217-100002.db";
  if (copy_found) {
    EXPECT_EQ(changed, 7);
    EXPECT_EQ(figures(1), "Ravi Sharma Kothrud 102000 114");
    EXPECT_EQ(figures(2), "Sita Kulkarni Flat-4B, Baner 77300 14");
    EXPECT_EQ(figures(8), "Ramesh Iyer Shivajinagar 25000 5");
    EXPECT_EQ(figures(9), "Priya Nair Row-House-7, Aundh 0 0");
    // Found later, the start's lines name the copy it kept and the pass's
    // lines the copy the pass kept.
    const std::string kept_then = copy == Copy::Beside ? kept : kept_later;
    EXPECT_EQ(rows("SELECT quote(order_id), detail FROM audit_log WHERE action = 'customer_mended' ORDER BY id"),
              fmt::format("1|Order 1 (no bill yet): phone {0} in place of {1}; orders row 1{2}\n"
                          "2|Bill LM/000102: filed under customer 2 (Sita Kulkarni) again, from customer 1, with "
                          "its 7 loyalty points; phone {0} in place of {1}; orders row 2{2}\n"
                          "3|Bill LM/000131: filed under customer 2 (Sita Kulkarni) again, from customer 1, with "
                          "its 7 loyalty points; phone {0} in place of {1}; orders row 3{2}\n"
                          "6|Order 6 (no bill yet): phone {3} in place of {4}; orders row 6{2}\n"
                          "12|Order 12 (no bill yet): filed under customer 9 (Priya Nair) again, from customer 8, "
                          "with its 0 loyalty points; phone {5} in place of {6}; orders row 12{7}\n"
                          "NULL|Customer 1: address Kothrud again in place of Flat-4B, Baner; customers row 1{7}\n"
                          "NULL|Customer 8: named Ramesh Iyer again in place of Priya Nair, address Shivajinagar "
                          "again in place of Row-House-7, Aundh; customers row 8{7}",
                          sita, ravi, kept, anil, (" " + anil_long).substr(0, 50), priya, ramesh, kept_then));
  } else {
    EXPECT_EQ(changed, 4);
    EXPECT_EQ(figures(1), "Ravi Sharma Flat-4B, Baner 102000 114");
    EXPECT_EQ(figures(2), "Sita Kulkarni Flat-4B, Baner 77300 14");
    EXPECT_EQ(figures(8), "Priya Nair Row-House-7, Aundh 25000 5");
  }
  EXPECT_EQ(told(), copy_found ? "LM/000140 customer: Ravi Sharma Sita Kulkarni\n"
                                 "LM/000120 points: Ravi Sharma Sita Kulkarni\n"
                               : told_alone);

  // Once: a second start keeps no copy and changes nothing, nor does the
  // backup thread's next pass once the copy has been found.
  const auto everything = [&] {
    return filed() + book() + rows("SELECT * FROM customer_notices") + rows("SELECT * FROM loyalty_moves") +
           rows("SELECT * FROM audit_log") + due();
  };
  const std::string after = everything();
  const int copies_after = copies;
  const core::Upgraded again = start(copies);
  EXPECT_EQ(again.changed, 0);
  if (copy_found) {
    EXPECT_EQ(look_again(copies).outcome, core::LaterMend::NotDue);
  }
  EXPECT_EQ(copies, copies_after);
  EXPECT_EQ(everything(), after);

  // The counter saves each order as it loads it: an open one stays with
  // the customer it is filed under, and the book gains no customer.
  const std::string saved = save_each();
  fmt::print("each order saved (id|customer or refusal):\n{}", saved);
  const std::string closed = "error: Order is already paid.";
  for (const Order& o : orders()) {
    SCOPED_TRACE(o.what);
    const std::string line = rows("SELECT quote(customer_id) FROM orders WHERE id = ?1", o.id);
    EXPECT_NE(saved.find(fmt::format("{}|{}\n", o.id, std::string(o.status) == "paid" ? closed : line)),
              std::string::npos);
  }
  EXPECT_EQ(rows("SELECT COUNT(*) FROM customers"), "9");
  EXPECT_EQ(rows("SELECT name FROM customers WHERE id = 1"), "Ravi Sharma");
}

// The mend of the release before this one gave an order its customer's phone
// wherever that phone was the order's cut shorter with an ending, a short
// phone of that shape among them. On a file it left, such an order takes back
// the phone it was taken with, as the copy kept before that mend holds it.
TEST_P(MixedUpCustomers, AShortPhoneOfThatShapeLeavesItsOrderThePhoneItWasTakenWith) {
  const Copy copy = GetParam();
  const bool copy_found = copy != Copy::Lost;
  const std::string kept = "lumvaro-before-upgrade-20261217-080000.db";
  {
    auto kept_copy = testing_support::open_migrated_db(dir_ / kept);
    ASSERT_TRUE(kept_copy.exec(
        "INSERT INTO customers (id, phone, name) VALUES (4, '98200 (2)', 'Ravi Patil'), (5, '9820012345', 'Kiran Rao');"
        "INSERT INTO orders (id, order_type, status, bill_no, customer_id, customer_phone, customer_name) "
        "VALUES (7, 'delivery', 'paid', 'LM/000050', 4, '9820012345', 'Ravi Patil');"));
  }
  place(kept, copy);
  exec(
      "PRAGMA user_version = 7;"
      "INSERT INTO customers (id, phone, name) VALUES (4, '98200 (2)', 'Ravi Patil'), (5, '9820012345', 'Kiran Rao');"
      "INSERT INTO orders (id, order_type, status, bill_no, customer_id, customer_phone, customer_name) "
      "VALUES (7, 'delivery', 'paid', 'LM/000050', 4, '98200 (2)', 'Ravi Patil');");
  insert("INSERT INTO audit_log (action, detail) VALUES ('value_changed_to_fit', ?1)",
         "orders row 7, column customer_phone; the value before is in " + kept);
  int copies = 0;
  const core::Upgraded upgraded = start(copies);
  std::int64_t changed = upgraded.changed;
  if (copy == Copy::InTheBackupFolder) {
    // Nothing to write from the file alone; the copy the start keeps is the
    // file the pass decides on.
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(copies, 1);
    const core::LaterMended later = look_again(copies);
    EXPECT_EQ(later.outcome, core::LaterMend::Done);
    changed += later.changed;
  }
  EXPECT_EQ(changed, copy_found ? 1 : 0);
  EXPECT_EQ(rows("SELECT customer_id, customer_phone FROM orders WHERE id = 7"),
            copy_found ? "4|9820012345" : "4|98200 (2)");
  EXPECT_EQ(rows("SELECT detail FROM audit_log WHERE action = 'customer_mended'"),
            copy_found ? fmt::format("Bill LM/000050: phone 9820012345 in place of 98200 (2); orders row 7; the value "
                                     "before is in lumvaro-before-upgrade-20261217-{}.db",
                                     copy == Copy::Beside ? "090001" : "100002")
                       : "");
  EXPECT_EQ(rows("PRAGMA user_version"), std::to_string(core::kSchemaVersion));
}

// Between the start and the backup thread's pass the till runs: an order
// saved meanwhile was saved on a revision the mend did not decide on, so it
// stays as saved, with its notice, as a stale save is never merged; a notice
// the owner dismissed meanwhile stays dismissed. Everything else is as the
// copy found at once makes it.
TEST_F(MixedUpFile, AnOrderSavedBeforeTheCopyIsFoundStaysAsSaved) {
  lay_mixed_file(Copy::InTheBackupFolder);
  int copies = 0;
  start(copies);
  EXPECT_EQ(rows("SELECT customer_id, customer_phone FROM orders WHERE id = 12"), "8|" + ramesh);
  EXPECT_FALSE(save_as_loaded(12).starts_with("error: "));
  EXPECT_EQ(call("dismiss_customer_notice", json{{"id", number("SELECT id FROM customer_notices WHERE order_id = 5")}}),
            "true");

  EXPECT_EQ(look_again(copies).outcome, core::LaterMend::Done);
  EXPECT_EQ(rows("SELECT customer_id, customer_phone FROM orders WHERE id = 12"), "8|" + ramesh);
  EXPECT_EQ(told(), "order 12 customer: Ramesh Iyer Priya Nair\nLM/000120 points: Ravi Sharma Sita Kulkarni\n");
  EXPECT_EQ(rows("SELECT order_id FROM audit_log WHERE action = 'customer_mended' AND order_id IS NOT NULL "
                 "ORDER BY id"),
            "1\n2\n3\n6");
  EXPECT_EQ(book(), fmt::format("1|{}|Ravi Sharma|Kothrud\n2|{}|Sita Kulkarni|Flat-4B, Baner\n3|{}|Anil "
                                "Deshmukh|\n4|98200 (2)|Ravi Patil|\n5|9820012345|Kiran Rao|\n6|98111 22222|Meera "
                                "Joshi|\n7|020 2345 6789|Deshpande family|\n8|{}|Ramesh Iyer|Shivajinagar\n9|{}|Priya "
                                "Nair|Row-House-7, Aundh",
                                ravi, sita, anil, ramesh, priya));
  EXPECT_EQ(due(), "0");
}

// A copy the backup thread does not find is looked for again at each check;
// after kCustomerMendLooks looks the mend gives up, says so in the audit
// log, and leaves every order and notice as the start left them.
TEST_F(MixedUpFile, ACopyNotFoundIsLookedForAtEachCheckUntilTheLooksAreOver) {
  lay_mixed_file(Copy::Lost);
  int copies = 0;
  start(copies);
  const auto everything = [&] {
    return filed() + book() + rows("SELECT * FROM customer_notices") + rows("SELECT * FROM loyalty_moves");
  };
  const std::string left = everything();
  for (std::int64_t look = 1; look < core::kCustomerMendLooks; ++look) {
    ASSERT_EQ(look_again(copies).outcome, core::LaterMend::Waiting) << look;
    ASSERT_EQ(due(), "1");
  }
  EXPECT_EQ(look_again(copies).outcome, core::LaterMend::GaveUp);
  EXPECT_EQ(due(), "0");
  EXPECT_EQ(look_again(copies).outcome, core::LaterMend::NotDue);
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(everything(), left);
  EXPECT_EQ(rows("SELECT detail FROM audit_log WHERE action = 'customer_mended' AND order_id IS NULL"),
            fmt::format("Customers: {} not found in {} looks; the orders stay as the file alone showed them", kCopy,
                        core::kCustomerMendLooks));
}

INSTANTIATE_TEST_SUITE_P(CopyFoundOrLost, MixedUpCustomers,
                         ::testing::Values(Copy::Beside, Copy::Lost, Copy::InTheBackupFolder), [](const auto& info) {
                           switch (info.param) {
                             case Copy::Beside: return "TheCopyFound";
                             case Copy::Lost: return "TheCopyLost";
                             case Copy::InTheBackupFolder: break;
                           }
                           return "TheCopyFoundLaterInTheBackupFolder";
                         });

// A file that no upgrade cut a phone of was never mixed up, however its
// customers' phones read: on a file the release before this one made, a
// customer's phone may happen to be another's 50 characters cut to 46 with
// " (2)", and her name stand on his bills. Only the audit lines the upgrade
// that cut phones left, naming the copy it kept, mark a file it may have
// mixed up; the mend leaves every other file as it is, and is then done.
struct FileMarks {
  const char* name;
  std::vector<std::string> changed;  // the audit log's lines of values changed to fit
  bool mended;
};

void PrintTo(const FileMarks& marks, std::ostream* out) { *out << marks.name; }

class FilesMarkedOrNot : public MixedUpFile, public ::testing::WithParamInterface<FileMarks> {};

TEST_P(FilesMarkedOrNot, OnlyAFileWhosePhonesAnUpgradeCutIsMended) {
  const FileMarks& c = GetParam();
  const std::string caterers = "020-2567-8901 / 98220-45678 Rao Caterers, Kothrud.";  // the rule's 50 characters
  ASSERT_EQ(caterers.size(), 50u);
  const std::string sunita = caterers.substr(0, 46) + " (2)";
  set_setting("loyalty_enabled", "1");
  exec("PRAGMA user_version = 7;");
  insert("INSERT INTO customers (id, phone, name) VALUES (1, ?1, 'Sunita Rao'), (2, ?2, 'Rao Caterers')", sunita,
         caterers);
  struct Bill {
    std::int64_t id;
    const char* bill_no;
    std::int64_t customer;
    const std::string& phone;
    const char* name;
    std::int64_t points;
  };
  const Bill bills[] = {
      {6, "LM000006", 2, caterers, "Sunita Rao", 18},  {7, "LM000007", 1, sunita, "Sunita Rao", 5},
      {19, "LM000019", 2, caterers, "Sunita Rao", 19}, {25, "LM000025", 2, caterers, "Rao Caterers", 30},
      {32, "LM000032", 2, caterers, "Sunita Rao", 19},
  };
  for (const Bill& b : bills) {
    insert(
        "INSERT INTO orders (id, order_type, status, bill_no, total, customer_id, customer_phone, customer_name, "
        "loyalty_earned, created_at, settled_at) VALUES (?1, 'delivery', 'paid', ?2, ?3, ?4, ?5, ?6, ?7, "
        "'2026-12-0' || (?1 % 9 + 1) || ' 20:00:00', '2026-12-0' || (?1 % 9 + 1) || ' 20:30:00')",
        b.id, b.bill_no, b.points * 5000, b.customer, b.phone, b.name, b.points);
    insert("INSERT INTO loyalty_moves (customer_id, order_id, points, kind) VALUES (?1, ?2, ?3, 'earn')", b.customer,
           b.id, b.points);
  }
  for (const std::string& line : c.changed) {
    insert("INSERT INTO audit_log (action, detail) VALUES ('value_changed_to_fit', ?1)", line);
  }
  const std::string before = filed() + "\n" + ledger();

  int copies = 0;
  const core::Upgraded upgraded = start(copies);
  fmt::print("{}\nbefore (id, customer, phone; id, name, address, spend, points):\n{}\nafter:\n{}\n", c.name, before,
             filed() + "\n" + ledger());
  EXPECT_EQ(rows("PRAGMA user_version"), std::to_string(core::kSchemaVersion));
  const std::string mended = rows("SELECT order_id FROM audit_log WHERE action = 'customer_mended' ORDER BY id");
  if (!c.mended) {
    EXPECT_EQ(filed() + "\n" + ledger(), before);
    EXPECT_EQ(mended, "");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM customer_notices"), "0");
    EXPECT_EQ(upgraded.changed, 0);
    EXPECT_EQ(copies, 0) << "no copy is kept where nothing is mended";
  } else {
    EXPECT_EQ(mended, "6\n19\n32");
    EXPECT_EQ(rows("SELECT customer_id FROM loyalty_moves WHERE order_id IN (6, 19, 32) GROUP BY customer_id"), "1");
    EXPECT_EQ(copies, 1);
  }
  // Once: a second start changes nothing more.
  const std::string after = filed() + ledger() + rows("SELECT * FROM audit_log");
  start(copies);
  EXPECT_EQ(filed() + ledger() + rows("SELECT * FROM audit_log"), after);
}

const FileMarks kFileMarks[] = {
    {"NeverMixed", {}, false},
    {"NoteCut",
     {"orders row 25, column note; the value before is in lumvaro-before-upgrade-20261216-101500.db"},
     false},
    {"CustomerPhoneCut",
     {"customers row 1, column phone; the value before is in lumvaro-before-upgrade-20261216-101500.db"},
     true},
    {"OrderPhoneCutWithoutACopy", {"orders row 7, column customer_phone"}, true},
};

INSTANTIATE_TEST_SUITE_P(MarkedOrNot, FilesMarkedOrNot, ::testing::ValuesIn(kFileMarks),
                         [](const auto& info) { return std::string(info.param.name); });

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
