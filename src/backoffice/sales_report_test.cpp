#include "backoffice/sales_report.h"

#include <gtest/gtest.h>

#include "backoffice/commands.h"
#include "backoffice/sales_fixture_test_db.h"
#include "command_db.h"

namespace backoffice {
namespace {

class SalesReportTest : public testing_support::CommandDb {
 protected:
  SalesReportTest() : CommandDb({register_commands}) {}
  std::string report(std::string_view from, std::string_view to) {
    return call("sales_report", nlohmann::json{{"from", from}, {"to", to}});
  }
};

// Every figure of the fixture's three days, checked by hand against the
// fixture's comments: the free bill only in its own figures, the lines and
// the per-person lists; the cancelled and running orders nowhere but
// cancelled; the bill begun before midnight on 2 March; the due received on
// 3 March; the February credit bill only in what is still owed.
TEST_F(SalesReportTest, ThreeDaysInOneAnswer) {
  exec(test::kSalesFixtureSql);
  EXPECT_EQ(report(test::kFixtureFirstDay, test::kFixtureLastDay),
      R"j({"orders":9,"subtotal":220000,"discount":3700,"serviceCharge":0,"tax":12115,"charges":5000,"roundOff":85,"total":233500,"tips":2000,"cancelledOrders":1,"cancelledAmount":27300,"ncOrders":1,"ncAmount":26000,"creditGiven":30300,"creditReceived":10000,"creditOutstanding":25300,"expenses":70000,"purchases":75000)j"
      R"j(,"byPayment":[{"name":"cash","count":5,"amount":157600},{"name":"upi","count":2,"amount":31800},{"name":"card","count":1,"amount":13800}])j"
      R"j(,"byType":[{"name":"dine_in","count":5,"amount":172600},{"name":"takeaway","count":3,"amount":30600},{"name":"delivery","count":1,"amount":30300}])j"
      R"j(,"byCategory":[{"name":"Starters","count":6,"amount":156000},{"name":"Main Course","count":2,"amount":55000},{"name":"Rice & Biryani","count":2,"amount":25000},{"name":"Others","count":3,"amount":10000}])j"
      R"j(,"byItem":[{"name":"Paneer Tikka","count":6,"amount":156000},{"name":"Butter Chicken","count":1,"amount":37000},{"name":"Dal Tadka","count":1,"amount":18000},{"name":"Jeera Rice","count":1,"amount":16000},{"name":"Soft Drink","count":2,"amount":10000},{"name":"Jeera Rice (Half)","count":1,"amount":9000},{"name":"Water","count":1,"amount":0}])j"
      R"j(,"byDay":[{"name":"2026-03-01","count":3,"amount":112900},{"name":"2026-03-02","count":6,"amount":93300},{"name":"2026-03-03","count":1,"amount":27300}])j"
      R"j(,"byHour":[{"name":"09","count":1,"amount":16800},{"name":"12","count":2,"amount":30300},{"name":"13","count":2,"amount":77900},{"name":"14","count":1,"amount":0},{"name":"19","count":1,"amount":27300},{"name":"20","count":1,"amount":18900},{"name":"21","count":1,"amount":35000},{"name":"23","count":1,"amount":27300}])j"
      R"j(,"byWaiter":[{"name":"Not assigned","count":7,"amount":142100},{"name":"Ravi","count":3,"amount":91400}])j"
      R"j(,"byCashier":[{"name":"Asha","count":8,"amount":189400},{"name":"—","count":1,"amount":30300},{"name":"Owner","count":1,"amount":13800}])j"
      R"j(,"byTable":[{"name":"AC Hall · T1","count":2,"amount":91400},{"name":"Garden · G1","count":2,"amount":62300}])j"
      R"j(,"byArea":[{"name":"AC Hall","count":2,"amount":91400},{"name":"Garden","count":2,"amount":62300},{"name":"Pick Up","count":3,"amount":30600},{"name":"Delivery","count":1,"amount":30300},{"name":"Other","count":1,"amount":18900}])j"
      R"j(,"byExpense":[{"name":"Gas","count":2,"amount":58000},{"name":"Groceries","count":1,"amount":12000}])j"
      R"j(,"byTax":[{"name":"GST 5.0%","rate":5.0,"taxable":206300,"tax":10315},{"name":"GST 12.5%","rate":12.5,"taxable":0,"tax":0},{"name":"GST 18.0%","rate":18.0,"taxable":10000,"tax":1800}])j"
      R"(,"byHsn":[{"name":"996331","rate":5.0,"taxable":130000,"tax":6500},{"name":"No HSN","rate":5.0,"taxable":76300,"tax":3815},{"name":"No HSN","rate":12.5,"taxable":0,"tax":0},{"name":"No HSN","rate":18.0,"taxable":10000,"tax":1800}]})");
}

// No bills: zeros and empty lists, but the day's expense and what customers
// still owe of all time are there; a range given backwards finds nothing.
TEST_F(SalesReportTest, DaysWithoutBills) {
  exec(test::kSalesFixtureSql);
  const std::string empty_lists =
      R"j("byPayment":[],"byType":[],"byCategory":[],"byItem":[],"byDay":[],"byHour":[],"byWaiter":[],)j"
      R"("byCashier":[],"byTable":[],"byArea":[],)";
  const std::string zeros =
      R"({"orders":0,"subtotal":0,"discount":0,"serviceCharge":0,"tax":0,"charges":0,"roundOff":0,"total":0,)"
      R"("tips":0,"cancelledOrders":0,"cancelledAmount":0,"ncOrders":0,"ncAmount":0,"creditGiven":0,)"
      R"("creditReceived":0,"creditOutstanding":25300,)";
  EXPECT_EQ(report("2026-02-28", "2026-02-28"),
            zeros + R"("expenses":1000,"purchases":0,)" + empty_lists +
                R"("byExpense":[{"name":"Gas","count":1,"amount":1000}],"byTax":[],"byHsn":[]})");
  EXPECT_EQ(report(test::kFixtureLastDay, test::kFixtureFirstDay),
            zeros + R"("expenses":0,"purchases":0,)" + empty_lists + R"("byExpense":[],"byTax":[],"byHsn":[]})");
}

// Tax is worked out on the group's rounded taxable value, multiplying before
// dividing: 5% of 100.50 rupees is 5.03 (5.025 rounded up), and the discount
// is shared in proportion: 10% off a bill of 100.50 + 99.50 leaves 90.45 and
// 89.55 taxable.
TEST_F(SalesReportTest, TaxOfEachGroupRoundsHalvesUp) {
  exec(R"sql(
    INSERT INTO orders (order_type, status, subtotal, discount_amount, total, created_at)
    VALUES ('takeaway', 'paid', 10050, 0, 10553, '2026-04-01 10:00:00'),
           ('takeaway', 'paid', 20000, 2000, 18900, '2026-04-02 10:00:00');
    INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty)
    VALUES (1, NULL, 'Thali', 10050, 5, 1), (2, NULL, 'Thali', 10050, 12, 1), (2, NULL, 'Lassi', 9950, 18, 1);
  )sql");
  const auto answer = nlohmann::ordered_json::parse(report("2026-04-01", "2026-04-02"));
  EXPECT_EQ(answer["byTax"].dump(),
            R"([{"name":"GST 5.0%","rate":5.0,"taxable":10050,"tax":503},)"
            R"({"name":"GST 12.0%","rate":12.0,"taxable":9045,"tax":1085},)"
            R"({"name":"GST 18.0%","rate":18.0,"taxable":8955,"tax":1612}])");
}

// A stored amount that is not whole paise ends the report with the
// database's sentence; no part of it is answered.
TEST_F(SalesReportTest, AnUnexpectedValueFailsTheWholeReport) {
  exec(test::kSalesFixtureSql);
  exec("UPDATE payments SET amount = 100.5 WHERE id = 1");
  const std::string answer = report(test::kFixtureFirstDay, test::kFixtureLastDay);
  EXPECT_TRUE(answer.starts_with("error: ")) << answer;
  EXPECT_EQ(report("2026-03-02", "2026-03-02").substr(0, 12), R"({"orders":5,)");
}

TEST_F(SalesReportTest, BothDatesAreRequiredTexts) {
  EXPECT_EQ(call("sales_report", R"({"from":"2026-03-01"})"),
            "error: invalid args `to` for command `sales_report`: command sales_report missing required key to");
  EXPECT_EQ(call("sales_report", R"({"from":20260301,"to":"2026-03-01"})"),
            "error: invalid args `from` for command `sales_report`: invalid type: integer `20260301`, expected a string");
}

}  // namespace
}  // namespace backoffice
