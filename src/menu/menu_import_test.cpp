/*
 * Runs the menu import through the real command table and checks two things each time: the text
 * the command answers, and what the database holds afterwards. The fixture turns rows and a mode
 * into the command's JSON arguments and reads the tables back as plain text, so one string
 * comparison covers many columns. Tests start from the sample restaurant's menu unless they empty
 * it first. Where an import must be refused, a snapshot taken before the call is compared with one
 * taken after it, which shows that nothing was written.
 */
#include "menu/menu_import.h"

#include "menu/menu_test_support.h"

namespace menu {
namespace {

// Success and failure both come back from `import` as text: a result is its JSON, a failure starts
// with "error: ". That lets the tests compare the two in the same way.
class MenuImport : public testing::MenuDb {
 protected:
  std::string import(std::string_view rows_json, std::string_view mode) {
    // The rows go in as raw JSON and the mode between quotes without escaping, so a test must pass
    // rows that form a JSON value and a mode without quotes or backslashes. The doubled braces are
    // fmt's way to write a single one.
    return call("import_menu", fmt::format(R"({{"rows":{},"mode":"{}"}})", rows_json, mode));
  }
  // Categories, items and variants as text, in id order.
  std::string menu() {
    // Columns are joined by "|" and rows by a line break. Variants come by item and then by sort,
    // with the id settling ties, so the text is stable. An item without variants adds no "V" line
    // because of the inner join.
    return rows("SELECT 'C', id, name, sort, active FROM categories ORDER BY id") + "\n" +
           rows(
               "SELECT 'I', category_id, name, short_code, price, tax_rate, is_veg, available, sort, hsn "
               "FROM items ORDER BY id") +
           "\n" +
           rows(
               "SELECT 'V', i.name, v.name, v.price, v.sort, v.available FROM item_variants v "
               "JOIN items i ON i.id = v.item_id ORDER BY i.id, v.sort, v.id");
  }
  // Adds every column, ids included, and the links to add-on groups. Rows deleted and created
  // again with equal values but new ids would therefore still show as a change, which `menu` alone
  // could miss for items and variants.
  std::string whole_menu() {
    return menu() + "\n" + rows("SELECT * FROM item_addon_groups ORDER BY item_id, group_id") + "\n" +
           rows("SELECT * FROM categories ORDER BY id") + "\n" + rows("SELECT * FROM items ORDER BY id") + "\n" +
           rows("SELECT * FROM item_variants ORDER BY id");
  }
};

// The second row differs in case and trailing blanks yet joins the first one's group. The first
// row supplies the spelling, tax rate 5, the veg flag and the empty short code, so "PT2" is not
// taken over. The item's price is the lower of 14000 and 26000, and the sizes get sort 0 and 1 in
// row order.
TEST_F(MenuImport, RowsOfOneItemFormOneGroupWithItsSizesAsVariants) {
  empty_menu();
  EXPECT_EQ(
      import(R"([{"category":"Starters","item":"Paneer Tikka","size":"Half","price":14000,"isVeg":true,"taxRate":5},
                      {"category":"starters","item":"paneer tikka  ","size":"Full","price":26000,"isVeg":false,"taxRate":12,
                       "shortCode":"PT2"}])",
             "add"),
      R"({"categoriesCreated":1,"itemsCreated":1,"itemsUpdated":0,"itemsSkipped":0,"itemsRemoved":0})");
  // The id is looked up rather than written as 1, since deleting the sample rows need not restart
  // SQLite's numbering. Only one category exists here, so the query gives a single value.
  const auto starters = rows("SELECT id FROM categories");
  EXPECT_EQ(menu(), fmt::format("C|{0}|Starters|0|1\n"
                                "I|{0}|Paneer Tikka||14000|5|1|1|0|\n"
                                "V|Paneer Tikka|Half|14000|0|1\nV|Paneer Tikka|Full|26000|1|1",
                                starters));
}

