/*
 * Exercises the category commands through the MenuDb fixture, from JSON arguments to stored rows.
 * The tests cover the list order and what an edit overwrites, the limits on a name, and the rule
 * that a category must be empty before it is deleted. Successful saves and deletes answer null,
 * while refusals come back as text that starts with error.
 */
#include "menu/categories.h"

#include "menu/menu_test_support.h"

namespace menu {
namespace {

using Categories = testing::MenuDb;

TEST_F(Categories, ListedBySortThenIdInactiveIncluded) {
  // The first check expects an empty list and the last one counts three rows, so the menu must
  // start with no categories.
  empty_menu();
  EXPECT_EQ(call("list_categories"), "[]");
  EXPECT_EQ(call("save_category", R"({"category":{"name":"Soups","sort":1,"active":false,"printerId":4}})"), "null");
  // The unknown items key is ignored. With sort 0 this category is listed first although it is
  // saved second.
  EXPECT_EQ(call("save_category", R"({"category":{"name":"Bar","sort":0,"active":true,"items":[1]}})"), "null");
  EXPECT_EQ(call("save_category", R"({"category":{"name":"Salads","sort":1,"active":true,"printerId":null}})"), "null");
  const auto soups = std::stoll(rows("SELECT id FROM categories WHERE name = 'Soups'"));
  // Soups and Salads share sort 1, so the lower id goes first. The ids rely on consecutive
  // inserts: Soups, then Bar at plus 1, then Salads at plus 2.
  EXPECT_EQ(call("list_categories"),
            fmt::format(R"([{{"id":{},"name":"Bar","sort":0,"active":true,"printerId":null}},)"
                        R"({{"id":{},"name":"Soups","sort":1,"active":false,"printerId":4}},)"
                        R"({{"id":{},"name":"Salads","sort":1,"active":true,"printerId":null}}])",
                        soups + 1, soups, soups + 2));

  // An edit without printerId clears the station; an unknown id changes nothing.
  EXPECT_EQ(
      call("save_category", fmt::format(R"({{"category":{{"id":{},"name":"Soup","sort":3,"active":true}}}})", soups)),
      "null");
  EXPECT_EQ(rows(fmt::format("SELECT name, sort, active, printer_id FROM categories WHERE id = {}", soups)),
            "Soup|3|1|NULL");
  EXPECT_EQ(call("save_category", R"({"category":{"id":999,"name":"Ghost","sort":0,"active":true}})"), "null");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM categories"), "3");
}

// A category's name is a heading on the billing screen and the kitchen
// ticket: it follows the menu's rule, and a refused save writes nothing.
TEST_F(Categories, ANameThatWouldBreakTheMenuIsRefused) {
  // A copy of all rows, compared after the refused saves to show that none of them wrote anything.
  const std::string before = rows("SELECT * FROM categories ORDER BY id");
  struct Case {
    std::string name;
    const char* want;
  } cases[] = {
      {"", "error: The category name must be 1 to 60 characters."},
      {"\\u200b", "error: The category name must be 1 to 60 characters."},
      {std::string(61, 'c'), "error: The category name must be 1 to 60 characters."},
      {"Soups\\u001b", "error: The category name may not hold tabs, line breaks or other control characters."},
      {"Soups\\nRice", "error: The category name may not hold tabs, line breaks or other control characters."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call("save_category", fmt::format(R"({{"category":{{"name":"{}","sort":0,"active":true}}}})", c.name)),
              c.want)
        << c.name;
  }
  EXPECT_EQ(rows("SELECT * FROM categories ORDER BY id"), before);
  // Sixty letters is the longest name allowed, so this save must pass.
  EXPECT_EQ(call("save_category",
                 fmt::format(R"({{"category":{{"name":"{}","sort":0,"active":true}}}})", std::string(60, 'c'))),
            "null");
}

TEST_F(Categories, DeleteRefusedWhileAnyItemRemains) {
  const auto full = insert("INSERT INTO categories (name) VALUES ('Full')");
  // The item is marked unavailable, yet it must still block the delete.
  const auto item =
      insert("INSERT INTO items (category_id, name, price, available) VALUES (?1, 'Old Soup', 9000, 0)", full);
  const std::string args = fmt::format(R"({{"id":{}}})", full);
  EXPECT_EQ(call("delete_category", args), "error: Move or delete the items in this category first.");
  EXPECT_EQ(rows(fmt::format("SELECT COUNT(*) FROM categories WHERE id = {}", full)), "1");

  // With its only item gone, the same delete call now succeeds.
  exec(fmt::format("DELETE FROM items WHERE id = {}", item));
  EXPECT_EQ(call("delete_category", args), "null");
  EXPECT_EQ(rows(fmt::format("SELECT COUNT(*) FROM categories WHERE id = {}", full)), "0");
  // An unknown id holds no items and matches no row, so deleting it is not an error.
  EXPECT_EQ(call("delete_category", R"({"id":999})"), "null");
}

}  // namespace
}  // namespace menu
