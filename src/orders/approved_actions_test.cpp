// The actions a manager approves (cancel, NC and credit bills, a duplicate
// bill, points given by hand, a manual discount) write their audit entry themselves, in their
// own transaction: an action that happened has exactly one entry naming who
// acted and who approved, and an action that was refused, or whose entry
// could not be written, left nothing behind.

#include "core/pin.h"
#include "orders/order_test_support.h"

namespace orders {
namespace {

using nlohmann::json;

// One command run against a freshly prepared order. The defaults describe the usual case: a
// running order with a customer and a working audit log. `want_audit` is compared only when the
// action is expected to succeed; for a refusal the whole state is compared instead.
struct Case {
  const char* name;
  const char* command;
  std::string args;  // after the command's first key; {order} and {customer} stand for the ids
  // The action's mark on the order, or "error: " and the sentence (then
  // nothing at all may change).
  std::string want;
  // The one audit entry: action|order|amount|detail|user|approver ("order"
  // for the case's order), or empty for none.
  std::string want_audit = "";
  std::string status = "running";
  // When false, the order is saved without phone and name, which is what a credit bill must be
  // refused for.
  bool customer = true;
  bool audit_fails = false;  // the audit log refuses every row
};

// Holds two users, a cashier who acts and a manager who approves. For each case `prepare` builds
// the order, `everything` records the state, and `act` sends the command; then either `marks` and
// `audit` are compared with the case, or `everything` is read again to show that nothing moved.
class ApprovedActions : public order_testing::OrderDb {
 protected:
  void SetUp() override {
    OrderDb::SetUp();
    // The two PINs differ, so the PIN alone decides whose approval is given. They are stored as
    // hashes made by `core::hash_pin`, while the cases send them in plain form.
    cashier_ =
        insert("INSERT INTO users (name, role, pin_hash) VALUES ('Chetan', 'cashier', ?1)", core::hash_pin("2002"));
    manager_ =
        insert("INSERT INTO users (name, role, pin_hash) VALUES ('Meera', 'manager', ?1)", core::hash_pin("2001"));
  }

  // A takeaway order of one 500-rupee dish, saved as the page saves it, with
  // the status the case needs.
  std::int64_t prepare(const Case& c) {
    // Prices are in paise: 50000 is the 500 rupees of the dish, and the amounts expected in the
    // cases use the same unit.
    json input = {{"orderType", "takeaway"}, {"items", json::array({order_testing::line("Thali", 50000, 1, 0)})}};
    if (c.customer) {
      input["customerPhone"] = "9800000001";
      input["customerName"] = "Asha Deshpande";
    }
    const auto id = save(input)["id"].get<std::int64_t>();
    // The status goes straight into the row and no settling runs, so a "paid" order has no bill
    // number until the test loop gives it one.
    exec(fmt::format("UPDATE orders SET status = '{}' WHERE id = {}", c.status, id));
    if (c.audit_fails) {
      // Created after the order is saved, so that only the action under test can hit it. ABORT
      // undoes just the failing INSERT and leaves the transaction open; whether the rest of the
      // action disappears therefore depends on the action's own rollback, which is what these
      // cases check. The message given to RAISE is the sentence they expect. A TEMP trigger
      // belongs to one connection, so it works only because the commands use the same one as
      // `exec`.
      exec("CREATE TEMP TRIGGER audit_refuses BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }
    return id;
  }

  // Fills the placeholders in the case's arguments and sends the command. The ids exist only once
  // the order is saved, so the cases cannot hold them.
  std::string act(const Case& c, std::int64_t order) {
    // The loop empties `customers` before each case, so the highest id is the customer saved with
    // this order, or 0 when it has none.
    const std::string customer = rows("SELECT coalesce(max(id), 0) FROM customers");
    std::string args = c.args;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"{order}", std::to_string(order)},
                                   {"{customer}", customer},
                                   {"{cashier}", std::to_string(cashier_)}}) {
      // Replaces every occurrence. The search restarts at the beginning each time and still ends,
      // because the digits put in can never form a placeholder.
      for (auto at = args.find(from); at != std::string::npos; at = args.find(from)) args.replace(at, from.size(), to);
    }
    // The arguments are written without their outer braces, which lets a case join key texts by
    // simple concatenation.
    return call(c.command, "{" + args + "}");
  }

