#pragma once
// Reading the order records that the page and the waiters' phones send.
//
// Two forms, one set of rules (keys, kinds, required keys, defaults, message
// texts):
// - desktop: the page's argument arrives already parsed, so a key given twice
//   has kept its last value, and an object's keys are examined in ascending
//   byte order;
// - network: the phone's request body is read as text, keys are examined in
//   the order they are written, a key given twice is refused with "duplicate
//   field `{}`", and every message ends with where in the body the fault is
//   (" at line 1 column 42").
// Records may also come as a positional array of their values in key order.
// Only presence and JSON kinds are checked; values pass unchanged to saving.

#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/json_read.h"
#include "orders/order_records.h"

namespace orders {

// The network form of an OrderInput: the body of the waiter app's order.
core::Result<OrderInput> read_order_input_text(std::string_view body);
// The same for a body the network service has already parsed with positions.
core::Result<OrderInput> read_order_input_body(const core::json_read::Located& body);

// The stored add-on text of a line, read strictly (a repeated `name` or
// `price` is refused, only white space may follow the list).
core::Result<std::vector<Addon>> read_addons_text(std::string_view text);

// The desktop form, for a value that is already parsed.
core::Result<OrderInput> read_order_input(const nlohmann::json& value);
core::Result<std::vector<OrderItem>> read_order_items(const nlohmann::json& value);
core::Result<std::vector<Addon>> read_addons(const nlohmann::json& value);

}  // namespace orders

// The dispatcher reads command arguments through these.
namespace core::json_read {

template <>
struct Reader<orders::OrderInput> {
  static Result<orders::OrderInput> read(const json& v) { return orders::read_order_input(v); }
};
template <>
struct Reader<orders::OrderItem> {
  static Result<orders::OrderItem> read(const json& v);
};
template <>
struct Reader<orders::Addon> {
  static Result<orders::Addon> read(const json& v);
};
template <>
struct Reader<orders::Payment> {
  static Result<orders::Payment> read(const json& v);
};
template <>
struct Reader<orders::SplitLine> {
  static Result<orders::SplitLine> read(const json& v);
};

}  // namespace core::json_read
