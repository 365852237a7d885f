#include "orders/coupon_minimum.h"

#include <functional>
#include <string>
#include <vector>

#include "core/migrate.h"
#include "migrated_db.h"

#include "orders/bill_no.h"
#include "orders/order_test_support.h"
#include "orders/waiter_save.h"

namespace orders {
namespace {

using nlohmann::json;

constexpr std::int64_t kTikka = 26000;  // a dish at 5 % GST; no service charge

class CouponMinimum : public order_testing::OrderDb {
 protected:
  // A dine-in bill at T1 of `qty` dishes with `code` (FEST50: ₹50 off), saved
  // the way the counter saves it. Answers the order's id.
  std::int64_t bill(std::int64_t qty, std::string_view code, std::string_view type = "flat") {
    const json input = {{"orderType", "dine_in"}, {"tableId", t1()},
                        {"discountType", type},   {"discountValue", 50},
                        {"couponCode", code},     {"items", json::array({order_testing::line("Tikka", kTikka, qty)})}};
    const json saved = save(input);
    line_ = saved["items"][0]["id"].get<std::int64_t>();
    return saved["id"].get<std::int64_t>();
  }

  // The counter's save of the bill with its one line at `qty`, the discount as the page holds it.
  std::string counter_save(std::int64_t id, std::int64_t qty, std::string_view note = "") {
    const json stored = json::parse(call("get_order", json{{"id", id}}));
    json item = order_testing::line("Tikka", kTikka, qty);
    item["id"] = line_;
    const json input = {{"id", id},
                        {"orderType", "dine_in"},
                        {"tableId", t1()},
                        {"discountType", stored["discountType"]},
                        {"discountValue", stored["discountValue"]},
                        {"couponCode", stored["couponCode"]},
                        {"note", note},
                        {"items", json::array({item})},
                        {"revision", stored["revision"]}};
    return call("save_order", json{{"input", input}});
  }

  // A waiter's phone sending the bill with its one line at `qty`.
  std::string phone_save(std::int64_t id, std::int64_t qty) {
    OrderInput input;
    input.id = id;
    input.order_type = "dine_in";
    input.table_id = t1();
    OrderItem item;
    item.id = line_;
    item.name = "Tikka";
    item.price = kTikka;
    item.tax_rate = 5;
    item.qty = qty;
    input.items.push_back(item);
    auto locked = state().lock();
    const auto saved = save_waiter_order(locked.db(), input, std::nullopt);
    return saved ? std::string() : "error: " + saved.error().text;
  }

  std::int64_t line() const { return line_; }