  // What each action changes: the order, its payments and KOTs, the points,
  // the bill counter.
  std::string marks(std::int64_t order) {
    // One line with the columns separated by "|". For example "cancelled||0|0|Customer left|0||0"
    // means cancelled, no payment mode, neither credit nor NC, the reason, no prints, no bill
    // number and no discount. A column added here shifts the `want` text of every successful case.
    return rows(
        "SELECT status, coalesce(payment_mode, ''), is_credit, is_nc, cancel_reason, print_count, "
        "coalesce(bill_no, ''), discount_amount FROM orders WHERE id = ?1",
        order);
  }
  // The state that a refused action must leave as it was, as one text to compare before and after.
  // The bill counters are part of it, so a number used up by a failed settlement would show, and
  // so is the audit log, so a stray entry would too.
  std::string everything(std::int64_t order) {
    return marks(order) + "\n" + rows("SELECT order_id, mode, amount FROM payments ORDER BY id") + "\n" +
           rows("SELECT customer_id, points, kind, note FROM loyalty_moves ORDER BY id") + "\n" +
           rows("SELECT COUNT(*) FROM kots") + "\n" +
           rows("SELECT key || '=' || value FROM settings WHERE key IN ('bill_seq', 'bill_fy') ORDER BY key") + "\n" +
           audit(order);
  }
  // Reads the whole log, not just this order's entries: a second entry would add a line and fail
  // the comparison, which is how "exactly one" is checked.
  std::string audit(std::int64_t order) {
    // Ids differ from case to case, so this order's id is replaced by the word "order". An entry
    // without an order compares as NULL, falls to the second branch and becomes "none"; another
    // order's id would appear as its number. The LEFT JOINs keep entries that name no user or no
    // approver.
    return rows(
        "SELECT a.action, IIF(a.order_id = ?1, 'order', coalesce(a.order_id, 'none')), a.amount, a.detail, "
        "coalesce(u.name, 'none'), coalesce(ap.name, 'none') FROM audit_log a "
        "LEFT JOIN users u ON u.id = a.user_id LEFT JOIN users ap ON ap.id = a.approved_by ORDER BY a.id",
        order);
  }

