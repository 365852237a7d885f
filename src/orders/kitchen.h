#pragma once
// The kitchen's view of the KOTs: the open ones for the kitchen screens, every
// KOT of one order for the billing screen, and the four states a KOT goes
// through. The page and the kitchen display on the restaurant network run the
// same operations.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/db.h"
#include "core/raw_json.h"
#include "orders/kot.h"

namespace orders {

// The KOTs the kitchen screens list, oldest first, each with its lines: the
// kitchen's work and, beside it, each ticket that takes a cancelled order's
// dishes back, until the kitchen has seen it and cleared it (served, as any
// ticket leaves the list). A ticket leaves when it is served or twelve hours
// old. Its work is every sent dish that a bill still standing wants: a
// cancel takes off only the dishes it took back, so a dish split off to
// another bill stays on the ticket it was sent on after its first bill is
// cancelled, and the ticket shows only the dishes still wanted. The caller
// holds the database lock.
base::Result<std::vector<Kot>> list_kds_kots(db::Connection& conn);

// A kitchen screen shows at most this many tickets, oldest first, and at most about this many lines
// (a ticket is never cut; the first always fits); the rest are counted as waiting.
inline constexpr std::size_t kKitchenListTickets = 60;
inline constexpr std::size_t kKitchenListLines = 1500;
struct KitchenList {
  std::vector<Kot> kots;
  std::int64_t more = 0;
};
base::Result<KitchenList> list_kitchen(db::Connection& conn);

// The kitchen screens' answer, read from one snapshot: {"kots": [the tickets
// shown, each written as every KOT is], "more": how many wait past them}.
// Works on a reader as on the writer.
base::Result<core::RawJson> list_kitchen_json(db::Connection& conn);

// The kitchen's work by state: the tickets of list_kds_kots that are not a
// cancel's, for the header's counts.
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