// Pins the order of the checks: the shape of the arguments, then whether there are rows, then the
// mode. The mode must match exactly, so a capital letter or a trailing blank makes it unknown.
TEST_F(MenuImport, EmptyRowsAreReportedBeforeTheMode) {
  const std::string before = whole_menu();
  struct Case {
    const char* rows;
    const char* mode;
    const char* want;
  } cases[] = {
      {"[]", "replace", "error: The file has no menu rows."},
      {"[]", "nonsense", "error: The file has no menu rows."},
      {R"([["Soups","Tomato","",9000,true,5]])", "Add", "error: Unknown import mode."},
      {R"([["Soups","Tomato","",9000,true,5]])", "add ", "error: Unknown import mode."},
      {R"([["Soups","Tomato","",9000,true,5]])", "", "error: Unknown import mode."},
      {R"(["Soups"])", "add",
       "error: invalid args `rows` for command `import_menu`: invalid type: string \"Soups\", expected struct "
       "ImportRow"},
      {R"([{"category":"Soups","item":"Tomato","price":90.5,"isVeg":true,"taxRate":5}])", "add",
       "error: invalid args `rows` for command `import_menu`: invalid type: floating point `90.5`, expected i64"},
  };
  // The cases can share one database because none of them may write. That includes "replace" with
  // no rows, which must not clear the menu.
  for (const auto& c : cases) EXPECT_EQ(import(c.rows, c.mode), c.want) << c.rows << " " << c.mode;
  // The rows are empty here too, but the missing `mode` key is reported first, because the
  // arguments are read before the import itself looks at the rows.
  EXPECT_EQ(call("import_menu", R"({"rows":[]})"),
            "error: invalid args `mode` for command `import_menu`: command import_menu missing required key mode");
  EXPECT_EQ(whole_menu(), before);
}

// Grouping rows within the file and finding stored names use different case rules, and this test
// holds both in place. Four rows make three items: the first two share a key, the other two stand
// alone.
TEST_F(MenuImport, KeysAreLowerCasedWithFullUnicodeMappings) {
  empty_menu();
  // É and the closing Σ have no ASCII folding: only full lower-casing joins
  // the first two rows, while İ (i + dot above when lowered) stays apart from i.
  EXPECT_EQ(import(R"([["Café","ΟΔΟΣ","Small",100,true,5],["café","οδος","Large",200,true,5],
                      ["CAFÉ","İstanbul","",300,true,5],["Café","istanbul","",400,true,5]])",
                   "add"),
            R"({"categoriesCreated":2,"itemsCreated":3,"itemsUpdated":0,"itemsSkipped":0,"itemsRemoved":0})");
  // Stored names are matched with SQLite's ASCII-only folding, so "CAFÉ" finds
  // no "Café" and gets a category of its own.
  EXPECT_EQ(rows("SELECT i.name, c.name, i.price, i.sort FROM items i JOIN categories c ON c.id = i.category_id "
                 "ORDER BY i.id"),
            "ΟΔΟΣ|Café|100|0\nİstanbul|CAFÉ|300|1\nistanbul|Café|400|2");
  // Both sizes belong to the one joined item and are numbered from 0 in row order. Had the keys
  // not matched, the two sizes would have landed on separate items, each with sort 0.
  EXPECT_EQ(rows("SELECT name, price, sort FROM item_variants ORDER BY sort"), "Small|100|0\nLarge|200|1");
}

// An existing item is found by its name alone, whatever category the row gives. "PANEER TIKKA"
// under "Chef Picks" is therefore skipped, not created a second time, although the new category is
// still made.
TEST_F(MenuImport, AddCreatesOnlyWhatIsMissing) {
  // The sample menu has Paneer Tikka in Starters at 26000 with code PT.
  const auto existing = rows("SELECT id, category_id, price, short_code, sort FROM items WHERE name = 'Paneer Tikka'");
  // Counts and positions are taken from the sample data as numbers, so the checks below can add
  // one to them without depending on how large the sample menu is.
  const auto categories = std::stoll(rows("SELECT COUNT(*) FROM categories"));
  const auto max_sort = std::stoll(rows("SELECT MAX(sort) FROM categories"));
  EXPECT_EQ(
      import(R"([{"category":"Chef Picks","item":"PANEER TIKKA","size":"Half","price":1,"isVeg":false,"taxRate":18},
                      {"category":"BREADS","item":"Cheese Naan","price":9000,"isVeg":true,"taxRate":5,"shortCode":" CN ","hsn":" 1905 "}])",
             "add"),
      R"({"categoriesCreated":1,"itemsCreated":1,"itemsUpdated":0,"itemsSkipped":1,"itemsRemoved":0})");
  // The skipped row brought another category, price 1 and no code. Equal text here means that none
  // of them reached the stored item.
  EXPECT_EQ(rows("SELECT id, category_id, price, short_code, sort FROM items WHERE name = 'Paneer Tikka'"), existing);
  // A skipped item gains no variants either, so the row's "Half" is dropped along with the rest.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM item_variants v JOIN items i ON i.id = v.item_id WHERE i.name = 'Paneer Tikka'"),
            "0");
  // The new category goes after the others; the new item takes its group's
  // position in the file and joins the existing Breads.
  EXPECT_EQ(rows("SELECT sort FROM categories WHERE name = 'Chef Picks'"), std::to_string(max_sort + 1));
  // Just one category more: "BREADS" was matched to the stored "Breads" regardless of case.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM categories"), std::to_string(categories + 1));
  // The code and the HSN were sent with blanks around them and are stored trimmed. A new item
  // starts as available, which no row states.
  EXPECT_EQ(rows("SELECT c.name, i.short_code, i.hsn, i.sort, i.available FROM items i "
                 "JOIN categories c ON c.id = i.category_id WHERE i.name = 'Cheese Naan'"),
            "Breads|CN|1905|1|1");
}

