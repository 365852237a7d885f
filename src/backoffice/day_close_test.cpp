#include "backoffice/day_close.h"

#include <gtest/gtest.h>

#include <string>

#include "backoffice/test_db.h"

namespace backoffice {
namespace {

using nlohmann::json;

class DayCloseTest : public test::CommandsDb {
 protected:
  void SetUp() override {
    CommandsDb::SetUp();
    seed_fixture();
  }
  std::string close(const json& args) { return call("close_day", args); }
  std::string close(const char* args) { return call("close_day", std::string_view(args)); }
  // Closes get the local time of their insert; tests pin it.
  void pin_closed_at() { exec("UPDATE day_closes SET closed_at = '2026-03-04 23:00:00'"); }
};

// The whole answer for the fixture's last day: a bill created before
// midnight and settled after it, two cash payments of one bill, a tip, a
// credit due received in cash for an earlier bill, a UPI expense (not cash)
// and both cash moves; the running and the printed order are still open.
TEST_F(DayCloseTest, SummaryOfTheFixtureDay) {
  EXPECT_EQ(call("day_summary", R"({"date":"2026-03-03"})"),
            R"({"date":"2026-03-03","bills":3,"totalSales":61900,)"
            R"("byMode":[{"amount":36500,"bills":1,"mode":"card"},{"amount":22000,"bills":1,"mode":"part"},)"
            R"({"amount":8400,"bills":1,"mode":"cash"}],)"
            R"("cashSales":30400,"cashDueReceived":20000,"cashExpenses":0,"cashIn":50000,"cashOut":20000,)"
            R"("openOrders":2,"closed":null,"lastCounted":0})");
}

TEST_F(DayCloseTest, FiguresByDate) {
  struct Case {
    const char* date;
    const char* key;
    json want;
  } cases[] = {
      // Credit and no-charge bills are bills; the no-charge one adds nothing
      // to the sales, and the credit bill took no cash.
      {"2026-03-02", "bills", 3},
      {"2026-03-02", "totalSales", 77000},
      {"2026-03-02", "byMode",
       json::parse(R"([{"amount":42000,"bills":1,"mode":"credit"},{"amount":35000,"bills":1,"mode":"part"},)"
                   R"({"amount":0,"bills":1,"mode":"nc"}])")},
      {"2026-03-02", "cashSales", 20000},
      {"2026-03-02", "cashExpenses", 150000},
      // The tip counts in its mode's amount, not in the sales.
      {"2026-03-01", "totalSales", 145900},
      {"2026-03-01", "byMode",
       json::parse(R"([{"amount":54600,"bills":1,"mode":"cash"},{"amount":49300,"bills":1,"mode":"upi"},)"
                   R"({"amount":44000,"bills":1,"mode":"card"}])")},
      // Another form of the date matches nothing; open orders are of any date.
      {"2026-3-3", "bills", 0},
      {"2026-3-3", "byMode", json::array()},
      {"2026-3-3", "cashIn", 0},
      {"2026-3-3", "openOrders", 2},
  };
  for (const auto& c : cases) {
    const auto answer = json::parse(call("day_summary", json{{"date", c.date}}));
    EXPECT_EQ(answer[c.key], c.want) << c.date << " " << c.key;
  }
}

// The previous close's counted cash is carried as the next opening: the
// latest earlier date wins, and of two closes of that date the later one.
TEST_F(DayCloseTest, LastCountedAndTheDatesOwnClose) {
  const json base = {{"openingCash", 0}, {"expectedCash", 100000}, {"totalSales", 0}, {"note", ""}};
  auto close_on = [&](const char* date, std::int64_t counted) {
    json args = base;
    args["date"] = date;
    args["countedCash"] = counted;
    args["userId"] = 1;
    ASSERT_EQ(close(args), "null");
  };
  close_on("2026-03-02", 150000);
  close_on("2026-03-02", 160000);
  close_on("2026-03-01", 90000);
  close_on("2026-03-04", 1);
  close_on("2026-03-03", 99000);
  pin_closed_at();
  const auto summary = json::parse(call("day_summary", R"({"date":"2026-03-03"})"));
  EXPECT_EQ(summary["lastCounted"], 160000);
  EXPECT_EQ(summary["closed"].dump(),
            R"({"businessDate":"2026-03-03","closedAt":"2026-03-04 23:00:00","countedCash":99000,)"
            R"("difference":-1000,"expectedCash":100000,"id":5,"note":"","openingCash":0,"totalSales":0,)"
            R"("userId":1,"userName":"Owner"})");
  EXPECT_EQ(json::parse(call("day_summary", R"({"date":"2026-03-01"})"))["lastCounted"], 0);
}

TEST_F(DayCloseTest, CloseDayStoresWhatItIsGiven) {
  // A shortfall is stored with its minus sign; a close without a user, by a
  // missing key or by null, stores none.
  EXPECT_EQ(close(R"({"date":"2026-03-03","openingCash":50000,"expectedCash":100000,"countedCash":95000,
                      "totalSales":61900,"note":"short"})"),
            "null");
  EXPECT_EQ(close(R"({"date":"2026-03-03","openingCash":0,"expectedCash":100,"countedCash":300,
                      "totalSales":0,"note":"","userId":null})"),
            "null");
  pin_closed_at();
  EXPECT_EQ(call("list_day_closes"),
            R"([{"businessDate":"2026-03-03","closedAt":"2026-03-04 23:00:00","countedCash":300,"difference":200,)"
            R"("expectedCash":100,"id":2,"note":"","openingCash":0,"totalSales":0,"userId":null,"userName":null},)"
            R"({"businessDate":"2026-03-03","closedAt":"2026-03-04 23:00:00","countedCash":95000,)"
            R"("difference":-5000,"expectedCash":100000,"id":1,"note":"short","openingCash":50000,)"
            R"("totalSales":61900,"userId":null,"userName":null}])");
}

