#pragma once
// What the program's own tables may hold, column by column, written once.
// Every way a value comes in judges by this table: the counter's and the
// phones' saves and the table editor ask it before they write, so that a
// person is told in plain words; the database holds it for every writer,
// those not yet written among them, through triggers made from it; the
// upgrade brings rows an earlier version stored inside it; and a backup
// being restored is held to it before it may replace the live data. A value
// one of them let through and another refused would make every later backup
// of the restaurant one that cannot be restored.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/db.h"

namespace core {

// ---- the limits a restaurant means, where a person types the value ----

// ₹1,00,00,000 in paise: a charge, a line's price, a payment, an expense.
inline constexpr std::int64_t kMaxCharge = 1'000'000'000;
// A banquet hall seats more than a thousand, and merging two of its orders
// adds their guests.
inline constexpr std::int64_t kMaxGuests = 9'999;
// Of one dish on one order; a ticket to the kitchen takes back as much.
inline constexpr std::int64_t kMaxLineQty = 9'999;
// ₹1,00,00,000 in rupees: the largest flat discount or offer.
inline constexpr std::int64_t kMaxDiscountRupees = 10'000'000;
// The lines of one order. A line is a dish in a quantity, so even a banquet
// of thousands is a few dozen lines; five hundred is far past any real bill
// and keeps every order one that a save, a kitchen ticket and a printed bill
// handle in a moment while the phones and the counter wait on the same lock.
inline constexpr std::int64_t kMaxOrderLines = 500;

// The menu's entry rule (menu/entry_rules.h) speaks of these.
// ₹10,00,000 in paise.
inline constexpr std::int64_t kMaxMenuPrice = 100'000'000;
inline constexpr std::int64_t kMaxTaxRate = 100;
// Counted in Unicode code points, not in what a reader sees as one letter:
// a Devanagari syllable with its vowel sign counts two.
inline constexpr std::size_t kMenuNameChars = 120;
// A category is a heading on the billing screen's bar and the printed menu.
inline constexpr std::size_t kCategoryNameChars = 60;
// A short code is typed at the counter in a rush; twelve is room for any
// code a restaurant types and for the item codes other programs export.
inline constexpr std::size_t kShortCodeChars = 12;
// HSN codes have at most 8 digits and SAC codes 6; twelve leaves room for
// an 8-digit code written with its dots or blanks, as on the tax lists
// ("2106.90.99"), which a restaurant may have typed so.
inline constexpr std::size_t kHsnChars = 12;

// Texts an order carries and the other notes people type.
inline constexpr std::size_t kNoteChars = 500;
// Why an order was cancelled or given free of charge; the page holds the
// cashier to it before it asks anyone to approve.
inline constexpr std::size_t kReasonChars = 500;
inline constexpr std::size_t kPersonNameChars = 200;
inline constexpr std::size_t kPhoneChars = 50;
inline constexpr std::size_t kAddressChars = 500;

// What a column holds. Its default bounds are by kind, so a cap the program
// gives one kind reaches every column of it; a column narrows them where the
// kind's are not what the restaurant means.
enum class ValueKind {
  Key,       // the row's own id
  Ref,       // the id of another row
  Money,     // whole paise
  Quantity,  // a whole count that may fall below zero (a quantity taken back, points spent)
  Count,     // a whole count (guests, seats, a KOT number, a port)
  Sort,      // a place in a list
  Flag,      // 0 or 1
  Measure,   // a number that may have a fraction (a rate, kilograms, a percentage)
  Text,      // text (a date and time too, as SQLite keeps it)
};

// The shape of a text that holds JSON.
enum class JsonShape {
  None,
  ObjectList,     // an array of objects
  Object,         // an object
  ObjectOrEmpty,  // an object, or the empty text for none
  PlaceList,      // an array of whole numbers from 0: places in another list
};

struct ColumnRule {
  std::string_view table;
  std::string_view column;
  ValueKind kind;
  // The field in plain words, as a refusal names it ("the number of guests").
  std::string_view field;
  // A number's bounds where they are not the kind's.
  std::optional<std::int64_t> least = std::nullopt;
  std::optional<std::int64_t> most = std::nullopt;
  // A text's most characters, as SQLite's length() counts them.
  std::size_t chars = 0;
  // A text that is one of a fixed set of words.
  std::span<const std::string_view> words = {};
  JsonShape json = JsonShape::None;
  // A text printed in a column of the bill, the ticket or the menu file: no
  // tab, line break or other control character.
  bool printable = false;
  // A name: at least one character of it shows.
  bool named = false;
  // What an earlier version's value outside the rule becomes: a word of the
  // set, the empty JSON shape, or the start of a plain name ("Item" gives
  // "Item 12" for row 12).
  std::string_view fallback = {};
};

// The words of the columns that hold one of a fixed set; every writer of
// such a column names its word from these.
inline constexpr std::string_view kOrderTypes[] = {"dine_in", "takeaway", "delivery"};
inline constexpr std::string_view kOrderStatuses[] = {"running", "printed", "paid", "cancelled", "merged"};
inline constexpr std::string_view kDiscountTypes[] = {"percent", "flat"};
// What a paid bill was paid with: one mode, "part" for several, or the
// credit and no-charge settlements.
inline constexpr std::string_view kSettlementModes[] = {"cash",    "card", "upi",    "other",
                                                        "loyalty", "part", "credit", "nc"};
inline constexpr std::string_view kPaymentModes[] = {"cash", "card", "upi", "other", "loyalty"};
inline constexpr std::string_view kDueModes[] = {"cash", "card", "upi", "other"};
inline constexpr std::string_view kKotStatuses[] = {"new", "preparing", "ready", "served"};
inline constexpr std::string_view kMarkupTypes[] = {"flat", "percent"};
inline constexpr std::string_view kRoles[] = {"owner", "manager", "cashier", "captain"};
inline constexpr std::string_view kReservationStatuses[] = {"booked", "seated", "cancelled", "no_show"};
inline constexpr std::string_view kStockReasons[] = {"sale", "purchase", "adjust", "wastage"};
inline constexpr std::string_view kLoyaltyKinds[] = {"earn", "redeem", "adjust"};
inline constexpr std::string_view kCashMoveKinds[] = {"in", "out"};
inline constexpr std::string_view kExpenseModes[] = {"cash", "upi", "bank"};
// Why a KOT or bill is still waiting to be printed: the printer did not take
// it, did not take it when pressed again, the order changed or closed since
// its bill was made, or the program said why in a sentence of its own.
inline constexpr std::string_view kUnprintedReasons[] = {"printer", "still", "changed", "closed", "said"};
// What an upgrade could not tell of an order: whose it is, or whose
// points paid it.
inline constexpr std::string_view kCustomerNoticeReasons[] = {"customer", "points"};

// Every column of every table of the program's schema, once.
std::span<const ColumnRule> column_rules();
// The rule of one column of the schema; a name the schema does not have is a
// fault of the program and stops it.
const ColumnRule& column_rule(std::string_view table, std::string_view column);

// The kind's bounds narrowed by the column's own: the least and most a number
// may be.
std::int64_t least_of(const ColumnRule& rule);
std::int64_t most_of(const ColumnRule& rule);

// Whether `value` is one the column may hold. NULL is: the schema alone
// decides where a column may be empty.
bool holds(const ColumnRule& rule, const db::Value& value);
// "from 0 to 9,999", "from ₹0 to ₹1,00,00,000": a number rule's range as a
// refusal writes it.
std::string range_text(const ColumnRule& rule);
// A whole number with Indian grouping ("1,00,00,000"); money in rupees.
std::string grouped(std::int64_t number);
std::string rupees_text(std::int64_t paise);
// What the column holds, after "must be" ("a whole number from 0 to 9,999",
// "text of at most 500 characters", "dine_in, takeaway or delivery").
std::string rule_text(const ColumnRule& rule);
// "The number of guests must be a whole number from 0 to 9,999.": the one
// sentence for a value outside the rule, which the database answers too.
std::string refusal(const ColumnRule& rule);
// The same sentence for a field a writer names more closely ("the price of
// Paneer Tikka").
std::string refusal(const ColumnRule& rule, std::string_view field);
// Refuses `value` with the column's sentence when it is not one the column
// may hold.
base::Status check_value(std::string_view table, std::string_view column, const db::Value& value);
// The number of characters of `text` as SQLite's length() counts a text of
// well-formed UTF-8.
std::size_t char_count(std::string_view text);

// The triggers that hold every rule in the database, in the order they are
// made: a BEFORE INSERT and a BEFORE UPDATE trigger per table, each named
// kRuleTriggerPrefix, the table and "_insert" or "_update".
struct RuleTrigger {
  std::string name;
  std::string sql;
};
inline constexpr std::string_view kRuleTriggerPrefix = "stored_rule_";
const std::vector<RuleTrigger>& rule_triggers();

// Brings every row of `conn` inside the rules, as an upgrade does with the
// rows an earlier version stored: a number to its nearest bound, a text cut
// to its length and its control characters made blanks, a word outside its
// set to the column's fallback word, JSON that is not the column's shape to
// the empty shape, a name with nothing that shows to a plain name, and the
// reference to a row that cannot exist to none where the column may be
// empty. A text that a unique index holds stays distinct from every other
// row's: where the value brought inside is taken, it ends in " (2)", " (3)"
// and so on, cut shorter to keep within its length, so that no rewrite of
// its own stops the upgrade. A value by which a row elsewhere is looked up
// (a customer's phone, by an order's) is rewritten with every value naming
// it, to exactly the same new value, trimmed as the lookup compares it and
// free among the values of both sides: each order stays with its customer,
// and none comes to name another. A row's own id and the counters of new ids stay
// as they are: the program never made one outside its range. Each value
// changed is listed in the audit log (kValueChangedAction: its table, row
// and column, and `kept_in`, the file that holds the value as it was, when
// one does). Runs in the caller's transaction, before the rule triggers are
// made: a row is brought inside a column at a time, and between them it
// holds what they refuse. Answers how many values it changed.
inline constexpr std::string_view kValueChangedAction = "value_changed_to_fit";
base::Result<std::int64_t> bring_inside(db::Connection& conn, std::string_view kept_in = {});

// Where a database holds a value outside the rules, or one an upgrade changed.
struct ForeignValue {
  std::string table;
  std::int64_t row = 0;  // the row's rowid; 0 for a table's counter of new ids
  std::string column;    // the column; empty for a table's counter
};

// Lists each value an upgrade changed in the audit log as bring_inside does,
// in the order given: its table, row and column, and `kept_in`, the file
// that holds the value as it was, when one does.
base::Status record_changed_values(db::Connection& conn, const std::vector<ForeignValue>& changed,
                                   std::string_view kept_in);

// What bring_inside would change in `conn`, read without writing: nothing
// when every value is inside the rules; else a digest (SHA-256, hex) of each
// value outside them with its table, row and column, and of nothing else, so
// that a column added since with a value inside its rule changes nothing.
// Two states of a file with one digest have the same values to bring inside:
// a copy kept of the one holds each of them as it was for the other too.
// Also for a database of an earlier schema: a table or column it does not
// have yet is passed over, since the upgrade makes them with values inside
// the rules.
base::Result<std::optional<std::string>> values_to_bring_inside(db::Connection& conn);

// The first place where `conn`, a database of the program's own schema,
// holds what the program could not have written: a value outside its
// column's rule, or the counter of a table's new ids with no room left;
// nothing when every value fits.
base::Result<std::optional<ForeignValue>> find_foreign_value(db::Connection& conn);

}  // namespace core
