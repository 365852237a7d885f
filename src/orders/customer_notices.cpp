/*
 * Turns the stored customer notices into one JSON text and deletes a notice once it is dismissed.
 * The list query gives a row for each pair of notice and customer, and the loop folds neighbouring
 * rows of one notice into a single entry, which works because the rows come sorted by notice id.
 * The table is the sole state, so a dismissal shows in the next list.
 */
#include "orders/customer_notices.h"

#include "base/json_write.h"
#include "core/customer_mend.h"
#include "core/json_write.h"
#include "core/settings.h"

namespace orders {

namespace {

// Each notice with its customers in the order it lists them; a customer
// deleted since is left out.
constexpr const char* kNoticesSql =
    "SELECT n.id, n.order_id, o.bill_no, n.reason, c.id, c.name, c.phone "
    "FROM (SELECT * FROM customer_notices ORDER BY id LIMIT ?1) n JOIN orders o ON o.id = n.order_id "
    "LEFT JOIN json_each(n.customers) j LEFT JOIN customers c ON c.id = j.value ORDER BY n.id, j.key";
constexpr const char* kNoticeCountSql = "SELECT COUNT(*) FROM customer_notices";
constexpr const char* kDismissSql = "DELETE FROM customer_notices WHERE id = ?1";

}  // namespace

base::Result<core::RawJson> list_customer_notices(db::Connection& conn) {
  core::OrderedJson entries = core::OrderedJson::array();
  auto stmt = TRY(conn.prepare(kNoticesSql));
  // The cap sits in the inner SELECT, so it limits notices and not joined rows: a notice with
  // three customers still uses one place of the 100.
  TRY(stmt.bind(1, kCustomerNoticeCap));
  while (TRY(stmt.step())) {
    const std::int64_t id = TRY(stmt.get_int64(0));
    // A changed id opens a new entry: rows (7, A), (7, B), (8, C) give two entries, the first with
    // two customers.
    if (entries.empty() || entries.back()["id"] != id) {
      core::OrderedJson entry;
      entry["id"] = id;
      entry["orderId"] = TRY(stmt.get_int64(1));
      const auto bill_no = TRY(stmt.get_opt_text(2));
      entry["billNo"] = bill_no ? core::OrderedJson(*bill_no) : core::OrderedJson(nullptr);
      entry["reason"] = TRY(stmt.get_text(3));
      entry["customers"] = core::OrderedJson::array();
      entries.push_back(std::move(entry));
    }
    // The LEFT JOINs leave a NULL customer id when the notice lists nobody or the customer is
    // deleted; the entry opened above stays, if need be with an empty list.
    if (stmt.is_null(4)) continue;
    core::OrderedJson customer;
    customer["id"] = TRY(stmt.get_int64(4));
    customer["name"] = TRY(stmt.get_text(5));
    customer["phone"] = TRY(stmt.get_text(6));
    entries.back()["customers"].push_back(std::move(customer));
  }
  const std::int64_t count = TRY(db::query_int64(conn, kNoticeCountSql));
  core::OrderedJson out;
  out["entries"] = std::move(entries);
  // With 130 notices stored, `more` is 30; up to 100 it is 0.
  out["more"] = count > kCustomerNoticeCap ? count - kCustomerNoticeCap : 0;
  const std::string waits = TRY(core::get_setting(conn, core::kCustomerMendWaitsSetting));
  out["mendWaits"] = waits.empty() ? core::OrderedJson(nullptr) : core::OrderedJson(waits);
  return core::RawJson{base::write_json(out)};
}

base::Result<bool> dismiss_customer_notice(db::Connection& conn, std::int64_t id) {
  TRY(db::execute(conn, kDismissSql, id));
  // Read straight after the DELETE, since another write would replace the count. Dismissing the
  // same id twice answers false the second time, not an error.
  return conn.changes() > 0;
}

}  // namespace orders
