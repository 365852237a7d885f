/*
 * Runs the item commands end to end on a test database: JSON goes in through call(), and the
 * outcome is checked in the returned text and by reading the tables back with rows(). A command
 * with nothing to return answers "null", a failed one "error: " and its message. Starting rows are
 * put in by plain SQL, so they do not pass through the rules of save_item, while save() does.
 * Listing order and the special mark are read from load_items directly, with the state's lock held
 * around the call.
 */
#include "menu/items.h"

#include "menu/menu_test_support.h"

namespace menu {
namespace {

class Items : public testing::MenuDb {
 protected:
  void SetUp() override {
    MenuDb::SetUp();
    // The tests count whole tables, such as one row in items after a refused save, so rows from
    // elsewhere would break them.
    empty_menu();
    category = insert("INSERT INTO categories (name) VALUES ('Starters')");
  }
  // Without `in` the item goes to the fixture's category. The price is fixed at 10000.
  std::int64_t add_item(std::string_view name, std::int64_t sort = 0, std::optional<std::int64_t> in = {}) {
    return insert("INSERT INTO items (category_id, name, price, sort) VALUES (?1, ?2, 10000, ?3)",
                  in.value_or(category), name, sort);
  }
  // `available` is left to the table's default, which variants_of shows as 1.
  std::int64_t add_variant(std::int64_t item, std::string_view name, std::int64_t sort) {
    return insert("INSERT INTO item_variants (item_id, name, price, sort) VALUES (?1, ?2, 5000, ?3)", item, name, sort);
  }
  // save_item for an item of `category` with the given id, variants and extra keys.
  std::string save(std::string_view id, std::string_view variants_and_more, std::string_view name = "Soup") {
    // The id is pasted in as text, so "null" asks for a new item. `variants_and_more` lands right
    // after "sort":0 and must be empty or begin with a comma.
    return call("save_item", fmt::format(R"({{"item":{{"id":{},"categoryId":{},"name":"{}","shortCode":"S",)"
                                         R"("price":12000,"taxRate":5,"isVeg":true,"available":true,"sort":0{}}}}})",
                                         id, category, name, variants_and_more));
  }
  // One line per variant, columns joined by "|": "4|Half|7500|0|0" ends with sort 0 and available
  // 0.
  std::string variants_of(std::int64_t item) {
    return rows(
        fmt::format("SELECT id, name, price, sort, available FROM item_variants WHERE item_id = {} "
                    "ORDER BY sort, id",
                    item));
  }
  std::int64_t category = 0;
};

// Half has no id and Full a null one, and both count as new. Both send sort 9 but come back as 0
// and 1, since the place in the list decides. The isSpecial sent as true comes back false.
TEST_F(Items, NewItemWithVariantsIsListedWhole) {
  const auto extras = insert("INSERT INTO addon_groups (name) VALUES ('Dips')");
  EXPECT_EQ(
      save("null", fmt::format(R"(,"hsn":"2106","variants":[{{"name":"Half","price":7000,"sort":9,"available":true}},)"
                               R"({{"id":null,"name":"Full","price":12000,"sort":9,"available":false}}],)"
                               R"("addonGroupIds":[{}],"isSpecial":true)",
                               extras)),
      "null");
  const auto item = std::stoll(rows("SELECT id FROM items"));
  // Full is expected at half + 1 below, which holds because variants are inserted in the order
  // sent.
  const auto half = std::stoll(rows("SELECT id FROM item_variants WHERE name = 'Half'"));
  EXPECT_EQ(call("list_items"),
            fmt::format(R"([{{"id":{},"categoryId":{},"name":"Soup","shortCode":"S","price":12000,"taxRate":5.0,)"
                        R"("isVeg":true,"available":true,"sort":0,"hsn":"2106","variants":[)"
                        R"({{"id":{},"name":"Half","price":7000,"sort":0,"available":true}},)"
                        R"({{"id":{},"name":"Full","price":12000,"sort":1,"available":false}}],)"
                        R"("addonGroupIds":[{}],"isSpecial":false}}])",
                        item, category, half, half + 1, extras));
}

// The three saves build on each other: each starts from the variants the one before left behind.
TEST_F(Items, VariantsFollowTheListSent) {
  const auto soup = add_item("Soup");
  const auto half = add_variant(soup, "Half", 0);
  const auto full = add_variant(soup, "Full", 1);
  const auto other = add_item("Salad");
  const auto bowl = add_variant(other, "Bowl", 0);

  // Reversed: the sort values swap.
  EXPECT_EQ(
      save(std::to_string(soup), fmt::format(R"(,"variants":[{{"id":{},"name":"Full","price":13000,"available":true}},)"
                                             R"({{"id":{},"name":"Half","price":7000,"available":true}}])",
                                             full, half)),
      "null");
  // Full was at sort 1 with price 5000; sent first, it now has sort 0 and price 13000.
  EXPECT_EQ(variants_of(soup), fmt::format("{}|Full|13000|0|1\n{}|Half|7000|1|1", full, half));

  // Left out: deleted; the one sent is rewritten.
  EXPECT_EQ(save(std::to_string(soup),
                 fmt::format(R"(,"variants":[{{"id":{},"name":"Half","price":7500,"available":false}}])", half)),
            "null");
  // Half moves from sort 1 back to 0, being first in the new list.
  EXPECT_EQ(variants_of(soup), fmt::format("{}|Half|7500|0|0", half));

  // Another item's variant: neither changes, nothing new is made, and since
  // it is not the soup's own, the soup's own variant that was left out goes.
  EXPECT_EQ(save(std::to_string(soup),
                 fmt::format(R"(,"variants":[{{"id":{},"name":"Stolen","price":1,"available":true}}])", bowl)),
            "null");
  EXPECT_EQ(variants_of(other), fmt::format("{}|Bowl|5000|0|1", bowl));
  EXPECT_EQ(variants_of(soup), "");
  // The one row left is Bowl: Half is deleted, and "Stolen" was not added under a new id.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM item_variants"), "1");
}

TEST_F(Items, AddonLinksAreReplacedAndAnUnknownGroupRollsBackTheWholeSave) {
  const auto dips = insert("INSERT INTO addon_groups (name) VALUES ('Dips')");
  const auto soup = add_item("Soup");
  const auto half = add_variant(soup, "Half", 0);
  const std::string id = std::to_string(soup);
  // Has no leading comma, so each use adds its own.
  const std::string keep_half =
      fmt::format(R"("variants":[{{"id":{},"name":"Half","price":5000,"available":true}}])", half);

  // The same group sent twice gives one link, not an error on the second.
  EXPECT_EQ(save(id, fmt::format(R"(,{},"addonGroupIds":[{},{}])", keep_half, dips, dips)), "null");
  EXPECT_EQ(rows("SELECT item_id, group_id FROM item_addon_groups WHERE item_id = " + id),
            id + "|" + std::to_string(dips));

  // Whole tables are captured, so a change in any column shows. The links are sorted to keep the
  // text comparable.
  const std::string before = rows("SELECT * FROM items") + "\n" + rows("SELECT * FROM item_variants") + "\n" +
                             rows("SELECT * FROM item_addon_groups ORDER BY item_id, group_id");
  // Tries a new name, Bowl in place of Half, and a link to group 999, which does not exist. The
  // failed link must undo the other changes too.
  EXPECT_EQ(
      save(id,
           fmt::format(R"(,"variants":[{{"name":"Bowl","price":1,"available":true}}],"addonGroupIds":[{},999])", dips),
           "Renamed"),
      "error: FOREIGN KEY constraint failed");
  EXPECT_EQ(rows("SELECT * FROM items") + "\n" + rows("SELECT * FROM item_variants") + "\n" +
                rows("SELECT * FROM item_addon_groups ORDER BY item_id, group_id"),
            before);

  // Left out: the item keeps no links.
  EXPECT_EQ(save(id, "," + keep_half), "null");
  // A missing addonGroupIds means an empty list, not "leave as is".
  EXPECT_EQ(rows("SELECT COUNT(*) FROM item_addon_groups WHERE item_id = " + id), "0");

  // An id that names no item saves nothing and says so.
  EXPECT_EQ(save("999", ""), "error: Menu item 999 was not found.");
  // With a variant to store, the answer is still the missing item, not a foreign key error from
  // the variant.
  EXPECT_EQ(save("999", R"(,"variants":[{"name":"Cup","price":1,"available":true}])"),
            "error: Menu item 999 was not found.");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM items"), "1");
}

// The editor's item and its sizes follow the menu's one rule; a refused save
// writes nothing.
TEST_F(Items, AnItemOrSizeThatWouldBreakABillIsRefused) {
  const auto soup = add_item("Soup");
  const std::string before = rows("SELECT * FROM items") + "\n" + rows("SELECT * FROM item_variants");
  // Price and tax are pasted as raw JSON numbers, so values like 1e308 can be sent. `more` comes
  // after "shortCode":"S", so a case that sends shortCode again relies on the later key winning.
  const auto item = [&](std::string_view name, std::string_view price, std::string_view tax, std::string_view more) {
    return call("save_item", fmt::format(R"({{"item":{{"id":{},"categoryId":{},"name":"{}","shortCode":"S",)"
                                         R"("price":{},"taxRate":{},"isVeg":true,"available":true,"sort":0{}}}}})",
                                         soup, category, name, price, tax, more));
  };
  // One character over the limit of 120.
  const std::string long_name(121, 'a');
  // Prices are in hundredths of a rupee: 100000000 is ₹10,00,000, so 100000001 is one step too
  // high. The escapes reach the command as JSON escapes and are decoded there. A name made only of
  // the zero-width characters U+200B and U+2060 counts as empty.
  struct Case {
    std::string name, price, tax, more, want;
  } cases[] = {
      {"Soup", "-5000000", "5", "", "error: The item price must be from ₹0 to ₹10,00,000."},
      {"Soup", "100000001", "5", "", "error: The item price must be from ₹0 to ₹10,00,000."},
      {"Soup", "100", "-100", "", "error: The tax rate must be from 0 to 100%."},
      {"Soup", "100", "1e308", "", "error: The tax rate must be from 0 to 100%."},
      {"", "100", "5", "", "error: The item name must be 1 to 120 characters."},
      {long_name, "100", "5", "", "error: The item name must be 1 to 120 characters."},
      {"Soup\\u0007", "100", "5", "",
       "error: The item name may not hold tabs, line breaks or other control characters."},
      {"Soup", "100", "5",
       R"(,"variants":[{"name":"Half","price":100,"available":true},{"name":"Full","price":-1,"available":true}])",
       "error: Size 2: The size price must be from ₹0 to ₹10,00,000."},
      {"Soup", "100", "5", R"(,"variants":[{"name":"Half\t","price":100,"available":true}])",
       "error: Size 1: The size name may not hold tabs, line breaks or other control characters."},
      {"Soup", "100", "5", R"(,"variants":[{"name":"","price":100,"available":true}])",
       "error: Size 1: The size name must be 1 to 120 characters."},
      {"\\u200b\\u2060", "100", "5", "", "error: The item name must be 1 to 120 characters."},
      {"Soup", "100", "5", R"(,"shortCode":"ABCDEFGHIJKLM")", "error: The short code must be at most 12 characters."},
      {"Soup", "100", "5", R"(,"shortCode":"S\u001b")",
       "error: The short code may not hold tabs, line breaks or other control characters."},
      {"Soup", "100", "5", R"(,"hsn":"9963319999963")", "error: The HSN code must be at most 12 characters."},
      {"Soup", "100", "5", R"(,"hsn":"9963\n31")",
       "error: The HSN code may not hold tabs, line breaks or other control characters."},
  };
  for (const auto& c : cases) EXPECT_EQ(item(c.name, c.price, c.tax, c.more), c.want) << c.name << c.price << c.more;
  // Compared once after all the cases, so a write by any of them shows here.
  EXPECT_EQ(rows("SELECT * FROM items") + "\n" + rows("SELECT * FROM item_variants"), before);

  // The limits themselves are allowed.
  EXPECT_EQ(
      item(std::string(120, 'a'), "100000000", "100",
           R"(,"shortCode":"ABCDEFGHIJKL","hsn":"99633199","variants":[{"name":"Free","price":0,"available":true}])"),
      "null");
}

TEST_F(Items, ListedByCategoryIdThenSortThenNameInByteOrder) {
  // Created after Starters, so its id is higher; its sort of -1 must not bring Roti to the front.
  const auto second = insert("INSERT INTO categories (name, sort) VALUES ('Breads', -1)");
  add_item("Roti", 0, second);
  add_item("butter naan", 1);
  add_item("Garlic Naan", 1);
  add_item("Zucchini", 0);
  // Categories' own sort plays no part; capitals come before small letters.
  auto locked = state().lock();
  // load_items needs the lock held by its caller; `locked` keeps it until the test ends.
  auto items = load_items(locked.db());
  ASSERT_TRUE(items) << items.error();
  std::vector<std::string> names;
  for (const auto& item : *items) names.push_back(item.name);
  // Zucchini leads with sort 0. The two naans share sort 1, where "G" (0x47) precedes "b" (0x62).
  EXPECT_EQ(names, (std::vector<std::string>{"Zucchini", "Garlic Naan", "butter naan", "Roti"}));
}

TEST_F(Items, SpecialLastsForTheLocalDayAndOnlySetSpecialChangesIt) {
  const auto soup = add_item("Soup");
  const auto salad = add_item("Salad");
  // Gives "1" when the stored date is today and "0" for another value; a NULL date would give
  // neither.
  auto special = [&](std::int64_t item) {
    return rows(fmt::format("SELECT special_on = date('now', 'localtime') FROM items WHERE id = {}", item));
  };
  // The lock is taken inside and released on return, so it is not held during the next call().
  auto listed_special = [&](std::int64_t item) {
    auto locked = state().lock();
    auto items = load_items(locked.db());
    // ADD_FAILURE does not leave the lambda, so the loop falls back to an empty list rather than
    // reading a failed result.
    if (!items) ADD_FAILURE() << items.error();
    for (const auto& i : items.value_or(std::vector<Item>{})) {
      if (*i.id == item) return i.is_special;
    }
    ADD_FAILURE() << "item not listed";
    return false;
  };

  EXPECT_EQ(call("set_special", fmt::format(R"({{"itemId":{},"on":true}})", soup)), "null");
  EXPECT_TRUE(listed_special(soup));
  // Editing keeps the mark whatever the page sends; the page cannot set it either.
  EXPECT_EQ(save(std::to_string(soup), R"(,"isSpecial":false)"), "null");
  EXPECT_TRUE(listed_special(soup));
  EXPECT_EQ(save(std::to_string(salad), R"(,"isSpecial":true)", "Salad"), "null");
  EXPECT_FALSE(listed_special(salad));
  EXPECT_EQ(special(salad), "0");

  // The next day the old date no longer matches.
  exec(fmt::format("UPDATE items SET special_on = date('now', 'localtime', '-1 day') WHERE id = {}", soup));
  // Nothing cleared the mark; it lapses because load_items compares its date with today.
  EXPECT_FALSE(listed_special(soup));

  EXPECT_EQ(call("set_special", fmt::format(R"({{"itemId":{},"on":false}})", soup)), "null");
  EXPECT_EQ(rows(fmt::format("SELECT special_on FROM items WHERE id = {}", soup)), "");
  EXPECT_EQ(call("set_special", R"({"itemId":999,"on":true})"), "error: Menu item 999 was not found.");
}

TEST_F(Items, DeleteTakesVariantsLinksAndRecipesButNotOrderLines) {
  const auto soup = add_item("Soup");
  add_variant(soup, "Half", 0);
  const auto dips = insert("INSERT INTO addon_groups (name) VALUES ('Dips')");
  insert("INSERT INTO item_addon_groups (item_id, group_id) VALUES (?1, ?2)", soup, dips);
  const auto stock = insert("INSERT INTO stock_items (name) VALUES ('Tomato')");
  insert("INSERT INTO recipes (item_id, stock_item_id, qty) VALUES (?1, ?2, 0.2)", soup, stock);
  const auto order = add_order("running", std::nullopt);
  add_line(order, "Soup", 1, 0, soup);

  EXPECT_EQ(call("delete_item", fmt::format(R"({{"id":{}}})", soup)), "null");
  // Four counts joined into one text, so "0000" means that each is zero.
  EXPECT_EQ(rows("SELECT (SELECT COUNT(*) FROM items) || (SELECT COUNT(*) FROM item_variants) || "
                 "(SELECT COUNT(*) FROM item_addon_groups WHERE group_id = " +
                 std::to_string(dips) + ") || (SELECT COUNT(*) FROM recipes)"),
            "0000");
  // The order line still holds the deleted item's id, so the delete neither removes it nor blanks
  // its item_id.
  EXPECT_EQ(rows("SELECT item_id, name FROM order_items"), fmt::format("{}|Soup", soup));
  EXPECT_EQ(call("delete_item", R"({"id":999})"), "error: Menu item 999 was not found.");
}

}  // namespace
}  // namespace menu
