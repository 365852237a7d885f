#include "orders/stock_deduction.h"

#include "orders/order_test_support.h"

namespace orders {
namespace {

// A dish with two variants whose recipe has a generic row and one row per
// variant, a second dish sharing a stock item, and a line of each kind that
// must use nothing.
class StockDeduction : public order_testing::OrderDb {
 protected:
  void SetUp() override {
    OrderDb::SetUp();
    const auto category = insert("INSERT INTO categories (name, sort) VALUES ('Mains', 99)");
    biryani_ = insert("INSERT INTO items (category_id, name, price) VALUES (?1, 'Biryani', 30000)", category);
    half_ = insert("INSERT INTO item_variants (item_id, name, price) VALUES (?1, 'Half', 18000)", biryani_);
    full_ = insert("INSERT INTO item_variants (item_id, name, price) VALUES (?1, 'Full', 30000)", biryani_);
    raita_ = insert("INSERT INTO items (category_id, name, price) VALUES (?1, 'Raita', 6000)", category);
    rice_ = insert("INSERT INTO stock_items (name, qty) VALUES ('Rice', 1.0)");
    chicken_ = insert("INSERT INTO stock_items (name, qty) VALUES ('Chicken', 5.0)");
    boxes_ = insert("INSERT INTO stock_items (name, qty) VALUES ('Large box', 10.0)");
    recipe(biryani_, std::nullopt, rice_, 0.25);
    recipe(biryani_, half_, chicken_, 0.5);
    recipe(biryani_, full_, boxes_, 1.0);
    recipe(raita_, std::nullopt, rice_, 0.1);
  }

  void recipe(std::int64_t item, std::optional<std::int64_t> variant, std::int64_t stock_item, double qty) {
    insert("INSERT INTO recipes (item_id, variant_id, stock_item_id, qty) VALUES (?1, ?2, ?3, ?4)", item, variant,
           stock_item, qty);
  }
  void order_line(std::int64_t order, std::optional<std::int64_t> item, std::optional<std::int64_t> variant,
                  std::int64_t qty) {
    insert(
        "INSERT INTO order_items (order_id, item_id, variant_id, name, price, tax_rate, qty) "
        "VALUES (?1, ?2, ?3, 'x', 100, 5, ?4)",
        order, item, variant, qty);
  }
  void deduct(std::int64_t order) {
    auto locked = state().lock();
    auto tx = db::Transaction::begin(locked.db());
    ASSERT_TRUE(tx);
    auto done = deduct_stock(locked.db(), order);
    ASSERT_TRUE(done) << done.error();
    ASSERT_TRUE(tx->commit());
  }
  // "name:qty" per stock item and "name:move" per sale move, to 4 places.
  std::string stock() { return rows("SELECT name || ':' || printf('%.4f', qty) FROM stock_items ORDER BY id"); }
  std::string moves(std::int64_t order) {
    return rows(fmt::format(
        "SELECT s.name || ':' || printf('%.4f', m.qty) || ':' || m.reason || ':' || m.note FROM stock_moves m "
        "JOIN stock_items s ON s.id = m.stock_item_id WHERE m.ref_id = {} ORDER BY m.id",
        order));
  }

  std::int64_t biryani_ = 0, half_ = 0, full_ = 0, raita_ = 0, rice_ = 0, chicken_ = 0, boxes_ = 0;
};

TEST_F(StockDeduction, GenericAndVariantRowsAddUpPerStockItem) {
  const auto order = add_order("running", std::nullopt, "takeaway");
  order_line(order, biryani_, half_, 3);             // rice 0.75, chicken 1.5
  order_line(order, biryani_, std::nullopt, 1);      // rice 0.25 only: no variant row applies
  order_line(order, raita_, std::nullopt, 2);        // rice 0.2
  order_line(order, biryani_, full_, 0);             // cancelled: nothing
  order_line(order, std::nullopt, std::nullopt, 4);  // an open item: no recipe
  deduct(order);

  // Rice falls below zero: a sale is never stopped for lack of stock.
  EXPECT_EQ(moves(order), "Rice:-1.2000:sale:\nChicken:-1.5000:sale:");
  EXPECT_EQ(stock(), "Rice:-0.2000\nChicken:3.5000\nLarge box:10.0000");
  EXPECT_EQ(rows(fmt::format("SELECT stock_deducted FROM orders WHERE id = {}", order)), "1");

  // Deducted once: a second run (a settlement retried) changes nothing.
  deduct(order);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM stock_moves"), "2");
  EXPECT_EQ(stock(), "Rice:-0.2000\nChicken:3.5000\nLarge box:10.0000");
}

TEST_F(StockDeduction, AnOrderWithoutRecipesIsStillMarked) {
  const auto order = add_order("running", std::nullopt, "takeaway");
  order_line(order, std::nullopt, std::nullopt, 2);
  deduct(order);
  EXPECT_EQ(moves(order), "");
  EXPECT_EQ(rows(fmt::format("SELECT stock_deducted FROM orders WHERE id = {}", order)), "1");
}

TEST_F(StockDeduction, AFailedMoveLeavesNothingBehind) {
  const auto order = add_order("running", std::nullopt, "takeaway");
  order_line(order, biryani_, half_, 1);
  // A recipe row naming a stock item that is gone (written with the checks
  // off, as an old database might hold it).
  exec("PRAGMA foreign_keys = OFF");
  recipe(raita_, std::nullopt, 9999, 1.0);
  exec("PRAGMA foreign_keys = ON");
  order_line(order, raita_, std::nullopt, 1);
  {
    auto locked = state().lock();
    auto tx = db::Transaction::begin(locked.db());
    ASSERT_TRUE(tx);
    EXPECT_EQ(deduct_stock(locked.db(), order).error().text, "FOREIGN KEY constraint failed");
  }
  EXPECT_EQ(rows("SELECT COUNT(*) FROM stock_moves"), "0");
  EXPECT_EQ(stock(), "Rice:1.0000\nChicken:5.0000\nLarge box:10.0000");
  EXPECT_EQ(rows(fmt::format("SELECT stock_deducted FROM orders WHERE id = {}", order)), "0");
}

}  // namespace
}  // namespace orders
