#include "lan/order_routes.h"

#include <nlohmann/json.hpp>

#include "lan/request_read.h"
#include "orders/order_records.h"
#include "orders/waiter_save.h"

namespace lan {

namespace {

// The payload of `lan-order`: a generic object, so its keys come sorted.
nlohmann::json lan_order_event(const orders::Order& order, const core::User& sender) {
  return nlohmann::json{
      {"orderId", order.id},
      {"orderType", order.order_type},
      {"tableName", order.table_name ? nlohmann::json(*order.table_name) : nlohmann::json(nullptr)},
      {"total", order.total},
      {"waiterName", sender.name},
  };
}

}  // namespace

Response lan_save_order(const LanContext& ctx, const RouteCall& call) {
  auto body = json_body(call);
  if (!body) return std::move(body).error();
  auto input = orders::read_order_input_body(*body);
  if (!input) return unfit_body(input.error().text);

  const core::User& user = *call.user;
  auto flags = lan_flags(ctx.state());
  if (!flags) return error_response(flags.error());
  if (!flags->captain_on) return text_response(http::status::forbidden, kCaptainAppOffText);

  base::Result<orders::Order> saved = [&] {
    auto db = ctx.state().lock();
    return orders::save_waiter_order(*db, std::move(*input), user.id);
  }();
  if (!saved) return error_response(saved.error());

  // The events go out with the lock released and before the reply.
  emit_event(ctx.app, "lan-order", lan_order_event(*saved, user));
  emit_data_changed(ctx.app);
  return json_response(orders::serialize_order(*saved));
}

Response lan_get_order(const LanContext& ctx, const RouteCall& call) {
  // Read beside the writer, the order and its lines from one commit: the
  // phone saves its changes against the revision it read with them.
  auto order = [&]() -> base::Result<orders::Order> {
    auto reading = ctx.state().read();
    auto tx = TRY(db::Transaction::begin(*reading));
    auto order = TRY(orders::load_waiter_order(*reading, call.ids[0]));
    TRY(tx.commit());
    return order;
  }();
  if (!order) return error_response(order.error());
  return json_response(orders::serialize_order(*order));
}

}  // namespace lan
