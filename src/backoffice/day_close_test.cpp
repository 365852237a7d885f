#include "backoffice/day_close.h"

#include <gtest/gtest.h>

#include <string>

#include "backoffice/test_db.h"
#include "core/json_read.h"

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
  json summary(const std::string& date) { return json::parse(call("day_summary", json{{"date", date}})); }
  // A bill paid in cash, settled at `at`.
  void settle_cash(std::int64_t paise, const std::string& at) {
    const auto id = insert(
        "INSERT INTO orders (order_type, status, subtotal, total, payment_mode, is_nc, created_at, settled_at) "
        "VALUES ('takeaway', 'paid', ?1, ?1, 'cash', 0, ?2, ?2)",
        paise, at);
    insert("INSERT INTO payments (order_id, mode, amount) VALUES (?1, 'cash', ?2)", id, paise);
  }
  // Closes the day the page read, the drawer counted even, as the screen
  // sends it.
  base::Status close_as_read(const json& read) {
    auto figures = core::json_read::read<DayFigures>(read);
    if (!figures) return base::fail(figures.error());
    const std::int64_t expected = read["cashSales"].get<std::int64_t>() + read["cashDueReceived"].get<std::int64_t>() +
                                  read["cashIn"].get<std::int64_t>() - read["cashExpenses"].get<std::int64_t>() -
                                  read["cashOut"].get<std::int64_t>();
    auto locked = state_->lock();
    return insert_day_close(locked.db(), DayCloseInput{read["date"], 0, expected, expected, read["totalSales"], "",
                                                       test::kOwnerId, std::move(*figures)});
  }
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
            R"("openOrders":2,"closed":null,"lastCounted":0,"afterClose":null})");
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
            R"("difference":-1000,"expectedCash":100000,"figures":null,"id":5,"note":"","openingCash":0,)"
            R"("totalSales":0,"userId":1,"userName":"Owner"})");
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
            R"("expectedCash":100,"id":2,"note":"","openingCash":0,"totalSales":0,"userId":null,"userName":null,)"
            R"("figures":null},)"
            R"({"businessDate":"2026-03-03","closedAt":"2026-03-04 23:00:00","countedCash":95000,)"
            R"("difference":-5000,"expectedCash":100000,"id":1,"note":"short","openingCash":50000,)"
            R"("totalSales":61900,"userId":null,"userName":null,"figures":null}])");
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

