/*
 * Runs the purchase commands by name against a test database and checks both the answer text and
 * the rows left in the tables. save() wraps a list of lines in a full save_purchase call, while
 * stock() and moves() read back the two tables a purchase must change together. Only the rounding
 * test calls a purchase function directly. Answers are compared as text: a new id such as "1",
 * "null" for a payment, or a message that starts with "error: ".
 */
#include "backoffice/purchases.h"

#include <gtest/gtest.h>

#include <string>

#include "backoffice/test_db.h"

namespace backoffice {
namespace {

using nlohmann::json;

class PurchasesTest : public test::CommandsDb {
 protected:
  void SetUp() override {
    CommandsDb::SetUp();
    // The ids are fixed because the tests name them in their JSON and in the expected rows. Milk
    // starts at quantity 0 and cost 0 and Onion at 10 and 2500, so both adding to stock and
    // replacing the cost show.
    exec(
        "INSERT INTO vendors (id, name, phone) VALUES (1, 'Sharma Traders', '98'), (2, 'Anand Dairy', '97'),"
        " (3, 'Zeal Foods', '96');"
        "INSERT INTO stock_items (id, name, unit, qty, cost) VALUES (1, 'Onion', 'kg', 10, 2500),"
        " (2, 'Milk', 'ltr', 0, 0)");
  }
  // The vendor is passed as JSON, not as a number, so that a test can pass nullptr and send a bill
  // with no vendor.
  std::string save(const json& lines, std::int64_t paid = 0, const json& vendor = 1, const char* date = "2026-03-02") {
    return call(
        "save_purchase",
        json{{"vendorId", vendor}, {"billNo", "B-1"}, {"date", date}, {"paid", paid}, {"note", ""}, {"lines", lines}});
  }
  std::string stock() { return rows("SELECT id, qty, cost FROM stock_items ORDER BY id"); }
  std::string moves() { return rows("SELECT stock_item_id, qty, reason, ref_id FROM stock_moves ORDER BY id"); }
};

TEST_F(PurchasesTest, LineAmountsRoundHalvesAwayBeforeAdding) {
  struct Case {
    double qty;
    std::int64_t rate;
    std::int64_t want;
  } cases[] = {
      {0.5, 5, 3}, {1.5, 1, 2}, {-0.5, 5, -3}, {2, 2500, 5000}, {1e300, 1000, INT64_MAX}, {1e300, -1000, INT64_MIN},
  };
  // Negative quantities are tried here directly because a saved purchase drops such lines before
  // they count. 0.5 x 5 is 2.5 and gives 3, and -0.5 x 5 gives -3.
  for (const auto& c : cases) EXPECT_EQ(purchase_line_amount({1, c.qty, c.rate}), c.want) << c.qty << " x " << c.rate;
}

// Lines of quantity 0 or less leave no trace; the rest add to stock, journal
// a purchase move, set the cost, and each rounded line adds to the total.
TEST_F(PurchasesTest, SaveAddsToStockAndStoresItsOwnTotal) {
  EXPECT_EQ(save(json::parse(R"([{"stockItemId":1,"qty":1.5,"rate":1},[2,0,999],{"stockItemId":2,"qty":1.5,"rate":1},
                                  {"stockItemId":1,"qty":2,"rate":3000,"extra":true},[2,-1,5]])"),
                 999999),
            "1");
  // The two lines of 1.5 x 1 round to 2 each before adding, so the total is 2 + 2 + 6000 = 6004;
  // adding first would give 6003. The 999999 offered as paid is held to that total.
  EXPECT_EQ(rows("SELECT vendor_id, bill_no, date, total, paid FROM purchases"), "1|B-1|2026-03-02|6004|6004");
  EXPECT_EQ(rows("SELECT purchase_id, stock_item_id, qty, rate FROM purchase_items ORDER BY id"),
            "1|1|1.5|1\n1|2|1.5|1\n1|1|2|3000");
  EXPECT_EQ(moves(), "1|1.5|purchase|1\n2|1.5|purchase|1\n1|2|purchase|1");
  // Onion appears on two lines: 10 + 1.5 + 2 = 13.5, and the later line's rate, 3000, is the cost
  // that stays.
  EXPECT_EQ(stock(), "1|13.5|3000\n2|1.5|1");
  // A payment below the total is stored as given, one above it as the total.
  EXPECT_EQ(save(json::parse(R"([[2,1,10000]])"), 4000, nullptr), "2");
  EXPECT_EQ(rows("SELECT vendor_id, total, paid FROM purchases WHERE id = 2"), "NULL|10000|4000");
}

TEST_F(PurchasesTest, NothingToBuyStoresNothing) {
  // A dropped line counts as no line, so a bill made up only of those gets the same answer as an
  // empty one.
  for (const char* lines : {R"([])", R"([{"stockItemId":1,"qty":0,"rate":100}])", R"([[1,-2,100]])"}) {
    EXPECT_EQ(save(json::parse(lines)), "error: Add at least one item.") << lines;
  }
  EXPECT_EQ(rows("SELECT COUNT(*) FROM purchases"), "0");
}

// A line that fails (an unknown stock item, or a total beyond the 64-bit
// range) takes the whole purchase with it: no bill, no lines, no moves and
// no stock change, even for the lines before it.
TEST_F(PurchasesTest, FailingLineRollsBackEverything) {
  EXPECT_EQ(save(json::parse(R"([[1,3,100],[2,1,100],[99,1,100]])")), "error: FOREIGN KEY constraint failed");
  EXPECT_EQ(save(json::parse(R"([[1,1,9223372036854775807],[2,1,1]])")), "error: The number is too large.");
  // The sum is checked at the lower end too: -9223372036854775807 - 2 is one below the smallest
  // 64-bit value, where -1 would still have fitted.
  EXPECT_EQ(save(json::parse(R"([[1,1,-9223372036854775807],[2,1,-2]])")), "error: The number is too large.");
  // Here the lines are good and the vendor, 42, is the unknown id.
  EXPECT_EQ(save(json::parse(R"([[1,1,100]])"), 0, 42), "error: FOREIGN KEY constraint failed");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM purchases"), "0");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM purchase_items"), "0");
  EXPECT_EQ(moves(), "");
  EXPECT_EQ(stock(), "1|10|2500\n2|0|0");
}

