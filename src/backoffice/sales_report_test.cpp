#include "backoffice/sales_report.h"

#include <gtest/gtest.h>

#include "backoffice/report_commands.h"
#include "backoffice/report_fixture.h"
#include "command_db.h"
#include "orders/calc.h"

namespace backoffice {
namespace {

class SalesReportTest : public testing_support::CommandDb {
 protected:
  SalesReportTest() : CommandDb({report_commands}) {}
  std::string report(std::string_view from, std::string_view to) {
    return call("sales_report", nlohmann::json{{"from", from}, {"to", to}});
  }
};

// Every figure of the shared three days, checked by hand against the
// fixture's notes: the free bill only in its own figures, the lines and the
// per-person lists; the cancelled, running and printed orders nowhere but
// cancelled; the bill begun at 23:50 on 2 March; the due received on 3 March.
TEST_F(SalesReportTest, ThreeDaysInOneAnswer) {
  exec(test::kReportFixtureSql);
  EXPECT_EQ(
      report("2026-03-01", "2026-03-03"),
      R"j({"orders":8,"subtotal":272400,"discount":5000,"serviceCharge":0,"tax":14280,"charges":3000,"roundOff":120,"total":284800,"tips":7000,"cancelledOrders":1,"cancelledAmount":18000,"ncOrders":1,"ncAmount":26000,"creditGiven":42000,"creditReceived":20000,"creditOutstanding":22000,"expenses":230000,"purchases":160000)j"
      R"j(,"byPayment":[{"name":"cash","count":4,"amount":105000},{"name":"card","count":2,"amount":80500},{"name":"upi","count":2,"amount":64300}])j"
      R"j(,"byType":[{"name":"dine_in","count":5,"amount":197400},{"name":"takeaway","count":2,"amount":52400},{"name":"delivery","count":1,"amount":35000}])j"
      R"j(,"byCategory":[{"name":"Starters","count":4,"amount":108000},{"name":"Main Course","count":3,"amount":80000},{"name":"Rice & Biryani","count":3,"amount":64000},{"name":"Breads","count":4,"amount":27000},{"name":"Beverages","count":2,"amount":15000},{"name":"Desserts","count":1,"amount":4000},{"name":"Others","count":1,"amount":400}])j"
      R"j(,"byItem":[{"name":"Paneer Tikka","count":3,"amount":78000},{"name":"Butter Chicken","count":1,"amount":34000},{"name":"Chicken Tikka","count":1,"amount":30000},{"name":"Chicken Biryani","count":1,"amount":30000},{"name":"Paneer Butter Masala","count":1,"amount":28000},{"name":"Veg Biryani","count":1,"amount":24000},{"name":"Dal Tadka","count":1,"amount":18000},{"name":"Butter Naan","count":2,"amount":16000},{"name":"Jeera Rice (Half)","count":1,"amount":10000},{"name":"Sweet Lassi","count":1,"amount":8000},{"name":"Garlic Naan","count":1,"amount":8000},{"name":"Fresh Lime Soda","count":1,"amount":7000},{"name":"Gulab Jamun","count":1,"amount":4000},{"name":"Tandoori Roti","count":1,"amount":3000},{"name":"Packed Chutney","count":1,"amount":400}])j"
      R"j(,"byDay":[{"name":"2026-03-01","count":3,"amount":145900},{"name":"2026-03-02","count":4,"amount":85400},{"name":"2026-03-03","count":2,"amount":53500}])j"
      R"j(,"byHour":[{"name":"12","count":2,"amount":89600},{"name":"13","count":2,"amount":66000},{"name":"19","count":1,"amount":42000},{"name":"20","count":2,"amount":78800},{"name":"21","count":1,"amount":0},{"name":"23","count":1,"amount":8400}])j"
      R"j(,"byWaiter":[{"name":"Ravi","count":4,"amount":165900},{"name":"Not assigned","count":5,"amount":118900}])j"
      R"j(,"byCashier":[{"name":"Asha","count":7,"amount":237500},{"name":"Owner","count":2,"amount":47300}])j"
      R"j(,"byTable":[{"name":"AC Hall · T1","count":2,"amount":96600},{"name":"Non AC · N1","count":2,"amount":69300},{"name":"AC Hall · T2","count":1,"amount":31500}])j"
      R"j(,"byArea":[{"name":"AC Hall","count":3,"amount":128100},{"name":"Non AC","count":2,"amount":69300},{"name":"Pick Up","count":2,"amount":52400},{"name":"Delivery","count":1,"amount":35000}])j"
      R"j(,"byExpense":[{"name":"Gas","count":1,"amount":150000},{"name":"Groceries","count":1,"amount":80000}])j"
      R"j(,"byTax":[{"name":"GST 5.0%","rate":5.0,"taxable":260400,"tax":13020},{"name":"GST 18.0%","rate":18.0,"taxable":7000,"tax":1260}])j"
      R"j(,"byHsn":[{"name":"996331","rate":5.0,"taxable":52000,"tax":2600},{"name":"No HSN","rate":5.0,"taxable":208400,"tax":10420},{"name":"No HSN","rate":18.0,"taxable":7000,"tax":1260}])j"
      R"j(,"serviceChargeTax":{"name":"Service charge","rate":5.0,"taxable":0,"tax":0}})j");
}

// Bills the shared days do not have, on a fourth day: a till user since
// removed, a dine-in bill whose table was removed, and a bill of nothing (a
// glass of water at 0, GST 12.5%) whose subtotal of 0 adds nothing taxable.
TEST_F(SalesReportTest, BillsAtTheEdges) {
  exec(test::kReportFixtureSql);
  exec(R"sql(
    INSERT INTO orders (id, order_type, table_id, status, subtotal, tax_amount, total, user_id, created_at)
    VALUES (20, 'dine_in', NULL, 'paid', 18000, 900, 18900, 99, '2026-03-04 09:05:00'),
           (21, 'takeaway', NULL, 'paid', 0, 0, 0, 3, '2026-03-04 09:10:00');
    INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty)
    VALUES (20, NULL, 'Dal Tadka', 18000, 5, 1), (21, NULL, 'Water', 0, 12.5, 1);
  )sql");
  const auto answer = nlohmann::ordered_json::parse(report("2026-03-04", "2026-03-04"));
  EXPECT_EQ(answer["byCashier"].dump(),
            R"([{"name":"—","count":1,"amount":18900},{"name":"Asha","count":1,"amount":0}])");
  EXPECT_EQ(answer["byArea"].dump(),
            R"([{"name":"Other","count":1,"amount":18900},{"name":"Pick Up","count":1,"amount":0}])");
  EXPECT_EQ(answer["byTable"].dump(), "[]");
  EXPECT_EQ(answer["byHour"].dump(), R"([{"name":"09","count":2,"amount":18900}])");
  EXPECT_EQ(answer["byTax"].dump(), R"([{"name":"GST 5.0%","rate":5.0,"taxable":18000,"tax":900},)"
                                    R"({"name":"GST 12.5%","rate":12.5,"taxable":0,"tax":0}])");
}

// A bill's day and hour are SQL's reading of its time, however the time was
// written: a 'T' separates as a space does, and a time without seconds, with
// fractions of a second or with a zone is read as SQL reads it.
TEST_F(SalesReportTest, BillTimesAreReadAsSqlReadsThem) {
  exec(R"sql(
    INSERT INTO orders (order_type, status, subtotal, total, created_at)
    VALUES ('takeaway', 'paid', 2000, 2000, '2026-05-01T08:15:00'),
           ('takeaway', 'paid', 4000, 4000, '2026-05-01 09:59:59.750'),
           ('takeaway', 'paid', 8000, 8000, '2026-05-01 22:30:00+05:30'),
           ('takeaway', 'paid', 16000, 16000, '2026-05-01 10:00');
  )sql");
  const auto answer = nlohmann::ordered_json::parse(report("2026-05-01", "2026-05-01"));
  EXPECT_EQ(answer["byDay"].dump(), R"([{"name":"2026-05-01","count":4,"amount":30000}])");
  EXPECT_EQ(answer["byHour"].dump(),
            R"([{"name":"08","count":1,"amount":2000},{"name":"09","count":1,"amount":4000},)"
            R"({"name":"10","count":1,"amount":16000},{"name":"17","count":1,"amount":8000}])");
}

// No bills: zeros and empty lists, but the day's expense and what customers
// still owe of all time are there; a range given backwards finds nothing.
TEST_F(SalesReportTest, DaysWithoutBills) {
  exec(test::kReportFixtureSql);
  exec("INSERT INTO expenses (date, category, amount) VALUES ('2026-02-28', 'Gas', 1000)");
  const std::string empty_lists =
      R"j("byPayment":[],"byType":[],"byCategory":[],"byItem":[],"byDay":[],"byHour":[],"byWaiter":[],)j"
      R"("byCashier":[],"byTable":[],"byArea":[],)";
  const std::string kNoServiceCharge =
      R"(,"serviceChargeTax":{"name":"Service charge","rate":5.0,"taxable":0,"tax":0}})";
  const std::string zeros =
      R"({"orders":0,"subtotal":0,"discount":0,"serviceCharge":0,"tax":0,"charges":0,"roundOff":0,"total":0,)"
      R"("tips":0,"cancelledOrders":0,"cancelledAmount":0,"ncOrders":0,"ncAmount":0,"creditGiven":0,)"
      R"("creditReceived":0,"creditOutstanding":22000,)";
  EXPECT_EQ(report("2026-02-28", "2026-02-28"),
            zeros + R"("expenses":1000,"purchases":0,)" + empty_lists +
                R"("byExpense":[{"name":"Gas","count":1,"amount":1000}],"byTax":[],"byHsn":[])" + kNoServiceCharge);
  EXPECT_EQ(report("2026-03-03", "2026-03-01"), zeros + R"("expenses":0,"purchases":0,)" + empty_lists +
                                                    R"("byExpense":[],"byTax":[],"byHsn":[])" + kNoServiceCharge);
}

// A group's tax is what its bills charged for it, each bill's share rounded
// half away from zero: 5% of 100.50 rupees is 5.03 (5.025 rounded up), and
// the discount is shared in proportion: 10% off a bill of 100.50 + 99.50
// leaves 90.45 and 89.55 taxable.
TEST_F(SalesReportTest, TaxOfEachGroupRoundsHalvesUp) {
  exec(R"sql(
    INSERT INTO orders (order_type, status, subtotal, discount_amount, tax_amount, total, created_at)
    VALUES ('takeaway', 'paid', 10050, 0, 503, 10553, '2026-04-01 10:00:00'),
           ('takeaway', 'paid', 20000, 2000, 2697, 20697, '2026-04-02 10:00:00');
    INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty)
    VALUES (1, NULL, 'Thali', 10050, 5, 1), (2, NULL, 'Thali', 10050, 12, 1), (2, NULL, 'Lassi', 9950, 18, 1);
  )sql");
  const auto answer = nlohmann::ordered_json::parse(report("2026-04-01", "2026-04-02"));
  EXPECT_EQ(answer["byTax"].dump(), R"([{"name":"GST 5.0%","rate":5.0,"taxable":10050,"tax":503},)"
                                    R"({"name":"GST 12.0%","rate":12.0,"taxable":9045,"tax":1085},)"
                                    R"({"name":"GST 18.0%","rate":18.0,"taxable":8955,"tax":1612}])");
}