// The answer counts groups, not distinct items: Veg Manchurian once and Jeera Rice twice, under
// two categories, make three updates. The one category created is "Mains".
TEST_F(MenuImport, UpdateRewritesExistingItemsAndTheirVariants) {
  // Sample: Veg Manchurian (Starters) with variants Half and Full; Jeera Rice with Half and Full.
  const auto manchurian = rows("SELECT id FROM items WHERE name = 'Veg Manchurian'");
  // The id is kept to prove that a size which already exists is changed in place, not deleted and
  // inserted anew.
  const auto full = rows(fmt::format("SELECT id FROM item_variants WHERE item_id = {} AND name = 'Full'", manchurian));
  // An import row has no field for this column, so an update must leave its value alone.
  const auto special = rows("SELECT special_on FROM items WHERE name = 'Veg Manchurian'");
  EXPECT_EQ(import(R"([["Starters","veg manchurian","FULL",30000,false,12,"",""],
                      ["Starters","veg manchurian","Quarter",9000,false,18,"VMQ"],
                      ["Starters","veg manchurian","full",31000,true,5],
                      ["Rice & Biryani","Jeera Rice","",15000,true,5],
                      ["Mains","Jeera Rice","Bowl",17000,true,5]])",
                   "update"),
            R"({"categoriesCreated":1,"itemsCreated":0,"itemsUpdated":3,"itemsSkipped":0,"itemsRemoved":0})");
  // The first row's details, the lowest price, the stored code kept for an
  // empty one; a repeated size leaves one variant with the later row's price
  // and place, under its stored name.
  EXPECT_EQ(rows(fmt::format("SELECT name, short_code, price, tax_rate, is_veg, special_on FROM items WHERE id = {}",
                             manchurian)),
            "Veg Manchurian|VM|9000|12|0|" + special);
  // "Half" is gone because the file does not list it. The rows stand at 0, 1 and 2 in their group;
  // the last repeats the first one's size, so "Full" ends with 31000 and sort 2 while "Quarter"
  // keeps 1.
  EXPECT_EQ(rows(fmt::format("SELECT id, name, price, sort, available FROM item_variants WHERE item_id = {} "
                             "ORDER BY sort",
                             manchurian)),
            fmt::format("{}|Quarter|9000|1|1\n{}|Full|31000|2|1",
                        rows("SELECT id FROM item_variants WHERE name = 'Quarter'"), full));
  // The same name under a second category: the later group moves the item
  // there and replaces its price and variants.
  EXPECT_EQ(rows("SELECT c.name, i.price FROM items i JOIN categories c ON c.id = i.category_id "
                 "WHERE i.name = 'Jeera Rice'"),
            "Mains|17000");
  // The first Jeera Rice group has no size and leaves no variants; the second then adds "Bowl".
  // Its sort is 0 because sizes are numbered within their group, not across the file.
  EXPECT_EQ(rows("SELECT v.name, v.sort FROM item_variants v JOIN items i ON i.id = v.item_id "
                 "WHERE i.name = 'Jeera Rice'"),
            "Bowl|0");
}