// A day close is in the audit log with the close itself, or neither is
// stored: the difference, and the expected and counted cash in plain rupees.
TEST_F(DayCloseTest, AClosesAuditEntryIsWrittenWithIt) {
  struct Case {
    json args;
    const char* want;
    const char* want_audit;  // action|amount|detail|user|approver, or empty
    bool audit_fails = false;
  } cases[] = {
      {{{"expectedCash", 123450}, {"countedCash", 100000}, {"userId", 1}},
       "null",
       "day_close|-23450|2026-03-03 expected 1234.5 counted 1000|1|1"},
      {{{"expectedCash", -5}, {"countedCash", 0}, {"userId", 1}},
       "null",
       "day_close|5|2026-03-03 expected -0.05 counted 0|1|1"},
      {{{"expectedCash", 120007}, {"countedCash", 120010}, {"userId", nullptr}},
       "null",
       "day_close|3|2026-03-03 expected 1200.07 counted 1200.1|-|-"},
      {{{"expectedCash", 9007199254740991}, {"countedCash", 0}, {"userId", 1}},
       "null",
       "day_close|-9007199254740991|2026-03-03 expected 90071992547409.91 counted 0|1|1"},
      // Figures that do not add up are refused with no entry.
      {{{"expectedCash", 1000},
        {"countedCash", 1000},
        {"userId", 1},
        {"figures",
         {{"bills", 0},
          {"byMode", json::array()},
          {"cashDueReceived", 0},
          {"cashExpenses", 0},
          {"cashIn", 0},
          {"cashOut", 0},
          {"cashSales", 0}}}},
       "error: The expected cash does not come to the day's cash figures from the opening cash.",
       ""},
      {{{"expectedCash", 1000}, {"countedCash", 1000}, {"userId", 1}}, "error: disk full", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    exec("DROP TRIGGER IF EXISTS temp.audit_refuses; DELETE FROM audit_log; DELETE FROM day_closes");
    if (c.audit_fails) {
      exec("CREATE TEMP TRIGGER audit_refuses BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }
    json args = c.args;
    args.update({{"date", "2026-03-03"}, {"openingCash", 0}, {"totalSales", 0}, {"note", ""}});
    EXPECT_EQ(close(args), c.want);
    EXPECT_EQ(rows("SELECT action, amount, detail, IFNULL(user_id, '-'), IFNULL(approved_by, '-') FROM audit_log"),
              c.want_audit);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM day_closes"), std::string_view(c.want) == "null" ? "1" : "0");
  }
}

// A close keeps the figures it was counted against: bills settled after it
// change the day's summary, never the close, and the summary says how many
// came after it and what they took.
TEST_F(DayCloseTest, AClosePrintsAgainAsItWasAfterLaterBills) {
  const auto before = json::parse(call("day_summary", R"({"date":"2026-03-03"})"));
  json figures = json::object();
  for (const char* key : {"bills", "byMode", "cashDueReceived", "cashExpenses", "cashIn", "cashOut", "cashSales"}) {
    figures[key] = before.at(key);
  }
  // Opening 1000.00 + cash sales 304.00 + dues 200.00 + pay in 500.00 - pay out 200.00.
  ASSERT_EQ(close(json{{"date", "2026-03-03"},
                       {"openingCash", 100000},
                       {"expectedCash", 180400},
                       {"countedCash", 180000},
                       {"totalSales", before.at("totalSales")},
                       {"note", ""},
                       {"userId", 1},
                       {"figures", figures}}),
            "null");
  exec("UPDATE day_closes SET closed_at = '2026-03-03 22:00:00'");
  EXPECT_EQ(json::parse(call("day_summary", R"({"date":"2026-03-03"})"))["afterClose"].dump(),
            R"({"bills":0,"totalSales":0})");
  // After the close: two cash bills, a free one, and one settled in the
  // very second the close was stored.
  exec(R"sql(
    INSERT INTO orders (id, order_type, status, subtotal, total, payment_mode, is_nc, created_at, settled_at) VALUES
      (30, 'takeaway', 'paid', 50000, 52500, 'cash', 0, '2026-03-03 22:05:00', '2026-03-03 22:10:00'),
      (31, 'takeaway', 'paid', 90000, 94300, 'cash', 0, '2026-03-03 22:20:00', '2026-03-03 22:40:00'),
      (32, 'dine_in', 'paid', 26000, 0, 'nc', 1, '2026-03-03 22:30:00', '2026-03-03 22:45:00'),
      (33, 'takeaway', 'paid', 10000, 10000, 'cash', 0, '2026-03-03 21:50:00', '2026-03-03 22:00:00');
    INSERT INTO payments (order_id, mode, amount) VALUES (30, 'cash', 52500), (31, 'cash', 94300), (33, 'cash', 10000);
  )sql");

  const auto after = json::parse(call("day_summary", R"({"date":"2026-03-03"})"));
  EXPECT_EQ(after["bills"], 7);
  EXPECT_EQ(after["afterClose"].dump(), R"({"bills":4,"totalSales":156800})");
  const auto& closed = after["closed"];
  EXPECT_EQ(closed["totalSales"], 61900);
  EXPECT_EQ(closed["expectedCash"], 180400);
  EXPECT_EQ(closed["figures"].dump(),
            R"({"bills":3,"byMode":[{"amount":36500,"bills":1,"mode":"card"},{"amount":22000,"bills":1,"mode":"part"},)"
            R"({"amount":8400,"bills":1,"mode":"cash"}],"cashDueReceived":20000,"cashExpenses":0,"cashIn":50000,)"
            R"("cashOut":20000,"cashSales":30400})");
  EXPECT_EQ(json::parse(call("list_day_closes"))[0]["figures"], closed["figures"]);
}

// Figures whose cash lines do not come to the expected cash would print a
// slip that does not add up: refused, nothing stored.
TEST_F(DayCloseTest, FiguresThatDoNotAddUpAreRefused) {
  settle_cash(10000, "2026-03-09 20:00:00");
  exec("INSERT INTO expenses (date, category, amount, mode) VALUES ('2026-03-09', 'Gas', 500, 'cash')");
  const json figures = {
      {"bills", 1},           {"byMode", json::array({{{"amount", 10000}, {"bills", 1}, {"mode", "cash"}}})},
      {"cashDueReceived", 0}, {"cashExpenses", 500},
      {"cashIn", 0},          {"cashOut", 0},
      {"cashSales", 10000}};
  json args = {{"date", "2026-03-09"}, {"openingCash", 1000}, {"countedCash", 10500},
               {"totalSales", 10000},  {"note", ""},          {"figures", figures}};
  args["expectedCash"] = 11000;
  EXPECT_EQ(close(args), "error: The expected cash does not come to the day's cash figures from the opening cash.");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM day_closes"), "0");
  args["expectedCash"] = 10500;
  EXPECT_EQ(close(args), "null");
  EXPECT_EQ(rows("SELECT difference, figures FROM day_closes"),
            R"(0|{"bills":1,"byMode":[{"amount":10000,"bills":1,"mode":"cash"}],"cashDueReceived":0,)"
            R"("cashExpenses":500,"cashIn":0,"cashOut":0,"cashSales":10000})");
}

// Nothing settled on a day escapes both its close and the bills told as
// settled after it. A bill settled while the drawer is counted, after the
// figures were read, refuses the close as changed elsewhere until they are
// read again; one settled in the very second the close is stored, after it,
// is told as after it, which a boundary by time to the second cannot tell.
TEST_F(DayCloseTest, EveryBillIsInTheCloseOrAfterIt) {
  enum class Late { None, WhileCounting, InTheCloseSecond };
  const struct Case {
    const char* what;
    const char* date;
    Late late;
    std::int64_t kept_bills;
    json after_close;
  } cases[] = {
      {"no bill after the figures", "2026-03-10", Late::None, 1, {{"bills", 0}, {"totalSales", 0}}},
      {"a bill settled while the drawer is counted",
       "2026-03-11",
       Late::WhileCounting,
       2,
       {{"bills", 0}, {"totalSales", 0}}},
      {"a bill settled in the second the close is stored",
       "2026-03-12",
       Late::InTheCloseSecond,
       1,
       {{"bills", 1}, {"totalSales", 33600}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string date = c.date;
    settle_cash(50000, date + " 20:00:00");
    json read = summary(date);
    if (c.late == Late::WhileCounting) {
      settle_cash(33600, date + " 21:00:00");
      const auto refused = close_as_read(read);
      EXPECT_FALSE(refused);
      if (!refused) {
        EXPECT_EQ(refused.error().kind, base::ErrorKind::Conflict);
        EXPECT_EQ(refused.error().text, kDayChangedText);
      }
      EXPECT_EQ(rows("SELECT COUNT(*) FROM day_closes WHERE business_date = ?1", date), "0");
      read = summary(date);
    }
    const auto stored = close_as_read(read);
    ASSERT_TRUE(stored) << stored.error().text;
    exec("UPDATE day_closes SET closed_at = business_date || ' 22:00:00'");
    if (c.late == Late::InTheCloseSecond) settle_cash(33600, date + " 22:00:00");

    const json day = summary(date);
    EXPECT_EQ(day["closed"]["figures"]["bills"], c.kept_bills);
    EXPECT_EQ(day["afterClose"], c.after_close);
    EXPECT_EQ(day["bills"], c.kept_bills + c.after_close["bills"].get<std::int64_t>());
    EXPECT_EQ(day["totalSales"],
              day["closed"]["totalSales"].get<std::int64_t>() + c.after_close["totalSales"].get<std::int64_t>());
  }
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
