#include "orders/kitchen.h"
#include "orders/lookup.h"
#include "orders/rearrange.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/sql_text.h"
#include "core/stored_values.h"

namespace orders {

namespace {

// The kitchen's twelve hours: a ticket made before them is done with,
// whatever its state. Created-at and the cut-off are local-time texts of one
// form, so comparing them as text compares the times.
constexpr char kCutOffSql[] = "datetime('now','localtime','-12 hours')";

// The tickets the list is made from, each with its lines in the order they
// were written, in one statement: each recent ticket not yet served, and
// each recent ticket of a cancelled order, served or not, since what it took
// back stays taken back after the kitchen has cleared it. A merged order
// has none: its tickets moved with its dishes. The recent ones are found by
// their time and then sorted: left to order them by id, SQLite would read
// every ticket ever sent to save that sort.
constexpr auto kTicketsSql = core::sql_join(
    "SELECT ", kKotColumnsSql, ", o.status, ki.id, ki.name, ki.qty, ki.note, ki.printer_id", kKotTablesSql,
    " LEFT JOIN kot_items ki ON ki.kot_id = k.id WHERE k.created_at >= ", kCutOffSql,
    " AND o.status <> 'merged' AND (k.status <> 'served' OR o.status = 'cancelled') ORDER BY +k.id, ki.id");

// How orders share the dishes the kitchen was sent: a bill split off another
// took some of its sent dishes with it, and a merged order gave all of its
// own to the order it was merged into. Each recent order that split off or
// was merged, since such an order may have no ticket of its own; and, one by
// one, the orders named by a ticket or by such a link.
constexpr char kLinksSql[] =
    "SELECT o.id, o.status, o.split_from, o.cancel_reason, o.order_type, t.name FROM orders o "
    "LEFT JOIN dining_tables t ON t.id = o.table_id WHERE ";
// Found by their time and then sorted, as the tickets are.
constexpr auto kRecentLinksSql = core::sql_join(
    kLinksSql, "o.created_at >= ", kCutOffSql, " AND (o.split_from IS NOT NULL OR o.status = 'merged') ORDER BY +o.id");
constexpr auto kOrderLinksSql = core::sql_join(kLinksSql, "o.id = ?1");

constexpr std::string_view kSetKotStatusSql =
    "UPDATE kots SET status = ?2, "
    "ready_at = CASE WHEN ?2 = 'ready' THEN datetime('now','localtime') ELSE ready_at END "
    "WHERE id = ?1";
constexpr auto kOrderKotsSql = core::sql_join(kKotSelectSql, " WHERE k.order_id = ?1 ORDER BY k.id");

struct Ticket {
  Kot kot;
  bool of_cancelled = false;
  bool served = false;
};

// Where the kitchen sends an order's dishes.
struct Place {
  std::string order_type;
  std::optional<std::string> table_name;
  bool operator==(const Place&) const = default;
};

struct OrderLinks {
  std::int64_t id = 0;
  bool stands = false;
  std::optional<std::int64_t> split_from;
  std::optional<std::int64_t> merged_into;
  Place place;
};

// What the list asks of a group of orders that share sent dishes.
struct Group {
  bool stands = false;         // one of its orders still stands
  std::optional<Place> place;  // where all of those that stand are
  bool places_differ = false;
};

base::Result<OrderLinks> read_links(const db::Statement& row) {
  OrderLinks links;
  links.id = TRY(row.get_int64(0));
  const std::string status = TRY(row.get_text(1));
  links.stands = status != "cancelled" && status != "merged";
  links.split_from = TRY(row.get_opt_int64(2));
  links.place = {TRY(row.get_text(4)), TRY(row.get_opt_text(5))};
  const std::string reason = TRY(row.get_text(3));
  // The merge names the order it went into in its reason, and nowhere else.
  if (status == "merged" && reason.starts_with(kMergedIntoReason)) {
    std::int64_t into = 0;
    const char* first = reason.data() + kMergedIntoReason.size();
    const char* last = reason.data() + reason.size();
    if (const auto [end, error] = std::from_chars(first, last, into); error == std::errc() && end == last) {
      links.merged_into = into;
    }
  }
  return links;
}

// The orders that share sent dishes, as groups: each order's group is named
// by one of its orders.
class Groups {
 public:
  std::int64_t of(std::int64_t order) {
    auto at = parent_.find(order);
    if (at == parent_.end()) return order;
    const std::int64_t root = of(at->second);
    at->second = root;
    return root;
  }
  void join(std::int64_t a, std::int64_t b) {
    a = of(a);
    b = of(b);
    if (a != b) parent_[a] = b;
  }

