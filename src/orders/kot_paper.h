#pragma once
// What a KOT that never reached paper prints when it finally does: pressed
// in the alerts after the printer failed, or claimed by a counter window
// after it waited. The kitchen reads its slips as paper is read (make lines
// add, CANCEL lines take off), in whatever order they came out, so a late
// slip prints what makes the slips of the bills add up to what they want:
// - a dish it sent: as many as the standing bills hold of it now, and back
//   what take-backs already on paper took off it (those took off what the
//   kitchen's paper never had), said beside it;
// - a dish it took back (kot_takebacks): what came off tickets the kitchen
//   has on paper; what came off a ticket still to print is left off for
//   good, since that ticket prints as the bills hold it, without it;
// - a take-back written before that record: as sent, while its own bill
//   stands; a cancel's own ticket, whole.
// A slip printed at once (the KOT `send_kot` or a cancel answers) is the
// ticket as sent.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/result.h"
#include "core/db.h"
#include "orders/kitchen.h"

namespace orders {

// What the KOT prints now of its lines `still` to print (their places on the
// ticket as sent; none: all of them), with the places of the lines printed,
// at the place kitchen_ticket puts it. Nothing when none of them is to print;
// why_off_kitchen_list says why, unless `printed_with` gets the numbers of
// the tickets that were printed with its take-backs in them. Marks, inside
// the caller's transaction, the take-backs it settles for good.
base::Result<std::optional<KitchenTicket>> kot_to_print(db::Connection& conn, std::int64_t kot_id,
                                                        std::span<const std::int64_t> still,
                                                        std::vector<std::int64_t>* printed_with = nullptr);

}  // namespace orders