TEST_F(MenuImport, UpdateWithoutSizesRemovesEveryVariant) {
  EXPECT_EQ(import(R"([["Beverages","Mineral Water","",2500,true,18]])", "update"),
            R"({"categoriesCreated":0,"itemsCreated":0,"itemsUpdated":1,"itemsSkipped":0,"itemsRemoved":0})");
  // The left join keeps the item's line even when it has no variants, and counting `v.id` gives 0
  // for it. `COUNT(*)` would give 1, and an inner join no line at all.
  EXPECT_EQ(rows("SELECT i.price, COUNT(v.id) FROM items i LEFT JOIN item_variants v ON v.item_id = i.id "
                 "WHERE i.name = 'Mineral Water' GROUP BY i.id"),
            "2500|0");
}

// The old item count is read first because the answer must report it as `itemsRemoved`. The three
// rows then all count as created, even Paneer Tikka, which was on the menu before.
TEST_F(MenuImport, ReplaceStartsFromAnEmptyMenuButKeepsAddonGroups) {
  const auto items = rows("SELECT COUNT(*) FROM items");
  const auto groups = rows("SELECT COUNT(*) FROM addon_groups");
  const auto stock = insert("INSERT INTO stock_items (name) VALUES ('Paneer')");
  // Ties a recipe to an item that the file also names. The recipe must go with the old item and is
  // not carried over to the new one of the same name.
  insert("INSERT INTO recipes (item_id, stock_item_id, qty) SELECT id, ?1, 0.1 FROM items WHERE name = 'Paneer Tikka'",
         stock);
  // Without links to begin with, the check below that they are gone would prove nothing, so the
  // test stops here in that case.
  ASSERT_NE(rows("SELECT COUNT(*) FROM item_addon_groups"), "0");
  EXPECT_EQ(
      import(R"([["Soups","Tomato Soup","",9000,true,5],["Starters","Paneer Tikka","",27000,true,5],
                      ["Soups","Sweet Corn","",9500,true,5]])",
             "replace"),
      fmt::format(R"({{"categoriesCreated":2,"itemsCreated":3,"itemsUpdated":0,"itemsSkipped":0,"itemsRemoved":{}}})",
                  items));
  EXPECT_EQ(rows("SELECT name, sort FROM categories ORDER BY id"), "Soups|0\nStarters|1");
  // Item positions run through the whole file, not per category: Sweet Corn is the second soup but
  // the third row, so it gets 2.
  EXPECT_EQ(rows("SELECT name, sort FROM items ORDER BY id"), "Tomato Soup|0\nPaneer Tikka|1\nSweet Corn|2");
  // `||` joins the two counts as text, so "00" means that both tables are empty.
  EXPECT_EQ(rows("SELECT (SELECT COUNT(*) FROM item_addon_groups) || (SELECT COUNT(*) FROM recipes)"), "00");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM addon_groups"), groups);
}

