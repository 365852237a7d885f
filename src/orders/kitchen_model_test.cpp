// The kitchen list driven the way an evening drives it: random sequences of
// the real commands (dishes added and taken back, KOTs sent, tickets moved
// through their states, bills split, merged, moved and cancelled), each step
// checked against a small model of its own that follows every sent dish
// from the ticket it was sent on to the bill that holds it now, and read as
// a cook reads it: the dishes to make on the tickets that are work add up to
// what the bills want, and a notice only names what came off tickets still
// in the kitchen's hands. The slips go to paper by every route an evening
// sends them: most at once (as asked, or as the counter prints by itself
// with KOT printing switched on and off), some failing to the alerts,
// reported late or waiting for a counter window, some sent without
// printing, printed later in any order, and the Orders screen prints any
// ticket. Some windows go mid-print without a report, the printer having
// taken the slip or not; some printers take a slip and reset the
// connection, or take part of it and stop, having printed all of it, part
// or none; once their holds run out (or the program restarts), or at once
// for a printer that may hold part of a slip, the cashier finds each such
// print in the alerts, asks the kitchen, and prints it (it has not got all
// of it) or dismisses it; and a second window claiming a ticket being
// printed is handed nothing. Each slip is read as a cook reads it the
// moment it prints: it asks for no more of a dish than the bills want of
// its ticket then (a slip printed again after a print in doubt, no more
// than that print carried), makes only what the earlier paper of a line
// does not when it says part of it may have printed, and stops only what
// is on paper unless it says it may stop dishes that never printed; at the
// end of each, the paper, read so, adds up to what the bills want.

#include "orders/kitchen.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"
#include "orders/bills.h"
#include "orders/kot.h"
#include "orders/kot_print.h"
#include "orders/kot_test_support.h"
#include "orders/phone_kots.h"
#include "orders/print_claims.h"
#include "orders/rearrange.h"
#include "orders/save.h"
#include "orders/unprinted.h"

namespace orders {
namespace {

constexpr std::string_view kDishes[] = {"Paneer Tikka", "Veg Crispy", "Dal Tadka"};
constexpr std::string_view kNotes[] = {"", "less oil"};
constexpr std::string_view kStatuses[] = {"new", "preparing", "ready", "served"};
constexpr int kSequences = 300;
constexpr int kSteps = 30;
constexpr std::uint64_t kSeed = 20261216;

// The same numbers on every platform, unlike the standard distributions.
class Dice {
 public:
  explicit Dice(std::uint64_t seed) : state_(seed) {}
  // 0 to n - 1.
  std::int64_t below(std::int64_t n) {
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<std::int64_t>(z % static_cast<std::uint64_t>(n));
  }
  std::int64_t between(std::int64_t low, std::int64_t high) { return low + below(high - low + 1); }
  template <class T>
  const T& pick(const std::vector<T>& from) {
    return from[static_cast<std::size_t>(below(std::ssize(from)))];
  }

 private:
  std::uint64_t state_;
};

int rank(std::string_view status) {
  return static_cast<int>(std::find(std::begin(kStatuses), std::end(kStatuses), status) - std::begin(kStatuses));
}

bool stands(std::string_view status) { return status != "cancelled" && status != "merged"; }

// What the test believes: bills, their lines, the tickets as sent, and who
// holds each sent dish now.
struct Model {
  struct Bill {
    std::int64_t id = 0;
    std::int64_t table = 0;
    std::string status = "running";
  };
  struct Line {
    std::int64_t id = 0;
    std::int64_t bill = 0;
    std::string name;
    std::string note;
    std::int64_t qty = 0;
    std::int64_t sent = 0;
  };
  struct TicketLine {
    std::string name;
    std::string note;
    std::int64_t qty = 0;
  };
  struct Ticket {
    std::int64_t id = 0;
    std::int64_t no = 0;
    std::int64_t bill = 0;
    std::string status = "new";
    bool cancels = false;
    std::vector<TicketLine> lines;
  };
  // So many of a ticket's line, held by an order line.
  struct Held {
    std::int64_t ticket = 0;
    std::size_t place = 0;
    std::int64_t line = 0;
    std::int64_t qty = 0;
  };
  // So many dishes of a ticket's line (`from`) that a take-back line ended.
  struct Took {
    std::int64_t ticket = 0;
    std::size_t place = 0;
    std::int64_t from_ticket = 0;
    std::size_t from_place = 0;
    std::int64_t qty = 0;
  };

  std::vector<Bill> bills;
  std::vector<Line> lines;
  std::vector<Ticket> tickets;
  std::vector<Held> held;
  std::vector<Took> took;
  std::map<std::int64_t, std::string> table_names;

  Bill& bill(std::int64_t id) {
    return *std::find_if(bills.begin(), bills.end(), [&](const Bill& b) { return b.id == id; });
  }
  Line& line(std::int64_t id) {
    return *std::find_if(lines.begin(), lines.end(), [&](const Line& l) { return l.id == id; });
  }
  Ticket& ticket(std::int64_t id) {
    return *std::find_if(tickets.begin(), tickets.end(), [&](const Ticket& t) { return t.id == id; });
  }
  std::vector<Line*> lines_of(std::int64_t bill_id) {
    std::vector<Line*> out;
    for (auto& l : lines) {
      if (l.bill == bill_id) out.push_back(&l);
    }
    std::sort(out.begin(), out.end(), [](const Line* a, const Line* b) { return a->id < b->id; });
    return out;
  }
  std::vector<std::int64_t> open_bills() const {
    std::vector<std::int64_t> out;
    for (const auto& b : bills) {
      if (b.status == "running") out.push_back(b.id);
    }
    return out;
  }
  void drop_empty_lines(std::int64_t bill_id) {
    std::erase_if(lines, [&](const Line& l) { return l.bill == bill_id && l.qty == 0 && l.sent == 0; });
  }

  // The holdings of a line in the order `before` gives.
  template <class Before>
  std::vector<Held*> held_by(std::int64_t line_id, Before before) {
    std::vector<Held*> out;
    for (auto& h : held) {
      if (h.line == line_id && h.qty > 0) out.push_back(&h);
    }
    std::sort(out.begin(), out.end(),
              [&](const Held* a, const Held* b) { return before(ticket(a->ticket), ticket(b->ticket)); });
    return out;
  }
  // A take-back, by the ticket's line at `place`, stops what has not been
  // started: the least advanced first, the newest ticket first within a state.
  void end(std::int64_t line_id, std::int64_t qty, std::int64_t ticket_id, std::size_t place) {
    for (Held* h : held_by(line_id, [](const Ticket&a, const Ticket&b) {
           return rank(a.status) != rank(b.status) ? rank(a.status) < rank(b.status) : a.id > b.id;
         })) {
      const std::int64_t n = std::min(qty, h->qty);
      if (n > 0) took.push_back({ticket_id, place, h->ticket, h->place, n});
      h->qty -= n;
      qty -= n;
    }
    std::erase_if(held, [](const Held& h) { return h.qty == 0; });
  }
  // Held of a ticket's line by the standing bills.
  std::int64_t held_standing(std::int64_t ticket_id, std::size_t place) {
    std::int64_t qty = 0;
    for (const Held& h : held) {
      if (h.ticket == ticket_id && h.place == place && stands(bill(line(h.line).bill).status)) qty += h.qty;
    }
    return qty;
  }
  // A split takes away what its guests already have: the furthest along
  // first, the oldest ticket first within a state.
  void move(std::int64_t from, std::int64_t to, std::int64_t qty) {
    std::vector<Held> moved;
    for (Held* h : held_by(from, [](const Ticket&a, const Ticket&b) {
           return rank(a.status) != rank(b.status) ? rank(a.status) > rank(b.status) : a.id < b.id;
         })) {
      const std::int64_t n = std::min(qty, h->qty);
      if (n == 0) continue;
      h->qty -= n;
      qty -= n;
      moved.push_back({h->ticket, h->place, to, n});
    }
    held.insert(held.end(), moved.begin(), moved.end());
    std::erase_if(held, [](const Held& h) { return h.qty == 0; });
  }