// A difference beyond the 64-bit range would wrap into a wrong sign; it is
// refused and nothing is stored.
TEST_F(DayCloseTest, OverflowingDifferenceIsRefused) {
  for (
      const char* args : {
          R"({"date":"d","openingCash":0,"expectedCash":-9223372036854775808,"countedCash":1,"totalSales":0,"note":""})",
          R"({"date":"d","openingCash":0,"expectedCash":1,"countedCash":-9223372036854775808,"totalSales":0,"note":""})",
      }) {
    EXPECT_EQ(close(args), "error: The number is too large.") << args;
  }
  EXPECT_EQ(rows("SELECT COUNT(*) FROM day_closes"), "0");
  // A difference that fits 64 bits is still held to what a figure may be.
  EXPECT_EQ(close(R"({"date":"d","openingCash":0,"expectedCash":-9223372036854775807,"countedCash":0,
                      "totalSales":0,"note":""})"),
            "error: The expected cash must be a whole number of paise from -₹9,00,71,99,25,47,409.91 to "
            "₹9,00,71,99,25,47,409.91.");
  EXPECT_EQ(close(R"({"date":"d","openingCash":0,"expectedCash":-9007199254740991,"countedCash":0,
                      "totalSales":0,"note":""})"),
            "null");
  EXPECT_EQ(rows("SELECT difference FROM day_closes"), "9007199254740991");
}

TEST_F(DayCloseTest, ListKeepsTheSixtyNewest) {
  for (int i = 1; i <= 61; ++i) {
    ASSERT_EQ(close(json{{"date", "2026-01-01"},
                         {"openingCash", 0},
                         {"expectedCash", 0},
                         {"countedCash", i},
                         {"totalSales", 0},
                         {"note", ""}}),
              "null");
  }
  const auto list = json::parse(call("list_day_closes"));
  ASSERT_EQ(list.size(), 60u);
  EXPECT_EQ(list.front()["countedCash"], 61);
  EXPECT_EQ(list.back()["countedCash"], 2);
}

TEST_F(DayCloseTest, ArgumentsAreRead) {
  EXPECT_EQ(close(R"({"date":"d","openingCash":0,"expectedCash":0,"countedCash":1.5,"totalSales":0,"note":""})"),
            "error: invalid args `countedCash` for command `close_day`: invalid type: floating point `1.5`, "
            "expected i64");
  EXPECT_EQ(call("day_summary", "{}"),
            "error: invalid args `date` for command `day_summary`: command day_summary missing required key date");
}

}  // namespace
}  // namespace backoffice
