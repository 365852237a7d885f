#include "backoffice/attendance.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "backoffice/test_db.h"

namespace backoffice {
namespace {

using nlohmann::json;

class AttendanceTest : public ::testing::Test {
 protected:
  void SetUp() override { asha = db.add_user("Asha", "4321", "cashier"); }
  std::string toggle(std::int64_t user_id) {
    auto answer = check_in_out(db.conn(), user_id);
    return answer ? *answer : answer.error().text;
  }
  void add_shift(const char* check_in, std::optional<const char*> check_out) {
    ASSERT_TRUE(db::execute(db.conn(), "INSERT INTO attendance (user_id, check_in, check_out) VALUES (?1, ?2, ?3)",
                            asha, check_in, check_out));
  }
  // id:open-or-closed for every shift of Asha, in id order.
  std::string shifts() {
    return db.text(
        "SELECT COALESCE(group_concat(id || ':' || IIF(check_out IS NULL, 'open', 'closed'), ' '), '') "
        "FROM (SELECT id, check_out FROM attendance ORDER BY id)");
  }
  json list(const char* from, const char* to) {
    auto rows = list_attendance(db.conn(), from, to);
    if (!rows) {
      ADD_FAILURE() << rows.error();
      return json::array();
    }
    // Compact, keys in name order: the text the page has always been sent.
    EXPECT_EQ(rows->text, json::parse(rows->text).dump());
    return json::parse(rows->text);
  }

  test::TestDb db;
  std::int64_t asha = 0;
};

TEST_F(AttendanceTest, TogglesInOutIn) {
  EXPECT_EQ(toggle(asha), "in");
  EXPECT_EQ(toggle(asha), "out");
  EXPECT_EQ(toggle(asha), "in");
  EXPECT_EQ(shifts(), "1:closed 2:open");
  // Another member's shift is their own.
  EXPECT_EQ(toggle(test::kOwnerId), "in");
  EXPECT_EQ(shifts(), "1:closed 2:open 3:open");
}

TEST_F(AttendanceTest, TwoOpenShiftsCloseNewestFirst) {
  add_shift("2026-03-01 09:00:00", std::nullopt);
  add_shift("2026-03-02 09:00:00", std::nullopt);
  EXPECT_EQ(toggle(asha), "out");
  EXPECT_EQ(shifts(), "1:open 2:closed");
  EXPECT_EQ(toggle(asha), "out");
  EXPECT_EQ(shifts(), "1:closed 2:closed");
  EXPECT_EQ(toggle(asha), "in");
}

TEST_F(AttendanceTest, UnknownMemberIsNamed) {
  EXPECT_EQ(toggle(4242), "Staff member 4242 was not found.");
  EXPECT_EQ(shifts(), "");
}

TEST_F(AttendanceTest, MinutesWorked) {
  add_shift("2026-03-01 23:30:00", "2026-03-02 01:15:00");
  add_shift("2026-03-02 10:00:00", "2026-03-02 10:01:40");  // 100 seconds
  add_shift("2026-03-02 11:00:00", "2026-03-02 11:01:20");  // 80 seconds
  struct Case {
    const char* from;
    const char* to;
    const char* want;  // check-in time: minutes, latest start first
  } cases[] = {
      {"2026-03-01", "2026-03-01", "23:30:00=105 "},  // a shift belongs to the day it began
      {"2026-03-02", "2026-03-02", "11:00:00=1 10:00:00=2 "},
      {"2026-03-01", "2026-03-02", "11:00:00=1 10:00:00=2 23:30:00=105 "},
      {"2026-03-02", "2026-03-01", ""},
  };
  for (const auto& c : cases) {
    std::string got;
    for (const auto& row : list(c.from, c.to)) {
      got += row["checkIn"].get<std::string>().substr(11) + "=" + row["minutes"].dump() + " ";
    }
    EXPECT_EQ(got, c.want) << c.from << ".." << c.to;
  }
  const json first = list("2026-03-01", "2026-03-01").at(0);
  EXPECT_EQ(first.dump(), R"({"checkIn":"2026-03-01 23:30:00","checkOut":"2026-03-02 01:15:00","id":1,"minutes":105,)"
                          R"("name":"Asha","role":"cashier","userId":2})");
}

TEST_F(AttendanceTest, AShiftStillOpenShowsOnTheDaysAfterItBegan) {
  add_shift("2026-03-01 08:00:00", "2026-03-01 16:00:00");
  add_shift("2026-03-01 22:00:00", std::nullopt);
  add_shift("2026-03-03 09:00:00", std::nullopt);
  struct Case {
    const char* from;
    const char* to;
    const char* want;  // check-in times, latest start first
  } cases[] = {
      // Begun before midnight and not ended: the night shift is still being worked.
      {"2026-03-02", "2026-03-02", "2026-03-01 22:00:00 "},
      {"2026-03-03", "2026-03-03", "2026-03-03 09:00:00 2026-03-01 22:00:00 "},
      // An ended shift stays on the day it began, and no shift shows before it began.
      {"2026-03-01", "2026-03-01", "2026-03-01 22:00:00 2026-03-01 08:00:00 "},
      {"2026-02-28", "2026-02-28", ""},
  };
  for (const auto& c : cases) {
    std::string got;
    for (const auto& row : list(c.from, c.to)) got += row["checkIn"].get<std::string>() + " ";
    EXPECT_EQ(got, c.want) << c.from << ".." << c.to;
  }
}

TEST_F(AttendanceTest, OpenShiftCountsUpToNow) {
  ASSERT_TRUE(db::execute(
      db.conn(), "INSERT INTO attendance (user_id, check_in) VALUES (?1, datetime('now','localtime','-10 minutes'))",
      asha));
  const std::string today = db.text("SELECT date('now','localtime')");
  const std::string yesterday = db.text("SELECT date('now','localtime','-1 day')");
  // Ten minutes ago may still be yesterday just after midnight.
  const json rows = list(yesterday.c_str(), today.c_str());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["minutes"], 10);
  EXPECT_TRUE(rows[0]["checkOut"].is_null());
}

}  // namespace
}  // namespace backoffice
