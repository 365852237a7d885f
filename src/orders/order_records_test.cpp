/*
 * Pins down what the order readers accept and the exact sentences they refuse with. Lines are run
 * from one table through the desktop and the network form, so that shared rules and intended
 * differences stand side by side; whole orders, stored add-ons, payments and split lines have
 * tests of their own. Results are flattened to text, which lets a good line and a refusal be
 * compared in the same way. The expected columns depend on the fixed text put before each line, so
 * changing that text shifts them all.
 */
#include "orders/order_records.h"

#include <fmt/format.h>

#include "orders/order_test_support.h"

namespace orders {
namespace {

using nlohmann::json;

// Writes "none" for an absent value, so a row can tell a missing id from an id of 0.
std::string opt(const std::optional<std::int64_t>& v) { return v ? std::to_string(*v) : "none"; }

// A line read without complaint, in a form a table can hold.
std::string show(const OrderItem& l) {
  std::string addons;
  // Each add-on gets its own brackets, as in `[Butter 500]`, and a line without any shows a bare
  // `addons=`.
  for (const auto& a : l.addons) addons += fmt::format("[{} {}]", a.name, a.price);
  // fmt writes the tax rate in its shortest form, so 5.0 appears as `tax=5` and 5.5 as `tax=5.5`.
  // The table cannot show whether the sender wrote an integer or a real.
  return fmt::format("id={} item={} {} variant={}/{} price={} addons={} tax={} qty={} kot={} note={}", opt(l.id),
                     opt(l.item_id), l.name, opt(l.variant_id), l.variant_name, l.price, addons, l.tax_rate, l.qty,
                     l.kot_qty, l.note);
}

// A refusal comes back as its sentence alone. On success only the lines are shown, so a wrong
// order-level value would not be noticed through this function.
std::string show(const base::Result<OrderInput>& in) {
  if (!in) return in.error().text;
  std::string out;
  for (const auto& l : in->items) out += (out.empty() ? "" : "; ") + show(l);
  return out;
}

// This prefix is 33 characters long, so the line under test begins at column 34. `"Tea"` with its
// quotes fills columns 34 to 38, and its refusal names column 38.
constexpr std::string_view kPrefix = R"({"orderType":"takeaway","items":[)";

// Both forms of one order body whose single line is `line`.
struct LineCase {
  const char* line;
  const char* desktop;  // the line as read, or the refusal
  const char* network;  // the same for the body text (positions count from the body's start)
};

// A position names the last character of a faulty number or string, the closing bracket for
// something missing, and the end of the second key for a repeat. For `{"taxRate":5,"qty":2}`, 21
// characters long, the missing name is reported at 33 + 21 = 54. In positional lines the length in
// the message is the index of the first value that had to be given: `[null,null,"Tea"]` holds
// three, but the optional variant id and name are passed over and `price`, index 5, is missing,
// hence length 5.
TEST(OrderLines, BothFormsReadTheSameRulesAndDifferWhereTheyShould) {
  const LineCase cases[] = {
      {R"({"name":"Tea","price":2000,"taxRate":5,"qty":2})",
       "id=none item=none Tea variant=none/ price=2000 addons= tax=5 qty=2 kot=0 note=",
       "id=none item=none Tea variant=none/ price=2000 addons= tax=5 qty=2 kot=0 note="},
      {R"({"id":7,"itemId":3,"name":"Naan","variantId":null,"variantName":"Half","price":4000,"addons":[{"name":"Butter","price":500,"id":9}],"taxRate":5.5,"qty":1,"kotQty":1,"note":"crisp","discount":3})",
       "id=7 item=3 Naan variant=none/Half price=4000 addons=[Butter 500] tax=5.5 qty=1 kot=1 note=crisp",
       "id=7 item=3 Naan variant=none/Half price=4000 addons=[Butter 500] tax=5.5 qty=1 kot=1 note=crisp"},
      {R"({"name":"Tea","price":2000,"taxRate":5,"qty":2.0})", "invalid type: floating point `2.0`, expected i64",
       "invalid type: floating point `2.0`, expected i64 at line 1 column 81"},
      {R"({"name":"Tea","price":"120","taxRate":5,"qty":2})", "invalid type: string \"120\", expected i64",
       "invalid type: string \"120\", expected i64 at line 1 column 60"},
      {R"({"name":"Tea","price":2000,"taxRate":5,"qty":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 97"},
      {R"({"name":"Tea","price":2000,"taxRate":5,"qty":-9223372036854775808})",
       "id=none item=none Tea variant=none/ price=2000 addons= tax=5 qty=-9223372036854775808 kot=0 note=",
       "id=none item=none Tea variant=none/ price=2000 addons= tax=5 qty=-9223372036854775808 kot=0 note="},
      {R"({"taxRate":5,"qty":2})", "missing field `name`", "missing field `name` at line 1 column 54"},
      {R"({"name":"Tea","taxRate":5})", "missing field `price`", "missing field `price` at line 1 column 59"},
      {R"({"name":"Tea","qty":"2","taxRate":5})", "invalid type: string \"2\", expected i64",
       "invalid type: string \"2\", expected i64 at line 1 column 56"},
      // Two faults: the desktop form meets `note` first (byte order), the
      // network form meets `qty` first (text order).
      {R"({"qty":"2","note":5,"name":"Tea","price":1,"taxRate":5})", "invalid type: integer `5`, expected a string",
       "invalid type: string \"2\", expected i64 at line 1 column 43"},
      {R"({"name":"Tea","price":1,"taxRate":5,"qty":1,"variantName":null})", "invalid type: null, expected a string",
       "invalid type: null, expected a string at line 1 column 95"},
      {R"({"name":"Tea","price":1,"taxRate":"5","qty":1})", "invalid type: string \"5\", expected f64",
       "invalid type: string \"5\", expected f64 at line 1 column 70"},
      {R"({"name":"Tea","price":1,"taxRate":5,"qty":1,"addons":[{"name":"Cheese"}]})", "missing field `price`",
       "missing field `price` at line 1 column 104"},
      {R"({"name":"Tea","price":1,"taxRate":5,"qty":1,"addons":{}})", "invalid type: map, expected a sequence",
       "invalid type: map, expected a sequence at line 1 column 87"},
      {R"("Tea")", "invalid type: string \"Tea\", expected struct OrderItem",
       "invalid type: string \"Tea\", expected struct OrderItem at line 1 column 38"},
      // A key given twice: the parsed form kept the last one.
      {R"({"name":"Tea","price":1,"taxRate":5,"qty":1,"qty":3})",
       "id=none item=none Tea variant=none/ price=1 addons= tax=5 qty=3 kot=0 note=",
       "duplicate field `qty` at line 1 column 82"},
      // Positional lines: at least the values up to `qty`.
      {R"([null,null,"Tea",null,"",2000,[["Cheese",300]],5,2])",
       "id=none item=none Tea variant=none/ price=2000 addons=[Cheese 300] tax=5 qty=2 kot=0 note=",
       "id=none item=none Tea variant=none/ price=2000 addons=[Cheese 300] tax=5 qty=2 kot=0 note="},
      {R"([1,2,"Tea",3,"Half",2000,[],5,2,1,"hot"])",
       "id=1 item=2 Tea variant=3/Half price=2000 addons= tax=5 qty=2 kot=1 note=hot",
       "id=1 item=2 Tea variant=3/Half price=2000 addons= tax=5 qty=2 kot=1 note=hot"},
      {R"([])", "invalid length 0, expected struct OrderItem with 11 elements",
       "invalid length 0, expected struct OrderItem with 11 elements at line 1 column 35"},
      {R"([null,null,"Tea"])", "invalid length 5, expected struct OrderItem with 11 elements",
       "invalid length 5, expected struct OrderItem with 11 elements at line 1 column 50"},
      {R"([null,null,"Tea",null,"",2000,[]])", "invalid length 7, expected struct OrderItem with 11 elements",
       "invalid length 7, expected struct OrderItem with 11 elements at line 1 column 66"},
      {R"([null,null,"Tea",null,"",2000,[],5])", "invalid length 8, expected struct OrderItem with 11 elements",
       "invalid length 8, expected struct OrderItem with 11 elements at line 1 column 68"},
      {R"([1,2,"Tea",3,"Half",2000,[],5,2,1,"hot",0])", "invalid length 12, expected fewer elements in array",
       "invalid length 12, expected fewer elements in array at line 1 column 75"},
      {R"([null,null,"Tea",null,"",2000,[["Cheese"]],5,2])", "invalid length 1, expected struct Addon with 2 elements",
       "invalid length 1, expected struct Addon with 2 elements at line 1 column 74"},
  };
  for (const auto& c : cases) {
    // The doubled brace is fmt's escape, so the body is closed with `]}` after the line.
    const std::string body = fmt::format("{}{}]}}", kPrefix, c.line);
    // json::parse throws on malformed text, so the table can hold only well-formed lines; syntax
    // faults are tried through the network form in the next test.
    EXPECT_EQ(show(read_order_input(json::parse(body))), c.desktop) << c.line;
    EXPECT_EQ(show(read_order_input_text(body)), c.network) << c.line;
  }
}

// Covers the keys of the order itself: first what missing and null keys become, then the refusals
// of each form.
TEST(OrderInputs, KeysTakeTheirDefaultsAndOnlyTheRightKindsPass) {
  auto desktop = [](const char* text) { return read_order_input(json::parse(text)); };

  // `kotNos` and `total` belong to the full Order and not to an OrderInput. They must be skipped,
  // so a sender may return keys it was once given.
  auto bare = desktop(R"({"orderType":"takeaway","items":[],"kotNos":"1","total":5})");
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_EQ(bare->id, std::nullopt);
  // A missing optional key leaves the member at the initial value from the struct, which is where
  // "percent" comes from.
  EXPECT_EQ(bare->discount_type, "percent");
  EXPECT_EQ(bare->discount_value, 0.0);
  EXPECT_EQ(bare->pax, 0);
  EXPECT_TRUE(bare->items.empty());
  EXPECT_EQ(bare->revision, std::nullopt);  // saved without a check
  // Null and missing mean the same for a member that can be empty. For a plain number they do not:
  // `"pax":null` is refused further down.
  EXPECT_EQ(desktop(R"({"orderType":"takeaway","items":[],"revision":null})")->revision, std::nullopt);

  // Also shows that kinds are bent in one direction only: the integer 12 passes for the real
  // `discountValue`, while `"revision":3.0` is refused below. The blanks around " A " stay, since
  // reading does not trim.
  auto full = desktop(
      R"({"id":4,"orderType":"dine_in","tableId":null,"customerName":" A ","customerPhone":"98","customerAddress":"x",
          "pax":3,"note":"n","discountType":"flat","discountValue":12,"couponCode":"C","packingCharge":100,
          "deliveryCharge":200,"tip":300,"waiterId":5,"userId":6,"items":[],"revision":7})");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->id, 4);
  EXPECT_EQ(full->table_id, std::nullopt);
  EXPECT_EQ(full->customer_name, " A ");
  EXPECT_EQ(full->discount_value, 12.0);
  EXPECT_EQ(full->waiter_id, 5);
  EXPECT_EQ(full->user_id, 6);
  EXPECT_EQ(full->tip, 300);
  EXPECT_EQ(full->revision, 7);

