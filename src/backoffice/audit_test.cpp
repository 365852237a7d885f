/*
 * Exercises the audit log against a test database. Rows go in through core::insert_audit_entry or,
 * where the time matters, straight through SQL, and come back through list_audit or audit_page as
 * parsed JSON. The cases cover the defaults, the joined names and bill numbers, the day boundaries
 * and the limited page. GoogleTest builds a new fixture object for each test, so no test sees
 * another's rows and the first entry's id can be expected to be 1.
 */
#include "backoffice/audit.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "backoffice/test_db.h"

namespace backoffice {
namespace {

using nlohmann::json;

class AuditTest : public ::testing::Test {
 protected:
  std::string today() { return db.text("SELECT date('now','localtime')"); }
  json list(const std::string& from, const std::string& to) {
    // A failed query is recorded as a test failure and answered with an empty array, so the caller
    // goes on to its own checks instead of reading a value that is not there.
    auto rows = list_audit(db.conn(), from, to);
    if (!rows) ADD_FAILURE() << rows.error();
    return rows ? json::parse(rows->text) : json::array();
  }
  // Sets created_at directly so that a test can place an entry on an exact second; the columns not
  // named are left to the table. A failing ASSERT_TRUE returns from this helper only, and the
  // calling test runs on.
  void add_at(const char* created_at, const char* action) {
    ASSERT_TRUE(
        db::execute(db.conn(), "INSERT INTO audit_log (created_at, action) VALUES (?1, ?2)", created_at, action));
  }

  test::TestDb db;
};

TEST_F(AuditTest, ActionAloneTakesTheDefaults) {
  ASSERT_TRUE(core::insert_audit_entry(db.conn(), core::AuditInput{.action = "open_drawer"}));
  const json rows = list(today(), today());
  ASSERT_EQ(rows.size(), 1u);
  json row = rows[0];
  // The time differs from run to run, so only its date part is checked, and the key is then
  // removed to let the rest of the row be compared as exact text.
  EXPECT_EQ(row["createdAt"].get<std::string>().substr(0, 10), today());
  row.erase("createdAt");
  EXPECT_EQ(row.dump(), R"({"action":"open_drawer","amount":0,"approvedByName":null,"billNo":null,"detail":"","id":1,)"
                        R"("orderId":null,"userName":null})");
}

TEST_F(AuditTest, NamesAndBillNumbersAreJoined) {
  const auto asha = db.add_user("Asha", "4321", "cashier", false);  // deactivated staff keep their names
  const auto meera = db.add_user("Meera", "2222", "manager");
  db.exec("INSERT INTO orders (order_type, bill_no, total) VALUES ('dine_in', 'LM/12', 45000)");
  // Read straight after its insert, because the next insert on this connection replaces the value.
  const auto order = db.conn().last_insert_rowid();
  db.exec("INSERT INTO orders (order_type) VALUES ('takeaway')");
  const auto unbilled = db.conn().last_insert_rowid();
  // The quote and the second statement must come back unchanged as the cancel row's detail, with
  // all three rows still in the table.
  const std::string sly = "cancelled'; DELETE FROM audit_log; --";
  const core::AuditInput entries[] = {
      {"discount", order, 5000, "10% off", asha, meera},
      {"cancel", order + 999, -100, sly, meera, meera},                       // no such order
      {"reprint", unbilled, std::nullopt, std::nullopt, 4242, std::nullopt},  // no such staff member
  };
  for (const auto& e : entries) ASSERT_TRUE(core::insert_audit_entry(db.conn(), e));

  const json rows = list(today(), today());
  ASSERT_EQ(rows.size(), 3u);
  auto brief = [](const json& r) {
    return r["action"].dump() + " " + r["orderId"].dump() + " " + r["billNo"].dump() + " " + r["amount"].dump() + " " +
           r["detail"].dump() + " " + r["userName"].dump() + " " + r["approvedByName"].dump();
  };
  // The entry inserted last comes first. Its order exists but has no bill number, while the cancel
  // row's order does not exist at all; both read as a null billNo. The amount and detail left out
  // here read as 0 and an empty text.
  EXPECT_EQ(brief(rows[0]), fmt::format(R"("reprint" {} null 0 "" null null)", unbilled));
  EXPECT_EQ(brief(rows[1]), fmt::format(R"("cancel" {} null -100 "{}" "Meera" "Meera")", order + 999, sly));
  EXPECT_EQ(brief(rows[2]), fmt::format(R"("discount" {} "LM/12" 5000 "10% off" "Asha" "Meera")", order));
}

TEST_F(AuditTest, DaysRunFromMidnightToMidnight) {
  add_at("2026-02-28 12:00:00", "a");
  add_at("2026-03-01 00:00:00", "b");
  add_at("2026-03-01 23:59:59", "c");
  add_at("2026-03-02 00:00:00", "d");
  struct Case {
    const char* from;
    const char* to;
    const char* want;  // actions, newest first
  } cases[] = {
      {"2026-03-01", "2026-03-01", "cb"},   {"2026-03-02", "2026-03-02", "d"}, {"2026-02-28", "2026-03-01", "cba"},
      {"2026-02-01", "2026-03-31", "dcba"}, {"2026-03-02", "2026-03-01", ""},  // from after to
  };
  // For 2026-03-01 alone the answer is "cb": b at 00:00:00 and c at 23:59:59 both belong to the
  // day, while d, one second after c, belongs to the next.
  for (const auto& c : cases) {
    std::string got;
    for (const auto& row : list(c.from, c.to)) got += row["action"].get<std::string>();
    EXPECT_EQ(got, c.want) << c.from << ".." << c.to;
  }
}

TEST_F(AuditTest, APageHoldsTheNewestEntriesAndCountsTheRestByAction) {
  const char* actions[] = {"discount", "cancel", "discount", "reprint", "discount", "cancel"};
  for (int i = 0; i < 6; ++i) add_at(fmt::format("2025-03-0{} 12:00:00", i + 1).c_str(), actions[i]);
  add_at("2025-04-01 12:00:00", "cancel");  // outside the period

  // With a limit of 4, the rows are those of days 6 down to 3 and "more" is 6 - 4 = 2. The counts
  // still cover all six entries of the period, and the April one appears in neither.
  auto text = audit_page(db.conn(), "2025-03-01", "2025-03-31", 4);
  ASSERT_TRUE(text) << text.error();
  auto page = json::parse(text->text);
  const json whole = list("2025-03-01", "2025-03-31");
  EXPECT_EQ(page["rows"], json(std::vector<json>(whole.begin(), whole.begin() + 4)));
  EXPECT_EQ(page["more"], 2);
  EXPECT_EQ(page["counts"].dump(), R"({"cancel":2,"discount":3,"reprint":1})");

  text = audit_page(db.conn(), "2025-03-01", "2025-03-31", 500);
  ASSERT_TRUE(text) << text.error();
  // The page's rows are the whole list's text, byte for byte.
  const auto whole_text = list_audit(db.conn(), "2025-03-01", "2025-03-31");
  ASSERT_TRUE(whole_text) << whole_text.error();
  EXPECT_EQ(text->text, R"({"counts":{"cancel":2,"discount":3,"reprint":1},"more":0,"rows":)" + whole_text->text + "}");
}

}  // namespace
}  // namespace backoffice
