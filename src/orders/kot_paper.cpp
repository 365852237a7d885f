#include "orders/kot_paper.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <utility>

#include "core/sql_text.h"
#include "orders/kot.h"

namespace orders {

namespace {

// The ticket, while it is less than twelve hours old.
constexpr auto kTicketSql = core::sql_join(kKotSelectSql, " WHERE k.id = ?1 AND k.created_at >= ", kKitchenCutOffSql);
// Its lines in the order they were written: what the standing bills hold of
// each (a dish it sent), whether its take-back was recorded, and whether its
// own bill stands.
constexpr auto kLinesSql = core::sql_join(
    "SELECT ki.id, ki.name, ki.qty, ki.note, ki.printer_id, "
    "(SELECT COALESCE(SUM(h.qty), 0) FROM kot_holdings h JOIN order_items hi ON hi.id = h.order_item_id "
    "JOIN orders ho ON ho.id = hi.order_id WHERE h.kot_item_id = ki.id AND ",
    stands("ho"), "), EXISTS (SELECT 1 FROM kot_takebacks r WHERE r.kot_item_id = ki.id), ", stands("o"),
    " FROM kots k JOIN orders o ON o.id = k.order_id JOIN kot_items ki ON ki.kot_id = k.id "
    "WHERE k.id = ?1 ORDER BY ki.id");
// Whether a KOT line is still to print: its ticket waits for a counter
// window, or waits in the failed prints with this line among those still to
// print (a list that is no list of places keeps the whole ticket).
constexpr const char* kWaitsSql =
    "SELECT EXISTS (SELECT 1 FROM phone_kot_prints p WHERE p.kot_id = ki.kot_id) OR EXISTS (SELECT 1 FROM "
    "unprinted_jobs u WHERE u.kot_id = ki.kot_id AND CASE WHEN json_valid(u.lines) AND json_type(u.lines) = 'array' "
    "AND json_array_length(u.lines) > 0 THEN EXISTS (SELECT 1 FROM json_each(u.lines) j WHERE j.value = "
    "(SELECT COUNT(*) FROM kot_items p WHERE p.kot_id = ki.kot_id AND p.id < ki.id)) ELSE 1 END) "
    "FROM kot_items ki WHERE ki.id = ?1";
// What was taken back off a sent line and not yet settled, by the line
// taking it back and that line's ticket number.
constexpr const char* kTakenOffSql =
    "SELECT r.id, r.qty, r.kot_item_id, tk.kot_no FROM kot_takebacks r JOIN kot_items ti ON ti.id = r.kot_item_id "
    "JOIN kots tk ON tk.id = ti.kot_id WHERE r.from_kot_item_id = ?1 AND r.printed_with_source = 0 ORDER BY r.id";
// What a take-back line took off which sent line, with that line's ticket number.
constexpr const char* kTookSql =
    "SELECT r.id, r.qty, r.from_kot_item_id, fk.kot_no, r.printed_with_source FROM kot_takebacks r "
    "LEFT JOIN kot_items fi ON fi.id = r.from_kot_item_id LEFT JOIN kots fk ON fk.id = fi.kot_id "
    "WHERE r.kot_item_id = ?1 ORDER BY r.id";
constexpr const char* kSettleSql = "UPDATE kot_takebacks SET printed_with_source = 1 WHERE id = ?1";

struct Part {
  std::int64_t id = 0;
  std::int64_t qty = 0;
  std::optional<std::int64_t> line;  // the other KOT line
  std::optional<std::int64_t> kot_no;
  bool settled = false;
};

base::Result<std::vector<Part>> parts(db::Connection& conn, const char* sql, std::int64_t line, bool take_back) {
  auto stmt = TRY(conn.prepare(sql));
  TRY(stmt.bind(1, line));
  std::vector<Part> out;
  while (TRY(stmt.step())) {
    out.push_back({TRY(stmt.get_int64(0)), TRY(stmt.get_int64(1)), TRY(stmt.get_opt_int64(2)),
                   TRY(stmt.get_opt_int64(3)), take_back ? TRY(stmt.get_bool(4)) : false});
  }
  return out;
}

base::Result<bool> waits(db::Connection& conn, std::int64_t kot_item_id) {
  return db::query_bool(conn, kWaitsSql, kot_item_id);
}

void add_number(std::vector<std::int64_t>& numbers, std::int64_t number) {
  if (std::ranges::find(numbers, number) == numbers.end()) numbers.push_back(number);
}

// A dish it sent: what the bills hold, and back what take-backs on paper
// took off it; take-backs still to print are settled: this slip shows the
// state after them. The note says what it adds back, so a cook who read
// those take-backs first reads this slip right too.
base::Result<std::int64_t> sent_on_paper(db::Connection& conn, std::int64_t line, std::int64_t held,
                                         std::string& note) {
  std::int64_t back = 0;
  std::vector<std::int64_t> on;
  for (const Part& part : TRY(parts(conn, kTakenOffSql, line, false))) {
    if (TRY(waits(conn, *part.line))) {
      TRY(db::execute(conn, kSettleSql, part.id));
      continue;
    }
    back += part.qty;
    add_number(on, *part.kot_no);
  }
  if (back > 0) {
    std::sort(on.begin(), on.end());
    const std::string said = fmt::format("{} already taken back on KOT #{}", back, fmt::join(on, ", #"));
    note = note.empty() ? said : fmt::format("{} · {}", note, said);
  }
  return held + back;
}

// A dish it took back: what came off tickets on paper; what came off one
// still to print is settled for good, and that ticket named.
base::Result<std::int64_t> taken_back_on_paper(db::Connection& conn, std::int64_t line,
                                               std::vector<std::int64_t>& printed_with) {
  std::int64_t qty = 0;
  for (const Part& part : TRY(parts(conn, kTookSql, line, true))) {
    if (!part.settled && (!part.line || !TRY(waits(conn, *part.line)))) {
      qty += part.qty;
      continue;
    }
    if (!part.settled) TRY(db::execute(conn, kSettleSql, part.id));
    if (part.kot_no) add_number(printed_with, *part.kot_no);
  }
  return -qty;
}

}  // namespace

base::Result<std::optional<KitchenTicket>> kot_to_print(db::Connection& conn, std::int64_t kot_id,
                                                        std::span<const std::int64_t> still,
                                                        std::vector<std::int64_t>* printed_with) {
  auto kot = TRY(db::query_optional_row(
      conn, kTicketSql, [](db::Statement& row) { return map_kot_row(row); }, kot_id));
  struct Line {
    std::int64_t id = 0;
    KotItem item;
    std::int64_t held = 0;
    bool recorded = false;
    bool bill_stands = false;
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
      lines.push_back(std::move(line));
    }
  }
  // Old, it never reaches paper: the take-backs still to print of the dishes
  // it sent have nothing on paper to take off, and what it took back is no
  // take-back on paper either. Served, the dishes it sent never reach paper
  // either, but what it took back does: the kitchen that cleared it on a
  // screen loses nothing by a stop slip, one that reads paper needs it.
  const bool old = !kot;
  const bool served = kot && kot->status == "served";
  if (old || served) {
    for (std::int64_t place = 0; place < std::ssize(lines); ++place) {
      if (!still.empty() && std::ranges::find(still, place) == still.end()) continue;
      const Line& line = lines[static_cast<std::size_t>(place)];
      const bool sent = line.item.qty > 0 && !(kot && kot->cancels_order);
      if (!sent && !old) continue;
      for (const Part& part : TRY(parts(conn, sent ? kTakenOffSql : kTookSql, line.id, !sent))) {
        if (!part.settled && (!sent || TRY(waits(conn, *part.line)))) TRY(db::execute(conn, kSettleSql, part.id));
      }
    }
    if (old) return std::optional<KitchenTicket>{};
  }
  std::vector<std::int64_t> settled_with;
  KitchenTicket ticket{std::move(*kot), {}};
  for (std::int64_t place = 0; place < std::ssize(lines); ++place) {
    if (!still.empty() && std::ranges::find(still, place) == still.end()) continue;
    Line& line = lines[static_cast<std::size_t>(place)];
    KotItem item = std::move(line.item);
    if (ticket.kot.cancels_order || item.qty < 0) {
      if (served && !line.recorded) continue;
      if (line.recorded) {
        item.qty = TRY(taken_back_on_paper(conn, line.id, settled_with));
      } else if (!ticket.kot.cancels_order && !line.bill_stands) {
        item.qty = 0;
      }
    } else if (served) {
      continue;
    } else {
      item.qty = TRY(sent_on_paper(conn, line.id, line.held, item.note));
    }
    if (item.qty == 0) continue;
    ticket.kot.items.push_back(std::move(item));
    ticket.places.push_back(place);
  }
  if (ticket.kot.items.empty()) {
    if (printed_with) {
      std::sort(settled_with.begin(), settled_with.end());
      *printed_with = std::move(settled_with);
    }
    return std::optional<KitchenTicket>{};
  }
  TRY(place_ticket(conn, ticket.kot));
  return std::optional<KitchenTicket>(std::move(ticket));
}

}  // namespace orders
