#pragma once
// What reaches the kitchen's paper. The kitchen reads its slips as paper is
// read (make lines add, CANCEL lines take off), in whatever order they came
// out, and a cook acts on a slip the moment it is in his hands. So the
// program keeps a record of what each KOT line put on paper (`kot_paper`),
// written when a window reports the print done (or, for a print whose
// window never reported, when the cashier dismisses it as one the kitchen
// has: print_claims.h), never guessed from the lists of what waits, and
// every slip, by every route (printed at once,
// from the failed prints, a waiter's KOT claimed by a window, the Orders
// screen), is decided from it by one rule:
// - a dish a KOT sent prints only while that line has not reached paper,
//   as many as the standing bills hold of it then; what was taken back
//   before then is left off it, so it needs no stop slip;
// - a dish a KOT took back prints only what came off lines already on
//   paper, and only once; what came off a line still to print is left off
//   for good, since that line prints without it.
// A take-back made while the line it came off is on its way to paper is
// left off its own slip; once that line is reported printed, the
// take-back's slip goes to the failed prints to stop those dishes.
// A line whose print is in doubt (on its way, and no window will report
// it: a printer that may hold part of it, a window that never reported)
// may be on the kitchen's paper, and a cook may be making it, until the
// cashier dismisses it (it is on paper) or a print of it again reaches
// paper. A take-back from it counts it as on paper: its CANCEL prints at
// once, saying that what it stops may never have printed (a cook stops only
// what he has); so does one left off while the line was on its way, once
// the line goes into doubt. Printed again from the failed prints, the line
// keeps the dishes taken back whose stop has not printed yet (it stands for
// the paper in doubt, whatever of it came out, and their stop follows it),
// and waits for a stop whose own slip is not settled yet (printed before
// it, its paper would mean one thing or another by what came out).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/db.h"
#include "core/json_write.h"
#include "orders/kitchen.h"

