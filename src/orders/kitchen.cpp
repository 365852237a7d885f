#include "orders/kitchen.h"
#include "orders/lookup.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/sql_text.h"
#include "core/stored_values.h"

namespace orders {

namespace {

// What the kitchen screens show, written once for the list and its counts.
// A ticket is on the list while it is not served and less than twelve hours
// old (created-at and the cut-off are local-time texts of one form, so
// comparing them as text compares the times). Each ticket shows what the
// standing bills still want of it, so a take-back is a notice, never a
// second subtraction:
// - a dish it sent, as many as the standing bills hold of it now (a bill
//   cancelled or merged away holds nothing: a cancel ended its holdings, a
//   merge moved its lines);
// - a dish it took back, while the ticket's own bill stands, or on the
//   ticket a cancel wrote: as many as came off tickets the kitchen has not
//   served (kot_takebacks), for a notice naming them; a take-back written
//   before that record, as sent.
// A line showing 0 is not shown, and a ticket showing no line is not listed.
// A ticket showing no dish to make (a cancel's own ticket, or one showing
// only take-backs) is a notice: cleared once seen, and no work; the list
// says which are, and the header counts the rest (kIsWorkSql).

// The parts of a take-back line (by its alias) that the kitchen may still
// be making: dishes of tickets not served, or of none the program knows.
template <std::size_t N>
consteval auto unserved_parts(const char (&line)[N]) {
  return core::sql_join(
      "FROM kot_takebacks r LEFT JOIN kot_items fi ON fi.id = r.from_kot_item_id "
      "LEFT JOIN kots fk ON fk.id = fi.kot_id WHERE r.kot_item_id = ",
      line, ".id AND (fk.id IS NULL OR fk.status <> 'served')");
}
template <std::size_t N>
consteval auto recorded(const char (&line)[N]) {
  return core::sql_join("EXISTS (SELECT 1 FROM kot_takebacks r WHERE r.kot_item_id = ", line, ".id)");
}
constexpr auto kTakenBackShownSql = core::sql_join(
    "CASE WHEN ", recorded("ki"), " THEN -(SELECT COALESCE(SUM(r.qty), 0) ", unserved_parts("ki"), ") ELSE ki.qty END");
constexpr auto kShownQtySql = core::sql_join(
    "CASE WHEN ki.qty < 0 THEN CASE WHEN k.cancels_order <> 0 OR (", stands("o"), ") THEN ", kTakenBackShownSql,
    " ELSE 0 END "
    "ELSE (SELECT COALESCE(SUM(h.qty), 0) FROM kot_holdings h JOIN order_items hi ON hi.id = h.order_item_id "
    "JOIN orders ho ON ho.id = hi.order_id WHERE h.kot_item_id = ki.id AND ",
    stands("ho"), ") END");
constexpr char kShownFromSql[] =
    " FROM kots k JOIN orders o ON o.id = k.order_id JOIN kot_items ki ON ki.kot_id = k.id WHERE ";

// Whether a ticket on the list shows a line, asked of the ticket as a whole
// so that each costs a step or two of an index however many lines it has:
// the list, its count of the rest and the header's counts are asked on every
// poll of every screen, with every ticket of the evening open.
// - A take-back line is found by its sign (kot_items by ticket and
//   quantity), and what it shows by its record's index.
// - A dish a standing bill holds: a ticket's lines are written together, one
//   after another, so their ids make one run and their holdings sit together
//   in the holdings' index by line; the run is read from the first line's id
//   to the last's. Lines of another ticket within the run (written by hand)
//   are passed over, so the answer never depends on the run being whole.
// A line shows 0 only when nothing of it is wanted: a holding holds at
// least one dish, so a ticket's dish shows while some standing bill holds
// any of it.
constexpr auto kHeldByStandingSql = core::sql_join(
    "EXISTS (SELECT 1 FROM kot_holdings h JOIN kot_items hk ON hk.id = h.kot_item_id "
    "JOIN order_items hi ON hi.id = h.order_item_id JOIN orders ho ON ho.id = hi.order_id "
    "WHERE h.kot_item_id BETWEEN (SELECT MIN(id) FROM kot_items WHERE kot_id = k.id) "
    "AND (SELECT MAX(id) FROM kot_items WHERE kot_id = k.id) AND +hk.kot_id = k.id AND +hk.qty >= 0 AND ",
    stands("ho"), ")");
constexpr auto kShowsTakeBackSql =
    core::sql_join("EXISTS (SELECT 1 FROM kot_items tb WHERE tb.kot_id = k.id AND tb.qty < 0 AND (NOT ", recorded("tb"),
                   " OR EXISTS (SELECT 1 ", unserved_parts("tb"), ")))");
constexpr auto kShowsSql =
    core::sql_join("CASE WHEN k.cancels_order <> 0 THEN ", kShowsTakeBackSql, " ELSE ", kHeldByStandingSql, " OR (",
                   stands("o"), " AND ", kShowsTakeBackSql, ") END");
// A ticket on the list is work when it shows a dish to make; else it is a
// notice. Asked once here, for the list and for the header's counts, so the
// two never disagree and no screen works it out again.
constexpr auto kIsWorkSql = core::sql_join("k.cancels_order = 0 AND ", kHeldByStandingSql);
// The tickets listed, oldest first, and whether each is work. The recent tickets are found by their time; left to order
// them by id, SQLite would read every ticket ever sent to save a sort.
constexpr auto kListedSql =
    core::sql_join("SELECT +k.id AS kot_id, ", kIsWorkSql, " FROM kots k JOIN orders o ON o.id = k.order_id WHERE ",
                   kOnKitchenListSql, " AND ", kShowsSql, " ORDER BY kot_id");
// The tickets listed as work, by state.
constexpr auto kWorkSql =
    core::sql_join("SELECT k.status, COUNT(*) FROM kots k JOIN orders o ON o.id = k.order_id WHERE ", kOnKitchenListSql,
                   " AND ", kIsWorkSql, " GROUP BY k.status ORDER BY k.status");
// One ticket's lines in the order they were written, each with what it shows.
constexpr auto kTicketLinesSql = core::sql_join("SELECT ki.name, ", kShownQtySql, ", ki.note, ki.printer_id",
                                                kShownFromSql, "k.id = ?1 AND ", kOnKitchenListSql, " ORDER BY ki.id");
// The tickets the shown take-backs of a ticket came off, by number.
constexpr auto kTakenBackFromSql = core::sql_join(
    "SELECT DISTINCT fk.kot_no FROM kot_items ki JOIN kot_takebacks r ON r.kot_item_id = ki.id "
    "JOIN kot_items fi ON fi.id = r.from_kot_item_id JOIN kots fk ON fk.id = fi.kot_id "
    "WHERE ki.kot_id = ?1 AND ki.qty < 0 AND fk.status <> 'served' ORDER BY fk.kot_no");
// Where the standing bills holding a ticket's dishes are, a row for each
// holding. Read as they come and told apart here: a DISTINCT or an ORDER BY
// would have SQLite make a temporary table for every ticket shown, whose
// page cache costs more than the ticket itself.
constexpr auto kHoldersPlaceSql = core::sql_join(
    "SELECT ho.order_type, ho.table_id, t.name FROM kot_items ki "
    "JOIN kot_holdings h ON h.kot_item_id = ki.id JOIN order_items hi ON hi.id = h.order_item_id "
    "JOIN orders ho ON ho.id = hi.order_id LEFT JOIN dining_tables t ON t.id = ho.table_id "
    "WHERE ki.kot_id = ?1 AND ki.qty > 0 AND ",
    stands("ho"));
// Why a ticket is not on the list: its state, whether it is recent, whether
// its own bill was cancelled.
constexpr auto kOffListSql =
    core::sql_join("SELECT k.status, k.cancels_order, k.created_at >= ", kKitchenCutOffSql,
                   ", o.status = 'cancelled' FROM kots k JOIN orders o ON o.id = k.order_id WHERE k.id = ?1");

constexpr std::string_view kSetKotStatusSql =
    "UPDATE kots SET status = ?2, "
    "ready_at = CASE WHEN ?2 = 'ready' THEN datetime('now','localtime') ELSE ready_at END "
    "WHERE id = ?1";
constexpr auto kOrderKotsSql = core::sql_join(kKotSelectSql, " WHERE k.order_id = ?1 ORDER BY k.id");

struct Place {
  std::string order_type;
  std::optional<std::int64_t> table_id;
  std::optional<std::string> table_name;
};

// The one place of the standing bills that hold the ticket's dishes; none
// when no bill holds any, or the bills sit apart.
base::Result<std::optional<Place>> holders_place(db::Connection& conn, std::int64_t kot_id) {
  auto stmt = TRY(conn.prepare(kHoldersPlaceSql));
  TRY(stmt.bind(1, kot_id));
  std::optional<Place> found;
  while (TRY(stmt.step())) {
    Place place{TRY(stmt.get_text(0)), TRY(stmt.get_opt_int64(1)), TRY(stmt.get_opt_text(2))};
    if (!found) {
      found = std::move(place);
    } else if (place.order_type != found->order_type || place.table_id != found->table_id) {
      return std::optional<Place>{};  // the bills sit apart
    }
  }
  return found;
}

}  // namespace

base::Result<std::optional<KitchenTicket>> kitchen_ticket(db::Connection& conn, std::int64_t kot_id) {
  auto kot = TRY(db::query_optional_row(
      conn, kKotByIdSql, [](db::Statement& row) { return map_kot_row(row); }, kot_id));
  if (!kot) return std::optional<KitchenTicket>{};
  KitchenTicket ticket{std::move(*kot), {}};
  {
    auto lines = TRY(conn.prepare(kTicketLinesSql));
    TRY(lines.bind(1, kot_id));
    for (std::int64_t place = 0; TRY(lines.step()); ++place) {
      KotItem item;
      item.name = TRY(lines.get_text(0));
      item.qty = TRY(lines.get_int64(1));
      item.note = TRY(lines.get_text(2));
      item.printer_id = TRY(lines.get_opt_int64(3));
      if (item.qty == 0) continue;
      ticket.kot.items.push_back(std::move(item));
      ticket.places.push_back(place);
    }
  }
  if (ticket.kot.items.empty()) return std::optional<KitchenTicket>{};
  TRY(place_ticket(conn, ticket.kot));
  if (std::ranges::any_of(ticket.kot.items, [](const KotItem& item) { return item.qty < 0; })) {
    auto from = TRY(conn.prepare(kTakenBackFromSql));
    TRY(from.bind(1, kot_id));
    while (TRY(from.step())) ticket.kot.taken_back_from.push_back(TRY(from.get_int64(0)));
  }
  return std::optional<KitchenTicket>(std::move(ticket));
}

base::Status place_ticket(db::Connection& conn, Kot& kot) {
  // The dishes go where the guests who still want them sit: they may have
  // moved, or the dishes split off to another table's bill. A cancel's own
  // ticket and a take-back stay with their own bill, and so does a ticket
  // whose bills sit apart.
  const bool takes_back = std::ranges::any_of(kot.items, [](const KotItem& item) { return item.qty < 0; });
  if (kot.cancels_order || takes_back) return {};
  if (auto place = TRY(holders_place(conn, kot.id))) {
    kot.order_type = std::move(place->order_type);
    kot.table_name = std::move(place->table_name);
  }
  return {};
}

base::Result<std::string_view> why_off_kitchen_list(db::Connection& conn, std::int64_t kot_id) {
  struct Facts {
    std::string status;
    bool cancels = false;
    bool recent = false;
    bool bill_cancelled = false;
  };
  const auto facts = TRY(db::query_optional_row(
      conn, kOffListSql,
      [](db::Statement& row) -> base::Result<Facts> {
        return Facts{TRY(row.get_text(0)), TRY(row.get_bool(1)), TRY(row.get_bool(2)), TRY(row.get_bool(3))};
      },
      kot_id));
  if (!facts) return base::not_found("KOT", kot_id);
  if (facts->status == "served") return facts->cancels ? kOffListCleared : kOffListServed;
  if (!facts->recent) return kOffListOld;
  if (facts->bill_cancelled) return kOffListCancelled;
  return kOffListTakenBack;
}

base::Result<KitchenList> list_kitchen(db::Connection& conn) {
  struct Listed {
    std::int64_t kot_id = 0;
    bool work = false;
  };
  std::vector<Listed> listed;
  {
    auto stmt = TRY(conn.prepare(kListedSql));
    while (TRY(stmt.step())) listed.push_back({TRY(stmt.get_int64(0)), TRY(stmt.get_bool(1))});
  }
  KitchenList list;
  std::size_t lines = 0;
  for (const Listed& one : listed) {
    if (list.kots.size() == kKitchenListTickets) break;
    auto ticket = TRY(kitchen_ticket(conn, one.kot_id));
    if (!ticket) continue;
    const std::size_t count = ticket->kot.items.size();
    if (!list.kots.empty() && lines + count > kKitchenListLines) break;
    ticket->kot.notice = !one.work;
    list.kots.push_back(std::move(ticket->kot));
    lines += count;
  }
  list.more = std::ssize(listed) - std::ssize(list.kots);
  return list;
}

base::Result<core::RawJson> list_kitchen_json(db::Connection& conn) {
  // The tickets and the count of the rest from one commit, whatever the till
  // writes meanwhile.
  auto tx = TRY(db::Transaction::begin(conn));
  const KitchenList list = TRY(list_kitchen(conn));
  TRY(tx.commit());
  core::OrderedJson out;
  out["kots"] = core::OrderedJson::array();
  for (const auto& kot : list.kots) out["kots"].push_back(kot_json(kot));
  out["more"] = list.more;
  return core::RawJson{base::write_json(out)};
}

base::Result<KitchenCounts> count_kitchen_work(db::Connection& conn) {
  KitchenCounts counts;
  auto stmt = TRY(conn.prepare(kWorkSql));
  while (TRY(stmt.step())) {
    const std::string status = TRY(stmt.get_text(0));
    const std::int64_t count = TRY(stmt.get_int64(1));
    if (status == "new") counts.fresh = count;
    if (status == "preparing") counts.preparing = count;
    if (status == "ready") counts.ready = count;
  }
  return counts;
}

base::Status update_kot_status(db::Connection& conn, std::int64_t kot_id, std::string_view status) {
  if (std::ranges::find(core::kKotStatuses, status) == std::end(core::kKotStatuses)) {
    return base::fail("Unknown KOT status.");
  }
  return db::execute(conn, kSetKotStatusSql, kot_id, status);
}

base::Result<std::vector<Kot>> load_order_kots(db::Connection& conn, std::int64_t order_id) {
  auto select = TRY(conn.prepare(kOrderKotsSql));
  TRY(select.bind(1, order_id));
  return read_kots(conn, select);
}

base::Result<core::RawJson> list_kots(db::Connection& conn, std::int64_t order_id) {
  TRY(order_status(conn, order_id));
  return core::RawJson{serialize_kots(TRY(load_order_kots(conn, order_id)))};
}

}  // namespace orders