// Every row follows the menu's one rule before anything is written; the first
// refused row is named by its line among the rows sent, and no row goes in.
TEST_F(MenuImport, ARowThatWouldBreakABillIsRefusedByItsLine) {
  const std::string before = whole_menu();
  const std::string good = R"(["Soups","Tomato Soup","",9000,true,5],["Soups","Sweet Corn","Cup",9500,true,5],)";
  // One character over the limit of 120 for item and size names. The import at the end of this
  // test uses exactly 120, and also the top price and tax rate, to show that the limits themselves
  // are allowed.
  const std::string long_name(121, 'a');
  struct Case {
    std::string row;
    std::string want;
  } cases[] = {
      {R"(["Soups","Rasam","",-5000000,true,5])", "Line 3: The item price must be from ₹0 to ₹10,00,000."},
      {R"(["Soups","Rasam","Bowl",100000001,true,5])", "Line 3: The size price must be from ₹0 to ₹10,00,000."},
      {R"(["Soups","Rasam","",100,true,-100])", "Line 3: The tax rate must be from 0 to 100%."},
      {R"(["Soups","Rasam","Bowl",100,true,1e308])", "Line 3: The tax rate must be from 0 to 100%."},
      {R"(["Soups","   ","",100,true,5])", "Line 3: The item name must be 1 to 120 characters."},
      {fmt::format(R"(["Soups","{}","",100,true,5])", long_name), "Line 3: The item name must be 1 to 120 characters."},
      {R"(["Soups","Ras\u0000am","",100,true,5])",
       "Line 3: The item name may not hold tabs, line breaks or other control characters."},
      {fmt::format(R"(["Soups","Rasam","{}",100,true,5])", long_name),
       "Line 3: The size name must be 1 to 120 characters."},
      {R"(["Soups","Rasam","Big\nBowl",100,true,5])",
       "Line 3: The size name may not hold tabs, line breaks or other control characters."},
      {R"(["Soups","\u200b\u200b","",100,true,5])", "Line 3: The item name must be 1 to 120 characters."},
      // Every text the row writes, the category and the codes as well.
      {R"(["\u001b[31mSoups","Rasam","",100,true,5])",
       "Line 3: The category name may not hold tabs, line breaks or other control characters."},
      {R"(["Soups\nRice","Rasam","",100,true,5])",
       "Line 3: The category name may not hold tabs, line breaks or other control characters."},
      {R"(["So\tups","Rasam","",100,true,5])",
       "Line 3: The category name may not hold tabs, line breaks or other control characters."},
      {R"(["Soups\u0007","Rasam","",100,true,5])",
       "Line 3: The category name may not hold tabs, line breaks or other control characters."},
      {fmt::format(R"(["{}","Rasam","",100,true,5])", std::string(10'000, 'c')),
       "Line 3: The category name must be 1 to 60 characters."},
      {R"(["  ","Rasam","",100,true,5])", "Line 3: The category name must be 1 to 60 characters."},
      {R"(["Soups","Rasam","",100,true,5,"R\u0007S"])",
       "Line 3: The short code may not hold tabs, line breaks or other control characters."},
      {fmt::format(R"(["Soups","Rasam","",100,true,5,"{}"])", std::string(200'000, 'R')),
       "Line 3: The short code must be at most 12 characters."},
      {R"(["Soups","Rasam","",100,true,5,"RS","9963\t31"])",
       "Line 3: The HSN code may not hold tabs, line breaks or other control characters."},
      {fmt::format(R"(["Soups","Rasam","",100,true,5,"RS","{}"])", std::string(200'000, '9')),
       "Line 3: The HSN code must be at most 12 characters."},
  };
  // "replace" matters most here: the refusal has to come before the old menu is deleted.
  for (const char* mode : {"add", "update", "replace"}) {
    for (const auto& c : cases) {
      // Some rows carry 200,000 characters, so a failure prints only the first 60 bytes of the
      // row.
      EXPECT_EQ(import("[" + good + c.row + "]", mode), "error: " + c.want) << mode << " " << c.row.substr(0, 60);
    }
  }
  EXPECT_EQ(whole_menu(), before);
  // Blanks around a text are not counted: it is stored trimmed.
  EXPECT_EQ(import(fmt::format(R"([[" {} "," {} ","",100000000,true,100," {} "," {} "]])", std::string(60, 'c'),
                               std::string(120, 'a'), std::string(12, 'S'), std::string(8, '9')),
                   "add"),
            R"({"categoriesCreated":1,"itemsCreated":1,"itemsUpdated":0,"itemsSkipped":0,"itemsRemoved":0})");
}

TEST_F(MenuImport, AFailureHalfWayLeavesTheMenuAsItWas) {
  // The name "Boom" passes the check of the rows, so the failure comes only while writing.
  // `RAISE(ABORT)` undoes just the failing statement and leaves the transaction open, so the
  // earlier rows vanish only if the import rolls back.
  exec(
      "CREATE TRIGGER refuse_boom BEFORE INSERT ON items WHEN NEW.name = 'Boom' "
      "BEGIN SELECT RAISE(ABORT, 'Boom is not on the menu'); END;");
  const std::string before = whole_menu();
  for (const char* mode : {"add", "update", "replace"}) {
    SCOPED_TRACE(mode);
    // Tomato Soup and Paneer Tikka come before the refused row, so there is work to undo. The
    // trigger's own message reaches the caller without a line number.
    EXPECT_EQ(import(R"([["Soups","Tomato Soup","Cup",9000,true,5],["Starters","Paneer Tikka","",1,true,5],
                        ["New","Boom","",1,true,5],["Soups","Sweet Corn","",9500,true,5]])",
                     mode),
              "error: Boom is not on the menu");
    // Compared after each mode, so a leftover is blamed on the mode that caused it and each one
    // starts from the same menu.
    EXPECT_EQ(whole_menu(), before);
  }
}

}  // namespace
}  // namespace menu
