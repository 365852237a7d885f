#include "orders/order_records.h"

#include <fmt/format.h>

#include "core/open_order.h"
#include "orders/order_reader.h"

namespace orders {

namespace {

using core::or_null;

std::string dump(const OrderedJson& value) {
  // nlohmann writes whole reals as "5.0" and non-finite ones as null.
  return core::write_json(value);
}

}  // namespace

std::string addons_to_json(const std::vector<Addon>& addons) {
  OrderedJson list = OrderedJson::array();
  for (const auto& addon : addons) list.push_back(addon_to_value(addon));
  try {
    return list.dump();
  } catch (const OrderedJson::exception&) {
    return "[]";
  }
}

std::vector<Addon> parse_addons(std::string_view text) {
  auto addons = read_addons_text(text);
  if (!addons) return {};
  return std::move(*addons);
}

OrderedJson addon_to_value(const Addon& addon) {
  OrderedJson out = OrderedJson::object();
  out["name"] = addon.name;
  out["price"] = addon.price;
  return out;
}

OrderedJson order_items_to_value(const std::vector<OrderItem>& items) {
  OrderedJson list = OrderedJson::array();
  for (const auto& item : items) {
    OrderedJson line = OrderedJson::object();
    line["id"] = or_null(item.id);
    line["itemId"] = or_null(item.item_id);
    line["name"] = item.name;
    line["variantId"] = or_null(item.variant_id);
    line["variantName"] = item.variant_name;
    line["price"] = item.price;
    OrderedJson addons = OrderedJson::array();
    for (const auto& addon : item.addons) addons.push_back(addon_to_value(addon));
    line["addons"] = std::move(addons);
    line["taxRate"] = item.tax_rate;
    line["qty"] = item.qty;
    line["kotQty"] = item.kot_qty;
    line["note"] = item.note;
    list.push_back(std::move(line));
  }
  return list;
}

OrderedJson payments_to_value(const std::vector<Payment>& payments) {
  OrderedJson list = OrderedJson::array();
  for (const auto& payment : payments) {
    OrderedJson out = OrderedJson::object();
    out["mode"] = payment.mode;
    out["amount"] = payment.amount;
    list.push_back(std::move(out));
  }
  return list;
}

OrderedJson order_to_value(const Order& o) {
  OrderedJson out = OrderedJson::object();
  out["id"] = o.id;
  out["orderType"] = o.order_type;
  out["tableId"] = or_null(o.table_id);
  out["tableName"] = or_null(o.table_name);
  out["areaId"] = or_null(o.area_id);
  out["status"] = o.status;
  out["customerId"] = or_null(o.customer_id);
  out["customerName"] = o.customer_name;
  out["customerPhone"] = o.customer_phone;
  out["customerAddress"] = o.customer_address;
  out["pax"] = o.pax;
  out["note"] = o.note;
  out["discountType"] = o.discount_type;
  out["discountValue"] = o.discount_value;
  out["couponCode"] = o.coupon_code;
  out["subtotal"] = o.subtotal;
  out["discountAmount"] = o.discount_amount;
  out["serviceCharge"] = o.service_charge;
  out["taxAmount"] = o.tax_amount;
  out["packingCharge"] = o.packing_charge;
  out["deliveryCharge"] = o.delivery_charge;
  out["roundOff"] = o.round_off;
  out["total"] = o.total;
  out["tip"] = o.tip;
  out["isNc"] = o.is_nc;
  out["ncReason"] = o.nc_reason;
  out["isCredit"] = o.is_credit;
  out["creditPaid"] = o.credit_paid;
  out["waiterId"] = or_null(o.waiter_id);
  out["waiterName"] = or_null(o.waiter_name);
  out["userId"] = or_null(o.user_id);
  out["billNo"] = or_null(o.bill_no);
  out["paymentMode"] = or_null(o.payment_mode);
  out["printCount"] = o.print_count;
  out["cancelReason"] = o.cancel_reason;
  out["splitFrom"] = or_null(o.split_from);
  out["createdAt"] = o.created_at;
  out["billedAt"] = or_null(o.billed_at);
  out["settledAt"] = or_null(o.settled_at);
  out["areaName"] = or_null(o.area_name);
  out["kotNos"] = o.kot_nos;
  out["loyaltyEarned"] = o.loyalty_earned;
  out["loyaltyBalance"] = or_null(o.loyalty_balance);
  out["items"] = order_items_to_value(o.items);
  out["payments"] = payments_to_value(o.payments);
  out["revision"] = o.revision;
  return out;
}

std::string serialize_order(const Order& order) { return dump(order_to_value(order)); }

core::Result<core::RawJson> reply_order(const core::Result<Order>& result) {
  if (!result) return core::fail(result.error());
  return core::RawJson{serialize_order(*result)};
}

core::Status require_revision(std::optional<std::int64_t> loaded, std::int64_t stored) {
  if (loaded && *loaded != stored) return core::fail(std::string(kStaleOrderText));
  return {};
}

core::Status require_open(std::string_view status) {
  if (!core::is_open_order_status(status)) return core::fail(fmt::format("Order is already {}.", status));
  return {};
}

}  // namespace orders
