/*
 * Sends badly shaped arguments to the menu commands and compares each refusal word for word. The
 * cases cover wrong types, missing fields and arrays in place of records, both at the top level
 * and inside nested lists. A snapshot taken before the first call is compared after the last one,
 * which shows that no refused call stored anything in the tables it reads.
 */
#include "menu/menu_test_support.h"

namespace menu {
namespace {

using Commands = testing::MenuDb;

TEST_F(Commands, RecordsAreReadStrictlyAndARefusalWritesNothing) {
  // Numbers are not converted: 4.0 and 2.0 are refused where an integer is expected although they
  // are whole, and 1 does not pass for true. A null variants list is refused as well, not read as
  // empty. Area accepts no array at all, while AreaPlan does read one but insists on its 4
  // elements, hence the different messages for the two array cases.
  struct Case {
    const char* command;
    const char* args;
    // The text without its leading error mark, which the loop below puts in front.
    const char* want;
  } cases[] = {
      {"save_area", R"({"area":"Hall"})",
       "invalid args `area` for command `save_area`: invalid type: string \"Hall\", expected struct Area"},
      {"save_area", R"({"area":["Hall",1]})",
       "invalid args `area` for command `save_area`: invalid type: sequence, expected struct Area"},
      {"save_area", R"({"area":{"name":"Hall"}})", "invalid args `area` for command `save_area`: missing field `sort`"},
      {"save_area", R"({"area":{"name":"Hall","sort":1,"markupValue":"5"}})",
       "invalid args `area` for command `save_area`: invalid type: string \"5\", expected f64"},
      {"save_table", R"({"table":{"areaId":1,"name":"T9","seats":4.0,"sort":0}})",
       "invalid args `table` for command `save_table`: invalid type: floating point `4.0`, expected i64"},
      {"save_category", R"({"category":{"name":"Soups","sort":2.5,"active":true}})",
       "invalid args `category` for command `save_category`: invalid type: floating point `2.5`, expected i64"},
      {"save_category", R"({"category":{"name":"Soups","sort":2}})",
       "invalid args `category` for command `save_category`: missing field `active`"},
      {"save_category", R"({"category":{"name":"Soups","sort":2,"active":1}})",
       "invalid args `category` for command `save_category`: invalid type: integer `1`, expected a boolean"},
      {"save_item",
       R"({"item":{"categoryId":1,"name":"Soup","price":12.5,"taxRate":5,"isVeg":true,"available":true,"sort":0,"shortCode":""}})",
       "invalid args `item` for command `save_item`: invalid type: floating point `12.5`, expected i64"},
      {"save_item",
       R"({"item":{"categoryId":1,"name":"Soup","price":1200,"taxRate":5,"isVeg":true,"available":true,"sort":0}})",
       "invalid args `item` for command `save_item`: missing field `shortCode`"},
      {"save_item",
       R"({"item":{"categoryId":1,"name":"Soup","shortCode":"","price":1200,"taxRate":5,"isVeg":true,"available":true,"sort":0,"variants":null}})",
       "invalid args `item` for command `save_item`: invalid type: null, expected a sequence"},
      {"save_item",
       R"({"item":{"categoryId":1,"name":"Soup","shortCode":"","price":1200,"taxRate":5,"isVeg":true,"available":true,"sort":0,"addonGroupIds":[1.5]}})",
       "invalid args `item` for command `save_item`: invalid type: floating point `1.5`, expected i64"},
      {"save_item",
       R"({"item":{"categoryId":1,"name":"Soup","shortCode":"","price":1200,"taxRate":5,"isVeg":true,"available":true,"sort":0,"variants":[{"name":"Half","price":600}]}})",
       "invalid args `item` for command `save_item`: missing field `available`"},
      {"set_special", R"({"itemId":1,"on":1})",
       "invalid args `on` for command `set_special`: invalid type: integer `1`, expected a boolean"},
      {"setup_tables", R"({"areas":["Hall"]})",
       "invalid args `areas` for command `setup_tables`: invalid type: string \"Hall\", expected struct AreaPlan"},
      {"setup_tables", R"({"areas":[{"name":"Hall","prefix":"T","count":2.0,"seats":4}]})",
       "invalid args `areas` for command `setup_tables`: invalid type: floating point `2.0`, expected i64"},
      {"setup_tables", R"({"areas":[["Hall","T",2]]})",
       "invalid args `areas` for command `setup_tables`: invalid length 3, expected struct AreaPlan with 4 elements"},
      {"delete_area", R"({"id":"1"})",
       "invalid args `id` for command `delete_area`: invalid type: string \"1\", expected i64"},
  };
  // Reads five tables in full. Sorting by id keeps the text the same from one reading to the next
  // as long as no row has changed.
  auto everything = [&] {
    return rows("SELECT * FROM areas ORDER BY id") + rows("SELECT * FROM dining_tables ORDER BY id") +
           rows("SELECT * FROM categories ORDER BY id") + rows("SELECT * FROM items ORDER BY id") +
           rows("SELECT * FROM item_variants ORDER BY id");
  };
  // Must be taken before the first case runs, as it is the state that the final check expects.
  const std::string before = everything();
  // The arguments are printed on a mismatch, since several cases share a command.
  for (const auto& c : cases) EXPECT_EQ(call(c.command, c.args), std::string("error: ") + c.want) << c.args;
  // One comparison after all the cases is enough to catch a stray write, though it does not tell
  // which case made it.
  EXPECT_EQ(everything(), before);
}

}  // namespace
}  // namespace menu
