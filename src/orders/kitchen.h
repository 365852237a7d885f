#pragma once
// The kitchen's view of the KOTs: the open ones for the kitchen screens, every
// KOT of one order for the billing screen, and the four states a KOT goes
// through. The page and the kitchen display on the restaurant network run the
// same operations.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/db.h"
#include "core/raw_json.h"
#include "core/sql_text.h"
#include "orders/kot.h"

namespace orders {

// A ticket is on the kitchen list while it is not served and less than
// twelve hours old, as SQL over `kots k`. Created-at and the cut-off are
// local-time texts of one form, so comparing them as text compares the times.
inline constexpr char kKitchenCutOffSql[] = "datetime('now','localtime','-12 hours')";
inline constexpr auto kOnKitchenListSql =
    core::sql_join("k.created_at >= ", kKitchenCutOffSql, " AND k.status <> 'served'");
// A bill that still stands, by its alias: not cancelled, not merged away.
template <std::size_t N>
consteval auto stands(const char (&bill)[N]) {
  return core::sql_join(bill, ".status <> 'cancelled' AND ", bill, ".status <> 'merged'");
}

// A kitchen screen shows at most this many tickets, oldest first, and at most about this many lines
// (a ticket is never cut; the first always fits); the rest are counted as waiting.
inline constexpr std::size_t kKitchenListTickets = 60;
inline constexpr std::size_t kKitchenListLines = 1500;
struct KitchenList {
  std::vector<Kot> kots;
  std::int64_t more = 0;
};

// The tickets the kitchen screens list, oldest first, each as kitchen_ticket
// shows it, within the bounds above, and whether it is a notice (`notice`):
// a ticket with nothing on it to make (a cancel's own ticket, or one showing
// only dishes taken back), which the kitchen clears once seen, and no work.
// The screens take that answer as it is, and the header counts by the same
// rule (count_kitchen_work). A ticket leaves when it is served or twelve hours
// old, or when nothing on it is wanted any more. The caller holds the
// database lock, or reads on a reader.
base::Result<KitchenList> list_kitchen(db::Connection& conn);

// The kitchen screens' answer, read from one snapshot: {"kots": [the tickets
// shown, each written as every KOT is], "more": how many wait past them}.
// Works on a reader as on the writer.
base::Result<core::RawJson> list_kitchen_json(db::Connection& conn);

// One ticket as the kitchen list shows it now, with its own number, state
// and lines in the order they were sent: each dish it sent, as many as the
// bills still standing hold of it (each sent dish belongs to the bill that
// holds it now, orders/holdings.h); each dish it took back, while its own
// bill stands, and on a cancel's own ticket until the kitchen clears it, as
// many as came off tickets the kitchen has not served, naming those tickets
// (`taken_back_from`); a take-back written before that record was kept, as
// sent. It shows where the bills holding its dishes sit when they sit
// together (its own bill among them when it shows a take-back), else where
// its own bill is. Nothing when the list does not show it. `places` are
// where each shown line stands on the ticket as sent.
struct KitchenTicket {
  Kot kot;
  std::vector<std::int64_t> places;
};
base::Result<std::optional<KitchenTicket>> kitchen_ticket(db::Connection& conn, std::int64_t kot_id);

// Puts a ticket showing only dishes to make where the standing bills
// holding them sit, when they sit together (as kitchen_ticket does).
base::Status place_ticket(db::Connection& conn, Kot& kot);

// Why the list does not show a ticket, or shows none of some of its lines.
inline constexpr std::string_view kOffListServed = "served";
inline constexpr std::string_view kOffListCleared = "cleared";  // a cancel's own ticket the kitchen has seen
inline constexpr std::string_view kOffListOld = "old";          // more than twelve hours old
inline constexpr std::string_view kOffListCancelled = "cancelled";
inline constexpr std::string_view kOffListTakenBack = "taken_back";  // no standing bill holds its dishes
base::Result<std::string_view> why_off_kitchen_list(db::Connection& conn, std::int64_t kot_id);

// The kitchen's work by state: the tickets the list shows that are no
// notice, by the list's own rule and from the same rows, for the header.
struct KitchenCounts {
  std::int64_t fresh = 0;  // new
  std::int64_t preparing = 0;
  std::int64_t ready = 0;
};
base::Result<KitchenCounts> count_kitchen_work(db::Connection& conn);

// Sets a KOT's state: exactly "new", "preparing", "ready" or "served", else
// "Unknown KOT status.". Becoming ready stamps `ready_at`. Any state may follow
// any other; an id that names no KOT changes nothing and succeeds. The caller
// holds the database lock.
base::Status update_kot_status(db::Connection& conn, std::int64_t kot_id, std::string_view status);

// Every KOT of one order, served and old ones included, by id.
base::Result<std::vector<Kot>> load_order_kots(db::Connection& conn, std::int64_t order_id);

// Every KOT of an order that exists, as the JSON array the billing screen shows.
base::Result<core::RawJson> list_kots(db::Connection& conn, std::int64_t order_id);

}  // namespace orders