 private:
  std::int64_t line_ = 0;
};

// Every way a bill's dishes change, it is printed or settled, against one
// rule: the bill keeps its coupon while its subtotal reaches the coupon's
// minimum (that minimum included), and otherwise goes on without it, never
// refused for it. A manual discount is no coupon and stays.
TEST_F(CouponMinimum, EveryWayTheBillChangesHoldsItToTheCouponsMinimum) {
  using Way = std::function<std::string(std::int64_t order)>;
  struct Case {
    const char* what;
    std::int64_t qty;        // dishes on the bill when the coupon went on
    std::int64_t min_bill;   // the coupon's minimum then
    std::int64_t min_after;  // and when the way is taken
    Way way;
    std::string want;              // the order after: coupon|discount value|subtotal|discount|total|status
    std::string want_answer = "";  // "error: " and the sentence of a refused way
    std::string code = "FEST50";
    std::string type = "flat";
  };
  auto counter = [this](std::int64_t qty) -> Way {
    return [this, qty](std::int64_t id) {
      const std::string answer = counter_save(id, qty);
      return answer.starts_with("error: ") ? answer : std::string();
    };
  };
  auto phone = [this](std::int64_t qty) -> Way { return [this, qty](std::int64_t id) { return phone_save(id, qty); }; };
  auto settle = [this](std::int64_t amount) -> Way {
    return [this, amount](std::int64_t id) {
      const std::string answer = call(
          "settle_order", json{{"orderId", id}, {"payments", json::array({{{"mode", "cash"}, {"amount", amount}}})}});
      return answer.starts_with("error: ") ? answer : std::string();
    };
  };
  const Way split_two = [this](std::int64_t id) {
    const std::string answer =
        call("split_order", json{{"orderId", id}, {"lines", json::array({{{"lineId", line()}, {"qty", 2}}})}});
    return answer.starts_with("error: ") ? answer : std::string();
  };
  const Way print = [this](std::int64_t id) {
    const std::string answer = call("print_bill", json{{"orderId", id}});
    return answer.starts_with("error: ") ? answer : std::string();
  };
  const Way merge_one = [this](std::int64_t id) {
    json other = {{"orderType", "takeaway"}, {"items", json::array({order_testing::line("Tikka", kTikka, 1)})}};
    const std::int64_t from = save(other)["id"].get<std::int64_t>();
    const std::string answer = call("merge_orders", json{{"fromId", from}, {"intoId", id}});
    return answer.starts_with("error: ") ? answer : std::string();
  };
  const Case cases[] = {
      {"the counter takes 3 dishes down to 1", 3, 40000, 40000, counter(1), "|0|26000|0|27300|running"},
      {"the counter takes 3 dishes down to 2, still above", 3, 40000, 40000, counter(2),
       "FEST50|50|52000|5000|49400|running"},
      {"the counter leaves the bill at exactly the minimum", 3, 52000, 52000, counter(2),
       "FEST50|50|52000|5000|49400|running"},
      {"the counter leaves the bill a paisa below", 3, 52001, 52001, counter(2), "|0|52000|0|54600|running"},
      {"a manual discount is no coupon", 3, 40000, 40000, counter(1), "|50|26000|5000|22100|running", "", ""},
      {"a percent coupon comes off as a flat one does", 3, 40000, 40000, counter(1), "|0|26000|0|27300|running", "",
       "FEST50", "percent"},
      {"a code no offer has any more", 3, 40000, 40000, counter(1), "WELCOME|50|26000|5000|22100|running", "",
       "WELCOME"},
      {"a phone takes 3 unsent dishes down to 1", 3, 40000, 40000, phone(1), "|0|26000|0|27300|running"},
      {"two of the three dishes split onto a new bill", 3, 40000, 40000, split_two, "|0|26000|0|27300|running"},
      {"the minimum raised since, then the bill printed", 1, 20000, 40000, print, "|0|26000|0|27300|printed"},
      {"the minimum raised since, then the bill settled", 1, 20000, 40000, settle(27300), "|0|26000|0|27300|paid"},
      {"settled for the total with the coupon: refused, nothing changes", 1, 20000, 40000, settle(22100),
       "FEST50|50|26000|5000|22100|running", "error: Payment 22100 does not match bill total 27300."},
      {"a bill merged in does not reach the raised minimum", 1, 20000, 60000, merge_one, "|0|52000|0|54600|running"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    exec("DELETE FROM payments; DELETE FROM order_items; DELETE FROM kots; DELETE FROM orders; DELETE FROM coupons");
    insert("INSERT INTO coupons (code, kind, value, min_bill) VALUES ('FEST50', ?1, 50, ?2)",
           c.type == "percent" ? "percent" : "flat", c.min_bill);
    const std::int64_t id = bill(c.qty, c.code, c.type);
    exec(fmt::format("UPDATE coupons SET min_bill = {}", c.min_after));
    EXPECT_EQ(c.way(id), c.want_answer);
    EXPECT_EQ(rows("SELECT coupon_code, discount_value, subtotal, discount_amount, total, status FROM orders "
                   "WHERE id = ?1",
                   id),
              c.want);
  }
}

// A bill printed with its coupon is in the guest's hand: the owner raising
// the coupon's minimum afterwards changes nothing of it, printed again or
// settled, until its dishes change; then the coupon is judged afresh. A
// duplicate of an open bill is such paper too: it shows the coupon the bill
// settles with.
TEST_F(CouponMinimum, APrintedBillKeepsItsCouponUntilItsDishesChange) {
  using Way = std::function<std::string(std::int64_t order)>;
  auto answered = [](const std::string& answer) { return answer.starts_with("error: ") ? answer : std::string(); };
  auto command = [this, answered](std::string name, json args) -> Way {
    return [this, answered, name, args](std::int64_t id) mutable {
      args[name == "get_order" ? "id" : "orderId"] = id;
      return answered(call(name, args));
    };
  };
  auto settle = [&](std::int64_t amount) {
    return command("settle_order", json{{"payments", json::array({{{"mode", "cash"}, {"amount", amount}}})}});
  };
  const Way print = command("print_bill", json::object());
  const Way reprint = command("reprint_bill", json::object());
  auto raise_minimum = [this](std::int64_t min_bill) -> Way {
    return [this, min_bill](std::int64_t) {
      exec(fmt::format("UPDATE coupons SET min_bill = {}", min_bill));
      return std::string();
    };
  };
  auto counter = [this, answered](std::int64_t qty, std::string note = "") -> Way {
    return [this, answered, qty, note](std::int64_t id) { return answered(counter_save(id, qty, note)); };
  };
  auto phone = [this](std::int64_t qty) -> Way { return [this, qty](std::int64_t id) { return phone_save(id, qty); }; };
  const Way split_two = [this, answered](std::int64_t id) {
    return answered(
        call("split_order", json{{"orderId", id}, {"lines", json::array({{{"lineId", line()}, {"qty", 2}}})}}));
  };
  const Way merge_one = [this, answered](std::int64_t id) {
    json other = {{"orderType", "takeaway"}, {"items", json::array({order_testing::line("Tikka", kTikka, 1)})}};
    const std::int64_t from = save(other)["id"].get<std::int64_t>();
    return answered(call("merge_orders", json{{"fromId", from}, {"intoId", id}}));
  };
  auto then = [](Way first, Way second) -> Way {
    return [first, second](std::int64_t id) {
      const std::string answer = first(id);
      return answer.empty() ? second(id) : answer;
    };
  };
  struct Case {
    const char* what;
    std::int64_t qty;        // dishes on the bill when it was printed, with FEST50 (₹50 off from ₹200)
    std::int64_t min_after;  // the coupon's minimum the owner set after the print
    Way way;
    std::string want;  // the order after: coupon|discount|subtotal|discount amount|total|status|on paper
    std::string code = "FEST50";
  };
  const Case cases[] = {
      {"the guest pays the total printed", 1, 60000, settle(22100), "FEST50|50|26000|5000|22100|paid|1"},
      {"the bill printed again", 1, 60000, print, "FEST50|50|26000|5000|22100|printed|1"},
      {"a note added at the counter, then paid as printed", 1, 60000, then(counter(1, "window seat"), settle(22100)),
       "FEST50|50|26000|5000|22100|paid|1"},
      {"a note added at the counter, a phone sends the same dishes, and the bill is printed again", 1, 60000,
       then(counter(1, "window seat"), then(phone(1), print)), "FEST50|50|26000|5000|22100|printed|1"},
      {"the counter adds a dish, below the raised minimum", 1, 60000, counter(2), "|0|52000|0|54600|running|0"},
      {"the counter adds a dish that reaches the raised minimum: judged, no longer as printed", 1, 40000, counter(2),
       "FEST50|50|52000|5000|49400|running|0"},
      {"a note added at the counter, then a phone adds a dish", 1, 60000, then(counter(1, "window seat"), phone(2)),
       "|0|52000|0|54600|running|0"},
      {"two of three dishes split onto a new bill", 3, 60000, split_two, "|0|26000|0|27300|printed|0"},
      {"two of three dishes split onto a new bill, the minimum raised, then a duplicate printed", 3, 20000,
       then(split_two, then(raise_minimum(60000), reprint)), "|0|26000|0|27300|printed|0"},
      {"two of three dishes split onto a new bill and a duplicate printed: paid as the duplicate shows", 3, 20000,
       then(split_two, then(reprint, then(raise_minimum(60000), settle(22100)))), "FEST50|50|26000|5000|22100|paid|1"},
      {"a duplicate of a bill paid: its figures are final", 3, 20000,
       then(split_two, then(settle(22100), then(raise_minimum(60000), reprint))), "FEST50|50|26000|5000|22100|paid|0"},
      {"a bill merged in", 1, 60000, merge_one, "|0|52000|0|54600|running|0"},
      {"a bill printed with a manual discount has no coupon to hold", 1, 60000, print, "|50|26000|5000|22100|printed|0",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    exec("DELETE FROM payments; DELETE FROM order_items; DELETE FROM kots; DELETE FROM orders; DELETE FROM coupons");
    insert("INSERT INTO coupons (code, kind, value, min_bill) VALUES ('FEST50', 'flat', 50, 20000)");
    const std::int64_t id = bill(c.qty, c.code);
    ASSERT_EQ(print(id), "");
    exec(fmt::format("UPDATE coupons SET min_bill = {}", c.min_after));
    EXPECT_EQ(c.way(id), "");
    EXPECT_EQ(rows("SELECT coupon_code, discount_value, subtotal, discount_amount, total, status, coupon_on_paper "
                   "FROM orders WHERE id = ?1",
                   id),
              c.want);
  }
}

// Two offers may share a code, as a happy hour past midnight is kept: a bill
// that reaches either minimum keeps the coupon.
TEST_F(CouponMinimum, TheLowerMinimumOfOneCodeCounts) {
  insert("INSERT INTO coupons (code, kind, value, min_bill) VALUES ('FEST50', 'flat', 50, 40000)");
  insert("INSERT INTO coupons (code, kind, value, min_bill) VALUES ('FEST50', 'flat', 50, 20000)");
  const std::int64_t id = bill(1, "FEST50");
  const auto drop = [&] {
    auto locked = state().lock();
    auto tx = db::Transaction::begin(locked.db());
    EXPECT_TRUE(tx);
    auto dropped = drop_unmet_coupon(locked.db(), id, CouponCheck::Unchanged);
    EXPECT_TRUE(tx->commit());
    return dropped;
  };
  const auto kept = drop();
  ASSERT_TRUE(kept) << kept.error().text;
  EXPECT_EQ(*kept, std::nullopt);
  exec("UPDATE coupons SET min_bill = 30000 WHERE min_bill = 20000");
  const auto dropped = drop();
  ASSERT_TRUE(dropped) << dropped.error().text;
  EXPECT_EQ(*dropped, (DroppedCoupon{"FEST50", 30000}));
  EXPECT_EQ(rows("SELECT coupon_code, discount_amount, total FROM orders WHERE id = ?1", id), "|0|27300");
}

// A bill an older release printed with its coupon is as much in the guest's
// hand: still open when this release starts, before it first ran or after a
// downgrade, it is marked as the bills this release prints are, and settles
// at the total printed after the owner raises the coupon's minimum. One
// saved after it printed may have changed its dishes since, and one split
// since it was first printed, by whichever release, is on no paper as it
// stands: their coupon is judged again, as this release judges a bill it
// split, however often it starts.
TEST_F(CouponMinimum, ABillAnOlderReleasePrintedWithItsCouponSettlesAtTheTotalPrinted) {
  using Step = std::function<void(std::int64_t order)>;
  const Step print_here = [this](std::int64_t id) {
    const std::string answer = call("print_bill", nlohmann::json{{"orderId", id}});
    ASSERT_FALSE(answer.starts_with("error: ")) << answer;
  };
  // As those releases print a bill: numbered, counted, no coupon judged and no mark.
  const Step print_there = [this](std::int64_t id) {
    auto locked = state().lock();
    ASSERT_TRUE(assign_bill_no(locked.db(), id));
    ASSERT_TRUE(
        db::execute(locked.db(),
                    "UPDATE orders SET status='printed', print_count = print_count + 1, revision = revision + 1 "
                    "WHERE id=?1 AND status IN ('running','printed')",
                    id));
  };
  // The Butter Naan onto a new bill: ₹580 left, still above FEAST10's ₹500.
  const Step split_naan_off = [this](std::int64_t id) {
    const std::string naan = rows("SELECT id FROM order_items WHERE order_id = ?1 AND name = 'Butter Naan'", id);
    const std::string answer = call(
        "split_order", nlohmann::json{{"orderId", id},
                                      {"lines", nlohmann::json::array({{{"lineId", std::stoll(naan)}, {"qty", 1}}})}});
    ASSERT_FALSE(answer.starts_with("error: ")) << answer;
  };
  const Step an_hour_passes = [this](std::int64_t) {
    exec(
        "UPDATE orders SET created_at = datetime(created_at, '-1 hours'), "
        "billed_at = datetime(billed_at, '-1 hours')");
  };
  const Step add_naan = [this](std::int64_t id) {
    const nlohmann::json stored = nlohmann::json::parse(call("get_order", nlohmann::json{{"id", id}}));
    nlohmann::json items = nlohmann::json::array();
    for (const auto& item : stored["items"]) {
      nlohmann::json line = order_testing::line(item["name"].get<std::string>(), item["price"], item["qty"]);
      line["id"] = item["id"];
      items.push_back(line);
    }
    items.push_back(order_testing::line("Butter Naan", 6000, 1));
    save({{"id", id},
          {"orderType", "dine_in"},
          {"tableId", t1()},
          {"discountType", "percent"},
          {"discountValue", 10},
          {"couponCode", "FEAST10"},
          {"items", items},
          {"revision", stored["revision"]}});
  };
  // The file as the releases before the mark, and the release that began it, left it.
  const Step before_the_mark = [this](std::int64_t) {
    auto locked = state().lock();
    testing_support::as_release_before_paper_record(locked.db());
  };
  const Step as_the_release_that_began_it = [this](std::int64_t) {
    auto locked = state().lock();
    testing_support::as_release_that_began_paper_record(locked.db());
  };
  struct Case {
    const char* what;
    std::vector<Step> history;
    std::int64_t pays;
    std::string want;  // the order after: coupon|total|status|on paper
  };
  const Case cases[] = {
      {"printed on the release before the mark, open across the upgrade",
       {print_there, before_the_mark},
       60500,
       "FEAST10|60500|paid|1"},
      {"printed on the release before the mark, on a file the release that began it upgraded",
       {print_there, as_the_release_that_began_it},
       60500,
       "FEAST10|60500|paid|1"},
      {"printed on this release, the program started again", {print_here}, 60500, "FEAST10|60500|paid|1"},
      {"printed on the release before the mark, a Butter Naan added there since",
       {print_there, add_naan, before_the_mark},
       73500,
       "|73500|paid|0"},
      {"printed on the release that began the mark, then split there",
       {print_here, split_naan_off, as_the_release_that_began_it},
       60900,
       "|60900|paid|0"},
      {"printed on the release before the mark, then split there",
       {print_there, split_naan_off, before_the_mark},
       60900,
       "|60900|paid|0"},
      {"split on the release before the mark, then printed there an hour later",
       {split_naan_off, an_hour_passes, print_there, before_the_mark},
       54800,
       "FEAST10|54800|paid|1"},
      {"saved on this release, then printed on an older release", {print_there}, 60500, "FEAST10|60500|paid|1"},
      {"printed on this release and split, the program started again",
       {print_here, split_naan_off},
       60900,
       "|60900|paid|0"},
      {"printed on an older release and split there, on this release's file",
       {print_there, split_naan_off},
       60900,
       "|60900|paid|0"},
  };
  // T1's evening: Paneer Tikka, Paneer Butter Masala, Butter Naan and Butter
  // Roti, ₹640 at 5 % GST; FEAST10 takes 10 % off a bill of ₹500 or more.
  const nlohmann::json dishes = nlohmann::json::array(
      {order_testing::line("Paneer Tikka", 26000, 1), order_testing::line("Paneer Butter Masala", 28000, 1),
       order_testing::line("Butter Naan", 6000, 1), order_testing::line("Butter Roti", 4000, 1)});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    exec("DELETE FROM payments; DELETE FROM order_items; DELETE FROM kots; DELETE FROM orders; DELETE FROM coupons");
    insert("INSERT INTO coupons (code, kind, value, min_bill) VALUES ('FEAST10', 'percent', 10, 50000)");
    const nlohmann::json bill = {{"orderType", "dine_in"}, {"tableId", t1()},         {"discountType", "percent"},
                                 {"discountValue", 10},    {"couponCode", "FEAST10"}, {"items", dishes}};
    const std::int64_t id = save(bill)["id"];
    for (const Step& step : c.history) step(id);
    {
      auto locked = state().lock();
      ASSERT_TRUE(core::migrate_db(locked.db()));
    }
    exec("UPDATE coupons SET min_bill = 80000");
    const std::string answer =
        call("settle_order", nlohmann::json{{"orderId", id}, {"payments", {{{"mode", "cash"}, {"amount", c.pays}}}}});
    EXPECT_FALSE(answer.starts_with("error: ")) << answer;
    EXPECT_EQ(rows("SELECT coupon_code, total, status, coupon_on_paper FROM orders WHERE id = ?1", id), c.want);
  }
}

}  // namespace
}  // namespace orders