  // The KOT that `create_kot` must have written for the bill's pending lines.
  std::vector<TicketLine> pending(std::int64_t bill_id) {
    std::vector<TicketLine> out;
    for (Line* l : lines_of(bill_id)) {
      if (l->qty != l->sent) out.push_back({l->name, l->note, l->qty - l->sent});
    }
    return out;
  }
  void sent_kot(std::int64_t bill_id, std::int64_t ticket_id, std::int64_t no) {
    tickets.push_back({ticket_id, no, bill_id, "new", false, {}});
    for (Line* l : lines_of(bill_id)) {
      if (l->qty == l->sent) continue;
      const std::int64_t d = l->qty - l->sent;
      tickets.back().lines.push_back({l->name, l->note, d});
      if (d > 0) {
        held.push_back({ticket_id, tickets.back().lines.size() - 1, l->id, d});
      } else {
        end(l->id, -d, ticket_id, tickets.back().lines.size() - 1);
      }
      l->sent = l->qty;
    }
    drop_empty_lines(bill_id);
  }
  std::vector<TicketLine> take_back_all(std::int64_t bill_id) {
    std::vector<TicketLine> out;
    for (Line* l : lines_of(bill_id)) {
      if (l->sent > 0) out.push_back({l->name, l->note, -l->sent});
    }
    return out;
  }

