#include "lan/kitchen_routes.h"

#include <fmt/format.h>

#include "core/open_order.h"
#include "core/record.h"

#include "lan/request_read.h"
#include "orders/kitchen.h"
#include "orders/kot.h"
#include "orders/phone_kots.h"
#include "orders/unprinted.h"
#include "orders/waiter_save.h"

namespace core::json_read {
namespace {
const Record<lan::StatusBody> kStatusBody{
    "StatusBody", {required<&lan::StatusBody::status>("status")}, Positional::Counted};
}  // namespace

base::Result<lan::StatusBody> Reader<lan::StatusBody>::read_at(const base::json_read::Located& v) {
  return read_record(kStatusBody, v);
}
}  // namespace core::json_read

namespace lan {

namespace {

constexpr std::string_view kOrderStatusSql = "SELECT status FROM orders WHERE id = ?1";
constexpr std::string_view kKotExistsSql = "SELECT EXISTS (SELECT 1 FROM kots WHERE id = ?1)";

}  // namespace

Response lan_send_kot(const LanContext& ctx, const RouteCall& call) {
  const std::int64_t order_id = call.ids[0];
  auto flags = lan_flags(ctx.state());
  if (!flags) return error_response(flags.error());
  if (!flags->kot_on) return json_response("null");

  base::Result<std::optional<orders::Kot>> kot;
  bool unprinted_changed = false;
  {
    auto db = ctx.state().lock();
    // A phone is told when the order it names is gone or closed, not that
    // nothing was pending.
    const auto status = db::query_optional_text(*db, kOrderStatusSql, order_id);
    if (!status) return error_response(status.error());
    if (!*status) return text_response(http::status::not_found, fmt::format("Order {} was not found.", order_id));
    if (!core::is_open_order_status(**status)) {
      return text_response(http::status::not_found, std::string(orders::kOrderClosedText));
    }
    // The counter prints what phones send, in whichever window claims it
    // first, or in the next one to open: the ticket waits to be printed from
    // the moment it exists, never one without the other.
    const std::optional<std::int64_t> waiter = call.user->id;
    kot = orders::create_kot(*db, order_id, [&](db::Connection& conn, const orders::Kot& made) -> base::Status {
      unprinted_changed = TRY(orders::keep_phone_kot(conn, made, waiter));
      return {};
    });
  }
  if (!kot) return error_response(kot.error());
  if (*kot) emit_json_text(ctx.app, "lan-kot", orders::serialize_kot(**kot));
  if (unprinted_changed) emit_event(ctx.app, orders::kUnprintedChanged, nullptr);
  // Also when nothing was pending: another screen may have sent it meanwhile.
  emit_data_changed(ctx.app);
  return json_response(*kot ? orders::serialize_kot(**kot) : "null");
}

Response lan_get_kds(const LanContext& ctx, const RouteCall&) {
  // Every kitchen screen polls all evening: read beside the writer, so that a
  // poll never waits for a waiter's save, nor holds up the next one.
  auto reading = ctx.state().read();
  auto flags = lan_flags(*reading);
  if (!flags) return error_response(flags.error());
  if (!flags->kot_on) return text_response(http::status::forbidden, kKitchenOffText);
  auto answer = orders::list_kitchen_json(*reading);
  if (!answer) return error_response(answer.error());
  return json_response(std::move(answer->text));
}

Response lan_set_kot_status(const LanContext& ctx, const RouteCall& call) {
  const std::int64_t kot_id = call.ids[0];
  auto body = read_json_body<StatusBody>(call);
  if (!body) return std::move(body).error();
  auto flags = lan_flags(ctx.state());
  if (!flags) return error_response(flags.error());
  if (!flags->kot_on) return text_response(http::status::forbidden, kKitchenOffText);

  base::Status changed;
  {
    auto db = ctx.state().lock();
    const auto exists = db::query_bool(*db, kKotExistsSql, kot_id);
    if (!exists) return error_response(exists.error());
    if (!*exists) return text_response(http::status::not_found, fmt::format("Ticket {} was not found.", kot_id));
    changed = orders::update_kot_status(*db, kot_id, body->status);
  }
  if (!changed) return error_response(changed.error());
  emit_data_changed(ctx.app);
  return json_response("null");
}

}  // namespace lan
