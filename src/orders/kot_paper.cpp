#include "orders/kot_paper.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "base/text.h"
#include "core/schema.h"
#include "core/sql_text.h"
#include "orders/kot.h"
#include "orders/unprinted.h"

namespace orders {

namespace {

// The ticket, while it is less than twelve hours old.
constexpr auto kTicketSql = core::sql_join(kKotSelectSql, " WHERE k.id = ?1 AND k.created_at >= ", kKitchenCutOffSql);
constexpr auto kTicketAnyAgeSql = core::sql_join(kKotSelectSql, " WHERE k.id = ?1");
// Its lines in the order they were written: what the standing bills hold of
// each (a dish it sent), whether its take-back was recorded, whether its own
// bill stands, and whether the line is on paper.
constexpr auto kLinesSql = core::sql_join(
    "SELECT ki.id, ki.name, ki.qty, ki.note, ki.printer_id, "
    "(SELECT COALESCE(SUM(h.qty), 0) FROM kot_holdings h JOIN order_items hi ON hi.id = h.order_item_id "
    "JOIN orders ho ON ho.id = hi.order_id WHERE h.kot_item_id = ki.id AND ",
    stands("ho"), "), EXISTS (SELECT 1 FROM kot_takebacks r WHERE r.kot_item_id = ki.id), ", stands("o"),
    ", p.qty IS NOT NULL FROM kots k JOIN orders o ON o.id = k.order_id JOIN kot_items ki ON ki.kot_id = k.id "
    "LEFT JOIN kot_paper p ON p.kot_item_id = ki.id WHERE k.id = ?1 ORDER BY ki.id");
// Whether a KOT line waits to print: on its way to paper, or waiting for a
// window or in the failed prints.
constexpr auto kWaitsSql = core::sql_join(
    "SELECT EXISTS (SELECT 1 FROM kot_paper w WHERE w.kot_item_id = ki.id AND w.printing_qty IS NOT NULL) OR ",
    core::kKotLineWaitsSql, " FROM kot_items ki WHERE ki.id = ?1");
// The take-backs of a sent line that no slip has dealt with yet, with the
// dishes each took.
constexpr const char* kOpenTakebacksOfSql =
    "SELECT id, qty FROM kot_takebacks WHERE from_kot_item_id = ?1 AND printed_with_source = 0 AND slip = 0 "
    "ORDER BY id";
// Whether the KOT line `fp` (its row of kot_paper) is in a print in doubt:
// on its way, and no claim holds its ticket.
constexpr char kPaperInDoubtSql[] =
    "(fp.printing_qty IS NOT NULL AND NOT EXISTS (SELECT 1 FROM kot_items di JOIN print_claims dc ON dc.kot_id = "
    "di.kot_id WHERE di.id = fp.kot_item_id))";
// What a take-back line took off which sent line: that line's ticket number,
// whether that line is on paper or in a print in doubt, and how far the
// take-back is dealt with.
constexpr auto kTookSql = core::sql_join(
    "SELECT r.id, r.qty, r.from_kot_item_id, fk.kot_no, r.printed_with_source, r.slip, fp.qty IS NOT NULL, "
    "COALESCE(",
    kPaperInDoubtSql,
    ", 0) "
    "FROM kot_takebacks r LEFT JOIN kot_items fi ON fi.id = r.from_kot_item_id LEFT JOIN kots fk ON fk.id = fi.kot_id "
    "LEFT JOIN kot_paper fp ON fp.kot_item_id = r.from_kot_item_id WHERE r.kot_item_id = ?1 ORDER BY r.id");

constexpr const char* kPrintingSql =
    "INSERT INTO kot_paper (kot_item_id, printing_qty) VALUES (?1, ?2) "
    "ON CONFLICT (kot_item_id) DO UPDATE SET printing_qty = excluded.printing_qty";
constexpr const char* kStopsNothingSql =
    "INSERT INTO kot_paper (kot_item_id, qty) VALUES (?1, 0) "
    "ON CONFLICT (kot_item_id) DO UPDATE SET qty = COALESCE(qty, 0)";
constexpr const char* kCarriedSql = "UPDATE kot_takebacks SET slip = 1 WHERE id = ?1";
constexpr const char* kLeftOffSql = "UPDATE kot_takebacks SET printed_with_source = 1 WHERE id = ?1";

// The lines of a KOT, in their order, with what paper has and what a print
// on its way puts there.
constexpr const char* kPaperLinesSql =
    "SELECT ki.id, p.qty, p.printing_qty FROM kot_items ki LEFT JOIN kot_paper p ON p.kot_item_id = ki.id "
    "WHERE ki.kot_id = ?1 ORDER BY ki.id";
constexpr const char* kPrintedSql =
    "UPDATE kot_paper SET qty = COALESCE(qty, 0) + printing_qty, printing_qty = NULL WHERE kot_item_id = ?1";
constexpr const char* kNotPrintedSql = "UPDATE kot_paper SET printing_qty = NULL WHERE kot_item_id = ?1";
constexpr const char* kNotPrintedRowSql =
    "DELETE FROM kot_paper WHERE kot_item_id = ?1 AND qty IS NULL AND printing_qty IS NULL";
constexpr const char* kCarriedPrintedSql = "UPDATE kot_takebacks SET slip = 2 WHERE kot_item_id = ?1 AND slip = 1";
constexpr const char* kCarriedNotPrintedSql = "UPDATE kot_takebacks SET slip = 0 WHERE kot_item_id = ?1 AND slip = 1";

// Take-back lines with dishes to stop that their slip left off: they came
// off a line that was on its way to paper when that slip was decided and
// has reached it since, or whose print went into doubt; whether that line
// is on paper. ?1 is a line just printed or gone into doubt, either side of
// them (one statement a side, so each finds its rows through its own index).
constexpr auto kDueAgainJoinSql = core::sql_join(
    "SELECT r.kot_item_id, fp.qty IS NOT NULL FROM kot_takebacks r JOIN kot_paper fp ON fp.kot_item_id = "
    "r.from_kot_item_id AND (fp.qty IS NOT NULL AND fp.printing_qty IS NULL OR ",
    kPaperInDoubtSql,
    ") JOIN kot_paper tp ON tp.kot_item_id = r.kot_item_id "
    "AND tp.qty IS NOT NULL AND tp.printing_qty IS NULL WHERE r.printed_with_source = 0 AND r.slip = 0 AND ");
constexpr auto kDueAgainFromSql = core::sql_join(kDueAgainJoinSql, "r.from_kot_item_id = ?1");
constexpr auto kDueAgainTakingSql = core::sql_join(kDueAgainJoinSql, "r.kot_item_id = ?1");
// Such a line's ticket and place, unless its ticket waits for a window or is
// too old to print.
constexpr auto kDueAgainPlaceSql = core::sql_join(
    "SELECT ki.kot_id, (SELECT COUNT(*) FROM kot_items e WHERE e.kot_id = ki.kot_id AND e.id < ki.id) "
    "FROM kot_items ki JOIN kots k ON k.id = ki.kot_id WHERE ki.id = ?1 AND k.created_at >= ",
    kKitchenCutOffSql, " AND NOT EXISTS (SELECT 1 FROM phone_kot_prints p WHERE p.kot_id = ki.kot_id)");
constexpr const char* kEntryLinesSql = "SELECT lines FROM unprinted_jobs WHERE kot_id = ?1";
constexpr const char* kEntrySaidSql = "SELECT said FROM unprinted_jobs WHERE kot_id = ?1";
// The lines of the KOT on their way to paper, when no claim holds it.
constexpr const char* kInDoubtSql =
    "SELECT ki.id FROM kot_items ki JOIN kot_paper p ON p.kot_item_id = ki.id WHERE ki.kot_id = ?1 AND "
    "p.printing_qty IS NOT NULL AND NOT EXISTS (SELECT 1 FROM print_claims c WHERE c.kot_id = ?1) ORDER BY ki.id";

// A take-back of a line of the KOT on its way to paper whose slip carrying
// it is not reported printed: that slip's ticket number.
constexpr const char* kStopFirstSql =
    "SELECT tk.kot_no FROM kot_items fi JOIN kot_paper fp ON fp.kot_item_id = fi.id AND fp.printing_qty IS NOT NULL "
    "JOIN kot_takebacks r ON r.from_kot_item_id = fi.id AND r.slip = 1 JOIN kot_items ti ON ti.id = r.kot_item_id "
    "JOIN kots tk ON tk.id = ti.kot_id WHERE fi.kot_id = ?1 ORDER BY tk.kot_no LIMIT 1";
// The KOT's lines in their order: what each asks (its sign, and whether its
// ticket is a cancel's), and whether it is on its way to paper.
constexpr const char* kLinesOnTheWaySql =
    "SELECT ki.qty, k.cancels_order, p.printing_qty IS NOT NULL FROM kots k JOIN kot_items ki ON ki.kot_id = k.id "
    "LEFT JOIN kot_paper p ON p.kot_item_id = ki.id WHERE k.id = ?1 ORDER BY ki.id";
constexpr const char* kServedSql = "SELECT status = 'served' FROM kots WHERE id = ?1";
// A take-back whose slip was decided with nothing on paper to stop.
constexpr const char* kStoppedNothingSql =
    "SELECT EXISTS (SELECT 1 FROM kot_items ki JOIN kot_paper p ON p.kot_item_id = ki.id WHERE ki.kot_id = ?1 "
    "AND p.qty = 0)";

// A line that stops dishes rather than asking for them: every line of a
// cancel's own ticket, and a dish taken back.
bool stops_dishes(bool cancels_order, std::int64_t qty) { return cancels_order || qty < 0; }

struct Took {
  std::int64_t id = 0;
  std::int64_t qty = 0;
  std::optional<std::int64_t> from;
  std::optional<std::int64_t> kot_no;
  bool left_off = false;
  std::int64_t slip = 0;
  bool from_on_paper = false;
  bool from_in_doubt = false;
};

base::Result<std::vector<Took>> took(db::Connection& conn, std::int64_t line) {
  auto stmt = TRY(conn.prepare(kTookSql));
  TRY(stmt.bind(1, line));
  std::vector<Took> out;
  while (TRY(stmt.step())) {
    out.push_back({TRY(stmt.get_int64(0)), TRY(stmt.get_int64(1)), TRY(stmt.get_opt_int64(2)),
                   TRY(stmt.get_opt_int64(3)), TRY(stmt.get_bool(4)), TRY(stmt.get_int64(5)), TRY(stmt.get_bool(6)),
                   TRY(stmt.get_bool(7))});
  }
  return out;
}

// A take-back of a sent line that no slip has dealt with yet.
struct Open {
  std::int64_t id = 0;
  std::int64_t qty = 0;
};

base::Result<std::vector<Open>> open_takebacks(db::Connection& conn, std::int64_t line) {
  auto stmt = TRY(conn.prepare(kOpenTakebacksOfSql));
  TRY(stmt.bind(1, line));
  std::vector<Open> out;
  while (TRY(stmt.step())) out.push_back({TRY(stmt.get_int64(0)), TRY(stmt.get_int64(1))});
  return out;
}

void add_number(std::vector<std::int64_t>& numbers, std::int64_t number) {
  if (std::ranges::find(numbers, number) == numbers.end()) numbers.push_back(number);
}

// A dish it took back: what came off lines on paper, or in a print in
// doubt (`unsure` then), that no slip stopped yet. What came off a line that
// printed without it is named as changed; what came off a line still to
// print, as waiting.
base::Result<std::int64_t> taken_back_on_paper(db::Connection& conn, std::int64_t line, Slip& slip, bool& unsure) {
  std::int64_t qty = 0;
  for (const Took& part : TRY(took(conn, line))) {
    if (part.slip != 0) continue;
    if (part.left_off) {
      if (part.kot_no) add_number(slip.changed, *part.kot_no);
      continue;
    }
    // Sent before the record of holdings: nothing tells where it lies, and
    // the release that sent it printed it.
    if (!part.from || part.from_on_paper || part.from_in_doubt) {
      qty += part.qty;
      slip.carried.push_back(part.id);
      unsure = unsure || part.from_in_doubt;
      continue;
    }
    if (part.kot_no && TRY(db::query_bool(conn, kWaitsSql, *part.from))) add_number(slip.waiting, *part.kot_no);
  }
  return -qty;
}

// Take-backs whose slips left dishes off that came off `lines` (just printed,
// or gone into doubt), or that are such lines themselves (just printed), go
// to the failed prints, by their tickets, to stop those dishes. Answers
// whether the failed prints changed.
base::Result<bool> take_backs_due(db::Connection& conn, std::span<const std::int64_t> lines) {
  struct Due {
    std::vector<std::int64_t> places;
    bool on_paper = false;  // some of what it stops is on paper, not only in a print in doubt
  };
  std::map<std::int64_t, Due> due;
  for (const std::int64_t line : lines) {
    for (const std::string_view sql : {std::string_view(kDueAgainFromSql), std::string_view(kDueAgainTakingSql)}) {
      auto found = TRY(conn.prepare(sql));
      TRY(found.bind(1, line));
      std::vector<std::pair<std::int64_t, bool>> taking;
      while (TRY(found.step())) taking.emplace_back(TRY(found.get_int64(0)), TRY(found.get_bool(1)));
      found.reset();
      for (const auto& [taking_line, on_paper] : taking) {
        auto stmt = TRY(conn.prepare(kDueAgainPlaceSql));
        TRY(stmt.bind(1, taking_line));
        if (!TRY(stmt.step())) continue;
        Due& kot = due[TRY(stmt.get_int64(0))];
        const std::int64_t place = TRY(stmt.get_int64(1));
        if (std::ranges::find(kot.places, place) == kot.places.end()) kot.places.push_back(place);
        kot.on_paper = kot.on_paper || on_paper;
      }
    }
  }
  for (auto& [kot, what] : due) {
    // A ticket already in the failed prints keeps the lines it waits with.
    if (const auto kept = TRY(db::query_optional_text(conn, kEntryLinesSql, kot))) {
      const auto waiting = stored_places(*kept);
      if (waiting.empty()) continue;
      for (const std::int64_t place : waiting) {
        if (std::ranges::find(what.places, place) == what.places.end()) what.places.push_back(place);
      }
    }
    std::ranges::sort(what.places);
    // One whose own print is in doubt goes on saying so: the cashier is to
    // ask the kitchen about it first.
    const std::string said = TRY(print_in_doubt(conn, kot))
                                 ? TRY(db::query_text(conn, kEntrySaidSql, kot))
                                 : std::string(what.on_paper ? kTakeBackToPrintAgain : kTakeBackMayBeDue);
    TRY(keep_unprinted_within(conn, {.kot = true, .id = kot}, what.places, said));
  }
  return !due.empty();
}

}  // namespace

base::Result<Slip> kot_slip(db::Connection& conn, std::int64_t kot_id, std::span<const std::int64_t> still,
                            std::span<const std::int64_t> in_doubt) {
  Slip slip;
  // Old, nothing of it reaches paper: a cook does not make a dish ordered
  // twelve hours ago, nor stop one.
  auto kot = TRY(db::query_optional_row(
      conn, kTicketSql, [](db::Statement& row) { return map_kot_row(row); }, kot_id));
  if (!kot) return slip;
  struct Line {
    std::int64_t id = 0;
    KotItem item;
    std::int64_t held = 0;
    bool recorded = false;
    bool bill_stands = false;
    bool on_paper = false;
  };
  std::vector<Line> lines;
  {
    auto stmt = TRY(conn.prepare(kLinesSql));
    TRY(stmt.bind(1, kot_id));
    while (TRY(stmt.step())) {
      Line line;
      line.id = TRY(stmt.get_int64(0));
      line.item = {TRY(stmt.get_text(1)), TRY(stmt.get_int64(2)), TRY(stmt.get_text(3)), TRY(stmt.get_opt_int64(4))};
      line.held = TRY(stmt.get_int64(5));
      line.recorded = TRY(stmt.get_bool(6));
      line.bill_stands = TRY(stmt.get_bool(7));
      line.on_paper = TRY(stmt.get_bool(8));
      lines.push_back(std::move(line));
    }
  }
  // Served, the dishes it sent were in the kitchen's hands without paper;
  // what it took back still prints: a kitchen that reads paper needs it.
  const bool served = kot->status == "served";
  KitchenTicket ticket{std::move(*kot), {}};
  for (std::int64_t place = 0; place < std::ssize(lines); ++place) {
    if (!still.empty() && std::ranges::find(still, place) == still.end()) continue;
    Line& line = lines[static_cast<std::size_t>(place)];
    KotItem item = std::move(line.item);
    bool unsure = false;
    if (stops_dishes(ticket.kot.cancels_order, item.qty)) {
      if (line.recorded) {
        item.qty = TRY(taken_back_on_paper(conn, line.id, slip, unsure));
        if (item.qty == 0 && !line.on_paper) slip.stops_nothing.push_back(line.id);
      } else if (served || line.on_paper) {
        // A take-back written before the record: as sent, once.
        continue;
      } else if (!ticket.kot.cancels_order && !line.bill_stands) {
        item.qty = 0;
      }
    } else {
      const bool doubted = std::ranges::find(in_doubt, line.id) != in_doubt.end();
      if (served || line.on_paper || (line.held == 0 && !doubted)) continue;
      item.qty = line.held;
      for (const Open& open : TRY(open_takebacks(conn, line.id))) {
        // The print in doubt may have put these dishes on paper: their own
        // stop takes them off after this paper, whatever of it came out.
        if (doubted) {
          item.qty += open.qty;
        } else {
          slip.left_off.push_back(open.id);
        }
      }
    }
    if (item.qty == 0) continue;
    if (unsure) slip.may_stop_unprinted.push_back(place);
    ticket.kot.items.push_back(std::move(item));
    ticket.places.push_back(place);
    slip.lines.push_back(line.id);
  }
  std::ranges::sort(slip.changed);
  std::ranges::sort(slip.waiting);
  if (ticket.kot.items.empty()) return slip;
  TRY(place_ticket(conn, ticket.kot));
  slip.ticket = std::move(ticket);
  return slip;
}

base::Status begin_slip(db::Connection& conn, const Slip& slip) {
  if (slip.ticket) {
    for (std::size_t i = 0; i < slip.lines.size(); ++i) {
      TRY(db::execute(conn, kPrintingSql, slip.lines[i], slip.ticket->kot.items[i].qty));
    }
  }
  for (const std::int64_t id : slip.carried) TRY(db::execute(conn, kCarriedSql, id));
  for (const std::int64_t id : slip.left_off) TRY(db::execute(conn, kLeftOffSql, id));
  for (const std::int64_t line : slip.stops_nothing) TRY(db::execute(conn, kStopsNothingSql, line));
  return {};
}

base::Status drop_slip(db::Connection& conn, std::int64_t kot_id) {
  // As a print reported with none of it taken: nothing printed, nothing due.
  TRY(end_slip(conn, kot_id, std::span<const std::int64_t>()));
  return {};
}

base::Result<std::vector<std::int64_t>> reopen_print_in_doubt(db::Connection& conn, std::int64_t kot_id) {
  std::vector<std::int64_t> in_doubt = TRY(lines_in_doubt(conn, kot_id));
  if (in_doubt.empty() || !TRY(db::query_bool(conn, kServedSql, kot_id))) {
    TRY(drop_slip(conn, kot_id));
    return in_doubt;
  }
  // Served: its dishes to make stay as the kitchen's, and only its stops
  // are decided again.
  std::vector<std::int64_t> stops;
  {
    auto stmt = TRY(conn.prepare(kLinesOnTheWaySql));
    TRY(stmt.bind(1, kot_id));
    for (std::int64_t place = 0; TRY(stmt.step()); ++place) {
      if (TRY(stmt.get_bool(2)) && stops_dishes(TRY(stmt.get_bool(1)), TRY(stmt.get_int64(0)))) {
        stops.push_back(place);
      }
    }
  }
  // No places at all would read as none of it printed.
  if (stops.empty()) {
    TRY(end_slip(conn, kot_id, std::nullopt));
  } else {
    TRY(end_slip(conn, kot_id, std::optional<std::span<const std::int64_t>>(stops)));
  }
  return in_doubt;
}

base::Result<PrintDoubt> read_print_doubt(const std::optional<std::vector<std::int64_t>>& unsure,
                                          const std::optional<std::string>& end) {
  if (!unsure || unsure->empty()) return PrintDoubt{};
  const std::string name = end.value_or("");
  for (const base::Cause cause : {base::Cause::PrinterReset, base::Cause::PrinterTookPart}) {
    if (name == base::cause_name(cause)) return PrintDoubt{*unsure, cause};
  }
  return base::input_error(
      fmt::format("\"{}\" names no way a printer may have printed part of a KOT.", base::utf8_lossy(name)));
}

std::string_view print_doubt_sentence(base::Cause end) {
  return end == base::Cause::PrinterReset ? kPrinterDroppedIt : kPrinterTookPart;
}

base::Result<std::vector<std::int64_t>> lines_in_doubt(db::Connection& conn, std::int64_t kot_id) {
  return db::query_int64s(conn, kInDoubtSql, kot_id);
}

base::Result<std::optional<std::int64_t>> stop_to_print_first(db::Connection& conn, std::int64_t kot_id) {
  return db::query_optional_int64(conn, kStopFirstSql, kot_id);
}

base::Result<bool> print_in_doubt(db::Connection& conn, std::int64_t kot_id) {
  return !TRY(lines_in_doubt(conn, kot_id)).empty();
}

void add_may_stop_unprinted(core::OrderedJson& answer, std::span<const std::int64_t> places) {
  if (!places.empty()) answer["mayStopUnprinted"] = std::vector<std::int64_t>(places.begin(), places.end());
}

base::Result<bool> end_slip(db::Connection& conn, std::int64_t kot_id,
                            std::optional<std::span<const std::int64_t>> unprinted, const PrintDoubt& doubt) {
  struct PaperLine {
    std::int64_t id = 0;
    bool printing = false;
  };
  std::vector<PaperLine> lines;
  {
    auto stmt = TRY(conn.prepare(kPaperLinesSql));
    TRY(stmt.bind(1, kot_id));
    while (TRY(stmt.step())) lines.push_back({TRY(stmt.get_int64(0)), TRY(stmt.get_opt_int64(2)).has_value()});
  }
  std::vector<std::int64_t> printed;
  for (std::int64_t place = 0; place < std::ssize(lines); ++place) {
    const PaperLine& line = lines[static_cast<std::size_t>(place)];
    if (!line.printing) continue;
    const bool taken = unprinted && (unprinted->empty() || std::ranges::find(*unprinted, place) != unprinted->end());
    // A line the printer may hold part of stays on its way, for the cashier to decide.
    if (taken && std::ranges::find(doubt.places, place) != doubt.places.end()) continue;
    if (taken) {
      TRY(db::execute(conn, kNotPrintedSql, line.id));
      TRY(db::execute(conn, kNotPrintedRowSql, line.id));
      TRY(db::execute(conn, kCarriedNotPrintedSql, line.id));
    } else {
      TRY(db::execute(conn, kPrintedSql, line.id));
      TRY(db::execute(conn, kCarriedPrintedSql, line.id));
      printed.push_back(line.id);
    }
  }
  bool changed = TRY(take_backs_due(conn, printed));
  if (!doubt.places.empty()) changed = TRY(take_backs_due_on_doubt(conn, kot_id)) || changed;
  return changed;
}

base::Result<bool> take_backs_due_on_doubt(db::Connection& conn, std::int64_t kot_id) {
  return take_backs_due(conn, TRY(lines_in_doubt(conn, kot_id)));
}

base::Result<std::optional<Kot>> kot_on_paper(db::Connection& conn, std::int64_t kot_id) {
  auto kot = TRY(db::query_optional_row(
      conn, kTicketAnyAgeSql, [](db::Statement& row) { return map_kot_row(row); }, kot_id));
  if (!kot) return std::optional<Kot>{};
  const auto items = TRY(load_kot_items(conn, kot_id));
  std::vector<std::optional<std::int64_t>> paper;
  {
    auto stmt = TRY(conn.prepare(kPaperLinesSql));
    TRY(stmt.bind(1, kot_id));
    while (TRY(stmt.step())) paper.push_back(TRY(stmt.get_opt_int64(1)));
  }
  for (std::size_t i = 0; i < items.size() && i < paper.size(); ++i) {
    if (!paper[i] || *paper[i] == 0) continue;
    KotItem item = items[i];
    item.qty = *paper[i];
    kot->items.push_back(std::move(item));
  }
  if (kot->items.empty()) return std::optional<Kot>{};
  return kot;
}

base::Result<core::OrderedJson> nothing_to_print_json(db::Connection& conn, std::int64_t kot_id, const Slip& slip) {
  core::OrderedJson out = core::OrderedJson::object();
  out["kotNo"] = TRY(kot_no(conn, kot_id));
  if (!slip.stops_nothing.empty() || TRY(db::query_bool(conn, kStoppedNothingSql, kot_id))) {
    out["unwanted"] = !slip.changed.empty() && slip.waiting.empty() ? kPrintedWithChange : kNotOnPaper;
  } else {
    out["unwanted"] = TRY(why_off_kitchen_list(conn, kot_id));
  }
  out["changed"] = slip.changed;
  out["waiting"] = slip.waiting;
  return out;
}

}  // namespace orders
