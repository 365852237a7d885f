/*
 * Checks the label and the number layout as plain functions, then the numbering itself against a
 * test database. The `Numbering` tests steer the series through the settings and through orders
 * inserted with a number already on them, then read back both the number given and the counter
 * stored. Within a test the steps build on each other, since every numbered order changes the
 * counter and the count used by the next.
 */
#include "orders/bill_no.h"

#include <limits>
#include <optional>

#include "core/settings.h"
#include "orders/order_test_support.h"

namespace orders {
namespace {

using BillNo = order_testing::OrderDb;

// Covers both sides of 1 April and the turn of the century, where a start of 2099 gives "99-00".
// In "20x6-06-01" only the year is unreadable, so 2000 is combined with June and gives "00-01".
TEST(FinancialYear, TheYearRunsFromAprilToMarch) {
  const struct {
    const char* now;
    const char* want;
  } cases[] = {
      {"2026-03-31 23:59:59", "25-26"}, {"2026-04-01 00:00:00", "26-27"},
      {"2027-01-15 10:00:00", "26-27"}, {"2099-06-01 10:00:00", "99-00"},
      {"2100-02-01 10:00:00", "99-00"}, {"20x6-06-01 10:00:00", "00-01"},
      {"2026-xx-01 10:00:00", "25-26"}, {"", "99-00"},
  };
  for (const auto& c : cases) EXPECT_EQ(financial_year_label(c.now), c.want) << c.now;
}

// With a fill of 6, -5 becomes "-00005"; after a year label the fill is 5 and it becomes "-0005".
// The smallest 64-bit value is far longer than the fill and is printed whole.
TEST(BillNoFormat, ZeroFillCountsTheSignAndNeverCuts) {
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  const struct {
    const char* prefix;
    std::optional<std::string_view> label;
    std::int64_t seq;
    const char* want;
  } cases[] = {
      {"LM", std::nullopt, 123, "LM000123"},     {"LM", std::nullopt, 1234567, "LM1234567"},
      {"LM", std::nullopt, -5, "LM-00005"},      {"LM", "26-27", 1, "LM26-27/00001"},
      {"LM", "26-27", 123456, "LM26-27/123456"}, {"LM", "26-27", -5, "LM26-27/-0005"},
      {"", std::nullopt, 42, "000042"},          {"", std::nullopt, kMin, "-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_bill_no(c.prefix, c.label, c.seq), c.want) << c.seq;
}

class Numbering : public BillNo {
 protected:
  // Numbers a fresh running order; answers its bill number.
  std::string number_new_order() { return number_order(add_order("running", std::nullopt, "takeaway")); }
  // Plays the caller's part: takes the lock, opens the transaction and commits. All of it ends
  // with the function, and the number is read back from the order's row.
  std::string number_order(std::int64_t id) {
    auto locked = state().lock();
    auto tx = db::Transaction::begin(locked.db());
    auto done = assign_bill_no(locked.db(), id);
    EXPECT_TRUE(done) << done.error();
    EXPECT_TRUE(tx->commit());
    return db::query_text(locked.db(), "SELECT bill_no FROM orders WHERE id = ?1", id).value_or("?");
  }
  // Takes the date from the same clock as the numbering, so the expected labels hold in whatever
  // year the tests run.
  std::string label() {
    auto locked = state().lock();
    return financial_year_label(core::now_local(locked.db()).value());
  }
  // Puts a number on an order without going through the numbering, so `bill_seq` does not move.
  void add_numbered(std::string_view bill_no) {
    insert("INSERT INTO orders (order_type, bill_no) VALUES ('takeaway', ?1)", bill_no);
  }
};

TEST_F(Numbering, TheContinuousSeriesCountsOnFromWhatIsStored) {
  EXPECT_EQ(number_new_order(), "LM000001");
  EXPECT_EQ(number_new_order(), "LM000002");
  EXPECT_EQ(rows("SELECT value FROM settings WHERE key = 'bill_seq'"), "2");

  // A counter that is not a whole number falls back to the count of numbered orders.
  set_setting("bill_seq", " 7");
  // The blank makes " 7" unreadable as a number; two orders are numbered by now, so the count
  // gives 2 and the next is 3.
  EXPECT_EQ(number_new_order(), "LM000003");
  set_setting("bill_seq", "+1233");
  EXPECT_EQ(number_new_order(), "LM001234");
  // Taken numbers are skipped, and the counter keeps the number given.
  add_numbered("LM001235");
  add_numbered("LM001236");
  EXPECT_EQ(number_new_order(), "LM001237");
  EXPECT_EQ(rows("SELECT value FROM settings WHERE key = 'bill_seq'"), "1237");
  // Longer numbers are never cut; the prefix is used as stored, even empty.
  set_setting("bill_seq", "1234566");
  EXPECT_EQ(number_new_order(), "LM1234567");
  set_setting("bill_prefix", "");
  set_setting("bill_seq", "-5");
  // -5 plus 1 is -4, filled to six characters with the sign included.
  EXPECT_EQ(number_new_order(), "-00004");
}

TEST_F(Numbering, AFreshDatabaseCountsTheNumberedOrders) {
  // These numbers have another prefix and cannot collide; only how many there are matters, so the
  // next is 57 + 1.
  for (int i = 1; i <= 57; ++i) add_numbered(fmt::format("OLD{}", i));
  EXPECT_EQ(number_new_order(), "LM000058");
  EXPECT_EQ(rows("SELECT value FROM settings WHERE key = 'bill_seq'"), "58");
}

TEST_F(Numbering, ACountedCandidateThatIsTakenIsSkipped) {
  // 57 numbered orders, one of them already carrying the 58th number.
  for (int i = 1; i <= 56; ++i) add_numbered(fmt::format("OLD{}", i));
  add_numbered("LM000058");
  // The count of 57 suggests 58, which is taken, so the search moves on to 59.
  EXPECT_EQ(number_new_order(), "LM000059");
  EXPECT_EQ(rows("SELECT value FROM settings WHERE key = 'bill_seq'"), "59");
}

TEST_F(Numbering, ARolledBackCallerGivesTheSameNumberAgain) {
  set_setting("bill_fy_reset", "1");
  const auto id = add_order("running", std::nullopt, "takeaway");
  {
    // Leaving the block drops the transaction first and the lock after it, so the checks below
    // read the state after the rollback.
    auto locked = state().lock();
    auto tx = db::Transaction::begin(locked.db());
    ASSERT_TRUE(assign_bill_no(locked.db(), id));
    // The caller fails after numbering: the transaction is dropped uncommitted.
  }
  EXPECT_EQ(rows(fmt::format("SELECT bill_no IS NULL, billed_at IS NULL FROM orders WHERE id = {}", id)), "1|1");
  // Both counters were first written inside the dropped transaction, so neither key may exist now.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM settings WHERE key IN ('bill_seq', 'bill_fy')"), "0");
  EXPECT_EQ(number_order(id), "LM" + label() + "/00001");
}

TEST_F(Numbering, PerYearSeriesStartsAtOneAndContinuesWithinTheYear) {
  set_setting("bill_fy_reset", "1");
  set_setting("bill_seq", "500");
  const std::string fy = label();
  // No `bill_fy` is stored yet, so the 500 is ignored and the series starts at 1.
  EXPECT_EQ(number_new_order(), "LM" + fy + "/00001");
  EXPECT_EQ(rows("SELECT value FROM settings WHERE key IN ('bill_fy', 'bill_seq') ORDER BY key"), fy + "\n1");
  // Off and on again within the year: the stored label still matches.
  set_setting("bill_fy_reset", "0");
  // Both modes share `bill_seq`: the yearly bill left it at 1, so the continuous series goes on
  // with 2.
  EXPECT_EQ(number_new_order(), "LM000002");
  set_setting("bill_fy_reset", "1");
  add_numbered("LM" + fy + "/00003");
  // The counter stands at 2 and the label still matches, so 3 is tried, found taken, and 4 is
  // given.
  EXPECT_EQ(number_new_order(), "LM" + fy + "/00004");
  // Another year's label in `bill_fy` starts a new series at 1, skipping
  // the numbers that are already on bills.
  set_setting("bill_fy", "01-02");
  // The restart tries 1, which the first bill of this test holds. LM000002 has a different layout
  // and does not block 2.
  EXPECT_EQ(number_new_order(), "LM" + fy + "/00002");
}

TEST_F(Numbering, ANumberedOrderKeepsItsNumber) {
  const auto id = add_order("printed", std::nullopt, "takeaway");
  exec(fmt::format("UPDATE orders SET bill_no = 'X1', billed_at = '2025-01-01 10:00:00' WHERE id = {}", id));
  set_setting("bill_seq", "9");
  auto locked = state().lock();
  ASSERT_TRUE(assign_bill_no(locked.db(), id));
  EXPECT_EQ(db::query_text(locked.db(), "SELECT bill_no || ' ' || billed_at FROM orders WHERE id = ?1", id).value(),
            "X1 2025-01-01 10:00:00");
  // An order that already has a number returns before the counter is read, so it stays at 9.
  EXPECT_EQ(core::get_setting(locked.db(), "bill_seq"), "9");
  EXPECT_EQ(assign_bill_no(locked.db(), 9999).error().text, "Order 9999 was not found.");
}

}  // namespace
}  // namespace orders
