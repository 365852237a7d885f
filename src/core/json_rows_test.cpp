/*
 * Checks the JSON text that query_json_text writes directly from rows. One test runs each query a
 * second time through rows_as_objects, which builds library objects, and requires both texts to be
 * equal byte for byte. The fixture's tests instead compare with text written out by hand, and
 * cover parameter counts, SQL errors and clashing column names.
 */
#include "core/json_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/json_write.h"
#include "base/text.h"
#include "core/settings.h"

namespace core {
namespace {

// The same rows built as library objects (keys sorted, the later column
// winning) and written by the one writer: what the text must equal.
std::string rows_as_objects(db::Connection& conn, std::string_view sql, std::span<const db::Value> params) {
  auto stmt = *conn.prepare(sql);
  std::vector<std::string> keys;
  for (int i = 0; i < stmt.column_count(); ++i) keys.push_back(camel_case(stmt.column_name(i)));
  EXPECT_TRUE(stmt.bind_values(params));
  nlohmann::json rows = nlohmann::json::array();
  while (*stmt.step()) {
    nlohmann::json object = nlohmann::json::object();
    for (int i = 0; i < static_cast<int>(keys.size()); ++i) {
      nlohmann::json value;  // null for NULL, blobs and non-finite reals
      switch (stmt.column_type(i)) {
        case SQLITE_INTEGER: value = sqlite3_column_int64(stmt.raw(), i); break;
        case SQLITE_FLOAT: {
          const double d = sqlite3_column_double(stmt.raw(), i);
          // JSON has no infinity, so a non-finite real leaves the value at null.
          if (std::isfinite(d)) value = d;
          break;
        }
        case SQLITE_TEXT: {
          // The length comes from SQLite and not from a terminating zero, so a zero byte inside
          // the text would not cut it short.
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.raw(), i));
          value =
              base::utf8_lossy(std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt.raw(), i))));
          break;
        }
        default: break;
      }
      // Assigning in column order lets a later column replace an earlier one with the same key.
      object[keys[static_cast<std::size_t>(i)]] = std::move(value);
    }
    rows.push_back(std::move(object));
  }
  return base::write_json(rows);
}

TEST(JsonRowsText, IsTheTextOfTheRowsAsObjects) {
  auto conn = *db::Connection::open(":memory:");
  // The amount column has no declared type, so SQLite keeps 250 as an integer and 2.5 as a real in
  // the same column. The other rows bring the smallest 64-bit integer, control characters, a
  // product that overflows to infinity and text that is not UTF-8.
  ASSERT_TRUE(
      conn.exec("CREATE TABLE t (id INTEGER, bill_no TEXT, amount, note TEXT, extra BLOB);"
                "INSERT INTO t VALUES (1, 'LM-1', 250, 'plain', NULL);"
                "INSERT INTO t VALUES (-9223372036854775808, 'quote \" back \\ slash', 2.5, "
                "  'line' || char(10) || 'tab' || char(9) || 'bell' || char(7) || char(31) || char(127), x'00ff');"
                "INSERT INTO t VALUES (3, 'पनीर टिक्का ₹', 1e300 * 1e300, NULL, NULL);"
                "INSERT INTO t VALUES (4, CAST(x'41ff42' AS TEXT), 5.0, '', NULL);"));
  struct Case {
    const char* name;
    const char* sql;
  };
  // In the second query amount and bill_no both become billNo, and the later, bill_no, gives the
  // value. Its first column, zKey, must be written last.
  const Case cases[] = {
      {"every kind of value", "SELECT id, bill_no, amount, note, extra FROM t ORDER BY rowid"},
      {"keys out of order, two columns named alike", "SELECT note AS z_key, id, amount AS bill_no, bill_no FROM t"},
      {"no rows", "SELECT id FROM t WHERE id > 100"},
      {"a value bound", "SELECT id, bill_no FROM t WHERE id = ?1"},
  };
  const db::Value params[] = {std::int64_t{3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Values are passed only to the statement with a placeholder, because a count that does not
    // match is refused.
    const auto bound = std::string_view(c.sql).find("?1") != std::string_view::npos ? std::span<const db::Value>(params)
                                                                                    : std::span<const db::Value>();
    const auto text = query_json_text(conn, c.sql, bound);
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(*text, rows_as_objects(conn, c.sql, bound));
  }
}

class QueryJsonText : public ::testing::Test {
 protected:
  // Each test gets its own empty in-memory database, so they can all create a table t.
  void SetUp() override { conn = *db::Connection::open(":memory:"); }
  db::Connection conn;
};

TEST_F(QueryJsonText, KeysSortedAndValuesWrittenByStorageClass) {
  ASSERT_TRUE(conn.exec(
      "CREATE TABLE t (order_id INTEGER, created_at TEXT, amount REAL, pic BLOB, gone TEXT, bad TEXT, huge REAL);"
      "INSERT INTO t VALUES (7, '2026-10-16 22:00:00', 2.5, x'00ff', NULL, CAST(x'61ff62' AS TEXT), 1e999);"));
  auto rows = query_json_text(conn, "SELECT order_id, created_at, amount, pic, gone, bad, huge FROM t");
  ASSERT_TRUE(rows) << rows.error();
  // The bytes 61 ff 62 come out as a, U+FFFD, b. The replacement stands in an ordinary literal
  // because a raw one would keep its escapes as written. 1e999 overflows to infinity and is
  // written as null.
  EXPECT_EQ(*rows, R"([{"amount":2.5,"bad":"a)"
                   "\xEF\xBF\xBD"
                   R"(b","createdAt":"2026-10-16 22:00:00","gone":null,"huge":null,"orderId":7,"pic":null}])");
}

TEST_F(QueryJsonText, ParametersBindInOrderAndMustMatchInCount) {
  ASSERT_TRUE(conn.exec("CREATE TABLE t (a INTEGER, b TEXT); INSERT INTO t VALUES (1, 'x'), (2, 'y'), (3, 'y');"));
  const db::Value params[] = {std::string("y"), std::int64_t{2}};
  // The first value leaves rows 2 and 3, and the second leaves only 3; swapped values would not
  // give this answer.
  EXPECT_EQ(query_json_text(conn, "SELECT a FROM t WHERE b = ?1 AND a > ?2 ORDER BY a", params), R"([{"a":3}])");

  // The null counts as a third value, although the statement has only two placeholders.
  const db::Value too_many[] = {std::string("y"), std::int64_t{2}, nullptr};
  EXPECT_FALSE(query_json_text(conn, "SELECT a FROM t WHERE b = ?1 AND a > ?2", too_many));
  const db::Value too_few[] = {std::string("y")};
  EXPECT_FALSE(query_json_text(conn, "SELECT a FROM t WHERE b = ?1 AND a > ?2", too_few));
  EXPECT_EQ(query_json_text(conn, "SELECT a FROM t WHERE a > 100"), "[]");
  // An unknown column fails when the statement is prepared, and SQLite's own message reaches the
  // caller.
  auto bad = query_json_text(conn, "SELECT nope FROM t");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text, "no such column: nope");
}

TEST_F(QueryJsonText, LaterColumnWinsOnSameKey) {
  // Both names become aB, and the key keeps the index of the column seen last, so the value is 2.
  EXPECT_EQ(query_json_text(conn, "SELECT 1 AS a_b, 2 AS aB"), R"([{"aB":2}])");
}

}  // namespace
}  // namespace core