  // `{}` lacks two required keys and names `orderType`, the earlier one in the table.
  // `["takeaway"]` fails on kind and not on length, because position 0 belongs to `id` and a
  // string is not an integer.
  const struct {
    const char* in;
    const char* want;
  } refusals[] = {
      {R"({"orderType":"takeaway"})", "missing field `items`"},
      {R"({"items":[]})", "missing field `orderType`"},
      {R"({})", "missing field `orderType`"},
      {R"({"orderType":"takeaway","items":null})", "invalid type: null, expected a sequence"},
      {R"({"orderType":"takeaway","items":[],"pax":null})", "invalid type: null, expected i64"},
      {R"({"orderType":"takeaway","items":[],"customerPhone":98})", "invalid type: integer `98`, expected a string"},
      {R"({"orderType":"takeaway","items":[],"tableId":"2"})", "invalid type: string \"2\", expected i64"},
      {R"({"orderType":"takeaway","items":[],"revision":"3"})", "invalid type: string \"3\", expected i64"},
      {R"({"orderType":"takeaway","items":[],"revision":3.0})", "invalid type: floating point `3.0`, expected i64"},
      {R"(["takeaway"])", "invalid type: string \"takeaway\", expected i64"},
      {R"(true)", "invalid type: boolean `true`, expected struct OrderInput"},
  };
  for (const auto& r : refusals) EXPECT_EQ(desktop(r.in).error().text, r.want) << r.in;

