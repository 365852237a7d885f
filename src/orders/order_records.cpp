/*
 * Turns the order records into JSON and back by means of one table per record, which ties each key
 * to a member and says whether the key must be present. Body text is first parsed with positions
 * and then meets the same reader as a body parsed elsewhere; stored add-on text is parsed the same
 * way, but its failures end as an empty list. Going out, write_record works from these tables too,
 * so add-ons, lines and payments share one list of keys for both directions. Two checks at the end
 * turn a stale revision or a closed status into a conflict and change no state.
 */
#include "orders/order_records.h"

#include <fmt/format.h>

#include "core/open_order.h"
#include "core/record.h"

namespace core::json_read {
namespace {

using orders::Addon;
using orders::Order;
using orders::OrderInput;
using orders::OrderItem;
using orders::Payment;
using orders::SplitLine;

// The order of the rows carries meaning: `["Cheese",300]` is read as name, then price, and
// addons_to_json writes the keys in that order. Swapping the rows would refuse such pairs, since
// "Cheese" is not an integer, and would change the stored text. Unknown keys of the object form
// are skipped: `{"name":"Butter","price":500,"id":9}` reads as Butter at 500.
const Record<Addon> kAddon{"Addon",
                           {
                               required<&Addon::name>("name"),
                               required<&Addon::price>("price"),
                           },
                           Positional::ValueByValue};

// By position, `id` and `itemId` must be given (null is enough) while the
// later `variantId` may be left out.
const Record<OrderItem> kOrderItem{"OrderItem",
                                   {
                                       placed<&OrderItem::id>("id"),
                                       placed<&OrderItem::item_id>("itemId"),
                                       required<&OrderItem::name>("name"),
                                       optional<&OrderItem::variant_id>("variantId"),
                                       optional<&OrderItem::variant_name>("variantName"),
                                       required<&OrderItem::price>("price"),
                                       optional<&OrderItem::addons>("addons"),
                                       required<&OrderItem::tax_rate>("taxRate"),
                                       required<&OrderItem::qty>("qty"),
                                       optional<&OrderItem::kot_qty>("kotQty"),
                                       optional<&OrderItem::note>("note"),
                                   },
                                   Positional::ValueByValue};

// Only read: the order as the sender wants it after the save.
const Record<OrderInput> kOrderInput{"OrderInput",
                                     {
                                         placed<&OrderInput::id>("id"),
                                         required<&OrderInput::order_type>("orderType"),
                                         placed<&OrderInput::table_id>("tableId"),
                                         optional<&OrderInput::customer_name>("customerName"),
                                         optional<&OrderInput::customer_phone>("customerPhone"),
                                         optional<&OrderInput::customer_address>("customerAddress"),
                                         optional<&OrderInput::pax>("pax"),
                                         optional<&OrderInput::note>("note"),
                                         optional<&OrderInput::discount_type>("discountType"),
                                         optional<&OrderInput::discount_value>("discountValue"),
                                         optional<&OrderInput::coupon_code>("couponCode"),
                                         optional<&OrderInput::packing_charge>("packingCharge"),
                                         optional<&OrderInput::delivery_charge>("deliveryCharge"),
                                         optional<&OrderInput::tip>("tip"),
                                         optional<&OrderInput::waiter_id>("waiterId"),
                                         optional<&OrderInput::user_id>("userId"),
                                         required<&OrderInput::items>("items"),
                                         optional<&OrderInput::revision>("revision"),
                                     },
                                     Positional::ValueByValue};

// The mode is held only to being a string; which modes exist is not checked here. By position,
// `["upi",5000]` is mode `upi` with 5000 paise, while `["cash"]` is refused with length 1.
const Record<Payment> kPayment{"Payment",
                               {
                                   required<&Payment::mode>("mode"),
                                   required<&Payment::amount>("amount"),
                               },
                               Positional::ValueByValue};

// Only read: one element of the `lines` argument of `split_order`.
const Record<SplitLine> kSplitLine{"SplitLine",
                                   {
                                       required<&SplitLine::line_id>("lineId"),
                                       required<&SplitLine::qty>("qty"),
                                   },
                                   Positional::ValueByValue};

// Only written: the full order, as every command about one order answers it.
const Record<Order> kOrder{"Order",
                           {
                               required<&Order::id>("id"),
                               required<&Order::order_type>("orderType"),
                               optional<&Order::table_id>("tableId"),
                               optional<&Order::table_name>("tableName"),
                               optional<&Order::area_id>("areaId"),
                               required<&Order::status>("status"),
                               optional<&Order::customer_id>("customerId"),
                               required<&Order::customer_name>("customerName"),
                               required<&Order::customer_phone>("customerPhone"),
                               required<&Order::customer_address>("customerAddress"),
                               required<&Order::pax>("pax"),
                               required<&Order::note>("note"),
                               required<&Order::discount_type>("discountType"),
                               required<&Order::discount_value>("discountValue"),
                               required<&Order::coupon_code>("couponCode"),
                               required<&Order::subtotal>("subtotal"),
                               required<&Order::discount_amount>("discountAmount"),
                               required<&Order::service_charge>("serviceCharge"),
                               required<&Order::tax_amount>("taxAmount"),
                               required<&Order::packing_charge>("packingCharge"),
                               required<&Order::delivery_charge>("deliveryCharge"),
                               required<&Order::round_off>("roundOff"),
                               required<&Order::total>("total"),
                               required<&Order::tip>("tip"),
                               required<&Order::is_nc>("isNc"),
                               required<&Order::nc_reason>("ncReason"),
                               required<&Order::is_credit>("isCredit"),
                               required<&Order::credit_paid>("creditPaid"),
                               optional<&Order::waiter_id>("waiterId"),
                               optional<&Order::waiter_name>("waiterName"),
                               optional<&Order::user_id>("userId"),
                               optional<&Order::bill_no>("billNo"),
                               optional<&Order::payment_mode>("paymentMode"),
                               required<&Order::print_count>("printCount"),
                               required<&Order::cancel_reason>("cancelReason"),
                               optional<&Order::split_from>("splitFrom"),
                               required<&Order::created_at>("createdAt"),
                               optional<&Order::billed_at>("billedAt"),
                               optional<&Order::settled_at>("settledAt"),
                               optional<&Order::area_name>("areaName"),
                               required<&Order::kot_nos>("kotNos"),
                               required<&Order::loyalty_earned>("loyaltyEarned"),
                               optional<&Order::loyalty_balance>("loyaltyBalance"),
                               required<&Order::items>("items"),
                               required<&Order::payments>("payments"),
                               required<&Order::revision>("revision"),
                               required<&Order::coupon_on_paper>("couponOnPaper"),
                           }};

}  // namespace

// The tables sit in the unnamed namespace above, so the readers that need them are declared in the
// header and defined here. Both network entry points below end in this call, and its messages take
// their position from `v`.
base::Result<OrderInput> Reader<OrderInput>::read_at(const base::json_read::Located& v) {
  return read_record(kOrderInput, v);
}
base::Result<OrderItem> Reader<OrderItem>::read_at(const base::json_read::Located& v) {
  // Nine positional values are enough: `[null,null,"Tea",null,"",2000,[],5,2]` ends at `qty`, and
  // `kotQty` and `note` keep 0 and "". With eight values `qty` is missing and the line is refused
  // with length 8.
  return read_record(kOrderItem, v);
}
base::Result<Addon> Reader<Addon>::read_at(const base::json_read::Located& v) { return read_record(kAddon, v); }
base::Result<Payment> Reader<Payment>::read_at(const base::json_read::Located& v) { return read_record(kPayment, v); }
base::Result<SplitLine> Reader<SplitLine>::read_at(const base::json_read::Located& v) {
  return read_record(kSplitLine, v);
}

}  // namespace core::json_read

