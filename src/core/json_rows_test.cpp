#include "core/json_rows.h"

#include <gtest/gtest.h>

#include "base/json_write.h"
#include "core/settings.h"

namespace core {
namespace {

TEST(JsonRowsText, IsTheTextOfTheRowsAsObjects) {
  auto conn = *db::Connection::open(":memory:");
  ASSERT_TRUE(conn.exec(
      "CREATE TABLE t (id INTEGER, bill_no TEXT, amount, note TEXT, extra BLOB);"
      "INSERT INTO t VALUES (1, 'LM-1', 250, 'plain', NULL);"
      "INSERT INTO t VALUES (-9223372036854775808, 'quote \" back \\ slash', 2.5, "
      "  'line' || char(10) || 'tab' || char(9) || 'bell' || char(7) || char(31) || char(127), x'00ff');"
      "INSERT INTO t VALUES (3, 'पनीर टिक्का ₹', 1e300 * 1e300, NULL, NULL);"
      "INSERT INTO t VALUES (4, CAST(x'41ff42' AS TEXT), 5.0, '', NULL);"));
  struct Case {
    const char* name;
    const char* sql;
  };
  const Case cases[] = {
      {"every kind of value", "SELECT id, bill_no, amount, note, extra FROM t ORDER BY rowid"},
      {"keys out of order, two columns named alike", "SELECT note AS z_key, id, amount AS bill_no, bill_no FROM t"},
      {"no rows", "SELECT id FROM t WHERE id > 100"},
      {"a value bound", "SELECT id, bill_no FROM t WHERE id = ?1"},
  };
  const db::Value params[] = {std::int64_t{3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bound = std::string_view(c.sql).find("?1") != std::string_view::npos
                           ? std::span<const db::Value>(params)
                           : std::span<const db::Value>();
    const auto rows = query_json(conn, c.sql, bound);
    ASSERT_TRUE(rows) << rows.error();
    const auto text = query_json_text(conn, c.sql, bound);
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(*text, write_json(nlohmann::json(*rows)));
  }
}

}  // namespace
}  // namespace core