  // Whether a ticket shows and how, as the kitchen must see it now.
  struct Shown {
    std::int64_t id = 0;
    std::string text;
  };
  std::string place_of(std::int64_t bill_id) {
    const Bill& b = bill(bill_id);
    return fmt::format("dine_in {}", table_names[b.table]);
  }
  std::optional<std::string> shown(const Ticket& t) {
    if (t.status == "served") return std::nullopt;
    std::vector<std::string> items;
    std::set<std::string> places;
    std::set<std::int64_t> from;
    for (std::size_t place = 0; place < t.lines.size(); ++place) {
      const TicketLine& tl = t.lines[place];
      std::int64_t qty = 0;
      if (t.cancels) {
        qty = -taken_back_shown(t.id, place, from);
      } else if (tl.qty < 0) {
        if (stands(bill(t.bill).status)) {
          qty = -taken_back_shown(t.id, place, from);
          // A take-back showing nothing (its dishes came off served tickets) keeps no ticket at its bill.
          if (qty != 0) places.insert(place_of(t.bill));
        }
      } else {
        for (const Held& h : held) {
          if (h.ticket != t.id || h.place != place) continue;
          const Line& l = line(h.line);
          if (!stands(bill(l.bill).status)) continue;
          qty += h.qty;
          places.insert(place_of(l.bill));
        }
      }
      if (qty != 0) items.push_back(fmt::format("{} {}{}", qty, tl.name, tl.note.empty() ? "" : " (" + tl.note + ")"));
    }
    if (items.empty()) return std::nullopt;
    const std::string where = places.size() == 1 ? *places.begin() : place_of(t.bill);
    return fmt::format("{}KOT #{} {} at {}: {}{}", t.cancels ? "cancel " : "", t.no, t.status, where,
                       fmt::join(items, ", "), from.empty() ? "" : fmt::format(" (from #{})", fmt::join(from, ", #")));
  }
  // What a take-back line shows: what it took off tickets not served; the
  // numbers of those tickets go to `from`.
  std::int64_t taken_back_shown(std::int64_t ticket_id, std::size_t place, std::set<std::int64_t>& from) {
    std::int64_t qty = 0;
    for (const Took& r : took) {
      if (r.ticket != ticket_id || r.place != place) continue;
      const Ticket& source = ticket(r.from_ticket);
      if (source.status == "served") continue;
      qty += r.qty;
      from.insert(source.no);
    }
    return qty;
  }
  // Why a ticket the kitchen does not show prints nothing when pressed.
  std::string why_not_shown(const Ticket& t) {
    if (t.status == "served") return t.cancels ? "cleared" : "served";
    return bill(t.bill).status == "cancelled" ? "cancelled" : "taken_back";
  }
  std::vector<std::string> kitchen() {
    std::vector<std::string> out;
    std::vector<const Ticket*> by_id;
    for (const auto& t : tickets) by_id.push_back(&t);
    std::sort(by_id.begin(), by_id.end(), [](const Ticket* a, const Ticket* b) { return a->id < b->id; });
    for (const Ticket* t : by_id) {
      if (auto s = shown(*t)) out.push_back(*s);
    }
    return out;
  }
};

std::string kot_text(const Kot& kot) {
  std::vector<std::string> items;
  for (const auto& item : kot.items) {
    items.push_back(fmt::format("{} {}{}", item.qty, item.name, item.note.empty() ? "" : " (" + item.note + ")"));
  }
  return fmt::format(
      "{}KOT #{} {} at {} {}: {}{}", kot.cancels_order ? "cancel " : "", kot.kot_no, kot.status, kot.order_type,
      kot.table_name.value_or("-"), fmt::join(items, ", "),
      kot.taken_back_from.empty() ? "" : fmt::format(" (from #{})", fmt::join(kot.taken_back_from, ", #")));
}

class KitchenModel : public testing::KotDb {
 protected:
  // The list as the kitchen screens get it now.
  std::vector<std::string> kitchen_now(db::Connection& conn) {
    std::vector<std::string> out;
    auto kitchen = list_kitchen(conn);
    if (!kitchen) return {"error: " + kitchen.error().text};
    for (const auto& kot : kitchen->kots) out.push_back(kot_text(kot));
    return out;
  }
  // The header's counts beside the list's tickets of work (no notice)
  // counted by state; nothing when they agree.
  std::optional<std::string> counts_differ(db::Connection& conn) {
    auto kitchen = list_kitchen(conn);
    auto counts = count_kitchen_work(conn);
    if (!kitchen || !counts) return "error: " + (kitchen ? counts.error().text : kitchen.error().text);
    std::map<std::string, std::int64_t> listed;
    for (const auto& kot : kitchen->kots) {
      if (!kot.notice) ++listed[kot.status];
    }
    const std::string header =
        fmt::format("{} new, {} preparing, {} ready", counts->fresh, counts->preparing, counts->ready);
    const std::string shown =
        fmt::format("{} new, {} preparing, {} ready", listed["new"], listed["preparing"], listed["ready"]);
    if (header == shown && kitchen->more == 0) return std::nullopt;
    return fmt::format("the header counts {} where the list shows {} and {} more", header, shown, kitchen->more);
  }
};

// The list read as a cook reads it: the make lines of the tickets that are
// work add up, dish by dish, to what the standing bills hold on the tickets
// the kitchen has not served; a notice has nothing to make, and a take-back
// line only names tickets the kitchen has not served, whose lines already
// show what is left. The list calls a ticket a notice exactly when it shows
// nothing to make. Nothing when it reads right.
std::optional<std::string> as_a_cook_reads(db::Connection& conn, Model& m) {
  auto kitchen = list_kitchen(conn);
  if (!kitchen) return "error: " + kitchen.error().text;
  std::map<std::string, std::int64_t> made;
  for (const auto& kot : kitchen->kots) {
    const bool makes =
        !kot.cancels_order && std::ranges::any_of(kot.items, [](const KotItem& item) { return item.qty > 0; });
    if (kot.notice == makes) {
      return fmt::format("KOT #{} is {}a notice, and shows {}", kot.kot_no, kot.notice ? "" : "no ",
                         makes ? "dishes to make" : "nothing to make");
    }
    for (const auto& item : kot.items) {
      if (item.qty > 0 && !kot.notice) made[fmt::format("{} {}", item.name, item.note)] += item.qty;
      if (item.qty < 0 && !kot.cancels_order && kot.taken_back_from.empty()) {
        return fmt::format("KOT #{} takes back {} without naming a ticket", kot.kot_no, item.name);
      }
    }
    for (const std::int64_t no : kot.taken_back_from) {
      for (const auto& t : m.tickets) {
        if (t.no == no && t.status == "served") return fmt::format("KOT #{} names KOT #{}, served", kot.kot_no, no);
      }
    }
  }
  std::map<std::string, std::int64_t> wanted;
  for (const auto& t : m.tickets) {
    if (t.status == "served" || t.cancels) continue;
    for (std::size_t place = 0; place < t.lines.size(); ++place) {
      if (t.lines[place].qty <= 0) continue;
      if (const std::int64_t held = m.held_standing(t.id, place)) {
        wanted[fmt::format("{} {}", t.lines[place].name, t.lines[place].note)] += held;
      }
    }
  }
  if (made == wanted) return std::nullopt;
  std::vector<std::string> got;
  std::vector<std::string> want;
  for (const auto& [dish, qty] : made) got.push_back(fmt::format("{} {}", qty, dish));
  for (const auto& [dish, qty] : wanted) want.push_back(fmt::format("{} {}", qty, dish));
  return fmt::format("a cook reads {} to make where the bills want {}", fmt::join(got, ", "), fmt::join(want, ", "));
}

// One sequence: its steps as done, and the first difference from the model.
struct Walk {
  std::vector<std::string> steps;
  std::string fault;
};

TEST_F(KitchenModel, RandomEveningsShowEverySentDishWhereItsBillHoldsIt) {
  Model tables;
  {
    auto locked = state().lock();
    auto stmt = locked->prepare("SELECT id, name FROM dining_tables ORDER BY id LIMIT 6");
    ASSERT_TRUE(stmt);
    while (stmt->step().value()) tables.table_names[stmt->get_int64(0).value()] = stmt->get_text(1).value();
  }
  ASSERT_EQ(tables.table_names.size(), 6u);

  // A receipt printer, so that a phone's ticket waits for a window.
  exec(
      "INSERT INTO settings (key, value) VALUES ('print_kot', '1'), ('printer_type', 'lan'), "
      "('printer_host', '10.0.0.5') ON CONFLICT (key) DO UPDATE SET value = excluded.value");
  Dice dice(kSeed);
  int failed = 0;
  int shown_failures = 0;
  int after_cancel = 0;  // of those, the ones whose first difference came after a cancel
  int paper_failures = 0;
  for (int sequence = 0; sequence < kSequences; ++sequence) {
    exec(
        "DELETE FROM unprinted_jobs; DELETE FROM phone_kot_prints; DELETE FROM print_claims; DELETE FROM "
        "kot_takebacks; DELETE FROM "
        "kot_holdings; DELETE FROM kot_items; DELETE FROM kots; DELETE FROM order_items; DELETE FROM orders");
    Model m;
    m.table_names = tables.table_names;
    Walk run;
    bool cancelled = false;
    auto locked = state().lock();
    db::Connection& conn = locked.db();

    const auto free_tables = [&] {
      std::vector<std::int64_t> out;
      for (const auto& [id, name] : m.table_names) {
        if (std::none_of(m.bills.begin(), m.bills.end(),
                         [&](const Model::Bill& b) { return b.status == "running" && b.table == id; })) {
          out.push_back(id);
        }
      }
      return out;
    };
    const auto line_text = [](const Model::Line& l) {
      return fmt::format("{}{}", l.name, l.note.empty() ? "" : " (" + l.note + ")");
    };
    // Saves the bill as the model holds it, with the new lines after.
    const auto save = [&](std::optional<std::int64_t> bill_id, std::int64_t table,
                          const std::vector<Model::Line>& added) -> base::Result<Order> {
      OrderInput input;
      input.id = bill_id;
      input.order_type = "dine_in";
      input.table_id = table;
      const auto item = [](const Model::Line& l, std::optional<std::int64_t> id) {
        OrderItem out;
        out.id = id;
        out.name = l.name;
        out.price = 10000;
        out.tax_rate = 5;
        out.qty = l.qty;
        out.note = l.note;
        return out;
      };
      if (bill_id) {
        for (const Model::Line* l : m.lines_of(*bill_id)) input.items.push_back(item(*l, l->id));
      }
      for (const auto& l : added) input.items.push_back(item(l, std::nullopt));
      return upsert_order(conn, input);
    };
    // The new lines of a saved bill take the ids the save gave them, in order.
    const auto learn_lines = [&](const Order& order, std::vector<Model::Line> added) {
      std::size_t next = 0;
      for (const auto& item : order.items) {
        if (std::any_of(m.lines.begin(), m.lines.end(), [&](const Model::Line& l) { return l.id == *item.id; })) {
          continue;
        }
        Model::Line l = added.at(next++);
        l.id = *item.id;
        l.bill = order.id;
        m.lines.push_back(l);
      }
    };
    const auto new_lines = [&] {
      std::vector<Model::Line> out;
      for (std::int64_t n = dice.between(1, 2); n > 0; --n) {
        Model::Line l;
        l.name = std::string(kDishes[dice.below(3)]);
        l.note = std::string(kNotes[dice.below(4) == 0 ? 1 : 0]);
        l.qty = dice.between(1, 3);
        out.push_back(l);
      }
      return out;
    };

    // The kitchen's paper as the cook reads it: each dish's dishes made less
    // those stopped; by ticket line, the dishes its make lines had made, how
    // many of them CANCEL lines stopped, and what its own CANCEL line
    // stopped (`stopped_by`); by take-back (its place in the model's list), what it
    // stopped; what the record of paper is to say of each ticket line (the
    // prints reported printed, and those dismissed as the kitchen's); and
    // the most a print in doubt of each line carried.
    using Line = std::pair<std::int64_t, std::size_t>;
    std::map<std::string, std::int64_t> paper;
    std::map<Line, std::int64_t> made;
    std::map<Line, std::int64_t> stopped;
    std::map<Line, std::int64_t> stopped_by;
    std::map<std::size_t, std::int64_t> took_stopped;
    // By take-back, what a stop saying it may stop dishes that never
    // printed asked to stop when the cook had none of them: he keeps it in
    // mind, and does not make them should they come into his hands.
    std::map<std::size_t, std::int64_t> took_in_mind;
    std::map<Line, std::int64_t> slipped;
    std::map<Line, std::int64_t> doubted;
    const auto dish = [&](std::int64_t ticket, std::size_t place) {
      const Model::TicketLine& tl = m.ticket(ticket).lines.at(place);
      return fmt::format("{}{}", tl.name, tl.note.empty() ? "" : " (" + tl.note + ")");
    };
    // A print a window took and has not reported yet: the route its report
    // takes, the claim it names, and whether its slip says part of it may
    // have printed.
    enum class Route { Reported, Released, Pressed };
    struct Taken {
      std::int64_t ticket = 0;
      nlohmann::json answer;
      Route route = Route::Reported;
      std::int64_t claim = 0;
      bool part = false;
      // Pressed in the alerts after a print in doubt: what the alerts said
      // of it, and whether the kitchen had served it (its dishes in hand).
      std::string_view doubt_said;
      bool in_hand = false;
    };
    // A slip reaches paper, by `route`: a cook reads it at once, so it asks
    // for no more of a dish than the standing bills want of its ticket now
    // (printed again after a print in doubt, no more than that print
    // carried: the stops of what was taken back from it follow), never for
    // a dish already on paper, and stops no more than its tickets have on
    // paper. A slip goes to the printer when the program answers it: what
    // it asks for is judged against the bills then.
    const auto judge = [&](std::string_view route, const Taken& taken) {
      const auto& items = taken.answer["kot"]["items"];
      for (std::size_t i = 0; i < items.size() && run.fault.empty(); ++i) {
        const std::size_t place = taken.answer["lines"][i].get<std::size_t>();
        const std::int64_t qty = items[i]["qty"].get<std::int64_t>();
        std::int64_t want = m.held_standing(taken.ticket, place);
        if (taken.part) want = std::max(want, doubted[{taken.ticket, place}]);
        if (qty > want) {
          run.fault = fmt::format("{} KOT #{} line {} asks for {} where the bills want {}", route,
                                  m.ticket(taken.ticket).no, place, qty, want);
        }
      }
    };
    // The cook reads the slip's lines at `only` (none: all of them). One
    // that says part of it may have printed makes of a line only what the
    // earlier paper of it does not have, and stops what its earlier paper
    // did not; a CANCEL line that says it may stop dishes that never printed
    // stops what he has. A print not reported printed (`certain` false: it
    // went into doubt) is not in the record of paper.
    const auto print = [&](std::string_view route, const Taken& taken, bool judged = false, bool certain = true,
                           std::optional<std::size_t> only = std::nullopt) {
      if (!judged) judge(route, taken);
      const std::int64_t ticket = taken.ticket;
      const auto& items = taken.answer["kot"]["items"];
      const auto unsure = taken.answer.value("mayStopUnprinted", std::vector<std::size_t>{});
      std::vector<std::string> texts;
      for (std::size_t i = 0; i < items.size() && i < only.value_or(items.size()) && run.fault.empty(); ++i) {
        const std::size_t place = taken.answer["lines"][i].get<std::size_t>();
        const Line line{ticket, place};
        const std::int64_t qty = items[i]["qty"].get<std::int64_t>();
        texts.push_back(fmt::format("{} {}", qty, items[i]["name"].get<std::string>()));
        const std::string what = fmt::format("{} KOT #{} line {}", route, m.ticket(ticket).no, place);
        if (certain) slipped[line] += qty;
        if (qty > 0) {
          std::int64_t make = qty;
          if (taken.part) {
            make = std::max<std::int64_t>(0, qty - (made[line] - stopped[line]));
          } else if (made.contains(line)) {
            run.fault = fmt::format("{} asks again for {}", what, dish(ticket, place));
          }
          made[line] += make;
          paper[dish(ticket, place)] += make;
          continue;
        }
        std::int64_t left = taken.part ? std::max<std::int64_t>(0, -qty - stopped_by[line]) : -qty;
        for (std::size_t r = 0; r < m.took.size(); ++r) {
          const Model::Took& t = m.took[r];
          if (t.ticket != ticket || t.place != place) continue;
          const Line from{t.from_ticket, t.from_place};
          const auto on = made.find(from);
          if (on == made.end()) continue;
          const std::int64_t take = std::min({left, t.qty - took_stopped[r], on->second - stopped[from]});
          stopped[from] += take;
          took_stopped[r] += take;
          stopped_by[line] += take;
          paper[dish(ticket, place)] -= take;
          left -= take;
        }
        if (left > 0 && !taken.part && std::ranges::find(unsure, place) == unsure.end()) {
          run.fault = fmt::format("{} stops {} never on paper", what, left);
        }
        for (std::size_t r = 0; r < m.took.size() && left > 0; ++r) {
          const Model::Took& t = m.took[r];
          if (t.ticket != ticket || t.place != place) continue;
          const std::int64_t n = std::min(left, t.qty - took_stopped[r] - took_in_mind[r]);
          took_in_mind[r] += n;
          left -= n;
        }
      }
      return fmt::format("{}", fmt::join(texts, ", "));
    };
    const auto as_json = [](const KitchenTicket& t, const std::vector<std::int64_t>& unsure) {
      nlohmann::json answer;
      answer["kot"] = nlohmann::json::parse(kot_json(t.kot).dump());
      answer["lines"] = t.places;
      if (!unsure.empty()) answer["mayStopUnprinted"] = unsure;
      return answer;
    };
    std::vector<Taken> on_the_way;
    // Prints whose fate only the kitchen knows: a window went without a
    // report (closed, reloaded, the power gone), or a printer took the slip
    // and reset the connection, or took part of it and stopped. What the
    // program said of each, and whether the kitchen has all of it; the
    // cashier asks it once the print is in the alerts. A window's claim
    // holds the first kind until its hold runs out.
    // The kitchen that served such a ticket made its dishes from the
    // screen (`in_hand`), whatever reached paper; a stop is only a notice
    // there, and it has on paper only what reached it.
    struct Unsure {
      Taken taken;
      std::size_t reached = 0;  // its first lines that reached paper
      std::string_view said;
      bool in_hand = false;
      bool has_all() const {
        const auto& items = taken.answer["kot"]["items"];
        for (std::size_t i = reached; i < items.size(); ++i) {
          if (!in_hand || items[i]["qty"].get<std::int64_t>() < 0) return false;
        }
        return true;
      }
    };
    std::map<std::int64_t, Unsure> gone;
    std::map<std::int64_t, Unsure> doubted_prints;
    const auto report = [&](const Taken& taken, bool printed) {
      const std::vector<std::int64_t> none;
      const auto unprinted = printed ? std::nullopt : std::optional<std::span<const std::int64_t>>(none);
      const UnprintedKey key{.kot = true, .id = taken.ticket};
      base::Result<bool> done = false;
      switch (taken.route) {
        case Route::Reported: done = report_kot_print(conn, taken.ticket, taken.claim, unprinted); break;
        case Route::Released: done = release_phone_kot(conn, taken.ticket, taken.claim, unprinted); break;
        case Route::Pressed:
          done = printed ? drop_unprinted(conn, key, true, taken.claim)
                         : release_unprinted(conn, key, taken.claim, {}, "still", "");
          break;
      }
      if (!done) run.fault = done.error().text;
      // A press of a print in doubt that did not print leaves it in doubt,
      // now as the slip the press carried, saying what it said; nothing of
      // that slip reached paper.
      if (!printed && !taken.doubt_said.empty()) {
        (taken.doubt_said == kPrintMayNotHavePrinted ? gone : doubted_prints)[taken.ticket] = {
            taken, 0, taken.doubt_said, taken.in_hand};
      }
    };
    // The kitchen serves a ticket in doubt from its screen: the dishes to
    // make of the print that never reached paper it has in its hands all
    // the same, but for those a stop he could not act on yet asked him to
    // stop; what the print stops, it stops only once on paper.
    const auto served_in_hand = [&](Unsure& print_in_doubt) {
      if (print_in_doubt.in_hand) return;
      const Taken& taken = print_in_doubt.taken;
      const auto& items = taken.answer["kot"]["items"];
      Taken in_hand = taken;
      in_hand.answer["kot"]["items"] = nlohmann::json::array();
      in_hand.answer["lines"] = nlohmann::json::array();
      for (std::size_t i = print_in_doubt.reached; i < items.size(); ++i) {
        std::int64_t make = items[i]["qty"].get<std::int64_t>();
        if (make < 0) continue;
        const std::size_t place = taken.answer["lines"][i].get<std::size_t>();
        for (std::size_t r = 0; r < m.took.size() && make > 0; ++r) {
          const Model::Took& t = m.took[r];
          if (t.from_ticket != taken.ticket || t.from_place != place) continue;
          const std::int64_t n = std::min(make, took_in_mind[r]);
          took_in_mind[r] -= n;
          took_stopped[r] += n;
          stopped_by[{t.ticket, t.place}] += n;
          make -= n;
        }
        nlohmann::json made_now = items[i];
        made_now["qty"] = make;
        in_hand.answer["kot"]["items"].push_back(made_now);
        in_hand.answer["lines"].push_back(place);
      }
      print("a ticket the kitchen served", in_hand, true, false);
      print_in_doubt.in_hand = true;
    };
    // The printer takes the slip, then resets the connection (all of it
    // printed, or none) or stops part-way (the lines before it stopped
    // printed); the window reports it not printed, every line of it in
    // doubt. It waits in the alerts saying so, for the cashier.
    const auto in_doubt = [&](std::string_view route, const Taken& taken) -> std::string {
      const std::size_t lines = taken.answer["lines"].size();
      const bool reset = dice.below(2) == 0;
      const std::size_t reached = reset ? (dice.below(2) == 0 ? lines : 0)
                                        : static_cast<std::size_t>(dice.below(std::ssize(taken.answer["lines"]) + 1));
      const std::string text = print(route, taken, true, false, reached);
      for (std::size_t i = 0; i < lines; ++i) {
        const Line line{taken.ticket, taken.answer["lines"][i].get<std::size_t>()};
        doubted[line] = std::max(doubted[line], taken.answer["kot"]["items"][i]["qty"].get<std::int64_t>());
      }
      const std::vector<std::int64_t> places = taken.answer["lines"];
      const std::optional<std::vector<std::int64_t>> unsure = places;
      const auto doubt = read_print_doubt(unsure, reset ? "printer_reset" : "printer_took_part");
      if (!doubt) {
        run.fault = doubt.error().text;
        return "";
      }
      const UnprintedKey key{.kot = true, .id = taken.ticket};
      base::Result<bool> done = false;
      switch (taken.route) {
        case Route::Reported: done = report_kot_print(conn, taken.ticket, taken.claim, places, *doubt); break;
        case Route::Released: done = release_phone_kot(conn, taken.ticket, taken.claim, places, *doubt); break;
        case Route::Pressed: done = release_unprinted(conn, key, taken.claim, places, "still", "", *doubt); break;
      }
      if (!done) run.fault = done.error().text;
      doubted_prints[taken.ticket] = {taken, reached, reset ? kPrinterDroppedIt : kPrinterTookPart};
      if (m.ticket(taken.ticket).status == "served") served_in_hand(doubted_prints[taken.ticket]);
      return fmt::format("{}, then {}: {} of its lines {}", route, reset ? "resets" : "stops part-way", reached,
                         text.empty() ? "printed" : "printed, " + text);
    };
    // A print taken to the printer: it reaches paper and is reported, fails
    // and is reported, goes into doubt, or (`may_leave`) stays on its way,
    // reported later or never.
    const auto to_printer = [&](std::string_view route, const Taken& taken, bool may_leave) -> std::string {
      const std::int64_t roll = dice.below(10);
      if (roll < 2) {
        report(taken, false);
        return "fails";
      }
      if (roll < 3 && may_leave) {
        judge(route, taken);
        on_the_way.push_back(taken);
        return "is on its way";
      }
      if (roll == 9) {
        judge(route, taken);
        return fmt::format("goes to a printer that {}", in_doubt(route, taken));
      }
      const std::string text = print(route, taken);
      report(taken, true);
      return fmt::format("prints {}", text);
    };
    // Prints at once a KOT claimed to print at once.
    const auto print_at_once = [&](std::int64_t ticket, PrintWhen when) -> std::string {
      auto claimed = claim_kot_print(conn, ticket, when);
      if (!claimed) {
        run.fault = claimed.error().text;
        return "";
      }
      const auto answer = nlohmann::json::parse(claimed->answer.text);
      if (answer.is_null()) return " (not printed: KOT printing off)";
      if (answer.contains("unwanted"))
        return fmt::format(" (prints nothing: {})", answer["unwanted"].get<std::string>());
      return fmt::format(" ({})", to_printer("at once", {ticket, answer, Route::Reported, answer["claim"]}, true));
    };
    // A new KOT: printed at once as the cashier asks or as the counter
    // prints by itself; sent without printing; or, one with nothing taken
    // back, a phone's, waiting for a counter window.
    const auto to_paper = [&](const Kot& kot, bool may_wait) -> std::string {
      const std::int64_t roll = dice.below(10);
      if (roll < 1) return " (sent without printing)";
      if (roll < 2 && may_wait) {
        if (auto kept = keep_phone_kot(conn, kot, std::nullopt); !kept) run.fault = kept.error().text;
        return " (waits for a window)";
      }
      return print_at_once(kot.id, roll < 4 ? PrintWhen::Auto : PrintWhen::Asked);
    };
    // The cashier presses Print on one entry of the alerts. One that says
    // its print may not have printed, or only part of it, she first asks
    // the kitchen about: if it has all of the ticket, she dismisses it
    // instead (or, now and then, prints it all the same).
    // A print in doubt counts as the kitchen's, dismissed: the record has
    // what went on paper. Found served, only its dishes to make count so
    // (`makes_only`); its stops print again.
    const auto kitchens = [&](const Unsure& print_in_doubt, bool makes_only) {
      const Taken& taken = print_in_doubt.taken;
      const auto& items = taken.answer["kot"]["items"];
      for (std::size_t i = 0; i < items.size(); ++i) {
        const std::int64_t qty = items[i]["qty"].get<std::int64_t>();
        if (makes_only && qty < 0) continue;
        slipped[{taken.ticket, taken.answer["lines"][i].get<std::size_t>()}] += qty;
      }
    };
    const auto press = [&](std::int64_t ticket, bool may_leave) {
      const UnprintedKey key{.kot = true, .id = ticket};
      const std::int64_t no = m.ticket(ticket).no;
      std::optional<Unsure> was_in_doubt;
      for (auto* unsure : {&gone, &doubted_prints}) {
        const auto went = unsure->find(ticket);
        if (went == unsure->end()) continue;
        const auto said = db::query_text(conn, "SELECT said FROM unprinted_jobs WHERE kot_id = ?1", ticket);
        if (!said || *said != went->second.said) {
          run.fault = fmt::format("KOT #{}, whose print may not have printed, waits in the alerts saying \"{}\"", no,
                                  said ? *said : said.error().text);
          return;
        }
        const Unsure print_in_doubt = went->second;
        unsure->erase(went);
        if (print_in_doubt.has_all() && dice.below(4) != 0) {
          run.steps.push_back(fmt::format("the kitchen has KOT #{}: dismissed in the alerts", no));
          if (auto dropped = drop_unprinted(conn, key, false, std::nullopt); !dropped) run.fault = dropped.error().text;
          kitchens(print_in_doubt, false);
          return;
        }
        run.steps.push_back(
            fmt::format("the kitchen has {} KOT #{}", print_in_doubt.has_all() ? "all of" : "not all of", no));
        was_in_doubt = print_in_doubt;
      }
      auto claimed = claim_unprinted(conn, key);
      if (!claimed || !claimed->entry) {
        run.fault = fmt::format("KOT #{} could not be claimed: {}", no, claimed ? "null" : claimed.error().text);
        return;
      }
      const auto answer = nlohmann::json::parse(claimed->entry->text);
      if (answer.contains("printFirst")) {
        run.steps.push_back(fmt::format("KOT #{} pressed in the alerts is held off: KOT #{} first", no,
                                        answer["printFirst"].get<std::int64_t>()));
        // Nothing changed: it waits in doubt as it did.
        if (was_in_doubt)
          (was_in_doubt->said == kPrintMayNotHavePrinted ? gone : doubted_prints)[ticket] = *was_in_doubt;
        return;
      }
      if (was_in_doubt && m.ticket(ticket).status == "served") kitchens(*was_in_doubt, true);
      if (answer.contains("unwanted")) {
        const std::string why = answer["unwanted"];
        run.steps.push_back(fmt::format("KOT #{} pressed in the alerts prints nothing: {}", no, why));
        return;
      }
      run.steps.push_back(fmt::format(
          "KOT #{} pressed in the alerts {}", no,
          to_printer("the alerts' press of",
                     {ticket, answer, Route::Pressed, answer["claim"], answer.value("mayBeOnPaper", false),
                      was_in_doubt ? was_in_doubt->said : std::string_view(), was_in_doubt && was_in_doubt->in_hand},
                     may_leave)));
    };
    // A counter window claims the oldest ticket waiting and prints it.
    const auto claim_window = [&](bool may_leave) -> bool {
      auto claim = claim_phone_kot(conn);
      if (!claim) {
        run.fault = claim.error().text;
        return false;
      }
      if (!claim->kot) return false;
      const std::int64_t ticket = claim->kot->kot.id;
      run.steps.push_back(fmt::format(
          "a window's print of the waiting KOT #{} {}", m.ticket(ticket).no,
          to_printer("a window's",
                     {ticket, as_json(*claim->kot, claim->may_stop_unprinted), Route::Released, claim->claim},
                     may_leave)));
      return run.fault.empty();
    };
    // The Orders screen's "KOT #n": a ticket on paper prints as it went
    // there; one waiting in the alerts is pressed there; one never on paper
    // prints by the rule; one a window is printing is busy.
    const auto reprint = [&](std::int64_t ticket, bool may_leave) {
      auto answered = reprint_kot(conn, ticket);
      if (!answered) {
        run.fault = answered.error().text;
        return;
      }
      const auto answer = nlohmann::json::parse(answered->text);
      const std::string kind = answer["kind"];
      const std::int64_t no = m.ticket(ticket).no;
      if (kind == "alerts") return press(ticket, may_leave);
      if (kind == "claimed") {
        run.steps.push_back(fmt::format(
            "the Orders screen's print of KOT #{} {}", no,
            to_printer("the Orders screen's", {ticket, answer, Route::Reported, answer["claim"]}, may_leave)));
        return;
      }
      if (kind == "paper") {
        std::vector<std::string> copy;
        std::vector<std::string> had;
        const auto& items = answer["kot"]["items"];
        for (const auto& item : items)
          copy.push_back(fmt::format("{} {}", item["qty"].get<std::int64_t>(), item["name"].get<std::string>()));
        for (const auto& [line, qty] : slipped) {
          if (line.first == ticket && qty != 0)
            had.push_back(fmt::format("{} {}", qty, m.ticket(ticket).lines.at(line.second).name));
        }
        if (copy != had) {
          run.fault = fmt::format("the Orders screen's copy of KOT #{} reads {} where its paper read {}", no,
                                  fmt::join(copy, ", "), fmt::join(had, ", "));
        }
        run.steps.push_back(fmt::format("the Orders screen prints a copy of KOT #{}: {}", no, fmt::join(copy, ", ")));
        return;
      }
      const bool held =
          std::ranges::any_of(on_the_way, [&](const Taken& t) { return t.ticket == ticket; }) || gone.contains(ticket);
      if (held != (kind == "busy")) {
        run.fault = fmt::format("the Orders screen's KOT #{} answers {} while {}", no, kind,
                                held ? "a window holds it" : "no window holds it");
      }
      run.steps.push_back(fmt::format("the Orders screen prints nothing of KOT #{}: {}", no, kind));
    };
    // The entries of the alerts a press may take: none a window holds.
    const auto failed_now = [&] {
      std::vector<std::int64_t> out;
      auto stmt = conn.prepare(
          "SELECT kot_id FROM unprinted_jobs u WHERE NOT EXISTS (SELECT 1 FROM print_claims c WHERE c.kot_id = "
          "u.kot_id) ORDER BY id");
      while (stmt && stmt->step().value_or(false)) out.push_back(stmt->get_int64(0).value());
      return out;
    };
    // A print on its way is reported: printed, failed, or (now and then,
    // `may_doubt`) gone into doubt, what was taken back from it meanwhile
    // left off its stop's slip.
    const auto report_one = [&](bool printed, bool may_doubt) {
      const std::size_t i = static_cast<std::size_t>(dice.below(std::ssize(on_the_way)));
      const Taken taken = on_the_way[i];
      on_the_way.erase(on_the_way.begin() + static_cast<std::ptrdiff_t>(i));
      const std::int64_t no = m.ticket(taken.ticket).no;
      if (may_doubt && dice.below(3) == 0) {
        run.steps.push_back(
            fmt::format("KOT #{} went to a printer that {}", no, in_doubt("a print on its way", taken)));
        return;
      }
      if (printed) {
        run.steps.push_back(fmt::format("KOT #{} reaches paper: {}", no, print("a print on its way", taken, true)));
      } else {
        run.steps.push_back(fmt::format("KOT #{} failed to print", no));
      }
      report(taken, printed);
    };
    // The window of a print on its way goes, the printer having taken the
    // slip or not.
    const auto window_goes = [&](std::size_t i) {
      const Taken taken = on_the_way[i];
      on_the_way.erase(on_the_way.begin() + static_cast<std::ptrdiff_t>(i));
      const bool reached = dice.below(2) == 0;
      gone[taken.ticket] = {taken, reached ? taken.answer["lines"].size() : 0, kPrintMayNotHavePrinted};
      if (m.ticket(taken.ticket).status == "served") served_in_hand(gone[taken.ticket]);
      for (std::size_t at = 0; at < taken.answer["lines"].size(); ++at) {
        const Line line{taken.ticket, taken.answer["lines"][at].get<std::size_t>()};
        doubted[line] = std::max(doubted[line], taken.answer["kot"]["items"][at]["qty"].get<std::int64_t>());
      }
      if (reached) {
        run.steps.push_back(fmt::format("the window printing KOT #{} goes after the printer took it: {}",
                                        m.ticket(taken.ticket).no,
                                        print("a print whose window went", taken, true, false)));
      } else {
        run.steps.push_back(
            fmt::format("the window printing KOT #{} goes before the printer took it", m.ticket(taken.ticket).no));
      }
    };
    // Every print whose window went must now wait in the alerts.
    const auto gone_in_the_alerts = [&] {
      for (const auto& [ticket, went] : gone) {
        const auto said = db::query_optional_text(conn, "SELECT said FROM unprinted_jobs WHERE kot_id = ?1", ticket);
        if (!said || !*said || **said != kPrintMayNotHavePrinted) {
          run.fault =
              fmt::format("KOT #{}, whose window went mid-print, is not in the alerts as such", m.ticket(ticket).no);
        }
      }
    };
    // The holds of the windows that went run out, and a window looks (the
    // alerts' list, or its look for waiters' KOTs); or the program restarts,
    // and every window printing goes.
    const auto holds_run_out = [&](bool restart, bool may_leave) {
      if (restart) {
        run.steps.push_back("the program restarts");
        while (!on_the_way.empty()) window_goes(0);
        if (auto ended = end_prints_of_last_run(conn); !ended) run.fault = ended.error().text;
      } else {
        run.steps.push_back("the holds run out");
        for (const auto& [ticket, went] : gone) {
          auto aged = db::execute(conn,
                                  "UPDATE print_claims SET since = datetime('now','localtime','-121 seconds') "
                                  "WHERE kot_id = ?1",
                                  ticket);
          if (!aged) run.fault = aged.error().text;
        }
        if (dice.below(2) == 0) {
          claim_window(may_leave);
        } else if (auto looked = end_lapsed_claims(conn); !looked) {
          run.fault = looked.error().text;
        }
      }
      if (run.fault.empty()) gone_in_the_alerts();
    };
    // Another window claims a ticket being printed, within the hold: it is
    // handed nothing.
    const auto race = [&](const Taken& taken) {
      const std::int64_t no = m.ticket(taken.ticket).no;
      run.steps.push_back(fmt::format("another window claims KOT #{} while it prints", no));
      auto claimed = claim_kot_print(conn, taken.ticket, PrintWhen::Asked);
      if (!claimed) {
        run.fault = claimed.error().text;
      } else if (claimed->answer.text != "null") {
        run.fault = fmt::format("a second claim of KOT #{} within the hold is handed {}", no, claimed->answer.text);
      }
    };

    for (int step = 0; step < kSteps && run.fault.empty(); ++step) {
      // Now and then the printer is back for one entry, a window looks, a
      // print on its way is reported, a window printing goes without a
      // report, the holds run out or the program restarts, a second window
      // claims a ticket being printed, the Orders screen prints a ticket, or
      // KOT printing is switched in Settings.
      if (const std::int64_t roll = dice.below(20); roll < 2) {
        if (const auto failed = failed_now(); !failed.empty() && roll == 0) {
          press(dice.pick(failed), true);
        } else {
          claim_window(true);
        }
      } else if (roll < 4 && !on_the_way.empty()) {
        report_one(roll == 2, true);
      } else if (roll == 4 && !m.tickets.empty()) {
        reprint(dice.pick(m.tickets).id, true);
      } else if (roll == 5) {
        const bool on = dice.below(3) != 0;
        run.steps.push_back(on ? "KOT printing switched on" : "KOT printing switched off");
        if (auto set = core::put_setting(conn, "print_kot", on ? "1" : "0"); !set) run.fault = set.error().text;
      } else if (roll == 6 && !on_the_way.empty()) {
        window_goes(static_cast<std::size_t>(dice.below(std::ssize(on_the_way))));
      } else if (roll == 7 && (!gone.empty() || !on_the_way.empty())) {
        holds_run_out(dice.below(4) == 0, true);
      } else if (roll == 8 && !on_the_way.empty()) {
        race(dice.pick(on_the_way));
      }
      if (!run.fault.empty()) break;
      const auto open = m.open_bills();
      const std::int64_t action = dice.below(100);
      base::Status done;
      std::string what;
      if (open.empty() || (action < 8 && open.size() < 4)) {
        const auto tables_free = free_tables();
        if (tables_free.empty()) continue;
        const std::int64_t table = dice.pick(tables_free);
        const auto added = new_lines();
        std::vector<std::string> texts;
        for (const auto& l : added) texts.push_back(fmt::format("{} {}", l.qty, line_text(l)));
        what = fmt::format("new bill at {}: {}", m.table_names[table], fmt::join(texts, ", "));
        auto order = save(std::nullopt, table, added);
        if (order) {
          m.bills.push_back({order->id, table, "running"});
          learn_lines(*order, added);
          what += fmt::format(" (#{})", order->id);
        }
        done = order ? base::Status{} : base::Status(std::unexpected(order.error()));
      } else if (action < 32) {
        const std::int64_t bill = dice.pick(open);
        auto lines = m.lines_of(bill);
        std::vector<Model::Line> added;
        if (!lines.empty() && dice.below(10) < 7) {
          Model::Line* l = lines[static_cast<std::size_t>(dice.below(std::ssize(lines)))];
          const std::int64_t more = dice.between(1, 2);
          l->qty += more;
          what = fmt::format("#{} adds {} {}", bill, more, line_text(*l));
        } else {
          added = new_lines();
          std::vector<std::string> texts;
          for (const auto& l : added) texts.push_back(fmt::format("{} {}", l.qty, line_text(l)));
          what = fmt::format("#{} adds a line of {}", bill, fmt::join(texts, ", "));
        }
        auto order = save(bill, m.bill(bill).table, added);
        if (order) learn_lines(*order, added);
        done = order ? base::Status{} : base::Status(std::unexpected(order.error()));
      } else if (action < 44) {
        const std::int64_t bill = dice.pick(open);
        std::vector<Model::Line*> lines;
        for (Model::Line* l : m.lines_of(bill)) {
          if (l->qty > 0) lines.push_back(l);
        }
        if (lines.empty()) continue;
        Model::Line* l = lines[static_cast<std::size_t>(dice.below(std::ssize(lines)))];
        const std::int64_t fewer = dice.between(1, l->qty);
        l->qty -= fewer;
        what = fmt::format("#{} takes back {} {}", bill, fewer, line_text(*l));
        auto order = save(bill, m.bill(bill).table, {});
        done = order ? base::Status{} : base::Status(std::unexpected(order.error()));
      } else if (action < 64) {
        const std::int64_t bill = dice.pick(open);
        const auto want = m.pending(bill);
        auto kot = create_kot(conn, bill);
        what = fmt::format("#{} sends a KOT", bill);
        if (kot && *kot) {
          what += fmt::format(" (KOT #{})", (**kot).kot_no);
          std::vector<std::string> got;
          std::vector<std::string> wanted;
          for (const auto& item : (**kot).items) got.push_back(fmt::format("{} {} {}", item.qty, item.name, item.note));
          for (const auto& tl : want) wanted.push_back(fmt::format("{} {} {}", tl.qty, tl.name, tl.note));
          if (got != wanted) {
            run.fault =
                fmt::format("the KOT sent {} where the model sends {}", fmt::join(got, "; "), fmt::join(wanted, "; "));
          }
          m.sent_kot(bill, (**kot).id, (**kot).kot_no);
          what +=
              to_paper(**kot, std::ranges::none_of((**kot).items, [](const KotItem& item) { return item.qty < 0; }));
        } else if (kot && !want.empty()) {
          run.fault = "no KOT was sent for pending lines";
        }
        done = kot ? base::Status{} : base::Status(std::unexpected(kot.error()));
      } else if (action < 78) {
        if (m.tickets.empty()) continue;
        Model::Ticket& t = m.ticket(dice.pick(m.tickets).id);
        const std::int64_t roll = dice.below(10);
        const std::string_view status = roll < 1 ? "new" : roll < 4 ? "preparing" : roll < 7 ? "ready" : "served";
        what = fmt::format("KOT #{} is {}", t.no, status);
        done = update_kot_status(conn, t.id, status);
        if (done) t.status = std::string(status);
        // Served from its screen, a ticket in doubt was in the kitchen's hands, whatever reached paper.
        for (auto* unsure : {&gone, &doubted_prints}) {
          const auto went = unsure->find(t.id);
          if (!done || status != "served" || went == unsure->end() || went->second.has_all()) continue;
          served_in_hand(went->second);
        }
      } else if (action < 88) {
        const std::int64_t bill = dice.pick(open);
        const auto lines = m.lines_of(bill);
        std::int64_t total = 0;
        for (const auto* l : lines) total += l->qty;
        if (total < 2) continue;
        std::vector<SplitLine> chosen;
        std::int64_t asked = 0;
        for (const auto* l : lines) {
          if (l->qty == 0 || dice.below(2) == 0) continue;
          const std::int64_t qty = dice.below(2) == 0 ? l->qty : dice.between(1, l->qty);
          chosen.push_back({l->id, qty});
          asked += qty;
        }
        if (asked == 0 || asked >= total) continue;
        std::vector<std::string> texts;
        for (const auto& c : chosen) texts.push_back(fmt::format("{} {}", c.qty, line_text(m.line(c.line_id))));
        what = fmt::format("#{} splits off {}", bill, fmt::join(texts, ", "));
        auto split = split_order_lines(conn, bill, chosen);
        if (split) {
          what += fmt::format(" (#{})", split->id);
          m.bills.push_back({split->id, m.bill(bill).table, "running"});
          std::size_t next = 0;
          for (const auto& c : chosen) {
            Model::Line& l = m.line(c.line_id);
            const std::int64_t take = std::min(c.qty, l.qty);
            const std::int64_t sent = std::min(l.sent, take);
            Model::Line copy = l;
            copy.id = *split->items.at(next++).id;
            copy.bill = split->id;
            copy.qty = take;
            copy.sent = sent;
            l.qty -= take;
            l.sent -= sent;
            m.move(l.id, copy.id, sent);
            m.lines.push_back(copy);
          }
          m.drop_empty_lines(bill);
        }
        done = split ? base::Status{} : base::Status(std::unexpected(split.error()));
      } else if (action < 92) {
        if (open.size() < 2) continue;
        const std::int64_t from = dice.pick(open);
        std::int64_t into = dice.pick(open);
        if (into == from) continue;
        what = fmt::format("#{} is merged into #{}", from, into);
        auto merged = merge_order_into(conn, from, into);
        if (merged) {
          for (auto& l : m.lines) {
            if (l.bill == from) l.bill = into;
          }
          for (auto& t : m.tickets) {
            if (t.bill == from) t.bill = into;
          }
          m.bill(from).status = "merged";
        }
        done = merged ? base::Status{} : base::Status(std::unexpected(merged.error()));
      } else if (action < 96) {
        const auto tables_free = free_tables();
        if (tables_free.empty()) continue;
        const std::int64_t bill = dice.pick(open);
        const std::int64_t to = dice.pick(tables_free);
        what = fmt::format("#{} moves to {}", bill, m.table_names[to]);
        done = move_order_to_table(conn, bill, to);
        if (done) {
          const std::int64_t from = m.bill(bill).table;
          for (auto& b : m.bills) {
            if (b.status == "running" && b.table == from) b.table = to;
          }
        }
      } else {
        const std::int64_t bill = dice.pick(open);
        what = fmt::format("#{} is cancelled", bill);
        cancelled = true;
        const auto want = m.take_back_all(bill);
        auto kot = cancel_open_order(conn, bill, "guests left");
        if (kot) {
          m.bill(bill).status = "cancelled";
          if (*kot) {
            what += fmt::format(" (KOT #{})", (**kot).kot_no);
            Model::Ticket t{(**kot).id, (**kot).kot_no, bill, "new", true, want};
            std::size_t place = 0;
            for (Model::Line* l : m.lines_of(bill)) {
              if (l->sent > 0) m.end(l->id, l->sent, t.id, place++);
              l->sent = 0;
            }
            m.tickets.push_back(t);
            m.drop_empty_lines(bill);
            what += to_paper(**kot, false);
          }
        }
        done = kot ? base::Status{} : base::Status(std::unexpected(kot.error()));
      }
      run.steps.push_back(what);
      if (!done) {
        run.fault = fmt::format("{} was refused: {}", what, done.error().text);
        break;
      }
      if (!run.fault.empty()) break;

      // The model follows the bills exactly, or it proves nothing.
      std::vector<std::string> stored;
      std::vector<std::string> modelled;
      {
        auto stmt = conn.prepare("SELECT id, order_id, qty, kot_qty FROM order_items ORDER BY id");
        ASSERT_TRUE(stmt);
        while (stmt->step().value()) {
          stored.push_back(fmt::format("{} of #{}: {} sent {}", stmt->get_int64(0).value(), stmt->get_int64(1).value(),
                                       stmt->get_int64(2).value(), stmt->get_int64(3).value()));
        }
        auto lines = m.lines;
        std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        for (const auto& l : lines)
          modelled.push_back(fmt::format("{} of #{}: {} sent {}", l.id, l.bill, l.qty, l.sent));
      }
      if (stored != modelled) {
        run.fault = fmt::format("the bills' lines are\n  {}\nwhere the model has\n  {}", fmt::join(stored, "\n  "),
                                fmt::join(modelled, "\n  "));
        break;
      }
      // Every sent dish of a line is held by it on some ticket.
      {
        auto stmt = conn.prepare(
            "SELECT oi.id, oi.kot_qty, COALESCE((SELECT SUM(h.qty) FROM kot_holdings h WHERE h.order_item_id = oi.id), "
            "0) "
            "FROM order_items oi ORDER BY oi.id");
        ASSERT_TRUE(stmt);
        while (stmt->step().value()) {
          if (stmt->get_int64(1).value() == stmt->get_int64(2).value()) continue;
          run.fault = fmt::format("line {} sent {} and holds {}", stmt->get_int64(0).value(),
                                  stmt->get_int64(1).value(), stmt->get_int64(2).value());
        }
        if (!run.fault.empty()) break;
      }
      const auto listed = kitchen_now(conn);
      const auto wanted = m.kitchen();
      if (listed != wanted) {
        ++shown_failures;
        if (cancelled) ++after_cancel;
        run.fault = fmt::format("the kitchen lists\n  {}\nwhere the dishes' bills want\n  {}",
                                fmt::join(listed, "\n  "), fmt::join(wanted, "\n  "));
      }
      if (auto differ = counts_differ(conn); run.fault.empty() && differ) run.fault = *differ;
      if (auto misread = as_a_cook_reads(conn, m); run.fault.empty() && misread) run.fault = *misread;
    }
    // The rest goes to paper: the prints on their way are reported, KOT
    // printing is on, the alerts and the windows print in turn, and the
    // Orders screen prints every ticket (what never reached paper prints by
    // the rule). Then the kitchen's paper, each dish's make lines less its
    // CANCEL lines as the cook reads them, adds up to what the bills want of
    // the tickets on paper.
    while (run.fault.empty() && !on_the_way.empty()) report_one(dice.below(4) != 0, true);
    if (run.fault.empty() && !gone.empty()) holds_run_out(false, false);
    if (auto set = core::put_setting(conn, "print_kot", "1"); !set) run.fault = set.error().text;
    const auto drain = [&] {
      for (auto failed = failed_now(); run.fault.empty() && !failed.empty(); failed = failed_now()) {
        if (dice.below(3) == 0 && claim_window(false)) continue;
        press(dice.pick(failed), false);
      }
      while (run.fault.empty() && claim_window(false)) {
      }
    };
    drain();
    for (std::size_t t = 0; t < m.tickets.size() && run.fault.empty(); ++t) reprint(m.tickets[t].id, false);
    drain();
    for (const auto* unsure : {&gone, &doubted_prints}) {
      if (run.fault.empty() && !unsure->empty()) {
        run.fault = fmt::format("KOT #{}, whose print may not have printed, was never put before the cashier",
                                m.ticket(unsure->begin()->first).no);
      }
    }
    if (run.fault.empty()) {
      std::map<std::string, std::int64_t> wanted;
      for (const auto& [line, qty] : made)
        wanted[dish(line.first, line.second)] += m.held_standing(line.first, line.second);
      std::erase_if(wanted, [](const auto& dish) { return dish.second == 0; });
      std::erase_if(paper, [](const auto& dish) { return dish.second == 0; });
      if (paper != wanted) {
        const auto text = [](const std::map<std::string, std::int64_t>& dishes) {
          std::vector<std::string> out;
          for (const auto& [name, qty] : dishes) out.push_back(fmt::format("{} {}", qty, name));
          return fmt::format("{}", fmt::join(out, ", "));
        };
        ++paper_failures;
        run.fault =
            fmt::format("the kitchen's paper adds up to\n  {}\nwhere the bills want\n  {}", text(paper), text(wanted));
      }
    }
    if (run.fault.empty()) continue;
    ++failed;
    if (failed <= 10) {
      ADD_FAILURE() << fmt::format("sequence {} failed after:\n  {}\n{}", sequence, fmt::join(run.steps, "\n  "),
                                   run.fault);
    }
  }
  fmt::print("{} of {} sequences failed ({} on the kitchen list, {} of them after a cancel; {} on paper)\n", failed,
             kSequences, shown_failures, after_cancel, paper_failures);
  EXPECT_EQ(failed, 0);
}

}  // namespace
}  // namespace orders