  // The network form: keys in text order, positions, syntax faults.
  const struct {
    // Lines count from 1 and columns start anew after a line break: in ` "pax":null}` on the third
    // line the null ends at column 11. The empty body has no character to point at and gives
    // column 0.
    const char* in;
    const char* want;
  } network[] = {
      {"{\"orderType\":\"takeaway\",\n \"items\":[],\n \"pax\":null}",
       "invalid type: null, expected i64 at line 3 column 11"},
      {R"({"items":[],"orderType":"takeaway","orderType":"dine_in"})",
       "duplicate field `orderType` at line 1 column 46"},
      {R"({"orderType":"takeaway","items":[])", "EOF while parsing an object at line 1 column 34"},
      {R"({"orderType":"takeaway","items":[]} x)", "trailing characters at line 1 column 37"},
      {R"({"orderType":takeaway})", "expected ident at line 1 column 14"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& r : network) EXPECT_EQ(read_order_input_text(r.in).error().text, r.want) << r.in;
  // White space around the body is allowed, unlike the stray `x` in the table above, and the blank
  // inside "98 " is kept.
  auto ok = read_order_input_text(R"( {"orderType":"delivery","customerPhone":"98 ","items":[]} )");
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->order_type, "delivery");
  EXPECT_EQ(ok->customer_phone, "98 ");
}

TEST(OrderInputs, ARepeatedKeyInsideAnIgnoredValueIsNotLookedAt) {
  // Only the record's own keys are held to the no-repeat rule.
  auto ok = read_order_input_text(R"({"orderType":"takeaway","extra":{"a":1,"a":2},"items":[]})");
  // `a` appears twice inside `extra`, a key the record does not know, so its value is passed over.
  // Two `extra` keys would be a different case, which is not tried here.
  EXPECT_TRUE(ok) << ok.error();
}

// The nesting sits under the unknown key `x`, so the limit must hold even for a value that would
// be ignored.
TEST(OrderInputs, TooDeepABodyIsRefusedNotOverflowed) {
  std::string body = R"({"orderType":"takeaway","items":[],"x":)";
  // The 100,000 brackets are never closed, so the expected message also shows that the depth is
  // refused before the end of the text is reached.
  body += std::string(100'000, '[');
  auto refused = read_order_input_text(body);
  ASSERT_FALSE(refused);
  // Only the start is compared, which leaves the exact depth, and with it the column, open.
  EXPECT_TRUE(refused.error().text.starts_with("recursion limit exceeded")) << refused.error();
}

TEST(StoredAddons, WrittenCompactlyAndReadBackStrictly) {
  EXPECT_EQ(addons_to_json({}), "[]");
  EXPECT_EQ(addons_to_json({{"Extra Cheese", 3000}, {"Dip \"hot\"", 1500}}),
            R"([{"name":"Extra Cheese","price":3000},{"name":"Dip \"hot\"","price":1500}])");
  EXPECT_EQ(addons_to_json({{"पनीर", 10}}), R"([{"name":"पनीर","price":10}])");
  // A name that is not UTF-8 cannot be written as JSON: the line keeps none.
  EXPECT_EQ(addons_to_json({{"\xff", 10}}), "[]");

  // The name ends in a backslash and holds quotes, the characters that JSON must escape, so
  // writing and reading have to undo each other exactly.
  const auto back = parse_addons(addons_to_json({{"Dip \"hot\"\\", 1500}}));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].name, "Dip \"hot\"\\");
  EXPECT_EQ(back[0].price, 1500);

  // Mixes both forms in one list: a positional pair, then an object with its keys in the other
  // order and an unknown `x`. Blanks on either side of the list do no harm.
  EXPECT_EQ(parse_addons(R"( [["Cheese",300],{"price":5,"name":"Dip","x":1}] )").size(), 2u);
  // These fail at different steps: some are not JSON, some are not a list, and some are lists
  // whose entry lacks a price, repeats it or gives a real. `[["x"]]` is the positional form of a
  // missing price. The caller sees the same empty list for them all.
  for (const char* bad :
       {"", "not json", "{}", R"({"name":"x","price":1})", R"([{"name":"x"}])", R"([{"name":"x","price":1,"price":2}])",
        R"([{"name":"x","price":1.5}])", "[] x", R"([["x"]])"}) {
    EXPECT_TRUE(parse_addons(bad).empty()) << bad;
  }
}