 private:
  std::unordered_map<std::int64_t, std::int64_t> parent_;
};

base::Result<std::vector<Ticket>> read_tickets(db::Connection& conn) {
  std::vector<Ticket> tickets;
  auto select = TRY(conn.prepare(kTicketsSql));
  while (TRY(select.step())) {
    const std::int64_t kot_id = TRY(select.get_int64(0));
    if (tickets.empty() || tickets.back().kot.id != kot_id) {
      Ticket ticket;
      ticket.kot = TRY(map_kot_row(select));
      ticket.of_cancelled = TRY(select.get_text(9)) == "cancelled";
      ticket.served = ticket.kot.status == "served";
      tickets.push_back(std::move(ticket));
    }
    if (!TRY(select.get_opt_int64(10))) continue;  // a ticket without lines
    KotItem item;
    item.name = TRY(select.get_text(11));
    item.qty = TRY(select.get_int64(12));
    item.note = TRY(select.get_text(13));
    item.printer_id = TRY(select.get_opt_int64(14));
    tickets.back().kot.items.push_back(std::move(item));
  }
  return tickets;
}

// Groups the orders of the tickets by the sent dishes they share, and answers
// what each group's standing orders are.
base::Result<std::unordered_map<std::int64_t, Group>> group_orders(db::Connection& conn,
                                                                   const std::vector<Ticket>& tickets, Groups& groups) {
  std::unordered_map<std::int64_t, OrderLinks> known;
  std::vector<std::int64_t> wanted;
  {
    auto recent = TRY(conn.prepare(kRecentLinksSql));
    while (TRY(recent.step())) {
      auto links = TRY(read_links(recent));
      known.emplace(links.id, std::move(links));
    }
  }
  for (const auto& [id, links] : known) {
    if (links.split_from) wanted.push_back(*links.split_from);
    if (links.merged_into) wanted.push_back(*links.merged_into);
  }
  for (const auto& ticket : tickets) wanted.push_back(ticket.kot.order_id);
  auto by_id = TRY(conn.prepare(kOrderLinksSql));
  while (!wanted.empty()) {
    const std::int64_t id = wanted.back();
    wanted.pop_back();
    if (known.contains(id)) continue;
    by_id.reset();
    TRY(by_id.bind(1, id));
    if (!TRY(by_id.step())) {
      OrderLinks gone;
      gone.id = id;
      known.emplace(id, std::move(gone));
      continue;
    }
    auto links = TRY(read_links(by_id));
    if (links.split_from) wanted.push_back(*links.split_from);
    if (links.merged_into) wanted.push_back(*links.merged_into);
    known.emplace(id, std::move(links));
  }
  for (const auto& [id, links] : known) {
    if (links.split_from) groups.join(id, *links.split_from);
    if (links.merged_into) groups.join(id, *links.merged_into);
  }
  std::unordered_map<std::int64_t, Group> facts;
  for (const auto& [id, links] : known) {
    if (!links.stands) continue;
    Group& group = facts[groups.of(id)];
    group.stands = true;
    if (!group.place) {
      group.place = links.place;
    } else if (*group.place != links.place) {
      group.places_differ = true;
    }
  }
  return facts;
}

// One sent line's dishes that are still the kitchen's, newest last.
struct Sent {
  Ticket* ticket;
  std::size_t line;
};

// Takes `qty` of a dish off the group's sent lines: those not yet served
// first, the newest first, the same dish with the same note before the same
// dish with another; what is left falls on dishes the kitchen already
// served, or on none.
void take_back(std::vector<Sent>& sent, const KotItem& back, std::int64_t qty) {
  for (const bool served : {false, true}) {
    for (const bool same_note : {true, false}) {
      for (auto it = sent.rbegin(); it != sent.rend() && qty > 0; ++it) {
        KotItem& line = it->ticket->kot.items[it->line];
        if (it->ticket->served != served || line.qty <= 0 || line.name != back.name) continue;
        if (same_note && line.note != back.note) continue;
        const std::int64_t taken = std::min(qty, line.qty);
        line.qty -= taken;
        qty -= taken;
      }
    }
  }
}

}  // namespace

base::Result<std::vector<Kot>> list_kds_kots(db::Connection& conn) {
  std::vector<Ticket> tickets = TRY(read_tickets(conn));
  const bool any_cancelled = std::ranges::any_of(tickets, [](const Ticket& t) { return t.of_cancelled; });
  std::unordered_set<std::int64_t> touched;
  std::unordered_map<std::int64_t, Group> facts;
  Groups groups;
  if (any_cancelled) {
    facts = TRY(group_orders(conn, tickets, groups));
    for (const auto& ticket : tickets) {
      if (ticket.of_cancelled) touched.insert(groups.of(ticket.kot.order_id));
    }
    // Within a group that a cancel touched, oldest ticket first: what a
    // cancelled order took back (its cancel's ticket, and each dish it took
    // back before) comes off the dishes sent before it.
    std::unordered_map<std::int64_t, std::vector<Sent>> sent;
    for (auto& ticket : tickets) {
      const std::int64_t group = groups.of(ticket.kot.order_id);
      if (!touched.contains(group)) continue;
      auto& group_sent = sent[group];
      for (std::size_t i = 0; i < ticket.kot.items.size(); ++i) {
        const KotItem& line = ticket.kot.items[i];
        if (line.qty > 0) {
          group_sent.push_back({&ticket, i});
        } else if (line.qty < 0 && ticket.of_cancelled) {
          take_back(group_sent, line, -line.qty);
        }
      }
    }
  }

  std::vector<Kot> kots;
  for (auto& ticket : tickets) {
    if (ticket.served) continue;
    const std::int64_t group = groups.of(ticket.kot.order_id);
    if (!touched.contains(group) || ticket.kot.cancels_order) {
      kots.push_back(std::move(ticket.kot));
      continue;
    }
    // A cancelled order's ticket is work only for a bill that still stands,
    // and goes where that bill is: its guests may have moved since.
    const auto group_facts = facts.find(group);
    if (ticket.of_cancelled) {
      if (group_facts == facts.end() || !group_facts->second.stands) continue;
      if (!group_facts->second.places_differ) {
        ticket.kot.order_type = group_facts->second.place->order_type;
        ticket.kot.table_name = group_facts->second.place->table_name;
      }
    }
    const bool had_lines = !ticket.kot.items.empty();
    std::vector<KotItem> left;
    for (auto& item : ticket.kot.items) {
      // What a cancelled order's ticket took back came off the dishes above.
      if (item.qty == 0 || (ticket.of_cancelled && item.qty < 0)) continue;
      left.push_back(std::move(item));
    }
    if (left.empty() && (had_lines || ticket.of_cancelled)) continue;
    ticket.kot.items = std::move(left);
    kots.push_back(std::move(ticket.kot));
  }
  return kots;
}

// ---- Temporary: the bounded list cut from the whole one. The list read in
// SQL, bounded as it is read, takes this block's place. ----
base::Result<KitchenList> list_kitchen(db::Connection& conn) {
  std::vector<Kot> all = TRY(list_kds_kots(conn));
  KitchenList list;
  std::size_t lines = 0;
  for (auto& kot : all) {
    const bool fits = list.kots.empty() || lines + kot.items.size() <= kKitchenListLines;
    if (list.kots.size() == kKitchenListTickets || !fits) break;
    lines += kot.items.size();
    list.kots.push_back(std::move(kot));
  }
  list.more = static_cast<std::int64_t>(all.size() - list.kots.size());
  return list;
}
// ---- End of the temporary block. ----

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
  for (const Kot& kot : TRY(list_kds_kots(conn))) {
    if (kot.cancels_order) continue;
    if (kot.status == "new") ++counts.fresh;
    if (kot.status == "preparing") ++counts.preparing;
    if (kot.status == "ready") ++counts.ready;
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
