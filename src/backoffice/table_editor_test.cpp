/*
 * Checks the table editor at two levels: direct calls to its conversion, table lookup and value
 * check, and the crud commands called by name on a migrated database. The fixture's helpers build
 * the command arguments and hand back the answer as text, in which a refusal starts with "error:
 * ". Tests then read the tables with plain SQL, so they compare what was stored as well as what
 * was answered. Many run a list of cases in a loop, and in some of them a case relies on rows left
 * by the steps before it.
 */
#include "backoffice/table_editor.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "backoffice/test_db.h"

namespace backoffice {
namespace {

using nlohmann::json;

// An integer stays a 64-bit integer as long as it fits: 9223372036854775807 is bound as one, and
// the next number up becomes a real. A number written with a fraction or exponent stays real even
// when whole, as 2.0 does, and the string "5" stays text. Lists and objects become compact JSON
// text with object keys in sorted order, because nlohmann::json keeps them sorted.
TEST(CrudValue, JsonValuesAsTheyAreBound) {
  struct Case {
    json value;
    db::Value want;
  } cases[] = {
      {nullptr, nullptr},
      {true, std::int64_t{1}},
      {false, std::int64_t{0}},
      {5, std::int64_t{5}},
      {-5, std::int64_t{-5}},
      {json::parse("9223372036854775807"), std::int64_t{9223372036854775807}},
      {json::parse("9223372036854775808"), 9223372036854775808.0},
      {json::parse("1.5"), 1.5},
      {json::parse("2.0"), 2.0},
      {json::parse("1e2"), 100.0},
      {"5", std::string("5")},
      {json::parse(R"([1, "a", null])"), std::string(R"([1,"a",null])")},
      {json::parse(R"({"b": 1, "a": [true]})"), std::string(R"({"a":[true],"b":1})")},
  };
  for (const auto& c : cases) EXPECT_EQ(crud_value(c.value), c.want) << c.value.dump();
}

// Lookup neither folds case nor trims: "Addons" and "addons " are both unknown. A table that
// exists but is not offered to the editor, such as users, gets the same answer as a name that
// means nothing.
TEST(CrudTableSpec, NamesMatchExactly) {
  // The same ten names are written out again in the two tests that compare descriptions with the
  // database, so a table added to the editor has to be added in all three places to be covered.
  for (const char* name : {"addon_groups", "addons", "coupons", "expenses", "cash_moves", "reservations", "stock_items",
                           "vendors", "printers", "customers"}) {
    const auto spec = crud_table_description(name);
    // The loop stops here on a failed lookup, because the next line dereferences the result.
    ASSERT_TRUE(spec) << name;
    EXPECT_EQ((*spec)->name, name);
  }
  for (const char* name : {"Addons", "ADDONS", "addons ", "users", "settings", "addons; DROP TABLE orders", ""}) {
    EXPECT_EQ(crud_table_description(name).error().text, fmt::format("Unknown table {}", name));
  }
}

// Runs the crud commands as the page would and keeps their answers as text. Each test gets its own
// fixture object, but the steps within one test share a database.
class TableEditorTest : public test::CommandsDb {
 protected:
  // Answers the row's id as digits, or the refusal. Tests that need the id as a number pass the
  // answer to std::stoll, which throws on a refusal and so fails the test at that point.
  std::string save(std::string_view table, const json& row) {
    return call("crud_save", {{"table", table}, {"row", row}});
  }
  // Sends no userId, so a deletion made through this helper is logged without a user. Tests that
  // need one call crud_delete themselves. A successful delete answers "null".
  std::string remove(std::string_view table, std::int64_t id) {
    return call("crud_delete", {{"table", table}, {"id", id}});
  }
  // A null bound is left out of the arguments altogether, so the command sees a missing from or to
  // and not an explicit null.
  json list(std::string_view table, const json& from = nullptr, const json& to = nullptr) {
    json args = {{"table", table}};
    if (!from.is_null()) args["from"] = from;
    if (!to.is_null()) args["to"] = to;
    return call_json("crud_list", args);
  }
  // Keeps the order of the answer, so comparing the result with a list of ids checks the sorting
  // as well as the filter.
  std::vector<std::int64_t> ids(const json& rows) {
    std::vector<std::int64_t> out;
    for (const auto& row : rows) out.push_back(row["id"].get<std::int64_t>());
    return out;
  }
};

// A list answers every column of its table, as stored.
TEST_F(TableEditorTest, ListsNameEveryColumnOfTheirTable) {
  for (const char* name : {"addon_groups", "addons", "coupons", "expenses", "cash_moves", "reservations", "stock_items",
                           "vendors", "printers", "customers"}) {
    const auto table = crud_table_description(name);
    ASSERT_TRUE(table) << name;
    // cid is a column's position in its table, so the names are joined in declared order with the
    // separator the description uses. The comparison is on the whole string: a column that is
    // added, renamed or moved in the database fails here until the description's list follows.
    const std::string stored = rows(fmt::format(
        "SELECT group_concat(name, ', ') FROM (SELECT name FROM pragma_table_info('{}') ORDER BY cid)", name));
    EXPECT_EQ((*table)->listed, stored) << name;
  }
}

// A row is changed only when its id is a JSON integer that fits 64 bits. The string "5", the real
// 5.0 and true all insert a new row, while an integer that names no row is refused and does not
// fall back to inserting.
TEST_F(TableEditorTest, AnIntegerIdUpdatesAnythingElseInserts) {
  exec("INSERT INTO vendors (id, name) VALUES (5, 'Five')");
  const std::string big = "9223372036854775808";
  struct Case {
    const char* what;
    json id;
    std::string want;  // the answer; "new" for the next inserted id
  } cases[] = {
      {"integer", 5, "5"},
      {"string of digits", "5", "new"},
      {"fraction", 1.5, "new"},
      {"integer-valued real", json::parse("5.0"), "new"},
      {"beyond 64 bits", json::parse(big), "new"},
      {"boolean", true, "new"},
      {"null", nullptr, "new"},
      {"no such row", 999, "error: Nothing to change: that row no longer exists."},
  };
  for (const auto& c : cases) {
    // Read again for each case because an inserting case raises it. The integer case changes row 5
    // and leaves the maximum at 5, so the string case after it expects 6, the fraction 7, and so
    // on up to 11.
    const auto before = number("SELECT COALESCE(MAX(id),0) FROM vendors");
    const auto got = save("vendors", {{"id", c.id}, {"name", c.what}});
    EXPECT_EQ(got, c.want == "new" ? std::to_string(before + 1) : c.want) << c.what;
  }
  EXPECT_EQ(text("SELECT name FROM vendors WHERE id = 5"), "integer");
  // One row set up by hand plus the six cases that insert; the integer case changed an existing
  // row and the missing id added nothing.
  EXPECT_EQ(number("SELECT COUNT(*) FROM vendors"), 7);
  EXPECT_EQ(number("SELECT COUNT(*) FROM vendors WHERE id = 999"), 0);
  // An id alone leaves no column to write, even though row 5 exists.
  EXPECT_EQ(save("vendors", {{"id", 5}}), "error: Nothing to save.");
  // Row keys are the camelCase names, so min_select, the column's stored name, is not recognised,
  // and neither is name_. Unknown keys are passed over without an error of their own; the refusal
  // comes because nothing is left to write.
  EXPECT_EQ(save("addon_groups", {{"min_select", 1}, {"name_", "x"}}), "error: Nothing to save.");
}

// Money already counted in a day's drawer may not change without a trace.
TEST_F(TableEditorTest, ChangingOrDeletingAnExpenseOrCashMoveIsAudited) {
  exec(
      "INSERT INTO expenses (id, date, category, amount, mode, note) VALUES (7, '2026-03-02', 'Gas', 120050, 'cash', "
      "'2 cylinders')");
  exec(
      "INSERT INTO cash_moves (id, date, kind, amount, reason, note) VALUES (4, '2026-03-02', 'out', 5000, 'Milk', "
      "'')");
  exec("INSERT INTO vendors (id, name) VALUES (3, 'Dairy')");
  // Puts "-" in place of a null user or approver, so an entry without one shows in the compared
  // text. Columns are joined by "|" and entries by line breaks, oldest first.
  const auto audit = [&] {
    return rows(
        "SELECT action, amount, detail, IFNULL(user_id, '-'), IFNULL(approved_by, '-') FROM audit_log ORDER BY id");
  };
  // Adding a row, or changing a table that holds no money, leaves no entry.
  EXPECT_EQ(save("expenses", {{"date", "2026-03-02"}, {"category", "Rent"}, {"amount", 100}, {"userId", 1}}), "8");
  EXPECT_EQ(save("vendors", {{"id", 3}, {"name", "Dairy Co"}}), "3");
  EXPECT_EQ(remove("vendors", 3), "null");
  EXPECT_EQ(audit(), "");

  // For a save the user travels inside the row as userId, next to the columns; crud_delete takes
  // it as an argument of its own.
  EXPECT_EQ(save("expenses", {{"id", 7}, {"amount", 90000}, {"userId", 1}}), "7");
  EXPECT_EQ(save("cash_moves", {{"id", 4}, {"note", "morning"}, {"userId", 1}}), "4");
  EXPECT_EQ(call("crud_delete", {{"table", "expenses"}, {"id", 7}, {"userId", 1}}), "null");
  EXPECT_EQ(remove("cash_moves", 4), "null");
  // An id that names no row is refused and records nothing.
  EXPECT_EQ(remove("cash_moves", 99), "error: Nothing to change: that row no longer exists.");
  EXPECT_EQ(save("expenses", {{"id", 98}, {"amount", 1}}), "error: Nothing to change: that row no longer exists.");
  // The amount column of an edit holds the value before the change: 120050 for the expense, though
  // the row then holds 90000, and the new figure appears after the arrow in the detail. The later
  // delete records 90000, the amount at that time. The last entry has no user because the helper
  // sent none.
  EXPECT_EQ(
      audit(),
      "expense_edit|120050|2026-03-02 · Gas · cash · 2 cylinders · 1200.50 → "
      "2026-03-02 · Gas · cash · 2 cylinders · 900.00|1|1\n"
      "cash_move_edit|5000|2026-03-02 · pay out · Milk · 50.00 → 2026-03-02 · pay out · Milk · morning · 50.00|1|1\n"
      "expense_delete|90000|2026-03-02 · Gas · cash · 2 cylinders · 900.00|1|1\n"
      "cash_move_delete|5000|2026-03-02 · pay out · Milk · morning · 50.00|-|-");

  // A change the database refuses is rolled back with its entry.
  EXPECT_EQ(save("expenses", {{"id", 8}, {"amount", nullptr}}), "error: NOT NULL constraint failed: expenses.amount");
  // Still the two edits and two deletes from above; the refused change to row 8 added nothing.
  EXPECT_EQ(number("SELECT COUNT(*) FROM audit_log"), 4);
  // Row 8 is the expense saved at the start of this test, still with its first amount.
  EXPECT_EQ(number("SELECT amount FROM expenses WHERE id = 8"), 100);
}

// A pay in or out is in the audit log from the moment the drawer's cash
// changes: its entry is written with the move, or the move is not stored.
TEST_F(TableEditorTest, AddingACashMoveWritesItsAuditEntryWithIt) {
  // The detail joins reason and note with a dot and leaves out whichever is empty: "Change" and
  // "from owner" give both, an empty note gives "Vendor payment" alone, and an empty reason gives
  // "milk" alone. The user sent with the row is logged as user and approver.
  struct Case {
    json row;
    const char* want;        // the stored move's id, or the refusal
    const char* want_audit;  // action|amount|detail|user|approver, or empty
    bool audit_fails = false;
  } cases[] = {
      {{{"kind", "in"}, {"amount", 50000}, {"reason", "Change"}, {"note", "from owner"}, {"userId", 1}},
       "1",
       "pay_in|50000|Change · from owner|1|1"},
      {{{"kind", "out"}, {"amount", 12050}, {"reason", "Vendor payment"}, {"note", ""}, {"userId", 1}},
       "1",
       "pay_out|12050|Vendor payment|1|1"},
      {{{"kind", "out"}, {"amount", 300}, {"reason", ""}, {"note", "milk"}}, "1", "pay_out|300|milk|-|-"},
      {{{"kind", "out"}, {"amount", 0}, {"reason", "Change"}, {"userId", 1}},
       "error: \"amount\" must be from ₹0.01 to ₹1,00,00,000.",
       ""},
      {{{"kind", "in"}, {"amount", 50000}, {"reason", "Change"}, {"userId", 1}}, "error: disk full", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row.dump());
    // Each case starts with no trigger, no entries and no moves, so the counts and the log below
    // belong to that case alone.
    exec("DROP TRIGGER IF EXISTS temp.audit_refuses; DELETE FROM audit_log; DELETE FROM cash_moves");
    // SQLite remembers the highest AUTOINCREMENT id in sqlite_sequence even after the rows are
    // deleted. Removing the entry makes the next move number 1 again, which the expected answers
    // rely on.
    exec("DELETE FROM sqlite_sequence WHERE name = 'cash_moves'");
    if (c.audit_fails) {
      // Makes the write to the audit log fail while the move itself is valid, to show that the
      // move is not kept without its entry.
      exec("CREATE TEMP TRIGGER audit_refuses BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }
    EXPECT_EQ(save("cash_moves", c.row), c.want);
    EXPECT_EQ(rows("SELECT action, amount, detail, IFNULL(user_id, '-'), IFNULL(approved_by, '-') FROM audit_log"),
              c.want_audit);
    // A refused case must leave no move behind, and an accepted one exactly one.
    EXPECT_EQ(number("SELECT COUNT(*) FROM cash_moves"), std::string_view(c.want).starts_with("error") ? 0 : 1);
  }
}

TEST_F(TableEditorTest, ValuesAreStoredThroughTheConversion) {
  // The group comes with the migrated database; looking it up by name keeps the test independent
  // of its id.
  const auto group = number("SELECT id FROM addon_groups WHERE name = 'Extras'");
  const auto addon = save("addons", {{"groupId", group}, {"name", "Jain"}, {"available", true}, {"price", 0}});
  EXPECT_EQ(number("SELECT available FROM addons WHERE id = " + addon), 1);
  // Sends the id and one column, so this also goes through the path that changes part of a row.
  save("addons", {{"id", std::stoll(addon)}, {"available", false}});
  EXPECT_EQ(number("SELECT available FROM addons WHERE id = " + addon), 0);

  const auto coupon = save("coupons", {{"code", "HAPPY"}, {"days", "1,2,7"}, {"value", 10}, {"minBill", 50000}});
  EXPECT_EQ(text("SELECT days FROM coupons WHERE id = " + coupon), "1,2,7");
  // The coupon was sent without a kind and is stored as percent. Its value was sent as the integer
  // 10 and reads back as real, because a REAL column converts integers on storing.
  EXPECT_EQ(text("SELECT kind || '/' || typeof(value) FROM coupons WHERE id = " + coupon), "percent/real");

  // Only the amount: the table's defaults fill the rest.
  const auto expense = save("expenses", {{"amount", 25000}});
  // The four comparisons are joined with AND, so the query gives 1 only when all of them hold.
  EXPECT_EQ(number("SELECT date = date('now','localtime') AND category = 'Other' AND mode = 'cash' AND note = '' "
                   "FROM expenses WHERE id = " +
                   expense),
            1);
  // The quantity of a stock item is not the editor's to write.
  const auto stock = save("stock_items", {{"name", "Rice"}, {"qty", 50}, {"minQty", 2.5}});
  // The 50 sent for qty is dropped without an error and the quantity stays 0.0, while minQty from
  // the same row is stored.
  EXPECT_EQ(text("SELECT qty || '/' || min_qty || '/' || unit FROM stock_items WHERE id = " + stock), "0.0/2.5/kg");
}

TEST_F(TableEditorTest, DatabaseErrorsAndTheirSentences) {
  const auto first = save("customers", {{"phone", "98000"}, {"name", "Asha"}});
  const auto second = save("customers", {{"phone", "98001"}, {"name", "Ravi"}});
  EXPECT_EQ(save("customers", {{"phone", "98000"}, {"name", "Copy"}}), "error: This already exists.");
  // The same clash of phone numbers reads differently on a change: adding a duplicate gives the
  // editor's own sentence, changing a row into one gives the database's message.
  EXPECT_EQ(save("customers", {{"id", std::stoll(second)}, {"phone", "98000"}}),
            "error: UNIQUE constraint failed: customers.phone");
  EXPECT_EQ(save("addons", {{"name", "Orphan"}}), "error: NOT NULL constraint failed: addons.group_id");
  // The group id is present this time, so the missing group is what fails, unlike the NOT NULL
  // refusal before it.
  EXPECT_EQ(save("addons", {{"groupId", 999}, {"name", "Orphan"}}), "error: FOREIGN KEY constraint failed");
  EXPECT_EQ(save("customers", {{"id", std::stoll(first)}, {"phone", nullptr}}),
            "error: NOT NULL constraint failed: customers.phone");
  // Asha and Ravi remain; none of the refused saves added a customer.
  EXPECT_EQ(number("SELECT COUNT(*) FROM customers"), 2);

  // A purchased stock item is still in use; one used only by recipes and
  // moves goes with them.
  const auto bought = insert("INSERT INTO stock_items (name) VALUES ('Oil')");
  // This item gets a recipe and a stock move below but no purchase, which is what lets its delete
  // succeed.
  const auto used = insert("INSERT INTO stock_items (name) VALUES ('Salt')");
  const auto purchase = insert("INSERT INTO purchases (total) VALUES (1000)");
  exec(fmt::format("INSERT INTO purchase_items (purchase_id, stock_item_id, qty, rate) VALUES ({}, {}, 1, 1000)",
                   purchase, bought));
  exec(fmt::format(
      "INSERT INTO recipes (item_id, stock_item_id, qty) SELECT id, {}, 0.01 FROM items ORDER BY id LIMIT 1", used));
  exec(fmt::format("INSERT INTO stock_moves (stock_item_id, qty, reason) VALUES ({}, 5, 'adjust')", used));
  EXPECT_EQ(remove("stock_items", bought), "error: It is still in use.");
  EXPECT_EQ(remove("stock_items", used), "null");
  // The item left is the purchased one, whose delete was refused.
  EXPECT_EQ(number("SELECT COUNT(*) FROM stock_items"), 1);
  EXPECT_EQ(number("SELECT COUNT(*) FROM recipes") + number("SELECT COUNT(*) FROM stock_moves"), 0);
  EXPECT_EQ(remove("stock_items", 999), "error: Nothing to change: that row no longer exists.");
}

// Amount takes 1 to 1,000,000,000 paise and Paise takes 0 to the same top, which is one crore
// rupees. Both refuse a real even when it is whole, such as 12.0, and a number sent as text. Dates
// must exist in the calendar as well as fit the pattern: 2024-02-29 passes in a leap year and
// 2025-02-29 does not. Flag takes true, false, 0 or 1, but not 2.
TEST(CrudColumn, EachKindTakesOnlyItsValues) {
  using K = ColumnKind;
  struct Case {
    ColumnKind kind;
    json value;
    bool accepted;
  } cases[] = {
      {K::Paise, 1250, true},
      {K::Paise, 0, true},
      {K::Paise, -300, false},
      {K::Paise, 1'000'000'000, true},
      {K::Paise, 1'000'000'001, false},
      {K::Amount, 1, true},
      {K::Amount, 1'000'000'000, true},
      {K::Amount, 0, false},
      {K::Amount, -10'000'000, false},
      {K::Amount, 1'000'000'001, false},
      {K::Amount, json::parse("9223372036854775807"), false},
      {K::Amount, json::parse("-9223372036854775808"), false},
      {K::Amount, json::parse("12.5"), false},
      {K::Paise, json::parse("12.5"), false},
      {K::Paise, json::parse("12.0"), false},
      {K::Paise, json::parse("9223372036854775808"), false},
      {K::Paise, "1250", false},
      {K::Paise, true, false},
      {K::Whole, 4, true},
      {K::Whole, json::parse("4.5"), false},
      {K::Whole, json::array({4}), false},
      {K::Number, json::parse("2.5"), true},
      {K::Number, 3, true},
      {K::Number, "2.5", false},
      {K::Text, "Gas", true},
      {K::Text, "", true},
      {K::Text, 5, false},
      {K::Text, json::array({1, 2, 7}), false},
      {K::Text, json::object({{"a", 1}}), false},
      {K::TextOrList, "1,2,7", true},
      {K::TextOrList, json::array({1, 2, 7}), true},
      {K::TextOrList, json::object({{"a", 1}}), true},
      {K::TextOrList, 5, false},
      {K::TextOrList, true, false},
      {K::Date, "2026-03-02", true},
      {K::Date, "2024-02-29", true},
      {K::Date, "2025-02-29", false},
      {K::Date, "2026-13-01", false},
      {K::Date, "2026-3-2", false},
      {K::Date, "2026-03-02 10:00", false},
      {K::Date, "", false},
      {K::Date, 20260302, false},
      {K::DateOrEmpty, "", true},
      {K::DateOrEmpty, "2026-03-02", true},
      {K::DateOrEmpty, "soon", false},
      {K::DateTime, "2026-03-02 20:30", true},
      {K::DateTime, "2026-03-02 24:00", false},
      {K::DateTime, "2026-03-02T20:30", false},
      {K::DateTime, "2026-03-02", false},
      {K::Flag, true, true},
      {K::Flag, 0, true},
      {K::Flag, 1, true},
      {K::Flag, 2, false},
      {K::Flag, "1", false},
      // Null is the database's to refuse where the column may not be empty.
      {K::Paise, nullptr, true},
      {K::Date, nullptr, true},
  };
  // A column of each kind, whose rule takes what the kind takes.
  const auto column_of = [](ColumnKind kind) -> std::pair<std::string_view, CrudColumn> {
    // The check is given the table and column as well as the kind, so every kind is tried on a
    // real column that carries it.
    switch (kind) {
      case K::Amount: return {"expenses", {"amount", kind}};
      case K::Paise: return {"coupons", {"min_bill", kind}};
      case K::Whole: return {"addon_groups", {"min_select", kind}};
      case K::Number: return {"stock_items", {"min_qty", kind}};
      case K::Text: return {"expenses", {"category", kind}};
      case K::TextOrList: return {"coupons", {"days", kind}};
      case K::Date: return {"expenses", {"date", kind}};
      case K::DateOrEmpty: return {"coupons", {"valid_to", kind}};
      case K::DateTime: return {"reservations", {"reserved_for", kind}};
      case K::Flag: return {"coupons", {"active", kind}};
    }
    // A kind without a case above would end here with empty names, so a new kind needs its own
    // line in the switch.
    return {};
  };
  for (const auto& c : cases) {
    const auto [table, column] = column_of(c.kind);
    const auto checked = check_crud_value(table, column, c.value);
    EXPECT_EQ(checked.has_value(), c.accepted) << static_cast<int>(c.kind) << " " << c.value.dump();
  }
  // Messages name the column by its camelCase key, so min_bill appears as "minBill". A fraction is
  // reported as not being whole paise, and the range message is kept for whole numbers outside the
  // bounds.
  EXPECT_EQ(check_crud_value("coupons", {"min_bill", K::Paise}, json::parse("12.5")).error().text,
            "\"minBill\" must be a whole number of paise.");
  EXPECT_EQ(check_crud_value("coupons", {"valid_to", K::DateOrEmpty}, "soon").error().text,
            "\"validTo\" must be a date (YYYY-MM-DD) or empty.");
  // Zero is below the least Amount of one paisa, while a Paise column takes zero and starts
  // refusing at -1, as the next check shows.
  EXPECT_EQ(check_crud_value("expenses", {"amount", K::Amount}, 0).error().text,
            "\"amount\" must be from ₹0.01 to ₹1,00,00,000.");
  EXPECT_EQ(check_crud_value("coupons", {"min_bill", K::Paise}, -1).error().text,
            "\"minBill\" must be from ₹0 to ₹1,00,00,000.");
  EXPECT_EQ(check_crud_value("coupons", {"days", K::TextOrList}, 5).error().text, "\"days\" must be text or a list.");
}

// Each column's kind agrees with what the table stores: whole numbers in
// INTEGER columns, any number in REAL ones, texts and dates in TEXT ones.
TEST_F(TableEditorTest, EachColumnKindMatchesItsStoredType) {
  for (const char* name : {"addon_groups", "addons", "coupons", "expenses", "cash_moves", "reservations", "stock_items",
                           "vendors", "printers", "customers"}) {
    const auto table = crud_table_description(name);
    ASSERT_TRUE(table) << name;
    for (const auto& column : (*table)->columns) {
      // Reads the declared type from the schema, not the type of a stored value, so the test needs
      // no rows.
      const std::string stored =
          text(fmt::format("SELECT type FROM pragma_table_info('{}') WHERE name = '{}'", name, column.name));
      // TEXT stands for every kind not named in the branches below: texts, lists, dates and times.
      // A new numeric kind has to be added to one of the branches or it is expected to be TEXT.
      const char* want = "TEXT";
      if (column.kind == ColumnKind::Amount || column.kind == ColumnKind::Paise || column.kind == ColumnKind::Whole ||
          column.kind == ColumnKind::Flag) {
        want = "INTEGER";
      } else if (column.kind == ColumnKind::Number) {
        want = "REAL";
      }
      EXPECT_EQ(stored, want) << name << "." << column.name;
    }
  }
}

// A real where whole paise belong made the day's summary and the sales report
// fail on every later read; it is refused before it is stored.
TEST_F(TableEditorTest, AValueOfAnotherKindIsRefusedNamingItsColumn) {
  // Runs the query anew on each call, so the count taken before can be compared with the one after
  // the refusals.
  const auto count = [&] { return number("SELECT COUNT(*) FROM expenses"); };
  const auto before = count();
  EXPECT_EQ(save("expenses", {{"amount", 12.5}}), "error: \"amount\" must be a whole number of paise.");
  EXPECT_EQ(save("expenses", {{"amount", 1250}, {"date", "yesterday"}}),
            "error: \"date\" must be a date (YYYY-MM-DD).");
  EXPECT_EQ(save("reservations", {{"customerName", "Asha"}, {"reservedFor", "2026-03-02"}}),
            "error: \"reservedFor\" must be a date and time (YYYY-MM-DD HH:MM).");
  EXPECT_EQ(count(), before);
  const auto expense = save("expenses", {{"amount", 1250}, {"date", "2026-03-02"}});
  EXPECT_EQ(save("expenses", {{"id", std::stoll(expense)}, {"amount", 12.5}}),
            "error: \"amount\" must be a whole number of paise.");
  // SQLite would keep 12.5 as a real even in an INTEGER column, so the stored type is checked
  // along with the number. The refused change left both as they were.
  EXPECT_EQ(text("SELECT typeof(amount) || ' ' || amount FROM expenses WHERE id = " + expense), "integer 1250");
}

// Money through the editor is whole paise, at most one crore a row, and at
// least a paisa where it changed hands: a negative pay-out put cash back in
// the drawer, and two rows of the largest number overflowed the day's sums.
TEST_F(TableEditorTest, MoneyStaysWithinOneCroreARow) {
  const auto group = number("SELECT id FROM addon_groups WHERE name = 'Extras'");
  // Takes the full contents of the five tables the cases write to as one text. The comparison
  // after the loop joins them in the same order, so any stored or altered row shows up.
  const std::string before = rows("SELECT * FROM expenses") + rows("SELECT * FROM cash_moves") +
                             rows("SELECT * FROM coupons") + rows("SELECT * FROM stock_items") +
                             rows("SELECT * FROM addons");
  // One crore rupees in paise: 1,00,00,000 times 100. The next constant is one paisa over it, and
  // the third is the largest signed 64-bit integer.
  const json most = 1'000'000'000;
  const json past_most = 1'000'000'001;
  const json largest = json::parse("9223372036854775807");
  struct Case {
    const char* table;
    json row;
    const char* want;
  } cases[] = {
      {"expenses", {{"amount", -10'000'000}}, "error: \"amount\" must be from ₹0.01 to ₹1,00,00,000."},
      {"expenses", {{"amount", 0}}, "error: \"amount\" must be from ₹0.01 to ₹1,00,00,000."},
      {"expenses", {{"amount", largest}}, "error: \"amount\" must be from ₹0.01 to ₹1,00,00,000."},
      {"expenses", {{"amount", past_most}}, "error: \"amount\" must be from ₹0.01 to ₹1,00,00,000."},
      {"cash_moves",
       {{"kind", "out"}, {"amount", -5'000'000}},
       "error: \"amount\" must be from ₹0.01 to ₹1,00,00,000."},
      {"cash_moves", {{"kind", "in"}, {"amount", largest}}, "error: \"amount\" must be from ₹0.01 to ₹1,00,00,000."},
      {"coupons", {{"code", "BIG"}, {"minBill", -100}}, "error: \"minBill\" must be from ₹0 to ₹1,00,00,000."},
      {"coupons", {{"code", "BIG"}, {"minBill", past_most}}, "error: \"minBill\" must be from ₹0 to ₹1,00,00,000."},
      {"stock_items", {{"name", "Saffron"}, {"cost", -1}}, "error: \"cost\" must be from ₹0 to ₹1,00,00,000."},
      {"stock_items", {{"name", "Saffron"}, {"cost", largest}}, "error: \"cost\" must be from ₹0 to ₹1,00,00,000."},
      {"addons",
       {{"groupId", group}, {"name", "Gold leaf"}, {"price", largest}},
       "error: The add-on price must be from ₹0 to ₹10,00,000."},
  };
  // The add-on case answers with a sentence of its own and a lower top, ₹10,00,000, because
  // add-ons follow the menu's price limit and not the one-crore bound.
  for (const auto& c : cases) EXPECT_EQ(save(c.table, c.row), c.want) << c.table << " " << c.row.dump();
  EXPECT_EQ(rows("SELECT * FROM expenses") + rows("SELECT * FROM cash_moves") + rows("SELECT * FROM coupons") +
                rows("SELECT * FROM stock_items") + rows("SELECT * FROM addons"),
            before);

  // A change is held to the same bounds as a new row.
  const auto expense = std::stoll(save("expenses", {{"date", "2026-03-02"}, {"amount", 1}}));
  EXPECT_EQ(save("expenses", {{"id", expense}, {"amount", -1}}),
            "error: \"amount\" must be from ₹0.01 to ₹1,00,00,000.");
  // The bounds themselves are taken, and the day's sums stay whole.
  EXPECT_EQ(save("expenses", {{"id", expense}, {"amount", most}}), std::to_string(expense));
  // A second expense at the upper bound on the same day, so the summary has to add two of the
  // largest amounts a row may hold.
  save("expenses", {{"date", "2026-03-02"}, {"amount", most}});
  save("cash_moves", {{"date", "2026-03-02"}, {"kind", "out"}, {"amount", most}});
  const json summary = call_json("day_summary", {{"date", "2026-03-02"}});
  // Both expenses were saved without a mode and so count as cash: 1,000,000,000 for the changed
  // row plus 1,000,000,000 for the new one.
  EXPECT_EQ(summary["cashExpenses"], 2'000'000'000);
  EXPECT_EQ(summary["cashOut"], 1'000'000'000);
  // The new id is not known here, so the check is that the answer does not begin as a refusal.
  // substr from position 0 is fine on an answer shorter than six characters.
  EXPECT_NE(save("coupons", {{"code", "FREE"}, {"minBill", 0}}).substr(0, 6), "error:");
  EXPECT_NE(save("stock_items", {{"name", "Salt"}, {"cost", 0}}).substr(0, 6), "error:");
}

// A discount is a percent of the bill or rupees off it, within its own bounds,
// judged on the row as it will be stored.
TEST_F(TableEditorTest, ACouponValueStaysWithinItsKind) {
  // No kind is sent, so this offer is a percent; the one after it names its kind as flat.
  const auto percent = std::stoll(save("coupons", {{"code", "TEN"}, {"value", 10}}));
  const auto flat = std::stoll(save("coupons", {{"code", "FIFTY"}, {"kind", "flat"}, {"value", 50}}));
  // A flat value counts rupees, not paise: 2e7 is two crore and is refused, though as paise it
  // would be well inside the bound. The case changing the percent offer sends just a value, 100.5,
  // so its kind has to come from the stored row.
  struct Case {
    json row;
    const char* want;
  } cases[] = {
      {{{"code", "X"}, {"value", 150}}, "error: \"value\" must be a percent from 0 to 100."},
      {{{"code", "X"}, {"kind", "percent"}, {"value", -5}}, "error: \"value\" must be a percent from 0 to 100."},
      {{{"code", "X"}, {"kind", "flat"}, {"value", -100}}, "error: \"value\" must be from ₹0 to ₹1,00,00,000."},
      {{{"code", "X"}, {"kind", "flat"}, {"value", 2e7}}, "error: \"value\" must be from ₹0 to ₹1,00,00,000."},
      {{{"id", percent}, {"value", 100.5}}, "error: \"value\" must be a percent from 0 to 100."},
      // A flat offer made a percent is judged with the value it then holds.
      {{{"id", flat}, {"value", 500}, {"kind", "percent"}}, "error: \"value\" must be a percent from 0 to 100."},
  };
  // Ordered by id so that the text taken before and after the refusals can be compared directly.
  const std::string before = rows("SELECT * FROM coupons ORDER BY id");
  for (const auto& c : cases) EXPECT_EQ(save("coupons", c.row), c.want) << c.row.dump();
  EXPECT_EQ(rows("SELECT * FROM coupons ORDER BY id"), before);

  // 500 is allowed while the offer is flat. The next step sends the kind alone and is refused,
  // because the stored 500 would then be read as a percent.
  EXPECT_EQ(save("coupons", {{"id", flat}, {"value", 500}}), std::to_string(flat));
  EXPECT_EQ(save("coupons", {{"id", flat}, {"kind", "percent"}}), "error: \"value\" must be a percent from 0 to 100.");
  // The top of the percent range is itself accepted.
  EXPECT_EQ(save("coupons", {{"id", percent}, {"value", 100}}), std::to_string(percent));
  // An offer stored before these bounds can still be switched off.
  exec(fmt::format("UPDATE coupons SET value = 250 WHERE id = {}", percent));
  // This change sends neither kind nor value, so the stored 250, set by plain SQL past the
  // editor's checks, does not block it.
  EXPECT_EQ(save("coupons", {{"id", percent}, {"active", false}}), std::to_string(percent));
  EXPECT_EQ(text(fmt::format("SELECT active || ' ' || value FROM coupons WHERE id = {}", percent)), "0 250.0");
}

// The page sends an offer's days as "1,2,7"; a list of day numbers is kept as
// its JSON text. Only that column takes a list.
TEST_F(TableEditorTest, CouponDaysGivenAsAListAreStoredAsTheirJsonText) {
  const auto coupon = save("coupons", {{"code", "WEEKDAY"}, {"days", json::array({1, 2, 3})}});
  // The list is stored without spaces, and the object saved next has its keys sorted, so b and a
  // sent in that order are stored as a then b.
  EXPECT_EQ(text("SELECT days FROM coupons WHERE id = " + coupon), "[1,2,3]");
  save("coupons", {{"id", std::stoll(coupon)}, {"days", json::parse(R"({"b": 2, "a": 1})")}});
  EXPECT_EQ(text("SELECT days FROM coupons WHERE id = " + coupon), R"({"a":1,"b":2})");
  EXPECT_EQ(save("coupons", {{"code", "X"}, {"days", 5}}), "error: \"days\" must be text or a list.");
  EXPECT_EQ(save("coupons", {{"code", json::array({"X"})}}), "error: \"code\" must be text.");
  EXPECT_EQ(save("vendors", {{"name", json::array({"Dairy"})}}), "error: \"name\" must be text.");
}

// An add-on is written like a size of an item: the same limits on its name
// and price, for whichever of them a row sends.
TEST_F(TableEditorTest, AnAddonFollowsTheMenuRule) {
  const auto group = number("SELECT id FROM addon_groups WHERE name = 'Extras'");
  const auto addon = save("addons", {{"groupId", group}, {"name", "Cheese"}, {"price", 3000}});
  // The number goes into rows as the id to change, while the text form is kept for comparing
  // answers and building queries.
  const auto id = std::stoll(addon);
  EXPECT_EQ(save("addons", {{"groupId", group}, {"name", "Cheese"}, {"price", -50000}}),
            "error: The add-on price must be from ₹0 to ₹10,00,000.");
  // One paisa over the top: ₹10,00,000 is 100,000,000 paise.
  EXPECT_EQ(save("addons", {{"id", id}, {"price", 100000001}}),
            "error: The add-on price must be from ₹0 to ₹10,00,000.");
  // A lone space is one character long and is still refused, so blank text does not count towards
  // the minimum.
  EXPECT_EQ(save("addons", {{"id", id}, {"name", " "}}), "error: The add-on name must be 1 to 120 characters.");
  EXPECT_EQ(save("addons", {{"id", id}, {"name", "Chee\nse"}}),
            "error: The add-on name may not hold tabs, line breaks or other control characters.");
  // Sends neither name nor price, and the save goes through without them.
  EXPECT_EQ(save("addons", {{"id", id}, {"available", false}}), addon);
  // The refused changes of price and name left the first values in place; only the availability
  // moved.
  EXPECT_EQ(text("SELECT name || ' ' || price || ' ' || available FROM addons WHERE id = " + addon), "Cheese 3000 0");
}

TEST_F(TableEditorTest, DeletingAGroupTakesItsAddonsAndLinks) {
  const auto group = number("SELECT id FROM addon_groups WHERE name = 'Extras'");
  // Makes sure there are links to lose; without any, the zero count at the end would prove nothing
  // about them.
  ASSERT_GT(number(fmt::format("SELECT COUNT(*) FROM item_addon_groups WHERE group_id = {}", group)), 0);
  EXPECT_EQ(remove("addon_groups", group), "null");
  // Counts both tables as a whole, which works because the migrated database has no add-ons or
  // links outside this group. Counts cannot be negative, so a sum of zero means both are empty.
  EXPECT_EQ(number("SELECT COUNT(*) FROM addons") + number("SELECT COUNT(*) FROM item_addon_groups"), 0);
}

TEST_F(TableEditorTest, ListsFilterOnTheirDateAndKeepTheirOrder) {
  const auto e1 = insert("INSERT INTO expenses (date, amount) VALUES ('2024-05-02', 100)");
  const auto e2 = insert("INSERT INTO expenses (date, amount) VALUES ('2024-05-01', 200)");
  const auto e3 = insert("INSERT INTO expenses (date, amount) VALUES ('2024-05-02', 300)");
  const auto e4 = insert("INSERT INTO expenses (date, amount) VALUES ('2024-05-09', 400)");
  // Both bounds are included. The newest date comes first, and within 2024-05-02 the later entry
  // comes before the earlier one.
  EXPECT_EQ(ids(list("expenses", "2024-05-01", "2024-05-02")), (std::vector<std::int64_t>{e3, e1, e2}));
  // With no upper bound the expense of 2024-05-09 is included as well.
  EXPECT_EQ(ids(list("expenses", "2024-05-01")), (std::vector<std::int64_t>{e4, e3, e1, e2}));

  const auto r1 = insert("INSERT INTO reservations (customer_name, reserved_for) VALUES ('A', '2024-05-02 21:00')");
  const auto r2 = insert("INSERT INTO reservations (customer_name, reserved_for) VALUES ('B', '2024-05-02 19:30')");
  insert("INSERT INTO reservations (customer_name, reserved_for) VALUES ('C', '2024-05-03 09:00')");
  // The end date covers its whole day: as plain text "2024-05-02 21:00" sorts after "2024-05-02",
  // yet the booking is listed. Reservations run from the earliest time, so 19:30 comes before
  // 21:00 although it was added later.
  EXPECT_EQ(ids(list("reservations", "2024-05-02", "2024-05-02")), (std::vector<std::int64_t>{r2, r1}));

  const auto m1 = insert("INSERT INTO cash_moves (date, kind, amount) VALUES ('2024-05-09', 'in', 1)");
  const auto m2 = insert("INSERT INTO cash_moves (date, kind, amount) VALUES ('2024-05-01', 'out', 2)");
  // The move dated 2024-05-09 comes second, so cash moves are not listed by newest date as
  // expenses are.
  EXPECT_EQ(ids(list("cash_moves")), (std::vector<std::int64_t>{m2, m1}));

  const auto v1 = insert("INSERT INTO vendors (name) VALUES ('Zen Dairy')");
  const auto v2 = insert("INSERT INTO vendors (name) VALUES ('Agro Mart')");
  // Vendors have no date to filter on, so a range far in the future still lists both of them.
  EXPECT_EQ(ids(list("vendors", "2099-01-01", "2099-01-02")), (std::vector<std::int64_t>{v2, v1}));

  // Every column under its camelCase key.
  const auto rows = list("reservations", "2024-05-03", "2024-05-03");
  // Stops the test if the list is empty, since the next check reads its first row.
  ASSERT_EQ(rows.size(), 1u);
  // dump writes keys in sorted order, so the expected text is alphabetical and not in column
  // order. The id is 3 because two reservations were added before it, and pax, status and the
  // empty texts come from the table's defaults.
  EXPECT_EQ(rows[0].dump(),
            R"({"customerName":"C","id":3,"note":"","pax":2,"phone":"","reservedFor":"2024-05-03 09:00",)"
            R"("status":"booked","tableId":null})");
}

TEST_F(TableEditorTest, UnknownTablesAndBadRowsAreRefused) {
  EXPECT_EQ(call("crud_list", {{"table", "Addons"}}), "error: Unknown table Addons");
  EXPECT_EQ(save("ADDONS", {{"name", "x"}}), "error: Unknown table ADDONS");
  // users is a real table but not one the editor offers; the count after this shows the owner is
  // still there.
  EXPECT_EQ(remove("users", 1), "error: Unknown table users");
  EXPECT_EQ(number("SELECT COUNT(*) FROM users"), 1);
  // The row must be a JSON object. A list is refused while the arguments are read, so the message
  // names the argument and the command and no table rule is reached.
  EXPECT_EQ(call("crud_save", {{"table", "vendors"}, {"row", {1, 2}}}),
            "error: invalid args `row` for command `crud_save`: invalid type: sequence, expected a map");
  // The id argument of a delete must be a JSON integer. This differs from a save, where the id
  // sits inside the row and a string of digits there means a new row.
  EXPECT_EQ(call("crud_delete", {{"table", "vendors"}, {"id", "1"}}),
            "error: invalid args `id` for command `crud_delete`: invalid type: string \"1\", expected i64");
}

}  // namespace
}  // namespace backoffice
