#pragma once
// The order records as the page and the waiters' phones exchange them. The
// page and the phones send a whole order as an OrderInput; every answer about
// one order is the full Order, written as the same compact JSON text for both,
// with its keys in declared order.

#include <nlohmann/json.hpp>

#include "core/json_write.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/json_read.h"
#include "core/raw_json.h"

namespace orders {

using OrderedJson = core::OrderedJson;

// An extra taken with every unit of a line.
struct Addon {
  std::string name;
  std::int64_t price = 0;  // paise per unit of the line
};

// One line of an order. On input `kot_qty` is read and never used: only the
// stored value says what the kitchen has been told.
struct OrderItem {
  std::optional<std::int64_t> id;  // the stored line; none for a new line
  std::optional<std::int64_t> item_id;
  std::string name;
  std::optional<std::int64_t> variant_id;
  std::string variant_name;
  std::int64_t price = 0;  // paise per unit, add-ons not included
  std::vector<Addon> addons;
  double tax_rate = 0;  // GST percent
  std::int64_t qty = 0;
  std::int64_t kot_qty = 0;
  std::string note;
};

struct Payment {
  std::string mode;         // cash, card, upi, other or loyalty
  std::int64_t amount = 0;  // paise
};

// The whole order as the sender wants it to be after the save.
struct OrderInput {
  std::optional<std::int64_t> id;  // none: a new order
  std::string order_type;
  std::optional<std::int64_t> table_id;
  std::string customer_name;
  std::string customer_phone;
  std::string customer_address;
  std::int64_t pax = 0;
  std::string note;
  std::string discount_type = "percent";  // any other text is a flat discount in rupees
  double discount_value = 0;
  std::string coupon_code;
  std::int64_t packing_charge = 0;   // paise
  std::int64_t delivery_charge = 0;  // paise
  std::int64_t tip = 0;              // paise; not part of the bill total
  std::optional<std::int64_t> waiter_id;
  std::optional<std::int64_t> user_id;  // recorded only when the order is created
  std::vector<OrderItem> items;
  // The revision the sender loaded the order at; none: saved without a check.
  std::optional<std::int64_t> revision;
};

// One element of the `lines` argument of `split_order`.
struct SplitLine {
  std::int64_t line_id = 0;
  std::int64_t qty = 0;  // 0 or below: the line is left alone
};

// The full order, as every command about one order answers it. Money is paise.
struct Order {
  std::int64_t id = 0;
  std::string order_type;
  std::optional<std::int64_t> table_id;
  std::optional<std::string> table_name;
  std::optional<std::int64_t> area_id;
  std::string status;
  std::optional<std::int64_t> customer_id;
  std::string customer_name;
  std::string customer_phone;
  std::string customer_address;
  std::int64_t pax = 0;
  std::string note;
  std::string discount_type;
  double discount_value = 0;
  std::string coupon_code;
  std::int64_t subtotal = 0;
  std::int64_t discount_amount = 0;
  std::int64_t service_charge = 0;
  std::int64_t tax_amount = 0;
  std::int64_t packing_charge = 0;
  std::int64_t delivery_charge = 0;
  std::int64_t round_off = 0;
  std::int64_t total = 0;
  std::int64_t tip = 0;
  bool is_nc = false;
  std::string nc_reason;
  bool is_credit = false;
  std::int64_t credit_paid = 0;
  std::optional<std::int64_t> waiter_id;
  std::optional<std::string> waiter_name;
  std::optional<std::int64_t> user_id;
  std::optional<std::string> bill_no;
  std::optional<std::string> payment_mode;
  std::int64_t print_count = 0;
  std::string cancel_reason;
  std::optional<std::int64_t> split_from;
  std::string created_at;
  std::optional<std::string> billed_at;
  std::optional<std::string> settled_at;
  std::optional<std::string> area_name;
  std::string kot_nos;  // "3, 7"; "" without KOTs
  std::int64_t loyalty_earned = 0;
  std::optional<std::int64_t> loyalty_balance;
  std::vector<OrderItem> items;   // by line id
  std::vector<Payment> payments;  // by row id
  // Raised by every change to what the order holds; sending a KOT and
  // recalculating the figures leave it.
  std::int64_t revision = 0;
  // The bill was printed with its coupon and nothing the coupon was judged on
  // changed since: the coupon stays whatever the offer asks by now.
  bool coupon_on_paper = false;
};

// The stored text of a line's add-ons: compact, `name` then `price`, "[]" for
// none. Should the names not be writable as JSON, the line keeps no add-ons.
std::string addons_to_json(const std::vector<Addon>& addons);
// Reads that text back strictly (a repeated `name` or `price` is refused, only
// white space may follow the list); anything that is not such a list gives no
// add-ons, so one damaged line never keeps the order from loading.
std::vector<Addon> parse_addons(std::string_view text);

// Reading the records that the page and the waiters' phones send. Two forms,
// one set of rules (keys, kinds, required keys, defaults, message texts):
// - desktop: the page's argument arrives already parsed, so a key given twice
//   has kept its last value, and an object's keys are examined in ascending
//   byte order;
// - network: the phone's request body is read as text, keys are examined in
//   the order they are written, a key given twice is refused with "duplicate
//   field `{}`", and every message ends with where in the body the fault is
//   (" at line 1 column 42").
// Records may also come as a positional array of their values in key order.
// Only presence and JSON kinds are checked; values pass unchanged to saving.

// The network form of an OrderInput: the body of the waiter app's order.
base::Result<OrderInput> read_order_input_text(std::string_view body);
// The same for a body the network service has already parsed with positions.
base::Result<OrderInput> read_order_input_body(const base::json_read::Located& body);
// The desktop form, for a value that is already parsed.
base::Result<OrderInput> read_order_input(const nlohmann::json& value);

// The order and its parts as ordered JSON values (keys in table order,
// absent values as null). The network notice of a saved order starts from
// order_to_value.
OrderedJson to_json(const Addon& addon);
OrderedJson to_json(const OrderItem& item);
OrderedJson to_json(const Payment& payment);
OrderedJson order_to_value(const Order& order);

// Compact JSON text of an order: reals always with a fraction or exponent
// ("5.0"), non-finite reals as null, text that is not UTF-8 with U+FFFD. The
// network service sends exactly this text.
std::string serialize_order(const Order& order);

// The answer of a page command about one order: the same text as
// serialize_order, or the error sentence.
base::Result<core::RawJson> reply_order(const base::Result<Order>& result);

// The answer to a save made from a copy of the order that another device has
// changed since it was loaded.
inline constexpr std::string_view kStaleOrderText =
    "This order was changed on another device. It has been reloaded: check it and save again.";
// Refuses (a conflict) with kStaleOrderText when the sender named a revision other than the
// stored one; a save that names none is not checked.
base::Status require_revision(std::optional<std::int64_t> loaded, std::int64_t stored);

// "Order is already {status}." for an order that is no longer open: only an
// open order takes changes. A conflict, as a stale save is: whoever asks read
// the order while it was open, and another window or device closed it since.
// The counter knows it by that kind, reads the order again and leaves it.
base::Status require_open(std::string_view status);

}  // namespace orders

// The dispatcher reads command arguments through these.
namespace core::json_read {

template <>
struct Reader<orders::OrderInput> : RecordReader<orders::OrderInput> {
  static base::Result<orders::OrderInput> read_at(const base::json_read::Located& v);
};
template <>
struct Reader<orders::OrderItem> : RecordReader<orders::OrderItem> {
  static base::Result<orders::OrderItem> read_at(const base::json_read::Located& v);
};
template <>
struct Reader<orders::Addon> : RecordReader<orders::Addon> {
  static base::Result<orders::Addon> read_at(const base::json_read::Located& v);
};
template <>
struct Reader<orders::Payment> : RecordReader<orders::Payment> {
  static base::Result<orders::Payment> read_at(const base::json_read::Located& v);
};
template <>
struct Reader<orders::SplitLine> : RecordReader<orders::SplitLine> {
  static base::Result<orders::SplitLine> read_at(const base::json_read::Located& v);
};

}  // namespace core::json_read
