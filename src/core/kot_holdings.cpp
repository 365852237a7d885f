#include "core/kot_holdings.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_write.h"
#include "core/open_order.h"
#include "core/sent_line_text.h"
#include "core/sql_text.h"
#include "core/stored_values.h"

namespace core {

namespace {

// ---------------------------------------------------------------------------
// A take-back

constexpr auto kLeastAdvancedFirstSql = sql_join(
    "SELECT h.id, h.qty, h.kot_item_id FROM kot_holdings h JOIN kot_items ki ON ki.id = h.kot_item_id "
    "JOIN kots k ON k.id = ki.kot_id WHERE h.order_item_id = ?1 ORDER BY ",
    kKotProgressSql, ", k.id DESC, h.id DESC");
constexpr const char* kLessSql = "UPDATE kot_holdings SET qty = qty - ?2 WHERE id = ?1";
constexpr const char* kEndSql = "DELETE FROM kot_holdings WHERE id = ?1";

// ---------------------------------------------------------------------------
// The start's reconcile

// The tickets the kitchen may still need: those its list could show, and
// those waiting to be printed, however old.
constexpr char kTicketsToReconcileSql[] =
    "SELECT id FROM kots WHERE created_at >= datetime('now','localtime','-24 hours') UNION "
    "SELECT kot_id FROM unprinted_jobs WHERE kot_id IS NOT NULL UNION SELECT kot_id FROM phone_kot_prints";
// Their bills, and when the oldest of them was sent.
constexpr auto kTicketBillsSql =
    sql_join("SELECT order_id, MIN(created_at) FROM kots WHERE id IN (", kTicketsToReconcileSql, ") GROUP BY order_id");
// The bills that took dishes from another since the oldest of those tickets
// (or among those tickets' own): split off it, or merged into another
// (whose id its reason names). ?2 is the JSON array of the tickets' bills.
constexpr const char* kLaterBillsSql =
    "SELECT id, split_from, status, cancel_reason FROM orders WHERE (created_at >= ?1 OR id IN "
    "(SELECT value FROM json_each(?2))) AND (split_from IS NOT NULL OR status = 'merged') ORDER BY +id";
// The bills whose lines hold a dish of those tickets now.
constexpr auto kHoldingBillsSql = sql_join(
    "SELECT DISTINCT hi.order_id FROM kot_holdings h JOIN kot_items ki ON ki.id = h.kot_item_id "
    "JOIN order_items hi ON hi.id = h.order_item_id WHERE ki.kot_id IN (",
    kTicketsToReconcileSql, ")");
// The lines of those bills (?1, a JSON array) whose holdings disagree with
// what they sent, by how many they have sent that nothing holds (less than
// none: held too many). A bill that no longer stands holds nothing.
constexpr const char* kUnheldLinesSql =
    "SELECT id, order_id, unheld FROM (SELECT oi.id, oi.order_id, "
    "CASE WHEN o.status <> 'cancelled' AND o.status <> 'merged' THEN MAX(oi.kot_qty, 0) ELSE 0 END - "
    "(SELECT COALESCE(SUM(h.qty), 0) FROM kot_holdings h WHERE h.order_item_id = oi.id) AS unheld "
    "FROM order_items oi JOIN orders o ON o.id = oi.order_id WHERE oi.order_id IN (SELECT value FROM json_each(?1))) "
    "WHERE unheld <> 0 ORDER BY id";
// A line as a ticket reads it, and its add-ons as the ticket's note ends
// with them; a line whose add-ons are not JSON cannot be read so, and is
// passed over rather than stop the start.
constexpr auto kSentTextSql = sql_join("SELECT ", kSentNameSql, ", ", kSentNoteSql, ", ", kSentAddonsSql,
                                       " FROM order_items oi WHERE oi.id = ?1 AND json_valid(oi.addons)");
// Every line of those tickets, oldest first, with what it has left to hold,
// whether what it took back is recorded, and whether its ticket is still to
// print.
constexpr auto kTicketLinesSql =
    sql_join("SELECT ki.id, k.order_id, ki.name, ki.note, ki.qty, k.cancels_order, ", kKotProgressSql,
             ", ki.qty - (SELECT COALESCE(SUM(h.qty), 0) FROM kot_holdings h WHERE h.kot_item_id = ki.id), "
             "EXISTS (SELECT 1 FROM kot_takebacks r WHERE r.kot_item_id = ki.id), "
             "EXISTS (SELECT 1 FROM unprinted_jobs u WHERE u.kot_id = k.id) OR "
             "EXISTS (SELECT 1 FROM phone_kot_prints p WHERE p.kot_id = k.id) "
             "FROM kots k JOIN kot_items ki ON ki.kot_id = k.id WHERE k.id IN (",
             kTicketsToReconcileSql, ") ORDER BY k.id, ki.id");
constexpr const char* kHoldSql =
    "INSERT INTO kot_holdings (kot_item_id, order_item_id, qty) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (kot_item_id, order_item_id) DO UPDATE SET qty = MIN(qty + excluded.qty, ?4)";
// What a recorded take-back line took off which sent line.
constexpr const char* kRecordedTookSql =
    "SELECT from_kot_item_id, qty FROM kot_takebacks WHERE kot_item_id = ?1 AND from_kot_item_id IS NOT NULL "
    "ORDER BY id";
// A take-back the older release wrote, recorded as one of this program's
// is (?4: whether it is dealt with on paper, orders/kot_paper.h). That
// release printed its slips as it printed them, and nothing says which
// reached paper: a take-back it is done with is dealt with, so neither it
// nor the ticket it came off prints more on its account. One still waiting
// in the failed prints is not: printed late, it stops what came off tickets
// on paper, as one of this program's does.
constexpr const char* kRecordSql =
    "INSERT INTO kot_takebacks (kot_item_id, from_kot_item_id, qty, printed_with_source) VALUES (?1, ?2, ?3, ?4)";

struct TicketLine {
  std::int64_t id = 0;
  std::int64_t order_id = 0;
  std::string name;
  std::string note;
  std::int64_t qty = 0;  // less than none: a take-back
  bool cancels = false;  // on the ticket a cancel wrote
  std::int64_t progress = 0;
  std::int64_t room = 0;  // what it sent that nothing holds
  bool recorded = false;  // a take-back whose record is kept
  bool waits = false;     // its ticket is still to print
};

struct UnheldLine {
  std::int64_t id = 0;
  std::string name;
  std::string note;
  std::string addons;  // as the note ends with them; empty for none
  std::int64_t unheld = 0;
};

// How near a ticket's line reads to an order line it could have been sent
// for. A save may change a sent line's note, and its add-ons, and no ticket
// follows: what the guest ordered is the dish in its size (the name, which
// no save changes), and the note only tells apart lines of the same dish.
// Each dish is held first where the ticket reads as the line does, then
// where the add-ons agree, then on any line of the same dish.
enum class Match { Same, SameAddons, SameDish, Not };
constexpr Match kMatches[] = {Match::Same, Match::SameAddons, Match::SameDish};

// The note a ticket wrote ends with the line's add-ons, after the note's
// own words and a blank.
bool ends_with_addons(std::string_view note, std::string_view addons) {
  if (addons.empty() || !note.ends_with(addons)) return false;
  return note.size() == addons.size() || note[note.size() - addons.size() - 1] == ' ';
}

Match match(const TicketLine& sent, const UnheldLine& line) {
  if (sent.name != line.name) return Match::Not;
  if (sent.note == line.note) return Match::Same;
  if (ends_with_addons(sent.note, line.addons)) return Match::SameAddons;
  return Match::SameDish;
}

// Which bills took dishes from which: a split from its first bill, a merged
// bill's target from it.
using TookFrom = std::map<std::int64_t, std::vector<std::int64_t>>;

// The bill's own lines first, then those of the bills that took dishes
// from it, nearest first.
std::vector<std::int64_t> bills_holding_from(std::int64_t bill, const TookFrom& took_from) {
  std::vector<std::int64_t> out{bill};
  for (std::size_t next = 0; next < out.size(); ++next) {
    const auto found = took_from.find(out[next]);
    if (found == took_from.end()) continue;
    for (const std::int64_t later : found->second) {
      if (std::find(out.begin(), out.end(), later) == out.end()) out.push_back(later);
    }
  }
  return out;
}

base::Result<TookFrom> read_took_from(db::Connection& conn, const std::string& since, const std::string& bills) {
  TookFrom took_from;
  auto stmt = TRY(conn.prepare(kLaterBillsSql));
  TRY(stmt.bind_all(since, bills));
  while (TRY(stmt.step())) {
    const std::int64_t id = TRY(stmt.get_int64(0));
    if (const auto parent = TRY(stmt.get_opt_int64(1))) took_from[*parent].push_back(id);
    const std::string reason = TRY(stmt.get_text(3));
    if (TRY(stmt.get_text(2)) != "merged" || !reason.starts_with(kMergedIntoReason)) continue;
    std::int64_t into = 0;
    const char* last = reason.data() + reason.size();
    const auto [end, error] = std::from_chars(reason.data() + kMergedIntoReason.size(), last, into);
    if (error == std::errc() && end == last) took_from[id].push_back(into);
  }
  return took_from;
}

base::Result<std::vector<TicketLine>> read_ticket_lines(db::Connection& conn) {
  std::vector<TicketLine> lines;
  auto stmt = TRY(conn.prepare(kTicketLinesSql));
  while (TRY(stmt.step())) {
    lines.push_back({TRY(stmt.get_int64(0)), TRY(stmt.get_int64(1)), TRY(stmt.get_text(2)), TRY(stmt.get_text(3)),
                     TRY(stmt.get_int64(4)), TRY(stmt.get_bool(5)), TRY(stmt.get_int64(6)),
                     std::max<std::int64_t>(0, TRY(stmt.get_int64(7))), TRY(stmt.get_bool(8)), TRY(stmt.get_bool(9))});
  }
  return lines;
}

bool sends(const TicketLine& line) { return line.qty > 0 && !line.cancels; }

}  // namespace

base::Status lessen_holding(db::Connection& conn, std::int64_t id, std::int64_t held, std::int64_t by) {
  if (by == held) return db::execute(conn, kEndSql, id);
  return db::execute(conn, kLessSql, id, by);
}

base::Status end_line_holdings(db::Connection& conn, std::int64_t order_item_id, std::int64_t qty,
                               std::vector<EndedHolding>* ended) {
  struct Holding {
    std::int64_t id = 0;
    std::int64_t qty = 0;
    std::int64_t kot_item_id = 0;
  };
  std::vector<Holding> holdings;
  {
    auto stmt = TRY(conn.prepare(kLeastAdvancedFirstSql));
    TRY(stmt.bind(1, order_item_id));
    while (TRY(stmt.step()))
      holdings.push_back({TRY(stmt.get_int64(0)), TRY(stmt.get_int64(1)), TRY(stmt.get_int64(2))});
  }
  for (const Holding& holding : holdings) {
    if (qty <= 0) break;
    const std::int64_t count = std::min(qty, holding.qty);
    TRY(lessen_holding(conn, holding.id, holding.qty, count));
    if (ended) ended->push_back({holding.kot_item_id, count});
    qty -= count;
  }
  return {};
}

base::Status reconcile_kot_holdings(db::Connection& conn) {
  std::vector<std::int64_t> ticket_bills;
  std::string oldest;
  {
    auto stmt = TRY(conn.prepare(kTicketBillsSql));
    while (TRY(stmt.step())) {
      ticket_bills.push_back(TRY(stmt.get_int64(0)));
      const std::string sent_at = TRY(stmt.get_text(1));
      if (oldest.empty() || sent_at < oldest) oldest = sent_at;
    }
  }
  if (ticket_bills.empty()) return {};
  const TookFrom took_from = TRY(read_took_from(conn, oldest, base::write_json(nlohmann::json(ticket_bills))));

  // The bills that may hold those tickets' dishes, and those that do.
  std::vector<std::int64_t> bills;
  for (const std::int64_t bill : ticket_bills) {
    for (const std::int64_t holder : bills_holding_from(bill, took_from)) bills.push_back(holder);
  }
  {
    auto stmt = TRY(conn.prepare(kHoldingBillsSql));
    while (TRY(stmt.step())) bills.push_back(TRY(stmt.get_int64(0)));
  }
  std::sort(bills.begin(), bills.end());
  bills.erase(std::unique(bills.begin(), bills.end()), bills.end());

  // Held too many: the older release took dishes back, or cancelled the bill.
  std::map<std::int64_t, std::vector<UnheldLine>> unheld_of;  // by bill
  {
    std::vector<std::pair<std::int64_t, std::int64_t>> excess;  // line, how many
    std::vector<std::pair<std::int64_t, UnheldLine>> unheld;    // bill, line
    {
      auto stmt = TRY(conn.prepare(kUnheldLinesSql));
      TRY(stmt.bind(1, base::write_json(nlohmann::json(bills))));
      while (TRY(stmt.step())) {
        const std::int64_t line = TRY(stmt.get_int64(0));
        const std::int64_t count = TRY(stmt.get_int64(2));
        if (count < 0) {
          excess.emplace_back(line, -count);
        } else {
          unheld.push_back({TRY(stmt.get_int64(1)), UnheldLine{line, {}, {}, {}, count}});
        }
      }
    }
    for (const auto& [line, count] : excess) TRY(end_line_holdings(conn, line, count));
    auto text = TRY(conn.prepare(kSentTextSql));
    for (auto& [bill, line] : unheld) {
      text.reset();
      TRY(text.bind(1, line.id));
      if (!TRY(text.step())) continue;
      line.name = TRY(text.get_text(0));
      line.note = TRY(text.get_text(1));
      line.addons = TRY(text.get_text(2));
      unheld_of[bill].push_back(std::move(line));
    }
  }
  // Sent and not held: the older release sent it, or it was sent before
  // holdings were kept. Taken back and not recorded: the older release took
  // it back.
  std::vector<TicketLine> lines = TRY(read_ticket_lines(conn));
  const bool unrecorded =
      std::ranges::any_of(lines, [](const TicketLine& line) { return line.qty < 0 && !line.recorded; });
  if (unheld_of.empty() && !unrecorded) return {};

  std::map<std::int64_t, std::vector<std::int64_t>> holders;  // by a ticket's bill
  const auto holding_from = [&](std::int64_t bill) -> const std::vector<std::int64_t>& {
    auto [at, fresh] = holders.try_emplace(bill);
    if (fresh) at->second = bills_holding_from(bill, took_from);
    return at->second;
  };
  std::map<std::int64_t, std::size_t> place_of;  // a ticket line's place in `lines`, by its id
  for (std::size_t i = 0; i < lines.size(); ++i) place_of.emplace(lines[i].id, i);
  auto recorded_took = TRY(conn.prepare(kRecordedTookSql));
  auto record = TRY(conn.prepare(kRecordSql));
  const auto record_took = [&](const TicketLine& line, std::optional<std::int64_t> from,
                               std::int64_t qty) -> base::Status {
    record.reset();
    TRY(record.bind_all(line.id, from, std::min(qty, kMaxLineQty), !line.waits));
    return record.run();
  };

  // A ticket line's room that a later take-back of its dish took off (this
  // program ended holdings there; the older release left the line fewer to
  // send) is no room. A take-back this program wrote took it off the lines
  // its record names. One the older release wrote ends it as one ends
  // holdings, the least advanced first, the newest ticket first within a
  // state; first of the lines that read as the take-back does, then of any
  // of the same dish (its note may have changed in between). A take-back's
  // bill takes only from the tickets whose dishes it could hold. What it
  // ends is recorded as this program records a take-back, so that the
  // kitchen's notice names the tickets its dishes came off; what no ticket
  // here has room for came off none the program knows.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].qty >= 0) continue;
    if (lines[i].recorded) {
      recorded_took.reset();
      TRY(recorded_took.bind(1, lines[i].id));
      while (TRY(recorded_took.step())) {
        const auto found = place_of.find(TRY(recorded_took.get_int64(0)));
        if (found == place_of.end() || found->second >= i) continue;
        TicketLine& sent = lines[found->second];
        sent.room -= std::min(sent.room, TRY(recorded_took.get_int64(1)));
      }
      continue;
    }
    std::int64_t left = -lines[i].qty;
    for (const bool same_note : {true, false}) {
      while (left > 0) {
        TicketLine* taken = nullptr;
        for (std::size_t j = i; j-- > 0;) {
          TicketLine& sent = lines[j];
          if (!sends(sent) || sent.room == 0 || sent.name != lines[i].name) continue;
          if (same_note && sent.note != lines[i].note) continue;
          if (taken && taken->progress <= sent.progress) continue;
          const auto& could = holding_from(sent.order_id);
          if (std::find(could.begin(), could.end(), lines[i].order_id) == could.end()) continue;
          taken = &sent;
        }
        if (!taken) break;
        const std::int64_t ended = std::min(left, taken->room);
        TRY(record_took(lines[i], taken->id, ended));
        taken->room -= ended;
        left -= ended;
      }
    }
    if (left > 0) TRY(record_took(lines[i], std::nullopt, left));
  }
  if (unheld_of.empty()) return {};

  auto hold = TRY(conn.prepare(kHoldSql));
  for (const Match near : kMatches) {
    for (TicketLine& sent : lines) {
      if (!sends(sent) || sent.room == 0) continue;
      for (const std::int64_t bill : holding_from(sent.order_id)) {
        const auto found = unheld_of.find(bill);
        if (found == unheld_of.end()) continue;
        for (UnheldLine& line : found->second) {
          if (sent.room == 0) break;
          if (line.unheld <= 0 || match(sent, line) > near) continue;
          const std::int64_t held = std::min({sent.room, line.unheld, kMaxLineQty});
          hold.reset();
          TRY(hold.bind_all(sent.id, line.id, held, kMaxLineQty));
          TRY(hold.run());
          line.unheld -= held;
          sent.room -= held;
        }
      }
    }
  }
  return {};
}

}  // namespace core