namespace orders {

// A slip of a KOT as the rule gives it now, and what printing it settles.
struct Slip {
  // What prints, placed where the guests wanting it sit, with the places of
  // its lines on the ticket as sent; none when nothing of it is to print.
  std::optional<KitchenTicket> ticket;
  // The KOT lines of the ticket's items, in their order.
  std::vector<std::int64_t> lines;
  // Take-backs the slip's CANCEL lines carry to paper.
  std::vector<std::int64_t> carried;
  // Take-backs its dishes to make already leave off: their own slips never
  // stop them.
  std::vector<std::int64_t> left_off;
  // Its take-back lines with nothing on paper to stop: their slip is
  // decided, and a line they came off that reaches paper later is stopped
  // by printing them again.
  std::vector<std::int64_t> stops_nothing;
  // The numbers of the tickets a take-back of it came off that printed
  // without those dishes, and of those still waiting to print, ascending.
  std::vector<std::int64_t> changed;
  std::vector<std::int64_t> waiting;
  // The places on the ticket as sent of its CANCEL lines that stop dishes of
  // a print in doubt, which may never have reached paper: the slip says so.
  std::vector<std::int64_t> may_stop_unprinted;
};

// The slip of the KOT's lines `still` to print (their places on the ticket
// as sent; none: all of them), by the rule above; `in_doubt`, the KOT lines
// (by id) of a print of it in doubt that this slip replaces (lines_in_doubt,
// read before drop_slip let that print go). Only reads.
base::Result<Slip> kot_slip(db::Connection& conn, std::int64_t kot_id, std::span<const std::int64_t> still,
                            std::span<const std::int64_t> in_doubt = {});

// The member of a slip's answer that says which of its CANCEL lines may stop
// dishes that never reached paper (Slip::may_stop_unprinted), as the window
// gets it beside the ticket: "mayStopUnprinted", when it has any.
void add_may_stop_unprinted(core::OrderedJson& answer, std::span<const std::int64_t> places);

// A window takes the slip to print: its lines are on their way to paper,
// and what it settles is written, inside the caller's transaction. No other
// print of the KOT is on its way then (print_claims.h).
base::Status begin_slip(db::Connection& conn, const Slip& slip);

// Lines of a print the printer may hold part of: the places, on the KOT as
// sent, of lines a network printer took whole and then reset the connection
// on (base::Cause::PrinterReset), or took part of before it stopped
// (base::Cause::PrinterTookPart). Some of them may be on the kitchen's paper,
// and nobody knows which: like a print whose window never reported
// (print_claims.h), they stay on their way to paper, and wait in the failed
// prints saying so, until the cashier prints them (the slip says part of it
// may have printed) or dismisses them (the kitchen has them). None: the
// lines the printer did not take never reached it.
struct PrintDoubt {
  std::span<const std::int64_t> places;
  base::Cause end = base::Cause::None;
};

// The doubt a window reports beside the lines a printer did not take: the
// places `unsure` and the printer's cause by its name (base::cause_name),
// "printer_reset" or "printer_took_part"; any other name is refused as input.
// No places: no doubt, whatever the name.
base::Result<PrintDoubt> read_print_doubt(const std::optional<std::vector<std::int64_t>>& unsure,
                                          const std::optional<std::string>& end);

// Why a KOT whose printer may hold part of it waits in the failed prints.
inline constexpr std::string_view kPrinterDroppedIt =
    "The printer took this KOT, then dropped the connection without finishing it: it may not have printed it, or "
    "only part of it. Ask the kitchen what came out: print it if they do not have all of it, dismiss it if they do.";
inline constexpr std::string_view kPrinterTookPart =
    "The printer took only part of this KOT before it stopped, and may have printed that part. Ask the kitchen what "
    "came out: print it if they do not have all of it (the slip says that part may have printed), dismiss it if "
    "they do.";
// The sentence for a doubt's end.
std::string_view print_doubt_sentence(base::Cause end);

// The window reports the KOT's print on its way: every line of it printed
// (`unprinted` none), or all but those at the places given (empty: none
// printed). What printed is on the kitchen's paper from now on; the rest is
// as if never sent to print, but for the lines of `doubt` among them, which
// stay on their way. A take-back whose line reached paper, or went into
// doubt, with dishes taken back from it meanwhile goes to the failed prints
// to stop them. Inside the caller's transaction; answers whether the failed
// prints changed.
base::Result<bool> end_slip(db::Connection& conn, std::int64_t kot_id,
                            std::optional<std::span<const std::int64_t>> unprinted, const PrintDoubt& doubt = {});

// Whether a print of the KOT is on its way to paper that no window will
// report (no claim holds it): its fate is unknown, and part of it may be on
// the kitchen's paper.
base::Result<bool> print_in_doubt(db::Connection& conn, std::int64_t kot_id);
// The KOT's lines (by id) that such a print carries.
base::Result<std::vector<std::int64_t>> lines_in_doubt(db::Connection& conn, std::int64_t kot_id);

// The number of a ticket to print before the KOT's print in doubt is
// printed again: one whose slip, on its way or itself in doubt, stops dishes
// taken back from it. Printed after that stop, the ticket's slip means the
// same whatever of either reached paper; printed before, it cannot. None
// when no such stop is unsettled.
base::Result<std::optional<std::int64_t>> stop_to_print_first(db::Connection& conn, std::int64_t kot_id);

// A print of the KOT went into doubt (its window reported a printer that may
// hold part of it, or its claim ended without a report): a take-back whose
// slip left off dishes of it while it was on its way goes to the failed
// prints to stop them, saying so. Inside the caller's transaction, once no
// claim holds the KOT; answers whether the failed prints changed.
base::Result<bool> take_backs_due_on_doubt(db::Connection& conn, std::int64_t kot_id);

// A print on its way that will never be reported: nothing of it reached
// paper.
base::Status drop_slip(db::Connection& conn, std::int64_t kot_id);

// The cashier prints the KOT again from the failed prints, no claim holding
// it: a print of it in doubt is let go, so that its lines are decided again
// by the rule above, and answers the lines that print carried (kot_slip's
// `in_doubt`: the slip says part of it may be on paper). The doubt marks the
// slip, never a reason to print nothing. But the dishes to make of a ticket
// the kitchen served were in its hands whatever reached paper: they count
// as on paper, as a dismissed print's do. Its stops (a cancel's, or dishes
// taken back) never count so: a cook who clears a notice on his screen has
// no CANCEL on his paper, and the dishes it stops may be there. Inside the
// caller's transaction.
base::Result<std::vector<std::int64_t>> reopen_print_in_doubt(db::Connection& conn, std::int64_t kot_id);

// What the KOT put on the kitchen's paper, as sent (its numbers, dishes and
// notes), with the quantities paper shows; nothing when none of it is on
// paper.
base::Result<std::optional<Kot>> kot_on_paper(db::Connection& conn, std::int64_t kot_id);

// The program's word for a KOT nothing of which is to print, for the
// cashier: {kotNo, unwanted, changed, waiting}; `unwanted` is
// "not_on_paper" or "printed_with_change" for a take-back with nothing on
// paper to stop, else why_off_kitchen_list's word.
// Why a take-back waits in the failed prints once more.
inline constexpr std::string_view kTakeBackToPrintAgain =
    "A ticket whose dishes this take-back stops reached the kitchen's paper after it printed without them. Print it "
    "again so the kitchen stops them.";
// Why it waits there when that ticket's print went into doubt instead.
inline constexpr std::string_view kTakeBackMayBeDue =
    "A ticket whose dishes this take-back stops may have reached the kitchen's paper after it printed without them: "
    "its printer stopped part-way, or its window never said how the print went. Print it again so the kitchen stops "
    "them; the slip says they may never have printed.";

inline constexpr std::string_view kNotOnPaper = "not_on_paper";
inline constexpr std::string_view kPrintedWithChange = "printed_with_change";
base::Result<core::OrderedJson> nothing_to_print_json(db::Connection& conn, std::int64_t kot_id, const Slip& slip);

}  // namespace orders
