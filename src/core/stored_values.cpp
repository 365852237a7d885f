#include "core/stored_values.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

#include "base/console.h"
#include "base/json_parse.h"
#include "base/text.h"
#include "core/number.h"
#include "core/sql_text.h"

namespace core {

namespace {

using K = ValueKind;

// How SQLite must keep a kind's values: an integer column holding a real or a
// text fails every read of it ("Invalid column type Text"), and a blob in a
// text column likewise.
enum class Storage { Integer, Number, Text };

struct KindBounds {
  ValueKind kind;
  Storage storage;
  std::int64_t least;
  std::int64_t most;
};

// Whole numbers stop where the page and the phones stop reading them exactly;
// that also leaves every sum of a year of them, and every next id, far inside
// the 64-bit range.
constexpr std::int64_t kMost = kLargestExactWhole;

constexpr std::array<KindBounds, 9> kBounds = {{
    {K::Key, Storage::Integer, 1, kMost},
    {K::Ref, Storage::Integer, 0, kMost},
    {K::Money, Storage::Integer, -kMost, kMost},
    {K::Quantity, Storage::Integer, -kMost, kMost},
    {K::Count, Storage::Integer, 0, kMost},
    {K::Sort, Storage::Integer, -kMost, kMost},
    {K::Flag, Storage::Integer, 0, 1},
    {K::Measure, Storage::Number, -kMost, kMost},
    {K::Text, Storage::Text, 0, 0},
}};

// A local date and time as the database writes it ("2026-03-01 20:05:00"),
// with room for the forms earlier versions and the page have sent.
constexpr std::size_t kTimeChars = 40;
constexpr std::size_t kLabelChars = 100;

constexpr ColumnRule id(std::string_view table) {
  return {.table = table, .column = "id", .kind = K::Key, .field = "the row's number"};
}
constexpr ColumnRule ref(std::string_view table, std::string_view column, std::string_view field) {
  return {.table = table, .column = column, .kind = K::Ref, .field = field};
}
// A number of its kind's bounds.
constexpr ColumnRule of(std::string_view table, std::string_view column, ValueKind kind, std::string_view field) {
  return {.table = table, .column = column, .kind = kind, .field = field};
}
constexpr ColumnRule number(std::string_view table, std::string_view column, ValueKind kind, std::string_view field,
                            std::int64_t least, std::int64_t most) {
  return {.table = table, .column = column, .kind = kind, .field = field, .least = least, .most = most};
}
constexpr ColumnRule flag(std::string_view table, std::string_view column, std::string_view field) {
  return of(table, column, K::Flag, field);
}
constexpr ColumnRule sort(std::string_view table) { return of(table, "sort", K::Sort, "the place in the list"); }
constexpr ColumnRule text(std::string_view table, std::string_view column, std::string_view field, std::size_t chars) {
  return {.table = table, .column = column, .kind = K::Text, .field = field, .chars = chars};
}
constexpr ColumnRule time(std::string_view table, std::string_view column, std::string_view field) {
  return text(table, column, field, kTimeChars);
}
constexpr ColumnRule word(std::string_view table, std::string_view column, std::string_view field,
                          std::span<const std::string_view> words, std::string_view fallback) {
  return {.table = table, .column = column, .kind = K::Text, .field = field, .words = words, .fallback = fallback};
}
constexpr ColumnRule json(std::string_view table, std::string_view column, std::string_view field, std::size_t chars,
                          JsonShape shape, std::string_view fallback) {
  return {.table = table,
          .column = column,
          .kind = K::Text,
          .field = field,
          .chars = chars,
          .json = shape,
          .fallback = fallback};
}
// A menu code: printed on the bill and written to the menu file.
constexpr ColumnRule code(std::string_view table, std::string_view column, std::string_view field, std::size_t chars) {
  return {.table = table, .column = column, .kind = K::Text, .field = field, .chars = chars, .printable = true};
}
// A menu name: printed, and something of it shows.
constexpr ColumnRule name(std::string_view table, std::string_view field, std::size_t chars,
                          std::string_view fallback) {
  return {.table = table,
          .column = "name",
          .kind = K::Text,
          .field = field,
          .chars = chars,
          .printable = true,
          .named = true,
          .fallback = fallback};
}

constexpr ColumnRule kColumns[] = {
    text("settings", "key", "a setting's name", 200),
    // The largest value the page keeps is a list or the set-up's draft.
    text("settings", "value", "a setting's value", 100'000),

    id("areas"),
    text("areas", "name", "the area's name", kLabelChars),
    sort("areas"),
    word("areas", "markup_type", "the area's markup type", kMarkupTypes, "flat"),
    // Below zero is a discount for the area, which the counter keeps.
    of("areas", "markup_value", K::Measure, "the area's markup"),

    id("dining_tables"),
    ref("dining_tables", "area_id", "the table's area"),
    text("dining_tables", "name", "the table's name", kLabelChars),
    number("dining_tables", "seats", K::Count, "the table's seats", 0, kMaxGuests),
    sort("dining_tables"),

    id("categories"),
    name("categories", "the category name", kCategoryNameChars, "Category"),
    sort("categories"),
    flag("categories", "active", "whether the category shows"),
    ref("categories", "printer_id", "the category's kitchen printer"),

    id("items"),
    ref("items", "category_id", "the item's category"),
    name("items", "the item name", kMenuNameChars, "Item"),
    code("items", "short_code", "the short code", kShortCodeChars),
    number("items", "price", K::Money, "the item price", 0, kMaxMenuPrice),
    number("items", "tax_rate", K::Measure, "the tax rate", 0, kMaxTaxRate),
    flag("items", "is_veg", "the veg mark"),
    flag("items", "available", "whether the item is available"),
    sort("items"),
    code("items", "hsn", "the HSN code", kHsnChars),
    time("items", "special_on", "the day of the item's special"),

    id("orders"),
    // An order of no type the program knows got no service charge, as a
    // pick-up does.
    word("orders", "order_type", "the order type", kOrderTypes, "takeaway"),
    ref("orders", "table_id", "the order's table"),
    // Neither open nor paid: it holds no table and counts in no sales.
    word("orders", "status", "the order status", kOrderStatuses, "cancelled"),
    text("orders", "customer_name", "the customer's name", kPersonNameChars),
    text("orders", "customer_phone", "the customer's phone number", kPhoneChars),
    text("orders", "customer_address", "the customer's address", kAddressChars),
    number("orders", "pax", K::Count, "the number of guests", 0, kMaxGuests),
    text("orders", "note", "the order note", kNoteChars),
    // The bill takes any type but a percent as rupees off.
    word("orders", "discount_type", "the discount type", kDiscountTypes, "flat"),
    number("orders", "discount_value", K::Measure, "the discount", 0, kMaxDiscountRupees),
    // The bill's figures are the program's own sums: the wide bound.
    of("orders", "subtotal", K::Money, "the subtotal"),
    of("orders", "discount_amount", K::Money, "the discount amount"),
    // A service charge keeps the sign of its setting.
    of("orders", "service_charge", K::Money, "the service charge"),
    of("orders", "tax_amount", K::Money, "the tax"),
    of("orders", "round_off", K::Money, "the round-off"),
    of("orders", "total", K::Money, "the bill total"),
    text("orders", "bill_no", "the bill number", 200),
    word("orders", "payment_mode", "the payment mode", kSettlementModes, "other"),
    text("orders", "cancel_reason", "the reason for cancelling", kReasonChars),
    time("orders", "created_at", "the time the order was taken"),
    time("orders", "billed_at", "the time the bill was numbered"),
    time("orders", "settled_at", "the time the bill was settled"),
    ref("orders", "user_id", "the staff member who took the order"),
    ref("orders", "waiter_id", "the waiter"),
    ref("orders", "customer_id", "the customer"),
    flag("orders", "is_nc", "the no-charge mark"),
    text("orders", "nc_reason", "the no-charge reason", kReasonChars),
    flag("orders", "is_credit", "the credit mark"),
    number("orders", "credit_paid", K::Money, "the credit received", 0, kMost),
    number("orders", "packing_charge", K::Money, "the packing charge", 0, kMaxCharge),
    number("orders", "delivery_charge", K::Money, "the delivery charge", 0, kMaxCharge),
    number("orders", "tip", K::Money, "the tip", 0, kMaxCharge),
    text("orders", "coupon_code", "the coupon code", kLabelChars),
    of("orders", "print_count", K::Count, "the number of prints"),
    ref("orders", "split_from", "the order it was split from"),
    flag("orders", "stock_deducted", "the stock mark"),
    of("orders", "loyalty_earned", K::Quantity, "the loyalty points earned"),
    of("orders", "revision", K::Count, "the order's revision"),
    flag("orders", "coupon_on_paper", "the mark of a coupon printed on the bill"),

    id("order_items"),
    ref("order_items", "order_id", "the line's order"),
    ref("order_items", "item_id", "the line's menu item"),
    text("order_items", "name", "the name of a line", kPersonNameChars),
    number("order_items", "price", K::Money, "the price of a line", 0, kMaxCharge),
    number("order_items", "tax_rate", K::Measure, "the tax rate of a line", 0, kMaxTaxRate),
    number("order_items", "qty", K::Quantity, "the quantity of a line", 0, kMaxLineQty),
    number("order_items", "kot_qty", K::Quantity, "the quantity sent to the kitchen", 0, kMaxLineQty),
    text("order_items", "note", "the note of a line", kNoteChars),
    ref("order_items", "variant_id", "the line's size"),
    text("order_items", "variant_name", "the size of a line", kPersonNameChars),
    // Room for seventy add-ons of the longest names on one line.
    json("order_items", "addons", "the add-ons of a line", 10'000, JsonShape::ObjectList, "[]"),
    number("order_items", "addon_total", K::Money, "the add-ons' price of a line", 0, kMaxCharge),

    id("kots"),
    ref("kots", "order_id", "the KOT's order"),
    of("kots", "kot_no", K::Count, "the KOT number"),
    time("kots", "created_at", "the time the KOT was sent"),
    // Off the kitchen's screen, where an old ticket belongs.
    word("kots", "status", "the KOT status", kKotStatuses, "served"),
    time("kots", "ready_at", "the time the KOT was ready"),
    flag("kots", "cancels_order", "the mark of a cancelled order's ticket"),

    id("kot_items"),
    ref("kot_items", "kot_id", "the line's KOT"),
    // The dish and its size in brackets; the note with the add-ons' names.
    text("kot_items", "name", "the dish on a KOT", 500),
    number("kot_items", "qty", K::Quantity, "the quantity on a KOT", -kMaxLineQty, kMaxLineQty),
    text("kot_items", "note", "the note on a KOT", 20'000),
    ref("kot_items", "printer_id", "the KOT line's printer"),

    id("kot_holdings"),
    ref("kot_holdings", "kot_item_id", "the KOT line held"),
    ref("kot_holdings", "order_item_id", "the order line holding it"),
    number("kot_holdings", "qty", K::Quantity, "the quantity held", 1, kMaxLineQty),

    id("kot_takebacks"),
    ref("kot_takebacks", "kot_item_id", "the KOT line taking dishes back"),
    ref("kot_takebacks", "from_kot_item_id", "the KOT line the dishes came off"),
    number("kot_takebacks", "qty", K::Quantity, "the quantity taken back", 1, kMaxLineQty),
    flag("kot_takebacks", "printed_with_source", "the mark of a take-back its source was printed with"),
    number("kot_takebacks", "slip", K::Count, "the state of a take-back's slip", 0, 2),

    id("kot_paper"),
    ref("kot_paper", "kot_item_id", "the KOT line on paper"),
    number("kot_paper", "qty", K::Quantity, "the quantity on the kitchen's paper", -kMaxLineQty, kMaxLineQty),
    number("kot_paper", "printing_qty", K::Quantity, "the quantity being printed", -kMaxLineQty, kMaxLineQty),
    time("kot_paper", "printing_since", "the time a KOT line went to print"),

    id("print_claims"),
    ref("print_claims", "kot_id", "the KOT being printed"),
    ref("print_claims", "order_id", "the order whose bill is being printed"),
    time("print_claims", "since", "the time a window took a print"),

    number("kot_paper_kept", "id", K::Key, "the row's number", 1, 1),
    of("kot_paper_kept", "through_kot_id", K::Count, "the newest KOT the paper record accounts for"),

    id("payments"),
    ref("payments", "order_id", "the payment's order"),
    // Counted in no mode of the day close, as before.
    word("payments", "mode", "the mode of a payment", kPaymentModes, "other"),
    number("payments", "amount", K::Money, "the amount of a payment", 0, kMaxCharge),

    id("item_variants"),
    ref("item_variants", "item_id", "the size's item"),
    name("item_variants", "the size name", kMenuNameChars, "Size"),
    number("item_variants", "price", K::Money, "the size price", 0, kMaxMenuPrice),
    sort("item_variants"),
    flag("item_variants", "available", "whether the size is available"),

    id("users"),
    text("users", "name", "the staff member's name", kPersonNameChars),
    text("users", "pin_hash", "the PIN's hash", 200),
    // The fewest rights, until the owner gives the right role.
    word("users", "role", "the staff member's role", kRoles, "captain"),
    flag("users", "active", "whether the staff member may sign in"),
    json("users", "permissions", "the staff member's permissions", 10'000, JsonShape::ObjectOrEmpty, ""),

    id("audit_log"),
    time("audit_log", "created_at", "the time of the audit entry"),
    ref("audit_log", "user_id", "the staff member of the audit entry"),
    ref("audit_log", "approved_by", "the staff member who approved"),
    text("audit_log", "action", "the audit entry's action", kLabelChars),
    ref("audit_log", "order_id", "the audit entry's order"),
    of("audit_log", "amount", K::Money, "the audit entry's amount"),
    // A change of an expense or a cash move: the row before and after it.
    text("audit_log", "detail", "the audit entry's detail", 2'000),

    id("addon_groups"),
    text("addon_groups", "name", "the add-on group's name", kMenuNameChars),
    of("addon_groups", "min_select", K::Count, "the fewest add-ons to choose"),
    of("addon_groups", "max_select", K::Count, "the most add-ons to choose"),

    id("addons"),
    ref("addons", "group_id", "the add-on's group"),
    name("addons", "the add-on name", kMenuNameChars, "Add-on"),
    number("addons", "price", K::Money, "the add-on price", 0, kMaxMenuPrice),
    flag("addons", "available", "whether the add-on is available"),
    sort("addons"),

    ref("item_addon_groups", "item_id", "the item offering add-ons"),
    ref("item_addon_groups", "group_id", "the add-on group offered"),

    id("customers"),
    text("customers", "phone", "the customer's phone number", kPhoneChars),
    text("customers", "name", "the customer's name", kPersonNameChars),
    text("customers", "address", "the customer's address", kAddressChars),
    text("customers", "notes", "the customer's notes", kNoteChars),
    time("customers", "created_at", "the time the customer was added"),

    id("coupons"),
    text("coupons", "code", "the offer's code", kLabelChars),
    // The offer takes any kind but a percent as rupees off.
    word("coupons", "kind", "the offer's kind", kDiscountTypes, "flat"),
    number("coupons", "value", K::Measure, "the offer's value", 0, kMaxDiscountRupees),
    number("coupons", "min_bill", K::Money, "the offer's smallest bill", 0, kMaxCharge),
    flag("coupons", "auto_apply", "whether the offer applies by itself"),
    time("coupons", "start_time", "the offer's start time"),
    time("coupons", "end_time", "the offer's end time"),
    text("coupons", "days", "the offer's days", kLabelChars),
    time("coupons", "valid_from", "the offer's first day"),
    time("coupons", "valid_to", "the offer's last day"),
    flag("coupons", "active", "whether the offer is on"),

    id("day_closes"),
    time("day_closes", "business_date", "the day closed"),
    number("day_closes", "opening_cash", K::Money, "the opening cash", 0, kMaxCharge),
    // What the drawer should hold after a day's pay-outs may fall below zero.
    of("day_closes", "expected_cash", K::Money, "the expected cash"),
    number("day_closes", "counted_cash", K::Money, "the counted cash", 0, kMaxCharge),
    of("day_closes", "difference", K::Money, "the cash difference"),
    of("day_closes", "total_sales", K::Money, "the day's sales"),
    text("day_closes", "note", "the day close note", kNoteChars),
    ref("day_closes", "user_id", "the staff member who closed the day"),
    time("day_closes", "closed_at", "the time the day was closed"),
    json("day_closes", "figures", "the figures the day was closed on", 20'000, JsonShape::ObjectOrEmpty, ""),

    id("expenses"),
    time("expenses", "date", "the expense's date"),
    text("expenses", "category", "the expense category", kLabelChars),
    number("expenses", "amount", K::Money, "the expense amount", 0, kMaxCharge),
    // Kept out of the drawer's count, as an unknown mode was.
    word("expenses", "mode", "the expense's payment mode", kExpenseModes, "bank"),
    text("expenses", "note", "the expense note", kNoteChars),
    ref("expenses", "user_id", "the staff member of the expense"),

    id("attendance"),
    ref("attendance", "user_id", "the staff member of the shift"),
    time("attendance", "check_in", "the check-in time"),
    time("attendance", "check_out", "the check-out time"),

    id("reservations"),
    text("reservations", "customer_name", "the guest's name", kPersonNameChars),
    text("reservations", "phone", "the guest's phone number", kPhoneChars),
    number("reservations", "pax", K::Count, "the number of guests", 0, kMaxGuests),
    ref("reservations", "table_id", "the reserved table"),
    time("reservations", "reserved_for", "the reservation's time"),
    text("reservations", "note", "the reservation note", kNoteChars),
    // Holds no table, as an unknown status did.
    word("reservations", "status", "the reservation status", kReservationStatuses, "cancelled"),

    id("stock_items"),
    text("stock_items", "name", "the stock item's name", kPersonNameChars),
    text("stock_items", "unit", "the stock unit", 50),
    // Sales take stock below zero until the purchase is entered.
    of("stock_items", "qty", K::Measure, "the quantity in stock"),
    number("stock_items", "min_qty", K::Measure, "the low-stock level", 0, kMost),
    number("stock_items", "cost", K::Money, "the cost per unit", 0, kMaxCharge),

    id("recipes"),
    ref("recipes", "item_id", "the recipe's item"),
    ref("recipes", "variant_id", "the recipe's size"),
    ref("recipes", "stock_item_id", "the recipe's stock item"),
    number("recipes", "qty", K::Measure, "the quantity a recipe uses", 0, kMost),

    id("stock_moves"),
    ref("stock_moves", "stock_item_id", "the stock move's item"),
    of("stock_moves", "qty", K::Measure, "the quantity moved"),
    word("stock_moves", "reason", "the reason for a stock move", kStockReasons, "adjust"),
    ref("stock_moves", "ref_id", "the stock move's order or purchase"),
    text("stock_moves", "note", "the stock move note", kNoteChars),
    time("stock_moves", "created_at", "the time of the stock move"),

    id("vendors"),
    text("vendors", "name", "the vendor's name", kPersonNameChars),
    text("vendors", "phone", "the vendor's phone number", kPhoneChars),
    text("vendors", "gstin", "the vendor's GSTIN", 50),
    text("vendors", "address", "the vendor's address", kAddressChars),

    id("purchases"),
    ref("purchases", "vendor_id", "the purchase's vendor"),
    text("purchases", "bill_no", "the purchase bill number", kLabelChars),
    time("purchases", "date", "the purchase date"),
    number("purchases", "total", K::Money, "the purchase total", 0, kMaxCharge),
    number("purchases", "paid", K::Money, "the amount paid on a purchase", 0, kMaxCharge),
    text("purchases", "note", "the purchase note", kNoteChars),

    id("purchase_items"),
    ref("purchase_items", "purchase_id", "the line's purchase"),
    ref("purchase_items", "stock_item_id", "the line's stock item"),
    number("purchase_items", "qty", K::Measure, "the quantity bought", 0, kMost),
    number("purchase_items", "rate", K::Money, "the rate of a purchase", 0, kMaxCharge),

    id("printers"),
    text("printers", "name", "the printer's name", kLabelChars),
    text("printers", "host", "the printer's address", 255),
    number("printers", "port", K::Count, "the printer's port", 0, 65'535),
    of("printers", "paper_width", K::Count, "the paper width"),

    id("loyalty_moves"),
    ref("loyalty_moves", "customer_id", "the points' customer"),
    ref("loyalty_moves", "order_id", "the points' order"),
    of("loyalty_moves", "points", K::Quantity, "the loyalty points"),
    word("loyalty_moves", "kind", "the kind of loyalty move", kLoyaltyKinds, "adjust"),
    text("loyalty_moves", "note", "the loyalty note", kNoteChars),
    time("loyalty_moves", "created_at", "the time of the loyalty move"),

    id("cash_moves"),
    time("cash_moves", "date", "the cash move's date"),
    // Listed and counted as a pay-out, as any kind but "in" was.
    word("cash_moves", "kind", "the kind of cash move", kCashMoveKinds, "out"),
    number("cash_moves", "amount", K::Money, "the cash moved", 0, kMaxCharge),
    text("cash_moves", "reason", "the reason for a cash move", kLabelChars),
    text("cash_moves", "note", "the cash move note", kNoteChars),
    ref("cash_moves", "user_id", "the staff member of the cash move"),
    time("cash_moves", "created_at", "the time of the cash move"),

    id("credit_payments"),
    ref("credit_payments", "order_id", "the credit bill"),
    word("credit_payments", "mode", "the mode of a due received", kDueModes, "other"),
    number("credit_payments", "amount", K::Money, "the due received", 0, kMaxCharge),
    time("credit_payments", "created_at", "the time the due was received"),

    id("device_keys"),
    ref("device_keys", "user_id", "the staff member of a device key"),
    text("device_keys", "key_hash", "a device key's hash", 64),
    time("device_keys", "created_at", "the time a device key was given"),
    time("device_keys", "last_used", "the time a device key was last used"),

    id("telemetry_queue"),
    json("telemetry_queue", "payload", "a report waiting to be sent", 100'000, JsonShape::Object, "{}"),
    time("telemetry_queue", "created_at", "the time of the report"),

    id("unprinted_jobs"),
    ref("unprinted_jobs", "kot_id", "the KOT not printed"),
    ref("unprinted_jobs", "order_id", "the order whose bill was not printed"),
    // A KOT has at most an order's lines; a place is a few digits and a comma.
    json("unprinted_jobs", "lines", "the lines of a KOT not printed", kMaxOrderLines * 6, JsonShape::PlaceList, "[]"),
    word("unprinted_jobs", "reason", "why a print is waiting", kUnprintedReasons, "printer"),
    text("unprinted_jobs", "said", "what the program said of a print", kReasonChars),
    time("unprinted_jobs", "printing_since", "the time a print was pressed"),
    time("unprinted_jobs", "created_at", "the time a print failed"),

    // One row: the list's count is one number.
    number("unprinted_overflow", "id", K::Key, "the row's number", 1, 1),
    of("unprinted_overflow", "gave_way", K::Count, "the prints that gave way to newer ones"),

    id("phone_kot_prints"),
    ref("phone_kot_prints", "kot_id", "the phone's KOT waiting to print"),
    ref("phone_kot_prints", "user_id", "the waiter who sent a KOT"),
    time("phone_kot_prints", "printing_since", "the time a window took a KOT to print"),
    time("phone_kot_prints", "created_at", "the time a phone sent a KOT"),
    id("customer_notices"),
    ref("customer_notices", "order_id", "the order an upgrade could not tell the customer of"),
    word("customer_notices", "reason", "what an upgrade could not tell of an order", kCustomerNoticeReasons,
         "customer"),
    // A few customers' ids, each a few digits and a comma.
    json("customer_notices", "customers", "the customers an order may be of", 200, JsonShape::PlaceList, "[]"),
    time("customer_notices", "created_at", "the time of the notice"),
    // One row, written whole by the network service; bounded by its caps.
    number("pin_counts", "id", K::Key, "the row's number", 1, 1),
    json("pin_counts", "counts", "the PIN lock-out's counts", 2'000'000, JsonShape::Object, "{}"),
    time("pin_counts", "saved_at", "the time the PIN counts were kept"),
};

const KindBounds& bounds_of(ValueKind kind) {
  return *std::find_if(kBounds.begin(), kBounds.end(), [kind](const KindBounds& b) { return b.kind == kind; });
}

// A GLOB class of the ranges ("[a-b...]" or "[^a-b...]").
std::string glob_class(const std::vector<base::CodeRange>& ranges, bool negated) {
  std::string out = negated ? "[^" : "[";
  for (const auto& range : ranges) {
    base::append_utf8(out, range.first);
    if (range.last != range.first) {
      out += '-';
      base::append_utf8(out, range.last);
    }
  }
  return out + "]";
}

// The patterns of a text holding a control character, and of one holding a
// character that shows; made once, from the same predicates the menu's entry
// rule asks.
const std::string& control_pattern() {
  static const std::string pattern = sql_string("*" + glob_class({{0x01, 0x1F}, {0x7F, 0x9F}}, false) + "*");
  return pattern;
}
const std::string& shown_pattern() {
  static const std::string pattern = sql_string("*" + glob_class(base::unshown_ranges(), true) + "*");
  return pattern;
}

std::string json_sql(JsonShape shape, const std::string& c) {
  switch (shape) {
    case JsonShape::None: return "1";
    case JsonShape::ObjectList:
      return fmt::format(
          "CASE WHEN json_valid({0}) THEN json_type({0}) = 'array' AND NOT EXISTS (SELECT 1 FROM json_each({0}) "
          "WHERE type <> 'object') ELSE 0 END",
          c);
    case JsonShape::Object:
      return fmt::format("CASE WHEN json_valid({0}) THEN json_type({0}) = 'object' ELSE 0 END", c);
    case JsonShape::ObjectOrEmpty:
      return fmt::format("({0} = '' OR CASE WHEN json_valid({0}) THEN json_type({0}) = 'object' ELSE 0 END)", c);
    case JsonShape::PlaceList:
      return fmt::format(
          "CASE WHEN json_valid({0}) THEN json_type({0}) = 'array' AND NOT EXISTS (SELECT 1 FROM json_each({0}) "
          "WHERE type <> 'integer' OR value < 0) ELSE 0 END",
          c);
  }
  return "0";
}

// True for a value the rule allows, `c` being how the statement names the
// column (a column of the table, or NEW's in a trigger).
std::string fits_sql(const ColumnRule& rule, const std::string& c) {
  const KindBounds& bounds = bounds_of(rule.kind);
  switch (bounds.storage) {
    case Storage::Integer:
      return fmt::format("({0} IS NULL OR (typeof({0}) = 'integer' AND {0} BETWEEN {1} AND {2}))", c, least_of(rule),
                         most_of(rule));
    // A real past the bounds includes an infinity, which no figure may be.
    case Storage::Number:
      return fmt::format("({0} IS NULL OR (typeof({0}) IN ('integer', 'real') AND {0} BETWEEN {1} AND {2}))", c,
                         least_of(rule), most_of(rule));
    case Storage::Text: break;
  }
  std::string checks;
  if (!rule.words.empty()) {
    // Compared one by one, not with IN: SQLite makes a list of three or more
    // into a table of its own, which a trigger builds and frees again for
    // every row it checks, and a bulk write of 20,000 orders then took
    // seventy times as long as without the rules.
    std::string words;
    for (std::string_view word : rule.words)
      words += fmt::format("{}{} = {}", words.empty() ? "" : " OR ", c, sql_string(word));
    checks = fmt::format("({})", words);
  } else {
    // The bytes too: length() stops at the first NUL.
    checks = fmt::format("length({0}) <= {1} AND length(CAST({0} AS BLOB)) <= {2}", c, rule.chars, 4 * rule.chars);
  }
  if (rule.printable) checks += fmt::format(" AND NOT {} GLOB {}", c, control_pattern());
  if (rule.named) checks += fmt::format(" AND {} GLOB {}", c, shown_pattern());
  if (rule.json != JsonShape::None) checks += " AND " + json_sql(rule.json, c);
  return fmt::format("({0} IS NULL OR (typeof({0}) = 'text' AND {1}))", c, checks);
}

std::string capitalised(std::string_view text) {
  std::string out(text);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

// The tables in the order of the rules, each once.
const std::vector<std::string_view>& tables() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out;
    for (const ColumnRule& rule : kColumns) {
      if (std::find(out.begin(), out.end(), rule.table) == out.end()) out.push_back(rule.table);
    }
    return out;
  }();
  return names;
}

std::vector<const ColumnRule*> rules_of(std::string_view table) {
  std::vector<const ColumnRule*> rules;
  for (const ColumnRule& rule : kColumns) {
    if (rule.table == table) rules.push_back(&rule);
  }
  return rules;
}

// The statement a trigger runs: the first column outside its rule aborts
// the write with its sentence. A new row's own id is -1 until it is given.
std::string trigger_sql(std::string_view table, bool insert) {
  std::string cases;
  for (const ColumnRule* rule : rules_of(table)) {
    const std::string c = "NEW." + sql_name(rule->column);
    std::string fits = fits_sql(*rule, c);
    if (insert && rule->kind == K::Key) fits = fmt::format("({} = -1 OR {})", c, fits);
    cases += fmt::format("\n    WHEN NOT {} THEN RAISE(ABORT, {})", fits, sql_string(refusal(*rule)));
  }
  return fmt::format("CREATE TRIGGER {} BEFORE {} ON {} BEGIN\n  SELECT CASE{}\n  END;\nEND",
                     sql_name(fmt::format("{}{}_{}", kRuleTriggerPrefix, table, insert ? "insert" : "update")),
                     insert ? "INSERT" : "UPDATE", sql_name(table), cases);
}

// What a value outside the rule becomes in SQL, or nothing where the row is
// brought inside in the program (texts printed in columns) or not at all (a
// row's own id, a reference that may not be empty).
std::optional<std::string> repair_sql(const ColumnRule& rule, const std::string& c, bool nullable) {
  switch (rule.kind) {
    case K::Key: return std::nullopt;
    case K::Ref: return nullable ? std::optional<std::string>("NULL") : std::nullopt;
    case K::Measure: return fmt::format("MIN(MAX(CAST({} AS REAL), {}), {})", c, least_of(rule), most_of(rule));
    case K::Money:
    case K::Quantity:
    case K::Count:
    case K::Sort:
    case K::Flag:
      return fmt::format("MIN(MAX(CAST(ROUND(CAST({} AS REAL)) AS INTEGER), {}), {})", c, least_of(rule),
                         most_of(rule));
    case K::Text: break;
  }
  if (rule.printable || rule.named) return std::nullopt;
  if (!rule.words.empty() || rule.json != JsonShape::None) return sql_string(rule.fallback);
  return fmt::format("substr(CAST({} AS TEXT), 1, {})", c, rule.chars);
}

// Whether a column may be empty; nothing when the table does not have it.
constexpr const char* kNotNullSql = "SELECT \"notnull\" FROM pragma_table_info(?1) WHERE name = ?2";
// The columns each alone in a unique index of a table (its primary key of
// text among them): a value one of them takes must be free.
constexpr const char* kUniqueColumnsSql =
    "SELECT i.name FROM pragma_index_list(?1) AS l, pragma_index_info(l.name) AS i "
    "WHERE l.\"unique\" = 1 AND (SELECT COUNT(*) FROM pragma_index_info(l.name)) = 1 ORDER BY 1";
constexpr const char* kCutWithSuffixSql = "SELECT substr(?1, 1, ?2) || ?3";
constexpr const char* kInsertChangedSql = "INSERT INTO audit_log (action, detail) VALUES (?1, ?2)";

// The value as text, the way SQLite casts it.
std::string as_text(const db::Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* whole = std::get_if<std::int64_t>(&value)) return std::to_string(*whole);
  if (const auto* real = std::get_if<double>(&value)) return fmt::format("{}", *real);
  if (const auto* blob = std::get_if<db::Blob>(&value)) return std::string(blob->begin(), blob->end());
  return "";
}

// A printed text brought inside its rule: control characters made blanks,
// cut to its length, and a name of nothing that shows named plainly.
std::string printable_text(const ColumnRule& rule, const db::Value& value, std::int64_t row) {
  const std::string raw = as_text(value);
  std::string text;
  for (std::size_t pos = 0; pos < raw.size();) {
    const base::Utf8Char c = base::next_utf8(raw, pos);
    if (c.ok && base::is_control(c.value)) {
      text += ' ';
    } else {
      text.append(raw, pos, c.size);
    }
    pos += c.size;
  }
  text = base::cut_chars(base::utf8_lossy(text), rule.chars);
  if (rule.named && !base::has_shown_char(text)) text = fmt::format("{} {}", rule.fallback, row);
  return text;
}

// How the upgrade brings one column of a table inside its rule.
struct Mend {
  const ColumnRule* rule;
  // The value the column takes instead, in SQL; nothing where the program
  // makes it (a printed text).
  std::optional<std::string> sql;
  // A free text alone in a unique index: a value it takes must be free. (A
  // word or a JSON text has no ending to tell it apart; no unique index
  // holds one.)
  bool unique = false;
  // A row at a time, in the program: a printed text, or one that must stay distinct.
  bool by_row() const { return !sql || unique; }
};

// The columns of `table` that the upgrade can bring inside, as far as the
// file has them (none when it has not the table).
base::Result<std::vector<Mend>> mends_of(db::Connection& conn, std::string_view table) {
  std::vector<std::string> unique;
  {
    auto stmt = TRY(conn.prepare(kUniqueColumnsSql));
    TRY(stmt.bind(1, table));
    while (TRY(stmt.step())) unique.push_back(TRY(stmt.get_text(0)));
  }
  std::vector<Mend> mends;
  for (const ColumnRule* rule : rules_of(table)) {
    const auto not_null = TRY(db::query_optional_int64(conn, kNotNullSql, table, rule->column));
    if (!not_null) continue;
    const std::string c = sql_name(rule->column);
    auto sql = repair_sql(*rule, c, *not_null == 0);
    // A row's own id, and a reference a row cannot be without, stay.
    if (!sql && !rule->printable && !rule->named) continue;
    const bool in_unique = rule->kind == K::Text && rule->words.empty() && rule->json == JsonShape::None &&
                           std::find(unique.begin(), unique.end(), rule->column) != unique.end();
    mends.push_back({rule, std::move(sql), in_unique});
  }
  return mends;
}

// True for a row whose every mended column fits its rule.
std::string all_fit_sql(const std::vector<Mend>& mends) {
  std::string all;
  for (const Mend& mend : mends)
    all += (all.empty() ? "" : " AND ") + fits_sql(*mend.rule, sql_name(mend.rule->column));
  return all;
}

// The value a column of one row is brought inside as, before it is made distinct.
base::Result<std::string> mended_value(db::Connection& conn, const Mend& mend, std::int64_t row) {
  const std::string c = sql_name(mend.rule->column);
  const std::string table = sql_name(mend.rule->table);
  if (mend.sql) return db::query_text(conn, fmt::format("SELECT {} FROM {} WHERE rowid = ?1", *mend.sql, table), row);
  auto stmt = TRY(conn.prepare(fmt::format("SELECT {} FROM {} WHERE rowid = ?1", c, table)));
  TRY(stmt.bind(1, row));
  if (!TRY(stmt.step())) return base::database_error(db::kNoRows);
  return printable_text(*mend.rule, stmt.get_value(0), row);
}

// `value`, or where another row of the column holds it already, the same
// cut shorter and ending in " (2)", " (3)", ... as the first that is free.
base::Result<std::string> free_value(db::Connection& conn, const ColumnRule& rule, std::int64_t row,
                                     const std::string& value) {
  const std::string taken_sql = fmt::format("SELECT EXISTS (SELECT 1 FROM {} WHERE {} = ?1 AND rowid <> ?2)",
                                            sql_name(rule.table), sql_name(rule.column));
  std::string candidate = value;
  for (std::int64_t n = 2; TRY(db::query_bool(conn, taken_sql, candidate, row)); ++n) {
    const std::string suffix = fmt::format(" ({})", n);
    const auto room = static_cast<std::int64_t>(rule.chars > suffix.size() ? rule.chars - suffix.size() : 0);
    candidate = TRY(db::query_text(conn, kCutWithSuffixSql, value, room, suffix));
  }
  return candidate;
}

// Brings one table inside; answers each value it changed.
base::Result<std::vector<ForeignValue>> bring_table_inside(db::Connection& conn, std::string_view table) {
  const std::vector<Mend> mends = TRY(mends_of(conn, table));
  std::vector<ForeignValue> changed;
  if (mends.empty()) return changed;
  const std::string all = all_fit_sql(mends);
  {
    std::string checks;
    for (const Mend& mend : mends) checks += ", " + fits_sql(*mend.rule, sql_name(mend.rule->column));
    auto stmt = TRY(conn.prepare(
        fmt::format("SELECT rowid{} FROM {} WHERE NOT ({}) ORDER BY rowid", checks, sql_name(table), all)));
    while (TRY(stmt.step())) {
      const std::int64_t row = TRY(stmt.get_int64(0));
      for (std::size_t i = 0; i < mends.size(); ++i) {
        if (!TRY(stmt.get_bool(static_cast<int>(i) + 1))) {
          changed.push_back({std::string(table), row, std::string(mends[i].rule->column)});
        }
      }
    }
  }
  if (changed.empty()) return changed;

  // What SQL can mend, in one pass over the table.
  std::string sets;
  std::string bulk;
  for (const Mend& mend : mends) {
    if (mend.by_row()) continue;
    const std::string c = sql_name(mend.rule->column);
    const std::string fits = fits_sql(*mend.rule, c);
    sets += fmt::format("{}{} = CASE WHEN {} THEN {} ELSE {} END", sets.empty() ? "" : ", ", c, fits, c, *mend.sql);
    bulk += (bulk.empty() ? "" : " AND ") + fits;
  }
  if (!sets.empty()) TRY(conn.exec(fmt::format("UPDATE {} SET {} WHERE NOT ({})", sql_name(table), sets, bulk)));

  // The rest a row at a time, in the order of the rows: the first to take a
  // value keeps it as it is.
  for (const ForeignValue& place : changed) {
    const auto mend =
        std::find_if(mends.begin(), mends.end(), [&](const Mend& m) { return m.rule->column == place.column; });
    if (!mend->by_row()) continue;
    std::string value = TRY(mended_value(conn, *mend, place.row));
    if (mend->unique) value = TRY(free_value(conn, *mend->rule, place.row, value));
    TRY(db::execute(conn,
                    fmt::format("UPDATE {} SET {} = ?1 WHERE rowid = ?2", sql_name(table), sql_name(place.column)),
                    value, place.row));
  }
  return changed;
}

// A value that names a row of another table by that row's own value, as the
// program looks it up: the save of an order finds its customer by the
// order's phone, trimmed, and writes the order's name and address into that
// customer's record. Cut each on its own, two customers' phones may become
// one, and an order of the one would be filed under the other.
struct NamedByValue {
  std::string_view table;      // the row named
  std::string_view column;     // by this value of it
  std::string_view by_table;   // the rows naming it
  std::string_view by_column;  // with this value, trimmed
};
constexpr NamedByValue kNamedByValue[] = {
    {"customers", "phone", "orders", "customer_phone"},
};

// Where one side of a name holds a value outside its rule, and the value
// as the name compares it.
struct NamePlace {
  std::int64_t row = 0;
  std::string name;
};

base::Result<std::vector<NamePlace>> names_outside(db::Connection& conn, const ColumnRule& rule, bool trimmed) {
  const std::string c = sql_name(rule.column);
  auto stmt = TRY(conn.prepare(fmt::format("SELECT rowid, CAST({0} AS TEXT) FROM {1} WHERE NOT {2} ORDER BY rowid", c,
                                           sql_name(rule.table), fits_sql(rule, c))));
  std::vector<NamePlace> places;
  while (TRY(stmt.step())) {
    std::string name = as_text(stmt.get_value(1));
    if (trimmed) name = std::string(base::trim(name));
    places.push_back({TRY(stmt.get_int64(0)), std::move(name)});
  }
  return places;
}

// Brings both sides of a name inside their rules as one: each value named
// is rewritten, and every value naming it becomes exactly what it became.
// A new value is trimmed, as the save compares it, and free among every
// value either side holds, ending in " (2)", " (3)", ... where it is not:
// so no customer takes another's phone, and no order comes to name a
// customer it did not name. A naming value that fits once trimmed only
// loses its blanks, and names what it named. Answers each value it changed.
base::Result<std::vector<ForeignValue>> bring_name_inside(db::Connection& conn, const NamedByValue& name) {
  std::vector<ForeignValue> changed;
  for (const auto& [table, column] : {std::pair{name.table, name.column}, std::pair{name.by_table, name.by_column}}) {
    if (!TRY(db::query_optional_int64(conn, kNotNullSql, table, column))) return changed;
  }
  const ColumnRule& named = column_rule(name.table, name.column);
  const ColumnRule& naming = column_rule(name.by_table, name.by_column);
  const std::vector<NamePlace> named_places = TRY(names_outside(conn, named, false));
  const std::vector<NamePlace> naming_places = TRY(names_outside(conn, naming, true));
  if (named_places.empty() && naming_places.empty()) return changed;

  std::unordered_set<std::string> taken;
  {
    auto stmt = TRY(
        conn.prepare(fmt::format("SELECT CAST({} AS TEXT) FROM {}", sql_name(named.column), sql_name(named.table))));
    while (TRY(stmt.step())) taken.insert(as_text(stmt.get_value(0)));
  }
  {
    auto stmt = TRY(conn.prepare(
        fmt::format("SELECT DISTINCT CAST({} AS TEXT) FROM {}", sql_name(naming.column), sql_name(naming.table))));
    while (TRY(stmt.step())) taken.insert(std::string(base::trim(as_text(stmt.get_value(0)))));
  }
  const std::size_t chars = std::min(named.chars, naming.chars);
  std::unordered_map<std::string, std::string> renamed;
  const auto free_name = [&](const std::string& before) {
    const std::string text(base::trim(base::utf8_lossy(before)));
    std::string candidate(base::trim(base::cut_chars(text, chars)));
    for (std::int64_t n = 2; candidate.empty() || taken.contains(candidate); ++n) {
      const std::string suffix = fmt::format(" ({})", n);
      candidate = std::string(base::trim(base::cut_chars(text, chars > suffix.size() ? chars - suffix.size() : 0)));
      candidate = std::string(base::trim(candidate + suffix));
    }
    taken.insert(candidate);
    renamed.emplace(before, candidate);
    return candidate;
  };

  const auto rewrite = [&](const ColumnRule& rule, const std::vector<NamePlace>& places,
                           bool naming_side) -> base::Status {
    auto update = TRY(conn.prepare(
        fmt::format("UPDATE {} SET {} = ?1 WHERE rowid = ?2", sql_name(rule.table), sql_name(rule.column))));
    for (const NamePlace& place : places) {
      std::string value;
      if (const auto found = renamed.find(place.name); found != renamed.end()) {
        value = found->second;
      } else if (naming_side && holds(naming, place.name)) {
        value = place.name;
      } else {
        value = free_name(place.name);
      }
      update.reset();
      TRY(update.bind_all(value, place.row));
      TRY(update.run());
      changed.push_back({std::string(rule.table), place.row, std::string(rule.column)});
    }
    return {};
  };
  TRY(rewrite(named, named_places, false));
  TRY(rewrite(naming, naming_places, true));
  return changed;
}

bool json_holds(JsonShape shape, const std::string& text) {
  if (shape == JsonShape::ObjectOrEmpty && text.empty()) return true;
  const auto doc = base::json_read::parse_json(text);
  if (!doc) return false;
  switch (shape) {
    case JsonShape::None: return true;
    case JsonShape::ObjectList:
      return doc->is_array() && std::all_of(doc->begin(), doc->end(), [](const auto& e) { return e.is_object(); });
    case JsonShape::Object:
    case JsonShape::ObjectOrEmpty: return doc->is_object();
    case JsonShape::PlaceList:
      return doc->is_array() && std::all_of(doc->begin(), doc->end(), [](const auto& e) {
               return e.is_number_unsigned() || (e.is_number_integer() && e.template get<std::int64_t>() >= 0);
             });
  }
  return false;
}

bool text_holds(const ColumnRule& rule, const std::string& text) {
  if (!rule.words.empty()) {
    if (std::find(rule.words.begin(), rule.words.end(), text) == rule.words.end()) return false;
  } else if (char_count(text) > rule.chars || text.size() > 4 * rule.chars) {
    return false;
  }
  if (rule.printable) {
    for (std::size_t pos = 0; pos < text.size();) {
      const base::Utf8Char c = base::next_utf8(text, pos);
      if (c.ok && base::is_control(c.value)) return false;
      pos += c.size;
    }
  }
  if (rule.named && !base::has_shown_char(text)) return false;
  return rule.json == JsonShape::None || json_holds(rule.json, text);
}

std::string bound_text(const ColumnRule& rule, std::int64_t value) {
  if (rule.kind == K::Money) return rupees_text(value);
  return grouped(value);
}

std::string words_text(std::span<const std::string_view> words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += i + 1 == words.size() ? " or " : ", ";
    out += words[i];
  }
  return out;
}

constexpr const char* kSequenceSql =
    "SELECT rowid, name FROM sqlite_sequence WHERE NOT (typeof(seq) = 'integer' AND seq BETWEEN 0 AND ?1) "
    "ORDER BY name LIMIT 1";

// The first row of `table` holding a value outside its rule, and which
// column it was.
base::Result<std::optional<ForeignValue>> foreign_in(db::Connection& conn, std::string_view table) {
  const auto rules = rules_of(table);
  std::string checks;
  std::string all;
  for (const ColumnRule* rule : rules) {
    const std::string fits = fits_sql(*rule, sql_name(rule->column));
    checks += ", " + fits;
    all += (all.empty() ? "" : " AND ") + fits;
  }
  // One pass over the table; the row found tells which column it was.
  auto stmt =
      TRY(conn.prepare(fmt::format("SELECT rowid{} FROM {} WHERE NOT ({}) LIMIT 1", checks, sql_name(table), all)));
  if (!TRY(stmt.step())) return std::optional<ForeignValue>{};
  ForeignValue found{std::string(table), TRY(stmt.get_int64(0)), {}};
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (!TRY(stmt.get_bool(static_cast<int>(i) + 1))) {
      found.column = rules[i]->column;
      break;
    }
  }
  return std::optional<ForeignValue>(std::move(found));
}

}  // namespace

std::span<const ColumnRule> column_rules() { return kColumns; }

const ColumnRule& column_rule(std::string_view table, std::string_view column) {
  for (const ColumnRule& rule : kColumns) {
    if (rule.table == table && rule.column == column) return rule;
  }
  base::print_line(stderr, "No rule for the column {}.{}", table, column);
  std::abort();
}

std::int64_t least_of(const ColumnRule& rule) { return rule.least.value_or(bounds_of(rule.kind).least); }
std::int64_t most_of(const ColumnRule& rule) { return rule.most.value_or(bounds_of(rule.kind).most); }

bool holds(const ColumnRule& rule, const db::Value& value) {
  if (std::holds_alternative<std::nullptr_t>(value)) return true;
  switch (bounds_of(rule.kind).storage) {
    case Storage::Integer: {
      const auto* whole = std::get_if<std::int64_t>(&value);
      return whole && *whole >= least_of(rule) && *whole <= most_of(rule);
    }
    case Storage::Number: {
      if (const auto* whole = std::get_if<std::int64_t>(&value)) {
        return *whole >= least_of(rule) && *whole <= most_of(rule);
      }
      const auto* real = std::get_if<double>(&value);
      return real && *real >= static_cast<double>(least_of(rule)) && *real <= static_cast<double>(most_of(rule));
    }
    case Storage::Text: {
      const auto* text = std::get_if<std::string>(&value);
      return text && text_holds(rule, *text);
    }
  }
  return false;
}

std::string grouped(std::int64_t number) {
  const bool negative = number < 0;
  // Through the unsigned magnitude: the most negative number has no positive.
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
  std::string digits = std::to_string(magnitude);
  std::string out;
  // The last three digits, then pairs: lakhs and crores.
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t left = n - i;
    out += digits[i];
    if (left > 1 && (left == 4 || (left > 4 && (left - 4) % 2 == 0))) out += ',';
  }
  return negative ? "-" + out : out;
}

std::string rupees_text(std::int64_t paise) {
  const std::string sign = paise < 0 ? "-" : "";
  const std::uint64_t magnitude = paise < 0 ? 0 - static_cast<std::uint64_t>(paise) : static_cast<std::uint64_t>(paise);
  std::string out = sign + "₹" + grouped(static_cast<std::int64_t>(magnitude / 100));
  if (magnitude % 100 != 0) out += fmt::format(".{:02}", magnitude % 100);
  return out;
}

std::string range_text(const ColumnRule& rule) {
  return fmt::format("from {} to {}", bound_text(rule, least_of(rule)), bound_text(rule, most_of(rule)));
}

std::string rule_text(const ColumnRule& rule) {
  switch (bounds_of(rule.kind).storage) {
    case Storage::Integer:
      if (rule.kind == K::Flag) return "0 or 1";
      if (rule.kind == K::Money) return "a whole number of paise " + range_text(rule);
      return "a whole number " + range_text(rule);
    case Storage::Number: return "a number " + range_text(rule);
    case Storage::Text: break;
  }
  if (!rule.words.empty()) return words_text(rule.words);
  const std::string chars = grouped(static_cast<std::int64_t>(rule.chars));
  std::string out;
  switch (rule.json) {
    case JsonShape::None:
      out = rule.named ? fmt::format("1 to {} characters, not all of them blank", chars)
                       : fmt::format("text of at most {} characters", chars);
      break;
    case JsonShape::ObjectList: out = fmt::format("a JSON list of objects of at most {} characters", chars); break;
    case JsonShape::Object: out = fmt::format("a JSON object of at most {} characters", chars); break;
    case JsonShape::ObjectOrEmpty: out = fmt::format("empty or a JSON object of at most {} characters", chars); break;
    case JsonShape::PlaceList:
      out = fmt::format("a JSON list of whole numbers from 0, of at most {} characters", chars);
      break;
  }
  if (rule.printable) out += ", without tabs, line breaks or other control characters";
  return out;
}

std::string refusal(const ColumnRule& rule) { return refusal(rule, rule.field); }

std::string refusal(const ColumnRule& rule, std::string_view field) {
  return fmt::format("{} must be {}.", capitalised(field), rule_text(rule));
}

base::Status check_value(std::string_view table, std::string_view column, const db::Value& value) {
  const ColumnRule& rule = column_rule(table, column);
  if (!holds(rule, value)) return base::fail(refusal(rule));
  return {};
}

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    if (c == '\0') break;
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

const std::vector<RuleTrigger>& rule_triggers() {
  static const std::vector<RuleTrigger> triggers = [] {
    std::vector<RuleTrigger> out;
    for (std::string_view table : tables()) {
      for (const bool insert : {true, false}) {
        out.push_back({fmt::format("{}{}_{}", kRuleTriggerPrefix, table, insert ? "insert" : "update"),
                       trigger_sql(table, insert)});
      }
    }
    return out;
  }();
  return triggers;
}

base::Result<std::int64_t> bring_inside(db::Connection& conn, std::string_view kept_in) {
  std::vector<ForeignValue> changed;
  // Before either table is brought inside on its own.
  for (const NamedByValue& name : kNamedByValue) {
    for (ForeignValue& place : TRY(bring_name_inside(conn, name))) changed.push_back(std::move(place));
  }
  for (std::string_view table : tables()) {
    for (ForeignValue& place : TRY(bring_table_inside(conn, table))) changed.push_back(std::move(place));
  }
  // Listed table by table, each row's columns in the order of the rules,
  // once every table is inside, the audit log among them.
  const auto place_of = [](std::string_view table, std::string_view column) {
    return std::find_if(
               std::begin(kColumns), std::end(kColumns),
               [&](const ColumnRule& r) { return r.table == table && (column.empty() || r.column == column); }) -
           std::begin(kColumns);
  };
  std::vector<std::tuple<std::ptrdiff_t, std::int64_t, std::ptrdiff_t, ForeignValue>> listed;
  for (ForeignValue& place : changed) {
    const auto table = place_of(place.table, {});
    const auto column = place_of(place.table, place.column);
    listed.emplace_back(table, place.row, column, std::move(place));
  }
  std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<0>(a), std::get<1>(a), std::get<2>(a)) <
           std::tie(std::get<0>(b), std::get<1>(b), std::get<2>(b));
  });
  std::vector<ForeignValue> in_order;
  for (auto& entry : listed) in_order.push_back(std::move(std::get<3>(entry)));
  TRY(record_changed_values(conn, in_order, kept_in));
  return static_cast<std::int64_t>(in_order.size());
}

base::Status record_changed_values(db::Connection& conn, const std::vector<ForeignValue>& changed,
                                   std::string_view kept_in) {
  const ColumnRule& detail_rule = column_rule("audit_log", "detail");
  const std::string before =
      kept_in.empty() ? std::string() : fmt::format("; the value before is in {}", base::utf8_lossy(kept_in));
  for (const ForeignValue& place : changed) {
    const std::string detail = base::cut_chars(
        fmt::format("{} row {}, column {}{}", place.table, place.row, place.column, before), detail_rule.chars);
    TRY(db::execute(conn, kInsertChangedSql, kValueChangedAction, detail));
  }
  return {};
}

base::Result<std::optional<std::string>> values_to_bring_inside(db::Connection& conn) {
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> sha(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!sha || EVP_DigestInit_ex(sha.get(), EVP_sha256(), nullptr) != 1) return base::fail("SHA-256 is not available.");
  // Each part with its length before it, so that no two lists of parts read alike.
  const auto feed = [&](char kind, std::string_view bytes) {
    const std::uint64_t size = bytes.size();
    EVP_DigestUpdate(sha.get(), &kind, 1);
    EVP_DigestUpdate(sha.get(), &size, sizeof size);
    EVP_DigestUpdate(sha.get(), bytes.data(), bytes.size());
  };
  bool any = false;
  for (std::string_view table : tables()) {
    const std::vector<Mend> mends = TRY(mends_of(conn, table));
    if (mends.empty()) continue;
    std::string columns;
    for (const Mend& mend : mends) {
      const std::string c = sql_name(mend.rule->column);
      columns += fmt::format(", {}, {}", fits_sql(*mend.rule, c), c);
    }
    auto stmt = TRY(conn.prepare(fmt::format("SELECT rowid{} FROM {} WHERE NOT ({}) ORDER BY rowid", columns,
                                             sql_name(table), all_fit_sql(mends))));
    while (TRY(stmt.step())) {
      any = true;
      const std::int64_t row = TRY(stmt.get_int64(0));
      for (std::size_t i = 0; i < mends.size(); ++i) {
        const int at = 1 + 2 * static_cast<int>(i);
        if (TRY(stmt.get_bool(at))) continue;
        feed('t', table);
        feed('r', std::string_view(reinterpret_cast<const char*>(&row), sizeof row));
        feed('c', mends[i].rule->column);
        const db::Value value = stmt.get_value(at + 1);
        if (const auto* whole = std::get_if<std::int64_t>(&value)) {
          feed('i', std::string_view(reinterpret_cast<const char*>(whole), sizeof *whole));
        } else if (const auto* real = std::get_if<double>(&value)) {
          feed('f', std::string_view(reinterpret_cast<const char*>(real), sizeof *real));
        } else if (const auto* text = std::get_if<std::string>(&value)) {
          feed('s', *text);
        } else if (const auto* blob = std::get_if<db::Blob>(&value)) {
          feed('b', std::string_view(reinterpret_cast<const char*>(blob->data()), blob->size()));
        } else {
          feed('n', {});
        }
      }
    }
  }
  if (!any) return std::optional<std::string>();
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(sha.get(), digest.data(), &size) != 1) return base::fail("SHA-256 is not available.");
  return std::optional(base::to_hex(std::span<const unsigned char>(digest.data(), size)));
}

base::Result<std::optional<ForeignValue>> find_foreign_value(db::Connection& conn) {
  for (std::string_view table : tables()) {
    if (auto found = TRY(foreign_in(conn, table))) return found;
  }
  // Each new row's id comes from its table's counter: one at the end of the
  // range fails every next order.
  auto stmt = TRY(conn.prepare(kSequenceSql));
  TRY(stmt.bind(1, kMost));
  if (TRY(stmt.step()))
    return std::optional<ForeignValue>(ForeignValue{"sqlite_sequence", TRY(stmt.get_int64(0)), "seq"});
  return std::optional<ForeignValue>{};
}

}  // namespace core
