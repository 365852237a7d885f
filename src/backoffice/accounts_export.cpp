/*
 * Runs one query over paid orders and returns its rows as JSON text; a failed query returns its
 * error instead.
 */
#include "backoffice/accounts_export.h"

#include "core/json_rows.h"

namespace backoffice {

namespace {

// Payments are summed in a subquery, so two cash payments cannot double a bill's row, and a bill
// without payments yields {}. Both ends of the range are included.
constexpr const char* kAccountsExportSql =
    "SELECT o.id, date(o.created_at) AS day, o.bill_no, o.order_type, o.customer_name, o.customer_phone, "
    "o.subtotal, o.discount_amount, o.service_charge, o.packing_charge, o.delivery_charge, o.tax_amount, "
    "o.round_off, o.total, o.tip, o.is_nc, o.is_credit, o.credit_paid, "
    "(SELECT json_group_object(mode, amt) FROM "
    "(SELECT mode, SUM(amount) AS amt FROM payments p WHERE p.order_id = o.id GROUP BY mode)) AS pays "
    "FROM orders o "
    "WHERE o.status = 'paid' AND date(o.created_at) BETWEEN ?1 AND ?2 "
    "ORDER BY o.created_at, o.id";

}  // namespace

base::Result<core::RawJson> accounts_export(db::Connection& conn, const std::string& from, const std::string& to) {
  const db::Value params[] = {from, to};
  return core::RawJson{TRY(core::query_json_text(conn, kAccountsExportSql, params))};
}

}  // namespace backoffice
