/*
 * Runs the stock and recipe commands by name, as the page does, and checks both the replies and
 * the tables behind them. A reply is the command's JSON text, "null" when it has nothing to
 * return, or "error: " followed by the sentence. Stock items are inserted directly with no
 * quantity, and `adjust` then brings them to the level a test needs, so the journal and the
 * quantity start out in agreement.
 */
#include "backoffice/stock.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "backoffice/test_db.h"

namespace backoffice {
namespace {

using nlohmann::json;

class StockTest : public test::CommandsDb {
 protected:
  // Sets only the name and the minimum; quantity, unit and cost come from the table's defaults,
  // which the first test sees as 0, "kg" and 0.
  std::int64_t add_stock(std::string_view name, double min_qty = 0) {
    return insert(fmt::format("INSERT INTO stock_items (name, min_qty) VALUES ('{}', {})", name, min_qty));
  }
  // The quantity is taken as JSON, so a test can send a whole number such as 10 where the command
  // reads a double.
  std::string adjust(std::int64_t id, const json& qty, std::string_view reason = "adjust", std::string_view note = "") {
    return call("adjust_stock", {{"stockItemId", id}, {"qty", qty}, {"reason", reason}, {"note", note}});
  }
  std::int64_t first_item() { return number("SELECT id FROM items ORDER BY id LIMIT 1"); }
};

TEST_F(StockTest, LowItemsFirstThenNamesInByteOrder) {
  // The names mix upper and lower case on purpose: in byte order "Dal" comes before "cumin", which
  // an order that ignores case would turn round.
  const auto cumin = add_stock("cumin", 0.5);
  const auto apple = add_stock("apple");
  const auto dal = add_stock("Dal", 1);
  const auto banana = add_stock("Banana", 5);
  adjust(cumin, 1);
  adjust(dal, 2);
  adjust(banana, 5);  // exactly at the minimum: low
  adjust(apple, 0);   // at the default minimum of 0: low

  const auto rows = call_json("list_stock", json::object());
  // Compact, keys in name order: the text the page has always been sent.
  EXPECT_EQ(call("list_stock", json::object()), rows.dump());
  std::vector<std::string> order;
  for (const auto& row : rows) order.push_back(fmt::format("{}:{}", row["name"].get<std::string>(), row["low"].dump()));
  // Two groups, each sorted by itself: Banana (5 of 5) and apple (0 of 0) are low, Dal (2 of 1)
  // and cumin (1 of 0.5) are not.
  EXPECT_EQ(order, (std::vector<std::string>{"Banana:1", "apple:1", "Dal:0", "cumin:0"}));
  EXPECT_EQ(rows[0].dump(),
            fmt::format(R"({{"cost":0,"id":{},"low":1,"minQty":5.0,"name":"Banana","qty":5.0,"unit":"kg"}})", banana));
}

TEST_F(StockTest, AdjustmentsJournalEveryChange) {
  const auto rice = add_stock("Rice");
  EXPECT_EQ(adjust(rice, 10, "adjust", "Opening stock"), "null");
  EXPECT_EQ(adjust(rice, -2.5, "wastage", "spilt"), "null");
  // A move of 0 is accepted and journalled like any other, which is why four moves are counted
  // below.
  EXPECT_EQ(adjust(rice, 0), "null");
  // A reason no stock move has is refused, and nothing is journalled.
  EXPECT_EQ(adjust(rice, 1, "counted again"),
            "error: The reason for a stock move must be sale, purchase, adjust or wastage.");
  EXPECT_EQ(adjust(rice, 1, "adjust", "counted again"), "null");
  // 10 - 2.5 + 0 + 1 = 8.5; the refused move of 1 is not in the sum.
  EXPECT_EQ(text(fmt::format("SELECT CAST(qty AS TEXT) FROM stock_items WHERE id = {}", rice)), "8.5");

  const auto moves = call_json("stock_moves", {{"stockItemId", rice}});
  EXPECT_EQ(call("stock_moves", {{"stockItemId", rice}}), moves.dump());
  ASSERT_EQ(moves.size(), 4u);
  // The newest move is at index 0, so the wastage of -2.5, made second of four, is at index 2.
  EXPECT_EQ(moves[0]["note"], "counted again");
  EXPECT_EQ(moves[1]["qty"], 0.0);
  EXPECT_EQ(moves[3]["note"], "Opening stock");
  std::vector<std::string> keys;
  for (const auto& [key, value] : moves[2].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"createdAt", "id", "note", "qty", "reason", "refId", "stockItemId"}));
  EXPECT_EQ(moves[2]["qty"], -2.5);
  EXPECT_EQ(moves[2]["refId"], nullptr);

  // There is no item 999. The journal insert refuses it, and the count below stays at the four
  // earlier moves.
  EXPECT_EQ(adjust(999, 1), "error: FOREIGN KEY constraint failed");
  EXPECT_EQ(number("SELECT COUNT(*) FROM stock_moves"), 4);
}

