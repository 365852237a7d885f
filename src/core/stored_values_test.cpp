#include "core/stored_values.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/migrate.h"
#include "core/number.h"
#include "migrated_db.h"
#include "temp_dir.h"

namespace core {
namespace {

db::Connection migrated() {
  auto conn = db::Connection::open(":memory:");
  EXPECT_TRUE(conn) << conn.error();
  EXPECT_TRUE(migrate_db(*conn));
  return std::move(*conn);
}

std::string shown(const db::Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    return text->size() > 40 ? fmt::format("{} characters", char_count(*text)) : fmt::format("'{}'", *text);
  }
  if (const auto* whole = std::get_if<std::int64_t>(&value)) return std::to_string(*whole);
  if (const auto* real = std::get_if<double>(&value)) return fmt::format("{}", *real);
  if (std::holds_alternative<db::Blob>(value)) return "a blob";
  return "NULL";
}

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// A JSON text of the rule's shape, `chars` characters long.
std::string json_of_length(JsonShape shape, std::size_t chars) {
  if (shape == JsonShape::ObjectList) return R"([{"a":")" + std::string(chars - 10, 'x') + R"("}])";
  if (shape == JsonShape::PlaceList) return "[0" + std::string(chars - 3, ' ') + "]";
  return R"({"a":")" + std::string(chars - 8, 'x') + R"("})";
}

struct Probe {
  db::Value value;
  bool held;
};

// Values at the edges of a rule and just outside it.
std::vector<Probe> probes(const ColumnRule& rule) {
  std::vector<Probe> out;
  if (rule.kind != ValueKind::Text) {
    const std::int64_t least = least_of(rule);
    const std::int64_t most = most_of(rule);
    out = {{least, true}, {most, true}, {least - 1, false}, {most + 1, false}};
    if (rule.kind == ValueKind::Measure) {
      out.push_back({std::numeric_limits<double>::infinity(), false});
      out.push_back({static_cast<double>(least) - 0.5, false});
    } else if (rule.kind != ValueKind::Key) {
      // A fraction where whole paise or a count belong (an id takes none at all).
      out.push_back({least <= 0 && most > 0 ? 0.5 : static_cast<double>(least) + 0.5, false});
    }
    return out;
  }
  out.push_back({db::Blob{0x00, 0xff}, false});
  if (!rule.words.empty()) {
    for (std::string_view word : rule.words) out.push_back({std::string(word), true});
    out.push_back({std::string("zombie"), false});
    return out;
  }
  switch (rule.json) {
    case JsonShape::None: break;
    case JsonShape::ObjectList:
      out.push_back({std::string("[]"), true});
      out.push_back({std::string(R"([{"name":"Extra Cheese","price":3000}])"), true});
      out.push_back({std::string(R"(["Extra Cheese"])"), false});
      out.push_back({std::string("{}"), false});
      break;
    case JsonShape::PlaceList:
      out.push_back({std::string("[]"), true});
      out.push_back({std::string("[0,2,5]"), true});
      out.push_back({std::string("[-1]"), false});
      out.push_back({std::string("[1.5]"), false});
      out.push_back({std::string(R"(["2"])"), false});
      out.push_back({std::string("{}"), false});
      break;
    case JsonShape::ObjectOrEmpty: out.push_back({std::string(""), true}); [[fallthrough]];
    case JsonShape::Object:
      out.push_back({std::string("{}"), true});
      out.push_back({std::string("[]"), false});
      break;
  }
  if (rule.json != JsonShape::None) {
    out.push_back({std::string("Extra Cheese"), false});
    out.push_back({json_of_length(rule.json, rule.chars), true});
    out.push_back({json_of_length(rule.json, rule.chars + 1), false});
    return out;
  }
  // Counted in characters, not bytes: each of these is three.
  out.push_back({repeated("अ", rule.chars), true});
  out.push_back({repeated("अ", rule.chars + 1), false});
  if (rule.printable) out.push_back({std::string("Half\tPlate"), false});
  if (rule.named) {
    out.push_back({std::string(" Poha "), true});
    out.push_back({std::string("   "), false});
    out.push_back({std::string("\u200B\u200B"), false});
    out.push_back({std::string("\u00A0\uFEFF"), false});
  }
  return out;
}

// What a row of the table holds when every column is at a held value.
db::Value good_value(const ColumnRule& rule) {
  if (rule.kind == ValueKind::Key) return std::int64_t{1};
  if (rule.kind != ValueKind::Text) return least_of(rule);
  if (!rule.words.empty()) return std::string(rule.words.front());
  if (rule.json != JsonShape::None) return std::string(rule.fallback);
  return std::string("Poha");
}

std::vector<const ColumnRule*> rules_of(std::string_view table) {
  std::vector<const ColumnRule*> out;
  for (const ColumnRule& rule : column_rules()) {
    if (rule.table == table) out.push_back(&rule);
  }
  return out;
}

base::Status insert_row(db::Connection& conn, std::string_view table, const ColumnRule* changed,
                        const db::Value& value) {
  std::string columns;
  std::string marks;
  std::vector<db::Value> values;
  for (const ColumnRule* rule : rules_of(table)) {
    columns += (columns.empty() ? "" : ", ") + fmt::format("\"{}\"", rule->column);
    marks += (marks.empty() ? "" : ", ") + fmt::format("?{}", values.size() + 1);
    values.push_back(rule == changed ? value : good_value(*rule));
  }
  auto stmt = TRY(conn.prepare(fmt::format("INSERT INTO \"{}\" ({}) VALUES ({})", table, columns, marks)));
  TRY(stmt.bind_values(values));
  return stmt.run();
}

// Every column of the schema is held to exactly one rule, so a column added
// to the schema cannot be written or come back from a backup unchecked.
TEST(StoredValues, EveryColumnOfTheSchemaHasOneRule) {
  auto conn = migrated();
  std::set<std::pair<std::string, std::string>> schema;
  auto stmt = conn.prepare(
      "SELECT m.name, c.name FROM sqlite_master AS m, pragma_table_info(m.name) AS c "
      "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite%' ORDER BY 1, 2");
  ASSERT_TRUE(stmt);
  while (*stmt->step()) schema.emplace(*stmt->get_text(0), *stmt->get_text(1));

  std::set<std::pair<std::string, std::string>> ruled;
  for (const ColumnRule& rule : column_rules()) {
    EXPECT_TRUE(ruled.emplace(rule.table, rule.column).second) << rule.table << "." << rule.column << " twice";
    // Every text has its length: none may fill the disk.
    if (rule.kind == ValueKind::Text) {
      EXPECT_TRUE(rule.chars > 0 || !rule.words.empty()) << rule.table << "." << rule.column;
    }
    EXPECT_FALSE(rule.field.empty()) << rule.table << "." << rule.column;
  }
  EXPECT_EQ(ruled, schema);
}

// Each rule the restore holds is held by the database against every writer,
// the same way: a value at the edge of the rule is written and found sound,
// one just outside it is refused with the rule's sentence, by an insert and
// by an update alike; and written past the triggers, the restore's check
// names its table, row and column. The program's own check agrees.
TEST(StoredValues, EachRuleIsHeldByTheDatabaseAsByTheRestore) {
  auto conn = migrated();
  ASSERT_TRUE(conn.exec("DELETE FROM settings"));
  std::vector<std::string_view> tables;
  for (const ColumnRule& rule : column_rules()) {
    if (tables.empty() || tables.back() != rule.table) tables.push_back(rule.table);
  }
  for (std::string_view table : tables) {
    ASSERT_TRUE(conn.exec(fmt::format("DELETE FROM \"{}\"", table)));
    ASSERT_TRUE(insert_row(conn, table, nullptr, nullptr)) << table;
  }
  ASSERT_EQ(find_foreign_value(conn).value(), std::nullopt);

  for (const ColumnRule& rule : column_rules()) {
    const std::string where = fmt::format("\"{}\" SET \"{}\" = ?1 WHERE rowid = (SELECT MIN(rowid) FROM \"{}\")",
                                          rule.table, rule.column, rule.table);
    const std::string update = "UPDATE " + where;
    const db::Value good = good_value(rule);
    for (const Probe& probe : probes(rule)) {
      SCOPED_TRACE(fmt::format("{}.{} = {}", rule.table, rule.column, shown(probe.value)));
      EXPECT_EQ(holds(rule, probe.value), probe.held);

      const auto updated = db::execute(conn, update, probe.value);
      ASSERT_TRUE(db::execute(conn, update, good));
      ASSERT_TRUE(db::execute(conn, fmt::format("DELETE FROM \"{}\"", rule.table)));
      const auto inserted = insert_row(conn, rule.table, &rule, probe.value);
      ASSERT_TRUE(db::execute(conn, fmt::format("DELETE FROM \"{}\"", rule.table)));
      ASSERT_TRUE(insert_row(conn, rule.table, nullptr, nullptr));
      for (const auto* written : {&updated, &inserted}) {
        EXPECT_EQ(written->has_value(), probe.held) << (written == &updated ? "update" : "insert");
        if (written->has_value()) continue;
        EXPECT_EQ(written->error().kind, base::ErrorKind::Refused);
        EXPECT_EQ(written->error().text, refusal(rule));
      }

      // Past the triggers, as a file changed elsewhere would arrive.
      std::optional<ForeignValue> found;
      {
        testing_support::PastTheRules past(conn);
        ASSERT_TRUE(db::execute(conn, update, probe.value));
        found = find_foreign_value(conn).value();
        ASSERT_TRUE(db::execute(conn, update, good));
      }
      if (probe.held) {
        EXPECT_EQ(found, std::nullopt);
      } else {
        ASSERT_NE(found, std::nullopt);
        EXPECT_EQ(found->table, rule.table);
        EXPECT_EQ(found->column, rule.column);
        const auto* moved_to = std::get_if<std::int64_t>(&probe.value);
        EXPECT_EQ(found->row, rule.kind == ValueKind::Key && moved_to ? *moved_to : 1);
      }
    }
  }
}

// Rows an earlier version stored outside today's rules are brought inside
// them by the upgrade, column by column, so that their backups restore.
TEST(StoredValues, AnUpgradeBringsEveryRowInside) {
  auto conn = migrated();
  std::vector<std::pair<const ColumnRule*, db::Value>> outside;
  for (const ColumnRule& rule : column_rules()) {
    // A row's own id, and a reference a row cannot be without, the program
    // never wrote outside their range.
    if (rule.kind == ValueKind::Key) continue;
    if (rule.kind == ValueKind::Ref &&
        db::query_bool(conn, "SELECT \"notnull\" FROM pragma_table_info(?1) WHERE name = ?2", rule.table, rule.column)
            .value()) {
      continue;
    }
    for (const Probe& probe : probes(rule)) {
      if (!probe.held) outside.emplace_back(&rule, probe.value);
    }
  }
  for (const auto& [rule, value] : outside) {
    SCOPED_TRACE(fmt::format("{}.{} = {}", rule->table, rule->column, shown(value)));
    ASSERT_TRUE(conn.exec(fmt::format("DELETE FROM \"{}\"", rule->table)));
    ASSERT_TRUE(insert_row(conn, rule->table, nullptr, nullptr));
    testing_support::PastTheRules past(conn);
    ASSERT_TRUE(db::execute(conn, fmt::format("UPDATE \"{}\" SET \"{}\" = ?1", rule->table, rule->column), value));
    ASSERT_NE(find_foreign_value(conn).value(), std::nullopt);

    const auto brought = bring_inside(conn);
    ASSERT_TRUE(brought) << brought.error();

    EXPECT_EQ(find_foreign_value(conn).value(), std::nullopt);
  }
}

// What the report's rows become: the nearest value the rules allow, the
// menu's texts as its entry rule takes them, a word the column knows.
TEST(StoredValues, OldRowsTakeTheNearestValueTheirRulesAllow) {
  auto conn = migrated();
  testing_support::PastTheRules past(conn);
  ASSERT_TRUE(conn.exec(
      "DELETE FROM items; DELETE FROM categories; DELETE FROM orders;"
      "INSERT INTO categories (id, name) VALUES (7, printf('%.*c', 61, 'C')), (8, char(8203));"
      "INSERT INTO items (id, category_id, name, short_code, price, hsn) VALUES "
      "  (3, 7, 'Misal' || char(9) || 'Pav', 'ABCDEFGHIJKLMN', -500, '2106.90.99.0000'), "
      "  (4, 7, char(8203, 160), '', 150000000.4, '');"
      "INSERT INTO orders (id, order_type, status, pax, packing_charge, note, discount_type) VALUES "
      "  (12, 'staff_meal', 'zombie', -1, 1152921504606846976, printf('%.*c', 1000000, 'n'), 'rupees');"
      "INSERT INTO order_items (order_id, name, price, tax_rate, qty, addons) VALUES "
      "  (12, 'Chai', -5000000, 5, 100000000000000, 'Extra Cheese');"
      "INSERT INTO kots (order_id, kot_no, status) VALUES (12, 1, 'eaten');"
      "INSERT INTO payments (order_id, mode, amount) VALUES (12, 'wallet', -100000);"
      "INSERT INTO reservations (customer_name, pax, reserved_for, status) VALUES ('Asha', -2, '2026-03-01', 'late');"
      "INSERT INTO printers (name, host, port) VALUES ('Kitchen', '192.168.1.50', -1);"
      "INSERT INTO stock_items (name, min_qty) VALUES ('Onion', 1e300);"
      "INSERT INTO expenses (amount, user_id) VALUES (5000, -5);"
      "INSERT INTO users (name, pin_hash, role, permissions) VALUES ('Ravi', 'x', 'waiter', '{oops');"));

  const auto brought = bring_inside(conn);
  ASSERT_TRUE(brought) << brought.error();

  const auto row = [&](std::string_view sql) { return db::query_text(conn, sql).value_or("(no row)"); };
  EXPECT_EQ(row("SELECT group_concat(length(name) || ':' || name, ' ') FROM categories"),
            fmt::format("60:{} 10:Category 8", std::string(60, 'C')));
  EXPECT_EQ(row("SELECT group_concat(name || '|' || short_code || '|' || price || '|' || hsn, ' / ') FROM items"),
            "Misal Pav|ABCDEFGHIJKL|0|2106.90.99.0 / Item 4||100000000|");
  EXPECT_EQ(row("SELECT order_type || '|' || status || '|' || pax || '|' || packing_charge || '|' || length(note) || "
                "'|' || discount_type FROM orders"),
            "takeaway|cancelled|0|1000000000|500|flat");
  EXPECT_EQ(row("SELECT price || '|' || qty || '|' || addons FROM order_items"), "0|9999|[]");
  EXPECT_EQ(row("SELECT status FROM kots"), "served");
  EXPECT_EQ(row("SELECT mode || '|' || amount FROM payments"), "other|0");
  EXPECT_EQ(row("SELECT pax || '|' || status FROM reservations"), "0|cancelled");
  EXPECT_EQ(row("SELECT port || '' FROM printers"), "0");
  EXPECT_EQ(row("SELECT (min_qty = 9007199254740991) || '' FROM stock_items"), "1");
  EXPECT_EQ(row("SELECT quote(user_id) FROM expenses"), "NULL");
  EXPECT_EQ(row("SELECT role || '|' || quote(permissions) FROM users WHERE name = 'Ravi'"), "captain|''");
  EXPECT_EQ(find_foreign_value(conn).value(), std::nullopt);
}

// A bulk writer pays little for the rules on any connection, SQLite's
// defaults too: a trigger that checked a word with IN made SQLite build and
// free a table of the words for every row, and 20,000 orders then took
// seventy times as long as without the triggers.
TEST(StoredValues, TheRulesCostABulkWriterLittleOnAPlainConnection) {
  testing_support::TempDir dir;
  const auto ruled = dir / "lumvaro.db";
  const auto bare = dir / "bare.db";
  testing_support::open_migrated_db(ruled).close();
  testing_support::open_migrated_db(bare).close();
  struct Plain {
    sqlite3* db = nullptr;
    ~Plain() { sqlite3_close(db); }
  };
  Plain with_rules;
  Plain without_rules;
  ASSERT_EQ(sqlite3_open_v2(ruled.c_str(), &with_rules.db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_open_v2(bare.c_str(), &without_rules.db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  const auto run = [](sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in " << sql;
    sqlite3_free(error);
  };
  run(without_rules.db, "DROP TRIGGER stored_rule_orders_insert");
  constexpr const char* kInsertOrders =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
      "INSERT INTO orders (order_type, status, subtotal, total, created_at) "
      "SELECT 'takeaway', 'paid', 10000, 10500, '2025-06-15 12:00:00' FROM n";
  const auto timed = [&](sqlite3* db) {
    run(db, "BEGIN");
    const auto start = std::chrono::steady_clock::now();
    run(db, kInsertOrders);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run(db, "ROLLBACK");
    return took;
  };
  // The quickest of five runs of each, taken in turn: the machine's other
  // work only ever slows a run, and slows both kinds alike.
  double with = std::numeric_limits<double>::infinity();
  double without = std::numeric_limits<double>::infinity();
  for (int i = 0; i < 5; ++i) {
    with = std::min(with, timed(with_rules.db));
    without = std::min(without, timed(without_rules.db));
  }
  // About twice as long; five times leaves room for a busy machine.
  EXPECT_LE(with, 5 * without) << with << " s with the rules, " << without << " s without";
}

// The sentences people read, the bounds in the Indian way of writing them.
TEST(StoredValues, RefusalsNameTheFieldAndItsRule) {
  struct Case {
    std::string_view table;
    std::string_view column;
    std::string want;
  };
  const Case cases[] = {
      {"orders", "pax", "The number of guests must be a whole number from 0 to 9,999."},
      {"orders", "packing_charge", "The packing charge must be a whole number of paise from ₹0 to ₹1,00,00,000."},
      {"orders", "note", "The order note must be text of at most 500 characters."},
      {"orders", "order_type", "The order type must be dine_in, takeaway or delivery."},
      {"kot_items", "qty", "The quantity on a KOT must be a whole number from -9,999 to 9,999."},
      {"order_items", "addons", "The add-ons of a line must be a JSON list of objects of at most 10,000 characters."},
      {"categories", "name",
       "The category name must be 1 to 60 characters, not all of them blank, without tabs, line breaks or other "
       "control characters."},
      {"items", "is_veg", "The veg mark must be 0 or 1."},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(column_rule(c.table, c.column)), c.want);
  EXPECT_EQ(grouped(kLargestExactWhole), "9,00,71,99,25,47,40,991");
  EXPECT_EQ(rupees_text(-12345), "-₹123.45");
}

}  // namespace
}  // namespace core