TEST_F(PurchasesTest, PaymentsListAndDues) {
  // 2 x 2500 + 10 x 4500 = 50000, of which 10000 is paid at once; the later 20000 makes 30000 and
  // leaves 20000 due.
  ASSERT_EQ(save(json::parse(R"([[1,2,2500],[2,10,4500]])"), 10000, 1, "2026-03-01"), "1");
  ASSERT_EQ(save(json::parse(R"([[2,1,5000]])"), 0, 2, "2026-03-02"), "2");
  ASSERT_EQ(save(json::parse(R"([[2,1,5000]])"), 0, 3, "2026-03-02"), "3");
  // Beyond the due brings paid only up to the total; an unknown purchase
  // changes nothing and still answers null.
  EXPECT_EQ(call("pay_purchase", R"({"purchaseId":1,"amount":20000})"), "null");
  EXPECT_EQ(call("pay_purchase", R"({"purchaseId":2,"amount":999999})"), "null");
  EXPECT_EQ(call("pay_purchase", R"({"purchaseId":404,"amount":100})"), "null");
  EXPECT_EQ(rows("SELECT id, total, paid FROM purchases ORDER BY id"), "1|50000|30000\n2|5000|5000\n3|5000|0");

  // Purchase 3 outlives its vendor: it stays in the list with a null vendor id and name, but its
  // 5000 due belongs to no row of vendor_dues.
  exec("DELETE FROM vendors WHERE id = 3");
  const std::string listed_text = call("list_purchases", R"({"from":"2026-03-02","to":"2026-03-02"})");
  // Compact, keys in name order: the text the page has always been sent.
  EXPECT_EQ(listed_text, json::parse(listed_text).dump());
  const auto listed = json::parse(listed_text);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].dump(),
            R"({"billNo":"B-1","date":"2026-03-02","due":5000,"id":3,"items":"Milk 1.0ltr","note":"","paid":0,)"
            R"("total":5000,"vendorId":null,"vendorName":null})");
  // Purchases 2 and 3 share a date, and the higher id comes first.
  EXPECT_EQ(listed[1]["id"], 2);
  const auto march = json::parse(call("list_purchases", R"({"from":"2026-03-01","to":"2026-03-31"})"));
  ASSERT_EQ(march.size(), 3u);
  EXPECT_EQ(march[2]["items"], "Onion 2.0kg, Milk 10.0ltr");
  EXPECT_EQ(march[2]["vendorName"], "Sharma Traders");

  // A vendor with no bills must still be listed, with zeros. It ties with Anand Dairy at 0 due, so
  // the name decides their order.
  exec("INSERT INTO vendors (id, name, phone) VALUES (4, 'Bharat Gas', '95')");
  EXPECT_EQ(call("vendor_dues"),
            R"([{"bills":1,"due":20000,"id":1,"name":"Sharma Traders","phone":"98","total":50000},)"
            R"({"bills":1,"due":0,"id":2,"name":"Anand Dairy","phone":"97","total":5000},)"
            R"({"bills":0,"due":0,"id":4,"name":"Bharat Gas","phone":"95","total":0}])");
}

TEST_F(PurchasesTest, LinesAreReadStrictly) {
  struct Case {
    const char* lines;
    const char* want;
  } cases[] = {
      {R"([{"stockItemId":1.0,"qty":1,"rate":1}])", "invalid type: floating point `1.0`, expected i64"},
      {R"([{"stockItemId":1,"qty":1,"rate":2.5}])", "invalid type: floating point `2.5`, expected i64"},
      {R"([{"stockItemId":1,"qty":"1","rate":1}])", "invalid type: string \"1\", expected f64"},
      {R"([{"stockItemId":1,"qty":1}])", "missing field `rate`"},
      {R"([[1,1]])", "invalid length 2, expected struct PurchaseLine with 3 elements"},
  };
  // A whole number is accepted for qty, as the second case shows by failing only at rate, but 1.0
  // is refused where an integer is wanted.
  for (const auto& c : cases) {
    EXPECT_EQ(save(json::parse(c.lines)),
              std::string("error: invalid args `lines` for command `save_purchase`: ") + c.want)
        << c.lines;
  }
  EXPECT_EQ(rows("SELECT COUNT(*) FROM purchases"), "0");
}

}  // namespace
}  // namespace backoffice