TEST_F(StockTest, AJournalRowNeverOutlivesAFailedQuantityChange) {
  const auto rice = add_stock("Rice");
  // The trigger lets the journal insert succeed and makes the quantity update after it fail, the
  // one point where the two could come apart.
  exec("CREATE TRIGGER refuse_qty BEFORE UPDATE OF qty ON stock_items BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  EXPECT_EQ(adjust(rice, 3), "error: disk full");
  EXPECT_EQ(number("SELECT COUNT(*) FROM stock_moves"), 0);
  exec("DROP TRIGGER refuse_qty");
  // The same call works once the trigger is gone, so the failed one left no transaction open.
  EXPECT_EQ(adjust(rice, 3), "null");
  EXPECT_EQ(number("SELECT COUNT(*) FROM stock_moves"), 1);
}

TEST_F(StockTest, MovesListTheNewest300) {
  const auto rice = add_stock("Rice");
  // Writes 301 journal rows directly, with quantities 1 to 301 in id order, so that each row can
  // be recognised by its quantity. The item's own quantity is not touched.
  exec(
      fmt::format("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 301) "
                  "INSERT INTO stock_moves (stock_item_id, qty, reason) SELECT {}, i, 'adjust' FROM n",
                  rice));
  const auto moves = call_json("stock_moves", {{"stockItemId", rice}});
  ASSERT_EQ(moves.size(), 300u);
  EXPECT_EQ(moves.front()["qty"], 301.0);
  // The list runs from 301 down to 2: the oldest move, with quantity 1, is the one beyond the
  // limit.
  EXPECT_EQ(moves.back()["qty"], 2.0);
  // No item has this id, and the answer is an empty list and not an error.
  EXPECT_EQ(call("stock_moves", {{"stockItemId", rice + 1}}), "[]");
}

// Each step starts from the recipe the one before it left, so the two refused saves are checked
// against the same stored text.
TEST_F(StockTest, SaveRecipeReplacesTheWholeRecipeOrNothing) {
  const auto item = first_item();
  const auto rice = add_stock("Rice");
  const auto oil = add_stock("Oil");
  auto save = [&](const json& lines) { return call("save_recipe", {{"itemId", item}, {"lines", lines}}); };

  // Objects and the array form; lines of quantity 0 or less are left out.
  EXPECT_EQ(save(json::parse(fmt::format(R"([{{"stockItemId":{0},"qty":0.25,"note":"x"}},
                                             [7,{1},2],
                                             {{"variantId":null,"stockItemId":{1},"qty":0}},
                                             [null,{0},-1]])",
                                         rice, oil))),
            "null");
  // Two of the four lines remain, in the order sent. The extra "note" is ignored, a variant that
  // was left out is written as null, and the quantity sent as 2 comes back as 2.0.
  const std::string stored = fmt::format(
      R"([{{"variantId":null,"stockItemId":{},"qty":0.25}},{{"variantId":7,"stockItemId":{},"qty":2.0}}])", rice, oil);
  EXPECT_EQ(call("get_recipe", {{"itemId", item}}), stored);
  EXPECT_EQ(call("recipe_item_ids", json::object()), fmt::format("[{}]", item));

  // A line naming a missing stock item keeps the old recipe whole.
  EXPECT_EQ(save({{{"stockItemId", oil}, {"qty", 1}}, {{"stockItemId", 999}, {"qty", 1}}}),
            "error: FOREIGN KEY constraint failed");
  EXPECT_EQ(call("get_recipe", {{"itemId", item}}), stored);
  EXPECT_EQ(call("save_recipe", {{"itemId", 99999}, {"lines", {{{"stockItemId", oil}, {"qty", 1}}}}}),
            "error: Menu item 99999 was not found.");

  // Nothing left to store removes the recipe.
  EXPECT_EQ(save({{{"stockItemId", oil}, {"qty", 0}}}), "null");
  // An existing item without lines still answers, with an empty list, and is no longer among the
  // items that have a recipe.
  EXPECT_EQ(call("get_recipe", {{"itemId", item}}), "[]");
  EXPECT_EQ(call("recipe_item_ids", json::object()), "[]");
}

// One bad line refuses the whole call, and the message names the argument, the command and what
// was wrong. Whole numbers are strict: 1.0 is no id, although the quantity accepts a plain 1. An
// array is refused when it is too long as well as when it is too short.
TEST_F(StockTest, UnreadableRecipeLinesRefuseTheCall) {
  const auto item = first_item();
  struct Case {
    json line;
    const char* reason;
  } cases[] = {
      {{{"qty", 1}}, "missing field `stockItemId`"},
      {{{"stockItemId", 1}}, "missing field `qty`"},
      {{{"stockItemId", "1"}, {"qty", 1}}, "invalid type: string \"1\", expected i64"},
      {{{"stockItemId", 1.0}, {"qty", 1}}, "invalid type: floating point `1.0`, expected i64"},
      {{{"stockItemId", 1}, {"qty", "1"}}, "invalid type: string \"1\", expected f64"},
      {"line", "invalid type: string \"line\", expected struct RecipeLine"},
      {json::array({nullptr, 1}), "invalid length 2, expected struct RecipeLine with 3 elements"},
      {json::array({nullptr, 1, 2, 3}), "invalid length 4, expected struct RecipeLine with 3 elements"},
  };
  for (const auto& c : cases) {
    // The case's line is sent as the only element of `lines`. The recipe's item exists, so the
    // refusal can only come from the line.
    EXPECT_EQ(call("save_recipe", {{"itemId", item}, {"lines", {c.line}}}),
              std::string("error: invalid args `lines` for command `save_recipe`: ") + c.reason)
        << c.line.dump();
  }
}

}  // namespace
}  // namespace backoffice
