/*
 * Reads orders, lines, add-ons, payments and split lines from JSON into records, and words the
 * errors. The public functions choose the form: text and bodies located beforehand are read in the
 * network form, plain JSON values in the desktop form. Each record reader hands a table of keys to
 * read_record, which accepts an object or an array and calls the reader of each value it finds.
 * Nested lists go through read_list and back into the record readers. The first error ends the
 * whole read, so the caller gets a full record or an error.
 */
#include "orders/order_reader.h"

#include <fmt/format.h>

#include <array>
#include <set>
#include <string>

namespace orders {

namespace {

namespace jr = core::json_read;
using jr::Located;
using jr::TextPos;

// Which form is being read: the network form names positions and refuses a
// key given twice.
struct Form {
  bool network = false;
};

// Gives an empty text in the desktop form, so one error message serves both forms with this added
// at its end.
std::string where(Form form, TextPos pos) { return form.network ? jr::at(pos) : std::string(); }

// A reader meets a scalar when it has read it, and a list or object as soon
// as it opens, so that is where a wrong kind is reported.
TextPos value_pos(const Located& v) { return v.is_object() || v.is_array() ? v.start : v.end; }

// Adds the position to the error of a scalar reader and passes a good value through. Lists and
// records do not go through here, because their errors carry a position already and would get a
// second one.
template <class T>
core::Result<T> located(core::Result<T> result, Form form, const Located& v) {
  if (!result) return core::fail(result.error() + where(form, value_pos(v)));
  return result;
}

core::Result<std::int64_t> read_int(const Located& v, Form form) {
  return located(jr::Reader<std::int64_t>::read(v.scalar), form, v);
}
// Handles null only. An absent key never reaches a reader, and the member then keeps its default.
core::Result<std::optional<std::int64_t>> read_opt_int(const Located& v, Form form) {
  if (v.scalar.is_null()) return std::optional<std::int64_t>{};
  return TRY(read_int(v, form));
}
core::Result<double> read_real(const Located& v, Form form) {
  return located(jr::Reader<double>::read(v.scalar), form, v);
}
core::Result<std::string> read_text(const Located& v, Form form) {
  return located(jr::Reader<std::string>::read(v.scalar), form, v);
}

// A plain function pointer is enough because the ORDERS_FIELD lambdas capture nothing. The form is
// therefore handed over as an argument.
template <class R>
using ReadFn = core::Status (*)(R&, const Located&, Form);

// One key of a record. Optional integers may be absent or null by key, yet
// some must still be given by position (null is enough there).
template <class R>
struct Key {
  std::string_view name;
  bool required_by_key;
  bool required_by_position;
  ReadFn<R> read;
};

// Reads one record, by position from an array or by key from an object. The order of `keys` is
// part of the format: moving an entry changes what an array means and which missing field is
// reported first.
template <class R, std::size_t N>
core::Result<R> read_record(std::string_view type, const std::array<Key<R>, N>& keys, const Located& v, Form form) {
  // Members that are not given keep the defaults they get here.
  R out{};
  if (v.is_array()) {
    for (std::size_t i = 0; i < N; ++i) {
      if (i < v.elements.size()) {
        TRY(keys[i].read(out, v.elements[i], form));
      } else if (keys[i].required_by_position) {
        // `i` is the position of the first missing element that must be given, not the number
        // given. An OrderItem array of three elements passes over `variantId` and `variantName`,
        // which may be left out, and fails at `price` with "invalid length 5".
        return core::fail(fmt::format("invalid length {}, expected struct {} with {} elements", i, type, N) +
                          where(form, v.end));
      }
    }
    // Checked after the known elements, so a wrong kind among those is reported before the
    // surplus.
    if (v.elements.size() > N) {
      return core::fail(fmt::format("invalid length {}, expected fewer elements in array", v.elements.size()) +
                        where(form, v.end));
    }
    return out;
  }
  if (!v.is_object()) {
    return core::fail(jr::invalid_type(v.scalar, fmt::format("struct {}", type)) + where(form, value_pos(v)));
  }
  // Kinds are checked key by key in the object's order, then the missing
  // required keys in declared order.
  std::array<bool, N> seen{};
  std::set<std::string_view> given;
  for (const auto& member : v.members) {
    // The key is noted before the table is searched, so an unknown key given twice is refused as
    // well. The repeated value is not read.
    if (form.network && !given.insert(member.key).second) {
      return core::fail(fmt::format("duplicate field `{}`", member.key) + where(form, member.key_end));
    }
    // A key that is not in the table falls through this loop and is ignored along with its value.
    for (std::size_t i = 0; i < N; ++i) {
      if (keys[i].name != member.key) continue;
      TRY(keys[i].read(out, member.value(), form));
      seen[i] = true;
      break;
    }
  }
  // An OrderItem object with only `qty` fails on `name`: `id` and `itemId` come earlier in the
  // table but may be absent by key.
  for (std::size_t i = 0; i < N; ++i) {
    if (keys[i].required_by_key && !seen[i]) {
      return core::fail(fmt::format("missing field `{}`", keys[i].name) + where(form, v.end));
    }
  }
  return out;
}

// Reads the elements in order, and one bad element fails the list. Null is not a list: `"addons":
// null` is refused, while leaving the key out gives no add-ons.
template <class T, class F>
core::Result<std::vector<T>> read_list(const Located& v, Form form, F read_element) {
  if (!v.is_array()) return core::fail(jr::invalid_type(v.scalar, "a sequence") + where(form, value_pos(v)));
  std::vector<T> out;
  out.reserve(v.elements.size());
  for (const auto& element : v.elements) out.push_back(TRY(read_element(element, form)));
  return out;
}

// Shorthands for the member readers below.
#define ORDERS_FIELD(R, member, reader)                                  \
  [](R& out, const Located& v, Form form) -> core::Status {             \
    out.member = TRY(reader(v, form));                                   \
    return {};                                                           \
  }

// The table is static, so it is built on the first call and shared by later ones. That works
// because it holds nothing of the document being read.
core::Result<Addon> read_addon(const Located& v, Form form) {
  static const std::array<Key<Addon>, 2> keys{{
      {"name", true, true, ORDERS_FIELD(Addon, name, read_text)},
      {"price", true, true, ORDERS_FIELD(Addon, price, read_int)},
  }};
  return read_record<Addon>("Addon", keys, v, form);
}

core::Result<std::vector<Addon>> read_addon_list(const Located& v, Form form) {
  return read_list<Addon>(v, form, read_addon);
}

// By key a line needs `name`, `price`, `taxRate` and `qty`. By position the array must reach
// `qty`, which takes nine elements; `kotQty` and `note` may be left off the end.
core::Result<OrderItem> read_order_item(const Located& v, Form form) {
  // By position, `id` and `itemId` must be given (null is enough) while the
  // later `variantId` may be left out.
  static const std::array<Key<OrderItem>, 11> keys{{
      {"id", false, true, ORDERS_FIELD(OrderItem, id, read_opt_int)},
      {"itemId", false, true, ORDERS_FIELD(OrderItem, item_id, read_opt_int)},
      {"name", true, true, ORDERS_FIELD(OrderItem, name, read_text)},
      {"variantId", false, false, ORDERS_FIELD(OrderItem, variant_id, read_opt_int)},
      {"variantName", false, false, ORDERS_FIELD(OrderItem, variant_name, read_text)},
      {"price", true, true, ORDERS_FIELD(OrderItem, price, read_int)},
      {"addons", false, false, ORDERS_FIELD(OrderItem, addons, read_addon_list)},
      {"taxRate", true, true, ORDERS_FIELD(OrderItem, tax_rate, read_real)},
      {"qty", true, true, ORDERS_FIELD(OrderItem, qty, read_int)},
      {"kotQty", false, false, ORDERS_FIELD(OrderItem, kot_qty, read_int)},
      {"note", false, false, ORDERS_FIELD(OrderItem, note, read_text)},
  }};
  return read_record<OrderItem>("OrderItem", keys, v, form);
}

core::Result<std::vector<OrderItem>> read_item_list(const Located& v, Form form) {
  return read_list<OrderItem>(v, form, read_order_item);
}

// By key only `orderType` and `items` are needed. By position `items` is the 17th element, so the
// optional values before it have to be filled in, and just `revision` may be left off.
core::Result<OrderInput> read_input(const Located& v, Form form) {
  static const std::array<Key<OrderInput>, 18> keys{{
      {"id", false, true, ORDERS_FIELD(OrderInput, id, read_opt_int)},
      {"orderType", true, true, ORDERS_FIELD(OrderInput, order_type, read_text)},
      {"tableId", false, true, ORDERS_FIELD(OrderInput, table_id, read_opt_int)},
      {"customerName", false, false, ORDERS_FIELD(OrderInput, customer_name, read_text)},
      {"customerPhone", false, false, ORDERS_FIELD(OrderInput, customer_phone, read_text)},
      {"customerAddress", false, false, ORDERS_FIELD(OrderInput, customer_address, read_text)},
      {"pax", false, false, ORDERS_FIELD(OrderInput, pax, read_int)},
      {"note", false, false, ORDERS_FIELD(OrderInput, note, read_text)},
      {"discountType", false, false, ORDERS_FIELD(OrderInput, discount_type, read_text)},
      {"discountValue", false, false, ORDERS_FIELD(OrderInput, discount_value, read_real)},
      {"couponCode", false, false, ORDERS_FIELD(OrderInput, coupon_code, read_text)},
      {"packingCharge", false, false, ORDERS_FIELD(OrderInput, packing_charge, read_int)},
      {"deliveryCharge", false, false, ORDERS_FIELD(OrderInput, delivery_charge, read_int)},
      {"tip", false, false, ORDERS_FIELD(OrderInput, tip, read_int)},
      {"waiterId", false, false, ORDERS_FIELD(OrderInput, waiter_id, read_opt_int)},
      {"userId", false, false, ORDERS_FIELD(OrderInput, user_id, read_opt_int)},
      {"items", true, true, ORDERS_FIELD(OrderInput, items, read_item_list)},
      {"revision", false, false, ORDERS_FIELD(OrderInput, revision, read_opt_int)},
  }};
  return read_record<OrderInput>("OrderInput", keys, v, form);
}

// Checks that both values are there and of the right kind; the table holds no list of known modes.
core::Result<Payment> read_payment(const Located& v, Form form) {
  static const std::array<Key<Payment>, 2> keys{{
      {"mode", true, true, ORDERS_FIELD(Payment, mode, read_text)},
      {"amount", true, true, ORDERS_FIELD(Payment, amount, read_int)},
  }};
  return read_record<Payment>("Payment", keys, v, form);
}

core::Result<SplitLine> read_split_line(const Located& v, Form form) {
  static const std::array<Key<SplitLine>, 2> keys{{
      {"lineId", true, true, ORDERS_FIELD(SplitLine, line_id, read_int)},
      {"qty", true, true, ORDERS_FIELD(SplitLine, qty, read_int)},
  }};
  return read_record<SplitLine>("SplitLine", keys, v, form);
}

#undef ORDERS_FIELD

// The form is chosen at the entry points below and handed down unchanged, so a document is read in
// one form from top to bottom.
constexpr Form kDesktop{false};
constexpr Form kNetwork{true};

}  // namespace

// Text that does not parse returns the parser's error before any field is looked at.
core::Result<OrderInput> read_order_input_text(std::string_view body) {
  return read_order_input_body(TRY(jr::parse_located(body)));
}

// For a caller that has located the body already; the text version above ends here too, so both
// give the same errors.
core::Result<OrderInput> read_order_input_body(const jr::Located& body) { return read_input(body, kNetwork); }

core::Result<std::vector<Addon>> read_addons_text(std::string_view text) {
  const auto doc = TRY(jr::parse_located(text));
  return read_addon_list(doc, kNetwork);
}

// A JSON value that is already parsed no longer knows its place in a text, which fits the desktop
// form, whose errors name no position.
core::Result<OrderInput> read_order_input(const nlohmann::json& value) {
  return read_input(jr::locate(value), kDesktop);
}
core::Result<std::vector<OrderItem>> read_order_items(const nlohmann::json& value) {
  return read_item_list(jr::locate(value), kDesktop);
}
core::Result<std::vector<Addon>> read_addons(const nlohmann::json& value) {
  return read_addon_list(jr::locate(value), kDesktop);
}

}  // namespace orders

namespace core::json_read {

// These specialisations let generic code that asks for a Reader reach the record readers above.
// They have to stay in this source file, since those readers sit in an unnamed namespace.
Result<orders::OrderItem> Reader<orders::OrderItem>::read(const json& v) {
  return orders::read_order_item(locate(v), orders::kDesktop);
}
Result<orders::Addon> Reader<orders::Addon>::read(const json& v) {
  return orders::read_addon(locate(v), orders::kDesktop);
}
Result<orders::Payment> Reader<orders::Payment>::read(const json& v) {
  return orders::read_payment(locate(v), orders::kDesktop);
}
Result<orders::SplitLine> Reader<orders::SplitLine>::read(const json& v) {
  return orders::read_split_line(locate(v), orders::kDesktop);
}

}  // namespace core::json_read
