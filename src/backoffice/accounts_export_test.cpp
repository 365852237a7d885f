/*
 * Drives the export through the command table, with JSON arguments in and answer text out, so the
 * decoding of arguments is tested along with the SQL. Both tests load the shared report fixture
 * and then ask for a range: the first compares the whole answer byte for byte, the second parses
 * it to check single keys, then tries a reversed range and a missing argument.
 */
#include "backoffice/accounts_export.h"

#include <gtest/gtest.h>

#include "backoffice/report_commands.h"
#include "backoffice/report_fixture.h"
#include "command_db.h"

namespace backoffice {
namespace {

class AccountsExportTest : public testing_support::CommandDb {
 protected:
  // Registers report_commands alone, so accounts_export has to be in that table for call to find
  // it.
  AccountsExportTest() : CommandDb({report_commands}) {}
  std::string rows(std::string_view from, std::string_view to) {
    return call("accounts_export", nlohmann::json{{"from", from}, {"to", to}});
  }
};

// The shared three days' paid bills in the order they were begun: the one
// begun at 23:50 on 2 March stays on 2 March; the free bill and the credit
// bill are listed with their marks; two cash payments make one cash member;
// a bill without payments has the empty object; the cancelled, running and
// printed orders are left out.
TEST_F(AccountsExportTest, OneRowPerSettledBill) {
  exec(test::kReportFixtureSql);
  // Rows follow creation time: LM/10 comes after LM/8, where sorting the bill numbers as text
  // would put it next to LM/1. A tip is outside total but inside pays: LM/3 is 50000 - 5000 + 2250
  // + 50 = 47300, and its upi payment is 49300 with the tip of 2000. The value of pays is a quoted
  // string, so a reader has to parse it a second time.
  EXPECT_EQ(
      rows("2026-03-01", "2026-03-03"),
      R"j([{"billNo":"LM/1","creditPaid":0,"customerName":"","customerPhone":"","day":"2026-03-01","deliveryCharge":0,"discountAmount":0,"id":1,"isCredit":0,"isNc":0,"orderType":"dine_in","packingCharge":0,"pays":"{\"cash\":54600}","roundOff":0,"serviceCharge":0,"subtotal":52000,"taxAmount":2600,"tip":0,"total":54600})j"
      R"j(,{"billNo":"LM/2","creditPaid":0,"customerName":"","customerPhone":"","day":"2026-03-01","deliveryCharge":0,"discountAmount":0,"id":2,"isCredit":0,"isNc":0,"orderType":"takeaway","packingCharge":0,"pays":"{\"card\":44000}","roundOff":40,"serviceCharge":0,"subtotal":41000,"taxAmount":2960,"tip":0,"total":44000})j"
      R"j(,{"billNo":"LM/3","creditPaid":0,"customerName":"","customerPhone":"","day":"2026-03-01","deliveryCharge":0,"discountAmount":5000,"id":3,"isCredit":0,"isNc":0,"orderType":"dine_in","packingCharge":0,"pays":"{\"upi\":49300}","roundOff":50,"serviceCharge":0,"subtotal":50000,"taxAmount":2250,"tip":2000,"total":47300})j"
      R"j(,{"billNo":"LM/4","creditPaid":0,"customerName":"Meera","customerPhone":"9822000001","day":"2026-03-02","deliveryCharge":3000,"discountAmount":0,"id":5,"isCredit":0,"isNc":0,"orderType":"delivery","packingCharge":0,"pays":"{\"cash\":20000,\"upi\":15000}","roundOff":80,"serviceCharge":0,"subtotal":30400,"taxAmount":1520,"tip":0,"total":35000})j"
      R"j(,{"billNo":"LM/5","creditPaid":20000,"customerName":"Meera","customerPhone":"9822000001","day":"2026-03-02","deliveryCharge":0,"discountAmount":0,"id":6,"isCredit":1,"isNc":0,"orderType":"dine_in","packingCharge":0,"pays":"{}","roundOff":0,"serviceCharge":0,"subtotal":40000,"taxAmount":2000,"tip":0,"total":42000})j"
      R"j(,{"billNo":"LM/6","creditPaid":0,"customerName":"","customerPhone":"","day":"2026-03-02","deliveryCharge":0,"discountAmount":0,"id":7,"isCredit":0,"isNc":1,"orderType":"dine_in","packingCharge":0,"pays":"{}","roundOff":0,"serviceCharge":0,"subtotal":26000,"taxAmount":0,"tip":0,"total":0})j"
      R"j(,{"billNo":"LM/7","creditPaid":0,"customerName":"","customerPhone":"","day":"2026-03-02","deliveryCharge":0,"discountAmount":0,"id":8,"isCredit":0,"isNc":0,"orderType":"takeaway","packingCharge":0,"pays":"{\"cash\":8400}","roundOff":0,"serviceCharge":0,"subtotal":8000,"taxAmount":400,"tip":0,"total":8400})j"
      R"j(,{"billNo":"LM/8","creditPaid":0,"customerName":"","customerPhone":"","day":"2026-03-03","deliveryCharge":0,"discountAmount":0,"id":9,"isCredit":0,"isNc":0,"orderType":"dine_in","packingCharge":0,"pays":"{\"cash\":22000}","roundOff":-50,"serviceCharge":0,"subtotal":21000,"taxAmount":1050,"tip":0,"total":22000})j"
      R"j(,{"billNo":"LM/10","creditPaid":0,"customerName":"Karan","customerPhone":"9890012345","day":"2026-03-03","deliveryCharge":0,"discountAmount":0,"id":10,"isCredit":0,"isNc":0,"orderType":"dine_in","packingCharge":0,"pays":"{\"card\":36500}","roundOff":0,"serviceCharge":0,"subtotal":30000,"taxAmount":1500,"tip":5000,"total":31500}])j");
}

TEST_F(AccountsExportTest, EdgesOfTheRange) {
  exec(test::kReportFixtureSql);
  // A bill without a number still has its key.
  exec("UPDATE orders SET bill_no = NULL WHERE id = 10");
  const auto third = nlohmann::json::parse(rows("2026-03-03", "2026-03-03"));
  // Must stop the test on a wrong count, since indexing a const json array past its end is
  // undefined.
  ASSERT_EQ(third.size(), 2u);
  EXPECT_EQ(third[1]["id"], 10);
  // One key for each of the 19 selected columns: a null bill number is written as null, not
  // dropped.
  EXPECT_EQ(third[1].size(), 19u);
  EXPECT_TRUE(third[1]["billNo"].is_null());
  // BETWEEN with its lower end above its upper matches no row, so a reversed range is an empty
  // list and not an error.
  EXPECT_EQ(rows("2026-03-03", "2026-03-01"), "[]");
  EXPECT_EQ(call("accounts_export", R"({"to":"2026-03-01"})"),
            "error: invalid args `from` for command `accounts_export`: command accounts_export missing required key "
            "from");
}

}  // namespace
}  // namespace backoffice