namespace orders {

namespace jr = core::json_read;

// TRY leaves with the parser's error, so a syntax fault late in the body is reported before the
// record's keys are examined. The parser lets repeated keys through; it is the record reader that
// refuses them, and only among the record's own keys.
base::Result<OrderInput> read_order_input_text(std::string_view body) {
  return read_order_input_body(TRY(base::json_read::parse_located(body)));
}

base::Result<OrderInput> read_order_input_body(const base::json_read::Located& body) {
  return jr::Reader<OrderInput>::read_at(body);
}

// Uses read instead of read_at because a plain nlohmann value holds no positions, so messages end
// without a line and column. Repeated keys are already merged in it: of `"qty":1,"qty":3` only the
// 3 is left to be read.
base::Result<OrderInput> read_order_input(const nlohmann::json& value) { return jr::read<OrderInput>(value); }

// One name that is not UTF-8 gives up the whole list, the line's other add-ons included. The
// caller gets no sign of it, because the text then equals that of a line without add-ons.
std::string addons_to_json(const std::vector<Addon>& addons) {
  try {
    // dump without arguments adds no white space and throws on bytes that are not UTF-8. The catch
    // below relies on that strict mode; with a replacing error handler the name would be stored
    // altered instead.
    return jr::write_value(addons).dump();
  } catch (const OrderedJson::exception&) {
    return "[]";
  }
}

// All or nothing as well: in `[{"name":"x","price":1},{"name":"y"}]` the second entry lacks its
// price, so x is not returned either. A damaged text and a stored "[]" look the same to the
// caller.
std::vector<Addon> parse_addons(std::string_view text) {
  // Parsed with positions not for the messages, which are dropped, but because this form still
  // shows a repeated key. A plain nlohmann parse of `"price":1,"price":2` would quietly keep the
  // 2.
  auto doc = base::json_read::parse_located(text);
  if (!doc) return {};
  auto addons = jr::read_value<std::vector<Addon>>(*doc);
  if (!addons) return {};
  // The list lives inside the local Result, so returning it without the move would copy every
  // add-on.
  return std::move(*addons);
}

OrderedJson to_json(const Addon& addon) { return jr::write_record(jr::kAddon, addon); }
OrderedJson to_json(const OrderItem& item) { return jr::write_record(jr::kOrderItem, item); }
OrderedJson to_json(const Payment& payment) { return jr::write_record(jr::kPayment, payment); }
// A member added to Order reaches the page and the phones only once kOrder has a row for it, and
// the place of that row decides where its key stands in the text.
OrderedJson order_to_value(const Order& order) { return jr::write_record(jr::kOrder, order); }

// Unlike addons_to_json, a byte that is not UTF-8 in a name or note does not cost the answer: it
// goes out replaced.
std::string serialize_order(const Order& order) {
  // nlohmann writes whole reals as "5.0" and non-finite ones as null.
  return base::write_json(order_to_value(order));
}

// The error is handed on as it came, so the order is serialized only on success.
base::Result<core::RawJson> reply_order(const base::Result<Order>& result) {
  if (!result) return base::fail(result.error());
  return core::RawJson{serialize_order(*result)};
}

// The test is for inequality, not for an older copy: with 8 stored, both 7 and 9 are refused.
// Presence is asked of the optional and not of its value, so a named revision 0 is compared like
// any other.
base::Status require_revision(std::optional<std::int64_t> loaded, std::int64_t stored) {
  if (loaded && *loaded != stored) return base::conflict(std::string(kStaleOrderText));
  return {};
}

// The status goes into the sentence word for word, so a refused status `cancelled` reads "Order is
// already cancelled." The revision plays no part here; a caller that needs both checks has to call
// both.
base::Status require_open(std::string_view status) {
  if (!core::is_open_order_status(status)) return base::conflict(fmt::format("Order is already {}.", status));
  return {};
}

}  // namespace orders