// An evening with a service charge and discounts, every bill worked out as
// the till works it out: each GST table with the service charge's row adds
// up to the tax the bills charged, as the GST sales register lists it, to
// the paisa; a free bill and a pick-up bill carry no service charge GST.
TEST_F(SalesReportTest, TheGstTablesAddUpToTheBillsTax) {
  exec(R"sql(
    UPDATE settings SET value = '10' WHERE key = 'service_charge_percent';
    UPDATE items SET hsn = '996331' WHERE name IN ('Paneer Tikka', 'Dal Tadka');
    UPDATE items SET tax_rate = 18 WHERE name = 'Fresh Lime Soda';
    UPDATE items SET tax_rate = 12 WHERE name = 'Sweet Lassi';
    INSERT INTO orders (id, order_type, status, discount_type, discount_value, is_nc, created_at) VALUES
      (1, 'dine_in', 'paid', 'percent', 7.5, 0, '2026-04-05 19:10:00'),
      (2, 'dine_in', 'paid', 'flat', 33, 0, '2026-04-05 19:40:00'),
      (3, 'takeaway', 'paid', 'percent', 0, 0, '2026-04-05 20:05:00'),
      (4, 'dine_in', 'paid', 'percent', 12.5, 0, '2026-04-05 20:30:00'),
      (5, 'dine_in', 'paid', 'percent', 0, 1, '2026-04-05 21:00:00'),
      (6, 'dine_in', 'paid', 'percent', 0, 0, '2026-04-05 21:15:00');
  )sql");
  struct Line {
    std::int64_t order;
    const char* item;
    std::int64_t price;
    std::int64_t qty;
  };
  const Line lines[] = {
      {1, "Paneer Tikka", 26050, 3}, {1, "Fresh Lime Soda", 7050, 2}, {1, "Sweet Lassi", 8033, 1},
      {2, "Dal Tadka", 18015, 1},    {2, "Butter Naan", 6010, 5},     {2, "Fresh Lime Soda", 7070, 3},
      {3, "Sweet Lassi", 8075, 3},   {3, "Paneer Tikka", 26000, 1},   {4, "Butter Chicken", 34045, 2},
      {4, "Sweet Lassi", 8011, 3},   {4, "Fresh Lime Soda", 7015, 1}, {5, "Paneer Tikka", 26000, 2},
      {6, "Dal Tadka", 18035, 1},    {6, "Fresh Lime Soda", 7025, 1},
  };
  for (const auto& l : lines) {
    insert(
        "INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty) "
        "SELECT ?1, id, name, ?2, tax_rate, ?3 FROM items WHERE name = ?4",
        l.order, l.price, l.qty, l.item);
  }
  {
    auto locked = state_->lock();
    for (std::int64_t id = 1; id <= 6; ++id) ASSERT_TRUE(orders::recalc_order(locked.db(), id));
  }

  const auto report = nlohmann::json::parse(this->report("2026-04-05", "2026-04-05"));
  std::int64_t register_tax = 0;
  for (const auto& bill :
       nlohmann::json::parse(call("accounts_export", nlohmann::json{{"from", "2026-04-05"}, {"to", "2026-04-05"}}))) {
    if (bill.at("isNc") == 0) register_tax += bill.at("taxAmount").get<std::int64_t>();
  }
  EXPECT_EQ(register_tax, report.at("tax"));
  EXPECT_EQ(register_tax, number("SELECT SUM(tax_amount) FROM orders WHERE is_nc = 0"));

  const auto& service = report.at("serviceChargeTax");
  EXPECT_EQ(service.at("name"), "Service charge");
  EXPECT_EQ(service.at("rate"), 5.0);
  EXPECT_EQ(service.at("taxable"), number("SELECT SUM(service_charge) FROM orders WHERE is_nc = 0"));
  EXPECT_EQ(service.at("taxable"), report.at("serviceCharge"));
  EXPECT_GT(service.at("tax").get<std::int64_t>(), 0);
  for (const char* table : {"byTax", "byHsn"}) {
    SCOPED_TRACE(table);
    std::int64_t tax = service.at("tax");
    for (const auto& row : report.at(table)) tax += row.at("tax").get<std::int64_t>();
    EXPECT_EQ(tax, register_tax);
  }
}

// A stored amount that is not whole paise ends the report with the
// database's sentence; no part of it is answered.
TEST_F(SalesReportTest, AnUnexpectedValueFailsTheWholeReport) {
  exec(test::kReportFixtureSql);
  exec_past_rules("UPDATE payments SET amount = 100.5 WHERE order_id = 1");
  const std::string answer = report("2026-03-01", "2026-03-03");
  EXPECT_TRUE(answer.starts_with("error: ")) << answer;
  EXPECT_EQ(report("2026-03-02", "2026-03-02").substr(0, 12), R"({"orders":3,)");
}

TEST_F(SalesReportTest, BothDatesAreRequiredTexts) {
  EXPECT_EQ(call("sales_report", R"({"from":"2026-03-01"})"),
            "error: invalid args `to` for command `sales_report`: command sales_report missing required key to");
  EXPECT_EQ(
      call("sales_report", R"({"from":20260301,"to":"2026-03-01"})"),
      "error: invalid args `from` for command `sales_report`: invalid type: integer `20260301`, expected a string");
}

}  // namespace
}  // namespace backoffice