// Reads the records directly through jr::read, without an order around them, so the messages carry
// no position.
TEST(OtherRecords, PaymentsAndSplitLinesComeAsObjectsOrPairs) {
  namespace jr = core::json_read;
  auto payment = jr::read<Payment>(json::parse(R"(["upi",5000])"));
  ASSERT_TRUE(payment);
  EXPECT_EQ(payment->mode, "upi");
  // Both forms report a missing value, but differently: the object names the key, whereas the
  // one-element array two checks below can only give its length.
  EXPECT_EQ(jr::read<Payment>(json::parse(R"({"amount":1})")).error().text, "missing field `mode`");
  EXPECT_EQ(jr::read<Payment>(json::parse(R"(5)")).error().text, "invalid type: integer `5`, expected struct Payment");
  EXPECT_EQ(jr::read<Payment>(json::parse(R"(["cash"])")).error().text,
            "invalid length 1, expected struct Payment with 2 elements");
  auto split = jr::read<SplitLine>(json::parse(R"({"lineId":4,"qty":2,"x":0})"));
  ASSERT_TRUE(split);
  EXPECT_EQ(split->line_id, 4);
  EXPECT_EQ(jr::read<SplitLine>(json::parse(R"("4")")).error().text,
            "invalid type: string \"4\", expected struct SplitLine");
  // A real is refused even when it is whole, so a quantity of 2.0 does not pass for 2.
  EXPECT_EQ(jr::read<SplitLine>(json::parse(R"({"lineId":4,"qty":2.0})")).error().text,
            "invalid type: floating point `2.0`, expected i64");
}

}  // namespace
}  // namespace orders
