#include "backoffice/accounts_export.h"

#include <gtest/gtest.h>

#include "backoffice/commands.h"
#include "backoffice/sales_fixture_test_db.h"
#include "command_db.h"

namespace backoffice {
namespace {

class AccountsExportTest : public testing_support::CommandDb {
 protected:
  AccountsExportTest() : CommandDb({register_commands}) {}
  std::string rows(std::string_view from, std::string_view to) {
    return call("accounts_export", nlohmann::json{{"from", from}, {"to", to}});
  }
};

// The fixture's paid bills in the order they were begun: the one begun at
// 23:50 on 2 March stays on 2 March; the free bill and the credit bill are
// listed with their marks; two cash payments make one cash member; a bill
// without payments has the empty object; the cancelled, running and printed
// orders and the February bill are left out.
TEST_F(AccountsExportTest, OneRowPerSettledBill) {
  exec(test::kSalesFixtureSql);
  EXPECT_EQ(rows(test::kFixtureFirstDay, test::kFixtureLastDay),
            R"j([{"billNo":"LM1","creditPaid":0,"customerName":"Meera","customerPhone":"9800000001","day":"2026-03-01","deliveryCharge":0,"discountAmount":0,"id":1,"isCredit":0,"isNc":0,"orderType":"dine_in","packingCharge":0,"pays":"{\"cash\":64100}","roundOff":50,"serviceCharge":0,"subtotal":61000,"taxAmount":3050,"tip":0,"total":64100})j"
            R"j(,{"billNo":"LM2","creditPaid":0,"customerName":"","customerPhone":"","day":"2026-03-01","deliveryCharge":0,"discountAmount":0,"id":2,"isCredit":0,"isNc":0,"orderType":"takeaway","packingCharge":2000,"pays":"{\"card\":13800}","roundOff":0,"serviceCharge":0,"subtotal":10000,"taxAmount":1800,"tip":0,"total":13800})j"
            R"j(,{"billNo":"LM3","creditPaid":0,"customerName":"","customerPhone":"","day":"2026-03-01","deliveryCharge":0,"discountAmount":3700,"id":3,"isCredit":0,"isNc":0,"orderType":"dine_in","packingCharge":0,"pays":"{\"cash\":20000,\"upi\":15000}","roundOff":35,"serviceCharge":0,"subtotal":37000,"taxAmount":1665,"tip":0,"total":35000})j"
            R"j(,{"billNo":"LM6","creditPaid":0,"customerName":"","customerPhone":"","day":"2026-03-02","deliveryCharge":0,"discountAmount":0,"id":7,"isCredit":0,"isNc":0,"orderType":"takeaway","packingCharge":0,"pays":"{\"upi\":16800}","roundOff":0,"serviceCharge":0,"subtotal":16000,"taxAmount":800,"tip":0,"total":16800})j"
            R"j(,{"billNo":"LM8","creditPaid":0,"customerName":"","customerPhone":"","day":"2026-03-02","deliveryCharge":0,"discountAmount":0,"id":9,"isCredit":0,"isNc":0,"orderType":"takeaway","packingCharge":0,"pays":"{}","roundOff":0,"serviceCharge":0,"subtotal":0,"taxAmount":0,"tip":0,"total":0})j"
            R"j(,{"billNo":"LM4","creditPaid":10000,"customerName":"Kunal","customerPhone":"9800000002","day":"2026-03-02","deliveryCharge":3000,"discountAmount":0,"id":5,"isCredit":1,"isNc":0,"orderType":"delivery","packingCharge":0,"pays":"{}","roundOff":0,"serviceCharge":0,"subtotal":26000,"taxAmount":1300,"tip":0,"total":30300})j"
            R"j(,{"billNo":"LM5","creditPaid":0,"customerName":"","customerPhone":"","day":"2026-03-02","deliveryCharge":0,"discountAmount":0,"id":6,"isCredit":0,"isNc":1,"orderType":"dine_in","packingCharge":0,"pays":"{}","roundOff":0,"serviceCharge":0,"subtotal":26000,"taxAmount":0,"tip":0,"total":0})j"
            R"j(,{"billNo":"LM7","creditPaid":0,"customerName":"","customerPhone":"","day":"2026-03-02","deliveryCharge":0,"discountAmount":0,"id":8,"isCredit":0,"isNc":0,"orderType":"dine_in","packingCharge":0,"pays":"{\"cash\":18900}","roundOff":0,"serviceCharge":0,"subtotal":18000,"taxAmount":900,"tip":0,"total":18900})j"
            R"j(,{"billNo":"LM9","creditPaid":0,"customerName":"","customerPhone":"","day":"2026-03-02","deliveryCharge":0,"discountAmount":0,"id":10,"isCredit":0,"isNc":0,"orderType":"dine_in","packingCharge":0,"pays":"{\"cash\":27300}","roundOff":0,"serviceCharge":0,"subtotal":26000,"taxAmount":1300,"tip":2000,"total":27300})j"
            R"j(,{"billNo":"LM10","creditPaid":0,"customerName":"","customerPhone":"","day":"2026-03-03","deliveryCharge":0,"discountAmount":0,"id":11,"isCredit":0,"isNc":0,"orderType":"dine_in","packingCharge":0,"pays":"{\"cash\":27300}","roundOff":0,"serviceCharge":0,"subtotal":26000,"taxAmount":1300,"tip":0,"total":27300}])j");
}

TEST_F(AccountsExportTest, EdgesOfTheRange) {
  exec(test::kSalesFixtureSql);
  // A bill without a number still has its key.
  exec("UPDATE orders SET bill_no = NULL WHERE id = 14");
  const auto february = nlohmann::json::parse(rows("2026-02-20", "2026-02-20"));
  ASSERT_EQ(february.size(), 1u);
  EXPECT_EQ(february[0].size(), 19u);
  EXPECT_TRUE(february[0]["billNo"].is_null());
  EXPECT_EQ(rows(test::kFixtureLastDay, test::kFixtureFirstDay), "[]");
  EXPECT_EQ(call("accounts_export", R"({"to":"2026-03-01"})"),
            "error: invalid args `from` for command `accounts_export`: command accounts_export missing required key "
            "from");
}

}  // namespace
}  // namespace backoffice