  std::int64_t cashier_ = 0;
  std::int64_t manager_ = 0;
};

TEST_F(ApprovedActions, WriteTheirAuditEntryWithTheAction) {
  // In all four approvals the cashier is the one acting; only the PIN varies. The manager's PIN
  // makes the manager the approver, and a null PIN names the cashier as both. A PIN that matches
  // nobody and a PIN whose owner may not approve are refused with different sentences.
  const std::string by_manager = R"("approval": {"userId": {cashier}, "approverPin": "2001"})";
  const std::string self_approved = R"("approval": {"userId": {cashier}, "approverPin": null})";
  const std::string wrong_pin = R"("approval": {"userId": {cashier}, "approverPin": "9999"})";
  const std::string cashier_pin = R"("approval": {"userId": {cashier}, "approverPin": "2002"})";
  // The page's save of the order with the discount the cashier applied.
  const auto saved_with = [](const std::string& discount) {
    // The id makes this a save of the prepared order rather than a new one, with the same dish
    // sent again. The text ends in a comma, so an approval has to follow it.
    return R"("input": {"id": {order}, "orderType": "takeaway", "customerPhone": "9800000001", )"
           R"("customerName": "Asha Deshpande", )" +
           discount + R"(, "items": [{"name": "Thali", "price": 50000, "taxRate": 0, "qty": 1}]}, )";
  };
  // How the amounts come about: a flat discount of 30 rupees is 3000 paise, and 12.5% of 50000 is
  // 6250; the audit entry holds the computed amount and its detail holds what was typed. An NC
  // bill writes off the whole subtotal, so its discount is 50000, while a credit bill keeps a
  // discount of 0 and is audited with its total of 50000. A reprint raises the print count to 1
  // and keeps the bill number.
  const Case cases[] = {
      {.name = "a cancel approved by a manager",
       .command = "cancel_order",
       .args = R"("orderId": {order}, "reason": "Customer left", )" + by_manager,
       .want = "cancelled||0|0|Customer left|0||0",
       .want_audit = "cancel|order|50000|Customer left|Chetan|Meera"},
      {.name = "a cancel that needed no PIN names the cashier as approver",
       .command = "cancel_order",
       .args = R"("orderId": {order}, "reason": "Duplicate order", )" + self_approved,
       .want = "cancelled||0|0|Duplicate order|0||0",
       .want_audit = "cancel|order|50000|Duplicate order|Chetan|Chetan"},
      {.name = "a cancel without an approval writes no entry",
       .command = "cancel_order",
       .args = R"("orderId": {order}, "reason": "Test")",
       .want = "cancelled||0|0|Test|0||0"},
      {.name = "a wrong approver PIN refuses the cancel",
       .command = "cancel_order",
       .args = R"("orderId": {order}, "reason": "Customer left", )" + wrong_pin,
       .want = "error: Wrong PIN."},
      {.name = "a PIN that cannot approve refuses the cancel",
       .command = "cancel_order",
       .args = R"("orderId": {order}, "reason": "Customer left", )" + cashier_pin,
       .want = "error: This PIN cannot approve. Ask a manager."},
      {.name = "an approved cancel of a settled order",
       .command = "cancel_order",
       .args = R"("orderId": {order}, "reason": "Customer left", )" + by_manager,
       .want = "error: Only running orders can be cancelled.",
       .status = "paid"},
      {.name = "an approved cancel whose entry cannot be written",
       .command = "cancel_order",
       .args = R"("orderId": {order}, "reason": "Customer left", )" + by_manager,
       .want = "error: disk full",
       .audit_fails = true},
      {.name = "an approved NC bill records the subtotal written off",
       .command = "settle_order",
       .args = R"("orderId": {order}, "payments": [], "kind": "nc", "ncReason": "Owner's guest", )" + by_manager,
       .want = "paid|nc|0|1||0|LM000001|50000",
       .want_audit = "nc|order|50000|Owner's guest|Chetan|Meera"},
      {.name = "an approved credit bill records the total and the customer's phone",
       .command = "settle_order",
       .args = R"("orderId": {order}, "payments": [], "kind": "credit", )" + self_approved,
       .want = "paid|credit|1|0||0|LM000001|0",
       .want_audit = "credit|order|50000|9800000001|Chetan|Chetan"},
      {.name = "an approved credit bill without a customer",
       .command = "settle_order",
       .args = R"("orderId": {order}, "payments": [], "kind": "credit", )" + by_manager,
       .want = "error: Add the customer's mobile number before giving credit.",
       .customer = false},
      {.name = "an approved NC bill on an order already settled",
       .command = "settle_order",
       .args = R"("orderId": {order}, "payments": [], "kind": "nc", "ncReason": "Owner's guest", )" + by_manager,
       .want = "error: Order is already paid.",
       .status = "paid"},
      {.name = "an approved NC bill with a wrong PIN",
       .command = "settle_order",
       .args = R"("orderId": {order}, "payments": [], "kind": "nc", "ncReason": "Owner's guest", )" + wrong_pin,
       .want = "error: Wrong PIN."},
      {.name = "an approved credit bill whose entry cannot be written",
       .command = "settle_order",
       .args = R"("orderId": {order}, "payments": [], "kind": "credit", )" + by_manager,
       .want = "error: disk full",
       .audit_fails = true},
      {.name = "a paid bill asks no approval",
       .command = "settle_order",
       .args = R"("orderId": {order}, "payments": [{"mode": "cash", "amount": 50000}], )" + by_manager,
       .want = "error: A paid bill needs no approval."},
      {.name = "an approved duplicate bill",
       .command = "reprint_bill",
       .args = R"("orderId": {order}, )" + by_manager,
       .want = "paid||0|0||1|LM000042|0",
       .want_audit = "reprint|order|50000|LM000042|Chetan|Meera",
       .status = "paid"},
      {.name = "an approved duplicate of an order that is not there",
       .command = "reprint_bill",
       .args = R"("orderId": 4242, )" + by_manager,
       .want = "error: Order 4242 was not found."},
      {.name = "an approved duplicate bill whose entry cannot be written",
       .command = "reprint_bill",
       .args = R"("orderId": {order}, )" + by_manager,
       .want = "error: disk full",
       .status = "paid",
       .audit_fails = true},
      {.name = "a flat discount approved by a manager is saved with the order and audited as the bill holds it",
       .command = "save_order",
       .args = saved_with(R"("discountType": "flat", "discountValue": 30)") + by_manager,
       .want = "running||0|0||0||3000",
       .want_audit = "discount|order|3000|₹30|Chetan|Meera"},
      {.name = "a percent discount that needed no PIN audits the amount the bill gives",
       .command = "save_order",
       .args = saved_with(R"("discountType": "percent", "discountValue": 12.5)") + self_approved,
       .want = "running||0|0||0||6250",
       .want_audit = "discount|order|6250|12.5%|Chetan|Chetan"},
      {.name = "a coupon asks no approval",
       .command = "save_order",
       .args = saved_with(R"("discountType": "flat", "discountValue": 30, "couponCode": "FEST30")") + by_manager,
       .want = "error: Only a discount typed in by the cashier is approved."},
      {.name = "an approved save without a discount",
       .command = "save_order",
       .args = saved_with(R"("discountType": "flat", "discountValue": 0)") + by_manager,
       .want = "error: Only a discount typed in by the cashier is approved."},
      {.name = "a wrong PIN refuses the discount and the save with it",
       .command = "save_order",
       .args = saved_with(R"("discountType": "flat", "discountValue": 30)") + wrong_pin,
       .want = "error: Wrong PIN."},
      {.name = "an approved discount whose entry cannot be written is not saved",
       .command = "save_order",
       .args = saved_with(R"("discountType": "flat", "discountValue": 30)") + by_manager,
       .want = "error: disk full",
       .audit_fails = true},
      {.name = "points given by hand with approval",
       .command = "adjust_points",
       .args = R"("customerId": {customer}, "points": 50, "note": "Birthday", )" + by_manager,
       .want = "running||0|0||0||0",
       .want_audit = "discount|none|0|Loyalty points +50 · Asha Deshpande · Birthday|Chetan|Meera"},
      {.name = "points taken away beyond the balance",
       .command = "adjust_points",
       .args = R"("customerId": {customer}, "points": -50, "note": "", )" + by_manager,
       .want = "error: The customer has only 0 points."},
      {.name = "points given by hand whose entry cannot be written",
       .command = "adjust_points",
       .args = R"("customerId": {customer}, "points": 50, "note": "", )" + by_manager,
       .want = "error: disk full",
       .audit_fails = true},
  };
  for (const auto& c : cases) {
    // Adds the case's name to any failure below, since all cases share the same checks.
    SCOPED_TRACE(c.name);
    // Every case starts from an empty slate; only the users from `SetUp` stay. The trigger has to
    // go first, or it would refuse audit rows in later cases. Rows that refer to others are
    // deleted before them: KOT items before KOTs, order items before orders, orders before
    // customers. Without the counters, numbering falls back to counting numbered orders, which is
    // 0 here, so the first bill settled in a case is LM000001.
    exec(
        "DROP TRIGGER IF EXISTS temp.audit_refuses; DELETE FROM audit_log; DELETE FROM loyalty_moves; "
        "DELETE FROM payments; DELETE FROM kot_items; DELETE FROM kots; DELETE FROM order_items; "
        "DELETE FROM orders; DELETE FROM customers; DELETE FROM settings WHERE key IN ('bill_seq', 'bill_fy')");
    const auto order = prepare(c);
    // The reprint case expects this number in the order's marks and as the detail of its entry.
    if (c.status == "paid") exec(fmt::format("UPDATE orders SET bill_no = 'LM000042' WHERE id = {}", order));
    // Taken after the bill number is set, so the test's own changes do not count as the action's.
    const std::string before = everything(order);
    const std::string answer = act(c, order);
    if (c.want.starts_with("error: ")) {
      EXPECT_EQ(answer, c.want);
      // The right sentence is not enough. For the credit bill whose entry fails, this also shows
      // that the settlement, its bill number and the counter were rolled back.
      EXPECT_EQ(everything(order), before);
      continue;
    }
    // Stops the test and prints the answer, as the comparisons below would only report an
    // unchanged order without telling why.
    ASSERT_FALSE(answer.starts_with("error: ")) << answer;
    EXPECT_EQ(marks(order), c.want);
    // For points given by hand the order's marks stay those of a plain running order, so this
    // entry, with no order and an amount of 0, is what shows the result.
    EXPECT_EQ(audit(order), c.want_audit);
  }
}

}  // namespace
}  // namespace orders
