#include "lan/order_routes.h"

#include <nlohmann/json.hpp>

#include "lan/read_routes.h"
#include "lan/request_read.h"
#include "orders/load.h"
#include "orders/menu_prices.h"
#include "orders/order_reader.h"
#include "orders/save.h"

namespace lan {

namespace {

constexpr std::string_view kStoredOrderSql =
    "SELECT status, discount_type, discount_value, coupon_code, packing_charge, delivery_charge, tip, waiter_id, "
    "revision FROM orders WHERE id = ?1";

struct StoredOrder {
  std::string status;
  std::string discount_type;
  double discount_value = 0;
  std::string coupon_code;
  std::int64_t packing_charge = 0;
  std::int64_t delivery_charge = 0;
  std::int64_t tip = 0;
  std::optional<std::int64_t> waiter_id;
  std::int64_t revision = 0;
};

core::Result<StoredOrder> load_stored_order(db::Connection& conn, std::int64_t id) {
  return db::query_row(
      conn, kStoredOrderSql,
      [](db::Statement& row) -> core::Result<StoredOrder> {
        StoredOrder stored;
        stored.status = TRY(row.get_text(0));
        stored.discount_type = TRY(row.get_text(1));
        stored.discount_value = TRY(row.get_double(2));
        stored.coupon_code = TRY(row.get_text(3));
        stored.packing_charge = TRY(row.get_int64(4));
        stored.delivery_charge = TRY(row.get_int64(5));
        stored.tip = TRY(row.get_int64(6));
        stored.waiter_id = TRY(row.get_opt_int64(7));
        stored.revision = TRY(row.get_int64(8));
        return stored;
      },
      id);
}

// The payload of `lan-order`: a generic object, so its keys come sorted.
nlohmann::json lan_order_event(const orders::Order& order, const core::User& sender) {
  const nlohmann::json value(orders::order_to_value(order));
  return nlohmann::json{
      {"orderId", value.at("id")},
      {"orderType", value.at("orderType")},
      {"tableName", value.at("tableName")},
      {"total", value.at("total")},
      {"waiterName", sender.name},
  };
}

}  // namespace

Response lan_save_order(const LanContext& ctx, const RouteCall& call) {
  auto body = json_body(call);
  if (!body) return std::move(body).error();
  auto input = orders::read_order_input_body(*body);
  if (!input) return unfit_body(input.error());

  auto user = authorize_pin(ctx.state(), *ctx.lockout, call.request);
  if (!user) return refusal_response(user.error());
  if (!lan_flags(ctx.state()).captain_on) return text_response(http::status::forbidden, kCaptainAppOffText);

  core::Result<orders::Order> saved;
  {
    // Held from the status check through the save, so nothing can come
    // between them.
    auto db = ctx.state().lock();
    if (input->id) {
      auto stored = load_stored_order(*db, *input->id);
      if (!stored) return text_response(http::status::not_found, kOrderNotFoundText);
      if (stored->status != "running") return text_response(http::status::conflict, kOrderPrintedText);
      if (auto fresh = orders::require_revision(input->revision, stored->revision); !fresh) {
        return text_response(http::status::conflict, fresh.error());
      }
      input->discount_type = stored->discount_type;
      input->discount_value = stored->discount_value;
      input->coupon_code = stored->coupon_code;
      input->packing_charge = stored->packing_charge;
      input->delivery_charge = stored->delivery_charge;
      input->tip = stored->tip;
      input->waiter_id = stored->waiter_id ? stored->waiter_id : user->id;
    } else {
      // A negative charge would take money off the bill.
      if (input->packing_charge < 0 || input->delivery_charge < 0) {
        return text_response(http::status::bad_request, kNegativeChargeText);
      }
      input->discount_value = 0;
      input->coupon_code.clear();
      input->tip = 0;
      input->waiter_id = user->id;
    }
    input->user_id = user->id;
    if (auto priced = orders::price_from_menu(*db, *input); !priced) {
      return text_response(http::status::bad_request, priced.error());
    }
    saved = orders::upsert_order(*db, *input);
  }
  if (!saved) return text_response(http::status::bad_request, saved.error());

  // The events go out with the lock released and before the reply.
  try {
    ctx.app.emit("lan-order", lan_order_event(*saved, *user));
  } catch (...) {
  }
  emit_data_changed(ctx.app);
  return json_response(orders::serialize_order(*saved));
}

Response lan_get_order(const LanContext& ctx, const RouteCall& call) {
  auto order_id = path_id(call);
  if (!order_id) return std::move(order_id).error();
  auto user = authorize_pin(ctx.state(), *ctx.lockout, call.request);
  if (!user) return refusal_response(user.error());
  auto db = ctx.state().lock();
  auto order = orders::load_order(*db, *order_id);
  if (!order) return text_response(http::status::bad_request, order.error());
  return json_response(orders::serialize_order(*order));
}

}  // namespace lan
