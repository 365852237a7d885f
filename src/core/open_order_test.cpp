#include "core/open_order.h"

#include <gtest/gtest.h>

#include <string>

#include "core/db.h"
#include "core/sql_text.h"
#include "temp_dir.h"

namespace core {
namespace {

static_assert(std::string_view(sql_join("SELECT 1", " WHERE x IN ", "(2)")) == "SELECT 1 WHERE x IN (2)");

// Statements ask the rule in SQL and the code asks it of a status already
// read; the two must name the same orders.
TEST(OpenOrder, SqlAndCodeAgreeOnEveryStatus) {
  testing_support::TempDir dir;
  auto conn = db::Connection::open(dir / "rule.db");
  ASSERT_TRUE(conn) << conn.error();
  const std::string in_sql = std::string("SELECT ?1 IN ") + kOpenOrderStatuses;
  struct Case {
    const char* status;
    bool open;
  } cases[] = {
      {"running", true}, {"printed", true},  {"paid", false}, {"cancelled", false},
      {"merged", false}, {"Running", false}, {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(is_open_order_status(c.status), c.open);
    const auto in_db = db::query_bool(*conn, in_sql, std::string(c.status));
    ASSERT_TRUE(in_db) << in_db.error();
    EXPECT_EQ(*in_db, c.open);
  }
}

}  // namespace
}  // namespace core
