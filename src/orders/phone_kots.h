#pragma once
// The KOTs waiters send from their phones, waiting to be printed at the
// counter. The page prints, and the counter may have no window open when a
// KOT comes (reloading, restarting, the program run without one) or several.
// So each phone KOT to print is kept in the restaurant's database in the
// transaction that makes it, and handed to exactly one window: the first that
// claims it. A window claims whatever waits when it starts and whenever a
// phone sends a KOT, prints it, and reports back: printed, and the entry
// leaves; or not, and what the printer did not take goes to the failed prints,
// where the cashier sees it.
//
// A claim whose window never reports back (closed or reloaded mid-print) ends
// after its hold (print_claims.h): the ticket goes to the failed prints,
// saying that it may not have printed, and no window prints it by itself:
// the cashier asks the kitchen, which may have it already.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/result.h"
#include "core/db.h"
#include "orders/kitchen.h"
#include "orders/kot.h"
#include "orders/kot_paper.h"

namespace orders {

// A ticket that waited longer than this for a window is no longer news to
// the kitchen as it was ordered: printed now, it would come out of the
// printer as if just ordered. It goes to the failed prints instead, where the
// cashier decides with the kitchen.
inline constexpr std::int64_t kPhoneKotWaitSeconds = 10 * 60;

// Phones keep sending while no window prints: the list holds at most this
// many tickets, and this many of one waiter. Past either, the oldest waiting
// one (of that waiter first) goes to the failed prints, or just stops waiting
// when nothing of it is wanted any more.
inline constexpr std::int64_t kMaxPhoneKotPrints = 60;
inline constexpr std::int64_t kMaxPhoneKotPrintsPerWaiter = 20;

// Why a ticket that no window printed in time waits in the failed prints.
inline constexpr std::string_view kPhoneKotNotPrintedInTime =
    "No counter window printed this KOT from a phone in time. Ask the kitchen whether they have it before you "
    "print it.";

// Why a ticket that waited when the counter stopped printing phone KOTs
// waits in the failed prints: no window will print it, and the kitchen may
// have it by other means (its screen, a word from the waiter).
inline constexpr std::string_view kPhoneKotPrintingStopped =
    "The counter stopped printing KOTs from phones (KOT printing switched off, or no printer set up for them) "
    "while this one waited. Ask the kitchen whether they have it before you print it.";

// Whether the counter prints phone KOTs at all: automatic KOT printing is not
// switched off, and a printer takes KOTs without asking (a receipt printer
// for bills, or a kitchen station). When it does not, no new ticket waits:
// nobody would ever print it.
base::Result<bool> phone_kots_print(db::Connection& conn);

// The ticket waits for a counter window no more: a window printed it, is
// printing it now, or it went to the failed prints. Inside the caller's
// transaction.
base::Status stop_waiting(db::Connection& conn, std::int64_t kot_id);

// Keeps a phone's new KOT to print, inside the transaction that makes it;
// `waiter` is the staff member who sent it. Nothing waits when the counter
// does not print phone KOTs, and what waited goes to the failed prints, as
// claim_phone_kot sends it. Answers whether the failed prints changed (an
// older ticket went there to make room, or printing stopped).
base::Result<bool> keep_phone_kot(db::Connection& conn, const Kot& kot, std::optional<std::int64_t> waiter);

struct PhoneKotClaim {
  // The ticket the asking window is to print now, its slip (kot_paper.h):
  // what the kitchen still wants of it, where the bills wanting it sit, with
  // the places of those lines on the ticket as sent.
  std::optional<KitchenTicket> kot;
  // Its CANCEL lines that may stop dishes never on paper (kot_paper.h: Slip).
  std::vector<std::int64_t> may_stop_unprinted;
  // The claim the window's report names (print_claims.h).
  std::int64_t claim = 0;
  // Tickets that waited too long, or whose window's hold ran out, went to
  // the failed prints meanwhile.
  bool unprinted_changed = false;
};

// Holds the oldest waiting ticket that no window holds for the window that
// asks, in one step under the writer, and answers it; none when nothing
// waits. A ticket may have waited while its order was moved, split, taken
// back, cancelled or served from the kitchen screen: it is answered as the
// kitchen list shows it now, and one nothing of which is wanted any more
// stops waiting unprinted and the next is claimed instead. Tickets that
// waited past kPhoneKotWaitSeconds go to the failed prints first (those
// still wanted; the others just stop waiting). When the counter no longer
// prints phone KOTs (KOT printing switched off, the bill printer's kind
// changed or its name cleared, the last station removed), every ticket no
// window holds goes to the failed prints, saying so, and none is answered:
// the cashier decides with the kitchen, and switching printing on again
// prints none of them a second time. A ticket a window holds stays with
// that window, which reports it printed or not; one whose window never
// reports goes to the failed prints once its hold runs out.
base::Result<PhoneKotClaim> claim_phone_kot(db::Connection& conn);

// The window that claimed a ticket reports, naming its `claim`
// (kot_print.h: report_kot_print_within): printed whole (`unprinted` none),
// and the entry leaves; or not, and the places of the lines the printer did
// not take (empty: all of them) go to the failed prints, those of `doubt`
// as lines the printer may hold part of (kot_paper.h). A claim that no
// longer holds the ticket changes nothing. Answers whether the failed
// prints changed.
base::Result<bool> release_phone_kot(db::Connection& conn, std::int64_t kot_id, std::int64_t claim,
                                     std::optional<std::span<const std::int64_t>> unprinted,
                                     const PrintDoubt& doubt = {});

}  // namespace orders
