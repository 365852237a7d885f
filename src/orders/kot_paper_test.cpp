// Every slip the kitchen gets, by every route (printed at once, from the
// alerts, a waiter's KOT claimed by a window, the Orders screen), read with
// the others as paper is read: make lines add, CANCEL lines take off. The
// paper adds up to what the bills want, whatever failed or waited and in
// whatever order the slips come out, no slip stops a dish that was never on
// paper, and none asks again for one that was.

#include "orders/kot_paper.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "core/migrate.h"
#include "migrated_db.h"
#include "orders/kot_print.h"
#include "orders/kot_test_support.h"
#include "orders/phone_kots.h"
#include "orders/print_claims.h"
#include "orders/unprinted.h"

namespace orders {
namespace {

using testing::Evening;

// How a slip says it came to paper, under its number: first printed as
// sent, printed late, or printed again after a print that may have put part
// of it on paper ("** PART MAY HAVE PRINTED **").
enum class Mark { None, Late, Part };

// A print a window took: the KOT's id, the claim its report names, the slip
// it was handed (its kot and the places of its lines), how it is marked, and
// whether Print in the alerts took it (its report goes back there).
struct Taken {
  std::int64_t id = 0;
  std::int64_t claim = 0;
  nlohmann::json slip;
  Mark mark = Mark::None;
  bool pressed = false;
};

// The kitchen reading its slips as a cook does, line by line of each ticket:
// a make line puts its dishes in hand, once; one printed again after a print
// that may have put part of it on paper puts in hand only what the earlier
// paper of the line does not; a CANCEL line stops dishes in hand of the lines
// it took them off. A stop for dishes never on paper is a misreading, unless
// the slip says it may stop dishes that never printed (or is printed again
// after a print that may have put it on paper): the cook stops what he has.
struct Cook {
  std::map<std::int64_t, std::int64_t> in_hand;     // by KOT line: its dishes made and not stopped
  std::map<std::int64_t, bool> made;                // KOT lines whose make line reached paper
  std::map<std::int64_t, std::int64_t> stopped_by;  // by take-back record: the dishes it stopped
  std::vector<std::string> misread;
};

// The counter and the kitchen's paper over one evening.
struct Desk {
  db::Connection& conn;
  Evening& evening;
  std::map<std::string, std::int64_t> paper;  // what the slips add up to, by dish
  std::vector<std::string> slips;             // what each route printed or said, in turn
  std::map<std::int64_t, Taken> on_the_way;   // claimed, not yet reported
  std::map<std::int64_t, Taken> abandoned;    // claimed by a window that will never report
  // Whether what a printer may hold part of reached the kitchen's paper:
  // only the kitchen knows.
  bool reached = false;
  Cook cook;
};
using Act = std::function<base::Status(Desk&)>;

std::string items_text(const nlohmann::json& items) {
  std::vector<std::string> lines;
  for (const auto& item : items)
    lines.push_back(fmt::format("{} {}", item["qty"].get<std::int64_t>(), item["name"].get<std::string>()));
  return fmt::format("{}", fmt::join(lines, ", "));
}

// What the cashier is told of a KOT nothing of which printed.
std::string nothing_text(const nlohmann::json& answer) {
  std::string text =
      fmt::format("KOT #{}: nothing, {}", answer["kotNo"].get<std::int64_t>(), answer["unwanted"].get<std::string>());
  if (!answer["changed"].empty()) text += " changed " + answer["changed"].dump();
  if (!answer["waiting"].empty()) text += " waiting " + answer["waiting"].dump();
  return text;
}

// Whether a slip says that what its line at `place` stops may never have
// reached the kitchen's paper (none: any of its lines).
bool may_stop_unprinted(const nlohmann::json& slip, std::optional<std::int64_t> place = std::nullopt) {
  const auto unsure = slip.value("mayStopUnprinted", std::vector<std::int64_t>{});
  return place ? std::ranges::find(unsure, *place) != unsure.end() : !unsure.empty();
}

// The cook reads a slip of KOT `id` as it reaches paper.
void cook_reads(Desk& desk, std::int64_t id, const nlohmann::json& slip, Mark mark) {
  Cook& cook = desk.cook;
  const auto lines = db::query_int64s(desk.conn, "SELECT id FROM kot_items WHERE kot_id = ?1 ORDER BY id", id);
  if (!lines) {
    cook.misread.push_back(lines.error().text);
    return;
  }
  const auto& items = slip["kot"]["items"];
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::int64_t place = slip["lines"][i];
    const std::int64_t line = lines->at(static_cast<std::size_t>(place));
    const std::int64_t qty = items[i]["qty"];
    const std::string what =
        fmt::format("KOT #{} {}", slip["kot"]["kotNo"].get<std::int64_t>(), items[i]["name"].get<std::string>());
    if (qty > 0) {
      if (cook.made[line] && mark != Mark::Part) cook.misread.push_back(what + " asks again");
      cook.in_hand[line] += mark == Mark::Part ? std::max<std::int64_t>(0, qty - cook.in_hand[line]) : qty;
      cook.made[line] = true;
      continue;
    }
    struct Took {
      std::int64_t id = 0;
      std::optional<std::int64_t> from;
      std::int64_t qty = 0;
    };
    std::vector<Took> took;
    auto stmt =
        desk.conn.prepare("SELECT id, from_kot_item_id, qty FROM kot_takebacks WHERE kot_item_id = ?1 ORDER BY id");
    if (stmt && stmt->bind(1, line)) {
      while (stmt->step().value_or(false)) {
        took.push_back({stmt->get_int64(0).value(), stmt->get_opt_int64(1).value(), stmt->get_int64(2).value()});
      }
    }
    std::int64_t left = -qty;
    if (mark == Mark::Part) {
      for (const Took& t : took) left -= cook.stopped_by[t.id];
    }
    // What came off a line no record names (an older release's take-back)
    // stops the dish wherever the cook has it.
    const auto by_dish = [&](std::int64_t most) {
      std::int64_t stopped = 0;
      for (auto& [held, qty] : cook.in_hand) {
        if (db::query_text(desk.conn, "SELECT name FROM kot_items WHERE id = ?1", held).value_or("") !=
            items[i]["name"].get<std::string>()) {
          continue;
        }
        const std::int64_t n = std::min(most - stopped, qty);
        qty -= n;
        stopped += n;
      }
      return stopped;
    };
    for (const Took& t : took) {
      std::int64_t can = std::max<std::int64_t>(0, std::min(left, t.qty - cook.stopped_by[t.id]));
      if (t.from) {
        can = std::min(can, cook.in_hand[*t.from]);
        cook.in_hand[*t.from] -= can;
      } else {
        can = by_dish(can);
      }
      cook.stopped_by[t.id] += can;
      left -= can;
    }
    if (took.empty()) left -= by_dish(left);
    if (left > 0 && mark != Mark::Part && !may_stop_unprinted(slip, place)) {
      cook.misread.push_back(fmt::format("{} stops {} never on paper", what, left));
    }
  }
}

// What the kitchen makes, as the cook read its slips, by dish.
std::string kitchen_makes(Desk& desk) {
  std::map<std::string, std::int64_t> dishes;
  for (const auto& [line, qty] : desk.cook.in_hand) {
    if (qty == 0) continue;
    dishes[db::query_text(desk.conn, "SELECT name FROM kot_items WHERE id = ?1", line).value_or("?")] += qty;
  }
  std::vector<std::string> out;
  for (const auto& [dish, qty] : dishes) {
    if (qty != 0) out.push_back(fmt::format("{} {}", qty, dish));
  }
  return fmt::format("{}", fmt::join(out, ", "));
}

// What the standing bills want of the kitchen, by dish.
std::string bills_want(db::Connection& conn) {
  std::vector<std::string> out;
  auto stmt = conn.prepare(
      "SELECT oi.name, SUM(oi.kot_qty) FROM order_items oi JOIN orders o ON o.id = oi.order_id "
      "WHERE o.status NOT IN ('cancelled', 'merged') GROUP BY oi.name HAVING SUM(oi.kot_qty) <> 0 ORDER BY oi.name");
  while (stmt && stmt->step().value_or(false)) {
    out.push_back(fmt::format("{} {}", stmt->get_int64(1).value(), stmt->get_text(0).value()));
  }
  return fmt::format("{}", fmt::join(out, ", "));
}

std::string_view mark_word(Mark mark) { return mark == Mark::Part ? " PART" : mark == Mark::Late ? " LATE" : ""; }

// A slip of KOT `id` on paper, as its route marks it: it counts, and the
// cook reads it.
void on_paper(Desk& desk, std::int64_t id, const nlohmann::json& slip, Mark mark, std::string_view there = "") {
  const auto& items = slip["kot"]["items"];
  for (const auto& item : items) desk.paper[item["name"]] += item["qty"].get<std::int64_t>();
  desk.slips.push_back(fmt::format("KOT #{}{}{}{}: {}", slip["kot"]["kotNo"].get<std::int64_t>(), there,
                                   mark_word(mark), may_stop_unprinted(slip) ? " MAY STOP UNPRINTED" : "",
                                   items_text(items)));
  cook_reads(desk, id, slip, mark);
}

std::optional<std::span<const std::int64_t>> report_of(bool printed) {
  static const std::vector<std::int64_t> none;
  return printed ? std::nullopt : std::optional<std::span<const std::int64_t>>(none);
}

Act step(testing::evening::Step s) {
  return [s = std::move(s)](Desk& desk) { return s(desk.evening); };
}

// KOT #no is taken to print at once, as "KOT + Print" does; `printer` says
// whether the printer takes it (true), fails (false), or the report never
// comes yet (nullopt: on its way).
Act at_once(std::int64_t no, std::optional<bool> printer = true) {
  return [no, printer](Desk& desk) -> base::Status {
    const std::int64_t id = TRY(desk.evening.kot_id(no));
    const auto answer = nlohmann::json::parse(TRY(claim_kot_print(desk.conn, id, PrintWhen::Asked)).answer.text);
    if (answer.is_null()) {
      desk.slips.push_back(fmt::format("KOT #{}: not handed out", no));
      return {};
    }
    if (answer.contains("unwanted")) {
      desk.slips.push_back(nothing_text(answer));
      return {};
    }
    const std::int64_t claim = answer["claim"];
    if (!printer) {
      desk.on_the_way[no] = {id, claim, answer, Mark::None};
      return {};
    }
    if (*printer) on_paper(desk, id, answer, Mark::None);
    TRY(report_kot_print(desk.conn, id, claim, report_of(*printer)));
    return {};
  };
}

// The report of a print left on its way comes: it printed or it failed.
Act reported(std::int64_t no, bool printed) {
  return [no, printed](Desk& desk) -> base::Status {
    const auto going = desk.on_the_way.find(no);
    if (going == desk.on_the_way.end()) return base::fail(fmt::format("no print of KOT #{} is on its way", no));
    const Taken taken = going->second;
    desk.on_the_way.erase(going);
    if (printed) on_paper(desk, taken.id, taken.slip, taken.mark);
    const UnprintedKey key{.kot = true, .id = taken.id};
    if (!taken.pressed) {
      TRY(report_kot_print(desk.conn, taken.id, taken.claim, report_of(printed)));
    } else if (printed) {
      TRY(drop_unprinted(desk.conn, key, true, taken.claim));
    } else {
      TRY(release_unprinted(desk.conn, key, taken.claim, {}, "still", ""));
    }
    return {};
  };
}

// The window printing KOT #no is closed, reloaded or loses power, and never
// reports; whether the printer had taken the slip (`reached`; none: as the
// desk's world has it) only the kitchen knows.
Act window_gone(std::int64_t no, std::optional<bool> reached = std::nullopt) {
  return [no, reached](Desk& desk) -> base::Status {
    desk.abandoned[no] = desk.on_the_way.at(no);
    desk.on_the_way.erase(no);
    const Taken& taken = desk.abandoned[no];
    if (reached.value_or(desk.reached)) {
      if (reached) {
        on_paper(desk, taken.id, taken.slip, taken.mark);
      } else {
        cook_reads(desk, taken.id, taken.slip, taken.mark);
      }
    }
    return {};
  };
}

// The printer of KOT #no's print on its way took it, then reset the
// connection or stopped part-way (`end`, as the page names it), and the
// window reports it not printed, its lines at `unsure` (none: all it was
// handed) in doubt. Whether those reached the kitchen's paper is the desk's
// world: only the kitchen knows.
Act doubted(std::int64_t no, std::string end, std::vector<std::int64_t> unsure = {}) {
  return [no, end = std::move(end), unsure = std::move(unsure)](Desk& desk) -> base::Status {
    const Taken taken = desk.on_the_way.at(no);
    desk.on_the_way.erase(no);
    const std::vector<std::int64_t> places = taken.slip["lines"];
    const std::vector<std::int64_t> in_doubt = unsure.empty() ? places : unsure;
    Taken part = taken;
    part.slip["kot"]["items"] = nlohmann::json::array();
    part.slip["lines"] = nlohmann::json::array();
    for (std::size_t i = 0; i < places.size(); ++i) {
      if (std::ranges::find(in_doubt, places[i]) == in_doubt.end()) continue;
      part.slip["kot"]["items"].push_back(taken.slip["kot"]["items"][i]);
      part.slip["lines"].push_back(places[i]);
    }
    if (desk.reached) cook_reads(desk, taken.id, part.slip, taken.mark);
    // The doubt's places are a view of the list it was read from.
    const std::optional<std::vector<std::int64_t>> unsure_places = in_doubt;
    const PrintDoubt doubt = TRY(read_print_doubt(unsure_places, end));
    TRY(report_kot_print(desk.conn, taken.id, taken.claim, places, doubt));
    return {};
  };
}

// The window whose hold ran out reports after all: nothing changes.
Act late_report(std::int64_t no, bool printed) {
  return [no, printed](Desk& desk) -> base::Status {
    const Taken& taken = desk.abandoned.at(no);
    if (TRY(report_kot_print(desk.conn, taken.id, taken.claim, report_of(printed)))) {
      desk.slips.push_back(fmt::format("KOT #{}: a late report changed the alerts", no));
    }
    return {};
  };
}

// A report of KOT #no that names no claim the program gave: nothing changes.
Act report_unclaimed(std::int64_t no) {
  return [no](Desk& desk) -> base::Status {
    if (TRY(report_kot_print(desk.conn, TRY(desk.evening.kot_id(no)), 999999, report_of(false)))) {
      desk.slips.push_back(fmt::format("KOT #{}: an unclaimed report changed the alerts", no));
    }
    return {};
  };
}

// The hold of every claim runs out, and a window looks (the alerts' list,
// or its look for waiters' KOTs).
Act hold_passes() {
  return [](Desk& desk) -> base::Status {
    TRY(db::execute(desk.conn, fmt::format("UPDATE print_claims SET since = datetime('now','localtime','-{} seconds')",
                                           kPrintingHoldSeconds + 1)));
    TRY(end_lapsed_claims(desk.conn));
    return {};
  };
}

// The program starts again: the file's upgrade steps, then the end of the
// prints the run before left on their way.
Act restart() {
  return [](Desk& desk) -> base::Status {
    TRY(core::migrate_db(desk.conn));
    return end_prints_of_last_run(desk.conn);
  };
}

// What the alerts show: each KOT with its lines and why it waits, and (when
// `held` is asked) "printing" while a press holds it.
Act alerts(bool held = false) {
  return [held](Desk& desk) -> base::Status {
    const auto list = nlohmann::json::parse(TRY(list_unprinted(desk.conn)).text);
    std::vector<std::string> entries;
    for (const auto& entry : list["entries"]) {
      const std::string said = entry["said"];
      const std::string why = said == kPrintMayNotHavePrinted ? "may not have printed"
                              : said == kPrinterDroppedIt     ? "printer reset"
                              : said == kPrinterTookPart      ? "printer took part"
                              : said == kTakeBackToPrintAgain ? "to print again"
                              : said == kTakeBackMayBeDue     ? "to print again, may be on paper"
                              : said.empty()                  ? entry["reason"].get<std::string>()
                                                              : said;
      entries.push_back(fmt::format("KOT #{} {} {}{}", entry["kot"]["kotNo"].get<std::int64_t>(), entry["lines"].dump(),
                                    why, held && entry["printing"].get<bool>() ? " printing" : ""));
    }
    desk.slips.push_back(
        fmt::format("alerts: {}", entries.empty() ? "none" : fmt::format("{}", fmt::join(entries, "; "))));
    return {};
  };
}

// What the record of paper holds, line by line: "#n qty dish" on paper, and
// what a print on its way carries, "on its way" under a window's claim, "in
// doubt" under none.
Act record() {
  return [](Desk& desk) -> base::Status {
    auto stmt = TRY(desk.conn.prepare(
        "SELECT k.kot_no, ki.name, p.qty, p.printing_qty, EXISTS (SELECT 1 FROM print_claims c WHERE c.kot_id = k.id) "
        "FROM kot_paper p JOIN kot_items ki ON ki.id = p.kot_item_id JOIN kots k ON k.id = ki.kot_id ORDER BY ki.id"));
    std::vector<std::string> lines;
    while (TRY(stmt.step())) {
      const std::int64_t no = TRY(stmt.get_int64(0));
      const std::string name = TRY(stmt.get_text(1));
      if (const auto qty = TRY(stmt.get_opt_int64(2))) lines.push_back(fmt::format("#{} {} {}", no, *qty, name));
      if (const auto printing = TRY(stmt.get_opt_int64(3))) {
        lines.push_back(
            fmt::format("#{} {} {} {}", no, *printing, name, TRY(stmt.get_bool(4)) ? "on its way" : "in doubt"));
      }
    }
    desk.slips.push_back(fmt::format("paper: {}", lines.empty() ? "none" : fmt::format("{}", fmt::join(lines, "; "))));
    return {};
  };
}

// A waiter's KOT waits for a counter window.
Act waits(std::int64_t no) {
  return [no](Desk& desk) -> base::Status {
    return db::execute(desk.conn, "INSERT INTO phone_kot_prints (kot_id) VALUES (?1)", TRY(desk.evening.kot_id(no)));
  };
}

// Print pressed on KOT #no in the alerts; `printer` as at_once.
Act press(std::int64_t no, std::optional<bool> printer = true) {
  return [no, printer](Desk& desk) -> base::Status {
    const UnprintedKey key{.kot = true, .id = TRY(desk.evening.kot_id(no))};
    const auto claimed = TRY(claim_unprinted(desk.conn, key)).entry;
    if (!claimed) return base::fail(fmt::format("KOT #{} is not in the alerts", no));
    const auto answer = nlohmann::json::parse(claimed->text);
    if (answer.contains("unwanted")) {
      desk.slips.push_back(nothing_text(answer));
      return {};
    }
    if (answer.contains("printFirst")) {
      desk.slips.push_back(fmt::format("KOT #{}: print KOT #{} first", no, answer["printFirst"].get<std::int64_t>()));
      return {};
    }
    const std::int64_t claim = answer["claim"];
    const Mark mark = answer["mayBeOnPaper"].get<bool>() ? Mark::Part : Mark::Late;
    if (!printer) {
      desk.on_the_way[no] = {key.id, claim, answer, mark, true};
    } else if (*printer) {
      on_paper(desk, key.id, answer, mark);
      TRY(drop_unprinted(desk.conn, key, true, claim));
    } else {
      TRY(release_unprinted(desk.conn, key, claim, {}, "still", ""));
    }
    return {};
  };
}

// The kitchen serves KOT #no from its screen, or clears it there ("Got
// it"): every dish to make the screen shows of it the cook made, whatever
// reached paper; a stop it shows is a notice seen, and stops nothing on his
// paper.
Act served(std::int64_t no) {
  return [no](Desk& desk) -> base::Status {
    const std::int64_t id = TRY(desk.evening.kot_id(no));
    const auto lines = TRY(db::query_int64s(desk.conn, "SELECT id FROM kot_items WHERE kot_id = ?1 ORDER BY id", id));
    if (const auto shown = TRY(kitchen_ticket(desk.conn, id)); shown && !shown->kot.cancels_order) {
      for (std::size_t i = 0; i < shown->kot.items.size(); ++i) {
        if (shown->kot.items[i].qty <= 0) continue;
        const std::int64_t line = lines.at(static_cast<std::size_t>(shown->places[i]));
        desk.cook.in_hand[line] = std::max(desk.cook.in_hand[line], shown->kot.items[i].qty);
        desk.cook.made[line] = true;
      }
    }
    return desk.evening.status(no, "served");
  };
}

// The cashier prints every entry of the alerts in turn, the oldest first,
// until none waits.
Act print_the_alerts() {
  return [](Desk& desk) -> base::Status {
    for (int pressed = 0; pressed < 20; ++pressed) {
      const auto list = nlohmann::json::parse(TRY(list_unprinted(desk.conn)).text);
      if (list["entries"].empty()) return {};
      TRY(press(list["entries"][0]["kot"]["kotNo"].get<std::int64_t>())(desk));
    }
    return base::fail("the alerts never empty");
  };
}

// Dismiss pressed on KOT #no in the alerts.
Act dismiss(std::int64_t no) {
  return [no](Desk& desk) -> base::Status {
    TRY(drop_unprinted(desk.conn, {.kot = true, .id = TRY(desk.evening.kot_id(no))}, false, std::nullopt));
    return {};
  };
}

// A counter window claims what waits and prints it; `printer` as at_once.
Act window(std::optional<bool> printer = true) {
  return [printer](Desk& desk) -> base::Status {
    const PhoneKotClaim claim = TRY(claim_phone_kot(desk.conn));
    if (!claim.kot) {
      desk.slips.push_back("window: nothing");
      return {};
    }
    const std::int64_t no = claim.kot->kot.kot_no;
    const nlohmann::json slip = {{"kot", nlohmann::json::parse(kot_json(claim.kot->kot).dump())},
                                 {"lines", claim.kot->places}};
    if (!printer) {
      desk.on_the_way[no] = {claim.kot->kot.id, claim.claim, slip, Mark::None};
      return {};
    }
    if (*printer) on_paper(desk, claim.kot->kot.id, slip, Mark::None);
    TRY(release_phone_kot(desk.conn, claim.kot->kot.id, claim.claim, report_of(*printer)));
    return {};
  };
}

// The Orders screen's "KOT #no"; a slip it claims prints as `printer` says
// (as at_once).
Act reprint(std::int64_t no, std::optional<bool> printer = true) {
  return [no, printer](Desk& desk) -> base::Status {
    const std::int64_t id = TRY(desk.evening.kot_id(no));
    const auto answer = nlohmann::json::parse(TRY(reprint_kot(desk.conn, id)).text);
    const std::string kind = answer["kind"];
    if (kind == "paper") {
      // A copy of paper the kitchen has: it counts once.
      desk.slips.push_back(fmt::format("KOT #{} REPRINT: {}", no, items_text(answer["kot"]["items"])));
    } else if (kind == "alerts") {
      return press(no)(desk);
    } else if (kind == "claimed" && !printer) {
      desk.on_the_way[no] = {id, answer["claim"], answer, Mark::Late};
    } else if (kind == "claimed") {
      if (*printer) on_paper(desk, id, answer, Mark::Late);
      TRY(report_kot_print(desk.conn, id, answer["claim"], report_of(*printer)));
    } else if (kind == "unwanted") {
      desk.slips.push_back(nothing_text(answer));
    } else {
      desk.slips.push_back(fmt::format("KOT #{}: {}", no, kind));
    }
    return {};
  };
}

// Where a KOT an older release wrote went: its printer took it, failed it
// to the alerts, or it waits for a window.
enum class There { Printed, Failed, Waiting };

// A release from before the paper record ran on this file (a downgrade and
// back) and sent the bill's unsent changes on a KOT of its own.
Act older(std::string bill, There there = There::Printed) {
  return [bill = std::move(bill), there](Desk& desk) -> base::Status {
    const std::int64_t no = TRY(desk.evening.older_kot(bill));
    const std::int64_t id = TRY(desk.evening.kot_id(no));
    if (there == There::Failed) return db::execute(desk.conn, "INSERT INTO unprinted_jobs (kot_id) VALUES (?1)", id);
    if (there == There::Waiting) return db::execute(desk.conn, "INSERT INTO phone_kot_prints (kot_id) VALUES (?1)", id);
    nlohmann::json items = nlohmann::json::array();
    nlohmann::json places = nlohmann::json::array();
    auto stmt = TRY(desk.conn.prepare("SELECT name, qty FROM kot_items WHERE kot_id = ?1 ORDER BY id"));
    TRY(stmt.bind(1, id));
    while (TRY(stmt.step())) {
      places.push_back(items.size());
      items.push_back({{"name", TRY(stmt.get_text(0))}, {"qty", TRY(stmt.get_int64(1))}});
    }
    on_paper(desk, id, {{"kot", {{"kotNo", no}, {"items", items}}}, {"lines", places}}, Mark::None, " there");
    return {};
  };
}

// The file as a release before this one left it (migrated_db.h).
Act as_left_by(void (*release)(db::Connection&)) {
  return [release](Desk& desk) -> base::Status {
    release(desk.conn);
    return {};
  };
}

// KOT #no put on paper before the record was begun, which took the last
// day's tickets only: the record has nothing of it.
Act unrecorded(std::int64_t no) {
  return [no](Desk& desk) -> base::Status {
    return db::execute(desk.conn,
                       "DELETE FROM kot_paper WHERE kot_item_id IN (SELECT id FROM kot_items WHERE kot_id = ?1)",
                       TRY(desk.evening.kot_id(no)));
  };
}

// Each case's evening, played at a desk of its own; the slips it printed or
// said, and the dishes the record of paper holds.
struct Played {
  std::vector<std::string> slips;
  std::string recorded;
  std::string paper;  // what the slips put on paper, make lines less CANCEL lines
  // What the kitchen makes as the cook read the slips, what he misread, and
  // what the standing bills want.
  std::string kitchen;
  std::vector<std::string> misread;
  std::string wanted;
  // A slip said it may stop dishes that never printed: paper read as a sum
  // stops what the cook, who stops what he has, does not.
  bool stops_unprinted = false;
};

// One evening: its acts, what each route printed or said in turn, and what
// the bills want, which the paper adds up to.
struct Case {
  const char* what;
  std::vector<Act> acts;
  std::vector<std::string> slips;
  std::string wanted;
};

class KotPaper : public testing::KotDb {
 protected:
  void expect_each(std::span<const Case> cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const Played played = play(c.acts);
      EXPECT_EQ(played.slips, c.slips);
      if (!played.stops_unprinted) {
        EXPECT_EQ(played.recorded, c.wanted);
      }
      // What the record says reached paper is what the slips put there.
      EXPECT_EQ(played.recorded, played.paper);
      EXPECT_EQ(played.kitchen, c.wanted);
      EXPECT_EQ(played.misread, std::vector<std::string>{});
      EXPECT_EQ(number("SELECT COUNT(*) FROM print_claims"), 0) << "a claim is left";
    }
  }

  void SetUp() override {
    KotDb::SetUp();
    // A receipt printer: a waiter's ticket waits for a window.
    exec(
        "INSERT INTO settings (key, value) VALUES ('print_kot', '1'), ('printer_type', 'lan'), "
        "('printer_host', '10.0.0.5') ON CONFLICT (key) DO UPDATE SET value = excluded.value");
  }

  Played play(const std::vector<Act>& acts, bool reached = false) {
    exec(
        "DELETE FROM unprinted_jobs; DELETE FROM phone_kot_prints; DELETE FROM print_claims; DELETE FROM kot_paper; "
        "DELETE FROM kot_takebacks; DELETE FROM kot_holdings; DELETE FROM kot_items; DELETE FROM kots; "
        "DELETE FROM order_items; DELETE FROM orders");
    auto locked = state().lock();
    Evening evening(locked.db());
    Desk desk{locked.db(), evening, {}, {}, {}, {}, reached, {}};
    for (const auto& act : acts) {
      const auto done = act(desk);
      EXPECT_TRUE(done) << done.error().text;
      if (!done) return {desk.slips, "", "", "", desk.cook.misread, "", false};
    }
    // What the record says reached paper is what the slips put there.
    std::map<std::string, std::int64_t> recorded;
    for (auto stmt = locked->prepare("SELECT ki.name, p.qty FROM kot_paper p JOIN kot_items ki ON ki.id = "
                                     "p.kot_item_id WHERE p.qty IS NOT NULL");
         stmt && stmt->step().value();) {
      recorded[stmt->get_text(0).value()] += stmt->get_int64(1).value();
    }
    EXPECT_EQ(db::query_int64(locked.db(), "SELECT COUNT(*) FROM kot_paper WHERE printing_qty IS NOT NULL").value(), 0)
        << "a print is left on its way";
    const auto text = [](const std::map<std::string, std::int64_t>& dishes) {
      std::vector<std::string> out;
      for (const auto& [dish, qty] : dishes) {
        if (qty != 0) out.push_back(fmt::format("{} {}", qty, dish));
      }
      return fmt::format("{}", fmt::join(out, ", "));
    };
    const bool stops_unprinted =
        std::ranges::any_of(desk.slips, [](const std::string& slip) { return slip.contains("MAY STOP UNPRINTED"); });
    return {desk.slips,        text(recorded),          text(desk.paper), kitchen_makes(desk),
            desk.cook.misread, bills_want(locked.db()), stops_unprinted};
  }
};

TEST_F(KotPaper, EverySlipAddsUpWithThoseOnPaperByEveryRoute) {
  using namespace testing::evening;
  const Case cases[] = {
      {"2 Paneer Tikka fail; the bill is cancelled, its slip at once; the KOT pressed later",
       {step(order("A", "T2", {{"Paneer Tikka", 2}})), step(kot("A")), at_once(1, false), step(cancel("A")), at_once(2),
        press(1)},
       {"KOT #2: nothing, not_on_paper waiting [1]", "KOT #1: nothing, cancelled"},
       ""},
      {"a waiter's 2 Veg Crispy wait; the counter cancels; a window looks",
       {step(order("A", "N4", {{"Veg Crispy", 2}})), step(kot("A")), waits(1), step(cancel("A")), at_once(2), window()},
       {"KOT #2: nothing, not_on_paper waiting [1]", "window: nothing"},
       ""},
      {"3 Paneer Tikka fail; one wanted, the take-back at once; the KOT pressed",
       {step(order("A", "T3", {{"Paneer Tikka", 3}})), step(kot("A")), at_once(1, false),
        step(set("A", "Paneer Tikka", 1)), step(kot("A")), at_once(2), press(1)},
       {"KOT #2: nothing, not_on_paper waiting [1]", "KOT #1 LATE: 1 Paneer Tikka"},
       "1 Paneer Tikka"},
      {"2 Veg Crispy and 2 Paneer Tikka fail; a Veg Crispy split off; the first bill cancelled at once",
       {step(order("A", "T5", {{"Veg Crispy", 2}, {"Paneer Tikka", 2}})), step(kot("A")), at_once(1, false),
        step(split("A", "B", {{"Veg Crispy", 1}})), step(cancel("A")), at_once(2), press(1)},
       {"KOT #2: nothing, not_on_paper waiting [1]", "KOT #1 LATE: 1 Veg Crispy"},
       "1 Veg Crispy"},
      {"a KOT sent without printing; a Butter Naan taken back with KOT + Print",
       {step(order("A", "T1", {{"Butter Naan", 2}})), step(kot("A")), step(set("A", "Butter Naan", 1)), step(kot("A")),
        at_once(2)},
       {"KOT #2: nothing, not_on_paper"},
       ""},
      {"Gulab Jamun x3 prints, 2 Paneer Tikka fail; one of each taken back, failing; the take-back pressed first",
       {step(order("A", "T3", {{"Gulab Jamun", 3}})), step(kot("A")), at_once(1), step(add("A", {{"Paneer Tikka", 2}})),
        step(kot("A")), at_once(2, false), step(set("A", "Gulab Jamun", 2)), step(set("A", "Paneer Tikka", 1)),
        step(kot("A")), at_once(3, false), press(3), press(2)},
       {"KOT #1: 3 Gulab Jamun", "KOT #3 LATE: -1 Gulab Jamun", "KOT #2 LATE: 1 Paneer Tikka"},
       "2 Gulab Jamun, 1 Paneer Tikka"},
      {"the same, the Paneer Tikka's KOT pressed first",
       {step(order("A", "T3", {{"Gulab Jamun", 3}})), step(kot("A")), at_once(1), step(add("A", {{"Paneer Tikka", 2}})),
        step(kot("A")), at_once(2, false), step(set("A", "Gulab Jamun", 2)), step(set("A", "Paneer Tikka", 1)),
        step(kot("A")), at_once(3, false), press(2), press(3)},
       {"KOT #1: 3 Gulab Jamun", "KOT #2 LATE: 1 Paneer Tikka", "KOT #3 LATE: -1 Gulab Jamun"},
       "2 Gulab Jamun, 1 Paneer Tikka"},
      {"a take-back sent without printing, printed from the Orders screen",
       {step(order("A", "T3", {{"Gulab Jamun", 3}})), step(kot("A")), at_once(1), step(set("A", "Gulab Jamun", 2)),
        step(kot("A")), reprint(2), reprint(2)},
       {"KOT #1: 3 Gulab Jamun", "KOT #2 LATE: -1 Gulab Jamun", "KOT #2 REPRINT: -1 Gulab Jamun"},
       "2 Gulab Jamun"},
      {"the KOT prints, its take-back fails and is pressed",
       {step(order("A", "T3", {{"Gulab Jamun", 3}})), step(kot("A")), at_once(1), step(set("A", "Gulab Jamun", 2)),
        step(kot("A")), at_once(2, false), press(2)},
       {"KOT #1: 3 Gulab Jamun", "KOT #2 LATE: -1 Gulab Jamun"},
       "2 Gulab Jamun"},
      {"a take-back the kitchen cleared on its screen still prints: the paper had the dish",
       {step(order("A", "T3", {{"Gulab Jamun", 3}})), step(kot("A")), at_once(1), step(set("A", "Gulab Jamun", 2)),
        step(kot("A")), at_once(2, false), step(status(2, "served")), press(2)},
       {"KOT #1: 3 Gulab Jamun", "KOT #2 LATE: -1 Gulab Jamun"},
       "2 Gulab Jamun"},
      {"a waiter's KOT of 2 Paneer Tikka waits; one taken back at once; a window prints",
       {step(order("A", "N4", {{"Paneer Tikka", 2}})), step(kot("A")), waits(1), step(set("A", "Paneer Tikka", 1)),
        step(kot("A")), at_once(2), window()},
       {"KOT #2: nothing, not_on_paper waiting [1]", "KOT #1: 1 Paneer Tikka"},
       "1 Paneer Tikka"},
      {"Chicken 65, 2 Butter Naan and Gulab Jamun fail; the Gulab Jamun taken back; pressed; the Orders screen",
       {step(order("A", "T8", {{"Chicken 65", 1}, {"Butter Naan", 2}, {"Gulab Jamun", 1}})), step(kot("A")),
        at_once(1, false), step(set("A", "Gulab Jamun", 0)), step(kot("A")), at_once(2), press(1), reprint(1)},
       {"KOT #2: nothing, not_on_paper waiting [1]", "KOT #1 LATE: 1 Chicken 65, 2 Butter Naan",
        "KOT #1 REPRINT: 1 Chicken 65, 2 Butter Naan"},
       "2 Butter Naan, 1 Chicken 65"},
      {"Dal x4 fails; lowered to 2, the take-back at once; the Orders screen prints the KOT, twice",
       {step(order("A", "T8", {{"Dal", 4}})), step(kot("A")), at_once(1, false), step(set("A", "Dal", 2)),
        step(kot("A")), at_once(2), reprint(1), reprint(1)},
       {"KOT #2: nothing, not_on_paper waiting [1]", "KOT #1 LATE: 2 Dal", "KOT #1 REPRINT: 2 Dal"},
       "2 Dal"},
      {"the Orders screen prints a KOT sent without printing, as the bills want it",
       {step(order("A", "T1", {{"Butter Naan", 3}})), step(kot("A")), step(set("A", "Butter Naan", 1)), step(kot("A")),
        reprint(2), reprint(1), reprint(2)},
       {"KOT #2: nothing, not_on_paper", "KOT #1 LATE: 1 Butter Naan", "KOT #2: nothing, not_on_paper"},
       "1 Butter Naan"},
      {"the Orders screen takes a waiter's waiting KOT: no window prints it again",
       {step(order("A", "N4", {{"Veg Crispy", 2}})), step(kot("A")), waits(1), reprint(1), window()},
       {"KOT #1 LATE: 2 Veg Crispy", "window: nothing"},
       "2 Veg Crispy"},
      {"a take-back while its KOT is on its way to paper, which then prints: the take-back goes to the alerts",
       {step(order("A", "T6", {{"Paneer Tikka", 3}})), step(kot("A")), at_once(1, std::nullopt),
        step(set("A", "Paneer Tikka", 1)), step(kot("A")), at_once(2), reported(1, true), press(2)},
       {"KOT #2: nothing, not_on_paper waiting [1]", "KOT #1: 3 Paneer Tikka", "KOT #2 LATE: -2 Paneer Tikka"},
       "1 Paneer Tikka"},
      {"the same, but its KOT fails: the KOT prints late as the bills want it",
       {step(order("A", "T6", {{"Paneer Tikka", 3}})), step(kot("A")), at_once(1, std::nullopt),
        step(set("A", "Paneer Tikka", 1)), step(kot("A")), at_once(2), reported(1, false), press(1)},
       {"KOT #2: nothing, not_on_paper waiting [1]", "KOT #1 LATE: 1 Paneer Tikka"},
       "1 Paneer Tikka"},
  };
  expect_each(cases);
}

// A print on its way whose window never reports (closed or reloaded while
// the printer was being reached, or the power went) is one whose fate is
// unknown: once its hold runs out, or at the next start, it waits in the
// alerts saying so, never printed again by itself and never left on its
// way. The cashier asks the kitchen: printed, it prints what the bills want;
// dismissed, the kitchen has it, and what waited on it follows, as after a
// report. A second claim within the hold hands out nothing, and only the
// claim's own report ends it.
TEST_F(KotPaper, APrintWhoseWindowNeverReportsIsPutBeforeTheCashier) {
  using namespace testing::evening;
  const auto t2 = [] {
    return std::vector<Act>{step(order("A", "T2", {{"Paneer Tikka", 2}, {"Dal Tadka", 1}})), step(kot("A")),
                            at_once(1, std::nullopt)};
  };
  const auto with = [](std::vector<Act> acts, std::initializer_list<Act> more) {
    acts.insert(acts.end(), more.begin(), more.end());
    return acts;
  };
  const std::string unknown = "alerts: KOT #1 [0,1] may not have printed";
  // The take-back made while the print was on its way waits to stop what it
  // may have put on paper, listed before it.
  const std::string stop_first =
      "alerts: KOT #2 [0] to print again, may be on paper; KOT #1 [0,1] may not have printed";
  const Case cases[] = {
      {"T2 claimed at once, the window gone before the printer took it; a Paneer taken back; the hold passes; "
       "the kitchen has not got it: Print; then the take-back",
       with(t2(), {window_gone(1, false), step(set("A", "Paneer Tikka", 1)), step(kot("A")), at_once(2), alerts(),
                   hold_passes(), alerts(), press(1), alerts(), press(2), alerts()}),
       {"KOT #2: nothing, not_on_paper waiting [1]", "alerts: none", stop_first,
        "KOT #1 PART: 2 Paneer Tikka, 1 Dal Tadka", "alerts: KOT #2 [0] to print again, may be on paper",
        "KOT #2 LATE: -1 Paneer Tikka", "alerts: none"},
       "1 Dal Tadka, 1 Paneer Tikka"},
      {"the same, the take-back printed first, as the alerts list it",
       with(t2(), {window_gone(1, false), step(set("A", "Paneer Tikka", 1)), step(kot("A")), at_once(2), hold_passes(),
                   press(2), press(1), alerts()}),
       {"KOT #2: nothing, not_on_paper waiting [1]", "KOT #2 LATE MAY STOP UNPRINTED: -1 Paneer Tikka",
        "KOT #1 PART: 1 Paneer Tikka, 1 Dal Tadka", "alerts: none"},
       "1 Dal Tadka, 1 Paneer Tikka"},
      {"the same, the printer took it before the window went: the kitchen has it, Dismiss; the take-back follows",
       with(t2(), {window_gone(1, true), step(set("A", "Paneer Tikka", 1)), step(kot("A")), at_once(2), hold_passes(),
                   alerts(), dismiss(1), alerts(), press(2), alerts()}),
       {"KOT #1: 2 Paneer Tikka, 1 Dal Tadka", "KOT #2: nothing, not_on_paper waiting [1]", stop_first,
        "alerts: KOT #2 [0] to print again, may be on paper", "KOT #2 LATE: -1 Paneer Tikka", "alerts: none"},
       "1 Dal Tadka, 1 Paneer Tikka"},
      {"the program restarts within the hold: the start puts it in the alerts",
       with(t2(), {window_gone(1, false), restart(), alerts(), press(1)}),
       {unknown, "KOT #1 PART: 2 Paneer Tikka, 1 Dal Tadka"},
       "1 Dal Tadka, 2 Paneer Tikka"},
      {"a waiter's KOT the Orders screen took from its wait, its window gone; a window looks after the hold",
       {step(order("A", "N4", {{"Veg Crispy", 2}})), step(kot("A")), waits(1), reprint(1, std::nullopt),
        window_gone(1, false), hold_passes(), window(), alerts(), press(1)},
       {"window: nothing", "alerts: KOT #1 [0] may not have printed", "KOT #1 PART: 2 Veg Crispy"},
       "2 Veg Crispy"},
      {"a waiter's KOT a window claimed, the window gone after the printer took it: no window prints it again",
       {step(order("A", "N4", {{"Veg Crispy", 2}})), step(kot("A")), waits(1), window(std::nullopt),
        window_gone(1, true), hold_passes(), window(), alerts(), dismiss(1), alerts()},
       {"KOT #1: 2 Veg Crispy", "window: nothing", "alerts: KOT #1 [0] may not have printed", "alerts: none"},
       "2 Veg Crispy"},
      {"a press in the alerts whose window went after the printer took it",
       {step(order("A", "T5", {{"Dal Tadka", 2}})), step(kot("A")), at_once(1, false), press(1, std::nullopt),
        window_gone(1, true), alerts(), hold_passes(), alerts(), dismiss(1), alerts()},
       {"KOT #1 LATE: 2 Dal Tadka", "alerts: KOT #1 [0] printer", "alerts: KOT #1 [0] may not have printed",
        "alerts: none"},
       "2 Dal Tadka"},
      {"a second window claims the KOT within the hold: nothing is handed out; the first reports it failed",
       {step(order("A", "T4", {{"Dal Tadka", 2}})), step(kot("A")), at_once(1, std::nullopt), at_once(1), reprint(1),
        reported(1, false), alerts(), press(1)},
       {"KOT #1: not handed out", "KOT #1: busy", "alerts: KOT #1 [0] printer", "KOT #1 LATE: 2 Dal Tadka"},
       "2 Dal Tadka"},
      {"the window reports after its hold ran out: its report changes nothing, the cashier decides",
       {step(order("A", "T4", {{"Dal Tadka", 2}})), step(kot("A")), at_once(1, std::nullopt), window_gone(1, false),
        hold_passes(), late_report(1, false), late_report(1, true), alerts(), press(1)},
       {"alerts: KOT #1 [0] may not have printed", "KOT #1 PART: 2 Dal Tadka"},
       "2 Dal Tadka"},
      {"a report of nothing printed for a KOT nobody claimed changes nothing",
       {step(order("A", "T4", {{"Dal Tadka", 2}})), step(kot("A")), report_unclaimed(1), alerts(), at_once(1)},
       {"alerts: none", "KOT #1: 2 Dal Tadka"},
       "2 Dal Tadka"},
      {"a ticket past the kitchen's twelve hours left on its way: let go, not put before the cashier",
       {step(order("A", "T4", {{"Dal Tadka", 2}})), step(kot("A")), at_once(1, std::nullopt), window_gone(1, false),
        step(sent_ago(1, "-13 hours")), restart(), alerts(), reprint(1)},
       {"alerts: none", "KOT #1: nothing, old"},
       ""},
  };
  expect_each(cases);
}

// A print a printer may hold part of (it took the slip and then reset the
// connection, or took part of it before it stopped) waits in the alerts,
// and meanwhile its dishes are taken back, its bill cancelled, moved,
// merged or split, the program restarts, another window reaches for it.
// Only the kitchen knows whether what the printer held reached its paper:
// each evening is played both ways (but for a dismissal, which the cashier
// makes when the kitchen has it all). Once the alerts are dealt with, the
// cook, reading every slip as it says, makes what the bills want, and no
// slip stops a dish he may not have without saying so.
struct DoubtCase {
  const char* what;
  std::vector<Act> acts;
  std::vector<std::string> slips;
  std::string kitchen;
  bool dismissed = false;  // played only where the kitchen has it all
};

TEST_F(KotPaper, WhatIsTakenBackFromAPrintInDoubtIsStoppedWhateverReachedPaper) {
  using namespace testing::evening;
  // T5's 2 Paneer Tikka and Dal Tadka, printed at once, the printer ending
  // as `end` says.
  const auto t5 = [](std::string end, std::initializer_list<Act> more) {
    std::vector<Act> acts{step(order("A", "T5", {{"Paneer Tikka", 2}, {"Dal Tadka", 1}})), step(kot("A")),
                          at_once(1, std::nullopt), doubted(1, std::move(end))};
    acts.insert(acts.end(), more.begin(), more.end());
    return acts;
  };
  const std::string reset = "alerts: KOT #1 [0,1] printer reset";
  const std::string part = "alerts: KOT #1 [0,1] printer took part";
  const DoubtCase cases[] = {
      {"reset; a Paneer Tikka taken back, its slip at once; Print",
       t5("printer_reset", {alerts(), step(set("A", "Paneer Tikka", 1)), step(kot("A")), at_once(2), alerts(), press(1),
                            print_the_alerts(), alerts()}),
       {reset, "KOT #2 MAY STOP UNPRINTED: -1 Paneer Tikka", reset, "KOT #1 PART: 1 Paneer Tikka, 1 Dal Tadka",
        "alerts: none"},
       "1 Dal Tadka, 1 Paneer Tikka"},
      {"reset; a Paneer Tikka taken back, its slip at once; Dismiss",
       t5("printer_reset", {step(set("A", "Paneer Tikka", 1)), step(kot("A")), at_once(2), alerts(), dismiss(1),
                            print_the_alerts(), alerts()}),
       {"KOT #2 MAY STOP UNPRINTED: -1 Paneer Tikka", reset, "alerts: none"},
       "1 Dal Tadka, 1 Paneer Tikka",
       true},
      {"part taken; the bill cancelled, its slip at once; Print",
       t5("printer_took_part",
          {alerts(), step(cancel("A")), at_once(2), alerts(), press(1), print_the_alerts(), alerts()}),
       {part, "KOT #2 MAY STOP UNPRINTED: -2 Paneer Tikka, -1 Dal Tadka", part, "KOT #1: nothing, cancelled",
        "alerts: none"},
       ""},
      {"part taken; the bill cancelled, its slip at once; Dismiss",
       t5("printer_took_part", {step(cancel("A")), at_once(2), dismiss(1), print_the_alerts(), alerts()}),
       {"KOT #2 MAY STOP UNPRINTED: -2 Paneer Tikka, -1 Dal Tadka", "alerts: none"},
       "",
       true},
      {"reset; the bill cancelled, its slip at once; the program restarts; Print",
       t5("printer_reset", {step(cancel("A")), at_once(2), restart(), alerts(), press(1), print_the_alerts()}),
       {"KOT #2 MAY STOP UNPRINTED: -2 Paneer Tikka, -1 Dal Tadka", reset, "KOT #1: nothing, cancelled"},
       ""},
      {"reset; a Paneer Tikka taken back; the program restarts; Dismiss",
       t5("printer_reset",
          {step(set("A", "Paneer Tikka", 1)), step(kot("A")), at_once(2), restart(), dismiss(1), print_the_alerts()}),
       {"KOT #2 MAY STOP UNPRINTED: -1 Paneer Tikka"},
       "1 Dal Tadka, 1 Paneer Tikka",
       true},
      {"part taken; a Paneer Tikka split off to B, and B cancelled; Print",
       t5("printer_took_part",
          {step(split("A", "B", {{"Paneer Tikka", 1}})), step(cancel("B")), at_once(2), press(1), print_the_alerts()}),
       {"KOT #2 MAY STOP UNPRINTED: -1 Paneer Tikka", "KOT #1 PART: 1 Paneer Tikka, 1 Dal Tadka"},
       "1 Dal Tadka, 1 Paneer Tikka"},
      {"reset; A moved to T6 and merged into B at T7, which is then cancelled; Print",
       t5("printer_reset",
          {step(move("A", "T6")), step(order("B", "T7", {{"Veg Crispy", 1}})), step(kot("B")), at_once(2),
           step(merge("A", "B")), step(cancel("B")), at_once(3), press(1), print_the_alerts()}),
       {"KOT #2: 1 Veg Crispy", "KOT #3 MAY STOP UNPRINTED: -2 Paneer Tikka, -1 Dal Tadka, -1 Veg Crispy",
        "KOT #1: nothing, cancelled"},
       ""},
      {"reset; A moved to T6; Print",
       t5("printer_reset", {step(move("A", "T6")), press(1), print_the_alerts()}),
       {"KOT #1 PART: 2 Paneer Tikka, 1 Dal Tadka"},
       "1 Dal Tadka, 2 Paneer Tikka"},
      {"part of the Paneer Tikka taken, the Dal Tadka never sent; a Paneer Tikka taken back, its slip failing; "
       "printed in turn",
       {step(order("A", "T5", {{"Paneer Tikka", 2}, {"Dal Tadka", 1}})), step(kot("A")), at_once(1, std::nullopt),
        doubted(1, "printer_took_part", {0}), step(set("A", "Paneer Tikka", 1)), step(kot("A")), at_once(2, false),
        alerts(), print_the_alerts()},
       {"alerts: KOT #1 [0,1] printer took part; KOT #2 [0] printer", "KOT #1 PART: 2 Paneer Tikka, 1 Dal Tadka",
        "KOT #2 LATE: -1 Paneer Tikka"},
       "1 Dal Tadka, 1 Paneer Tikka"},
      {"reset; Print, and the printer resets again while a second window reaches for it and a Paneer Tikka is taken "
       "back; printed in turn",
       t5("printer_reset", {press(1, std::nullopt), at_once(1), reprint(1), step(set("A", "Paneer Tikka", 1)),
                            step(kot("A")), at_once(2), doubted(1, "printer_reset"), alerts(), print_the_alerts()}),
       {"KOT #1: not handed out", "KOT #1: busy", "KOT #2: nothing, not_on_paper waiting [1]",
        "alerts: KOT #1 [0,1] printer reset; KOT #2 [0] to print again, may be on paper",
        "KOT #1 PART: 2 Paneer Tikka, 1 Dal Tadka", "KOT #2 LATE: -1 Paneer Tikka"},
       "1 Dal Tadka, 1 Paneer Tikka"},
      {"the same; Dismiss",
       t5("printer_reset", {press(1, std::nullopt), at_once(1), step(set("A", "Paneer Tikka", 1)), step(kot("A")),
                            at_once(2), doubted(1, "printer_reset"), dismiss(1), print_the_alerts()}),
       {"KOT #1: not handed out", "KOT #2: nothing, not_on_paper waiting [1]", "KOT #2 LATE: -1 Paneer Tikka"},
       "1 Dal Tadka, 1 Paneer Tikka",
       true},
      {"a Paneer Tikka taken back while the print is on its way; then the printer resets; printed in turn",
       {step(order("A", "T5", {{"Paneer Tikka", 2}, {"Dal Tadka", 1}})), step(kot("A")), at_once(1, std::nullopt),
        step(set("A", "Paneer Tikka", 1)), step(kot("A")), at_once(2), doubted(1, "printer_reset"), alerts(),
        print_the_alerts()},
       {"KOT #2: nothing, not_on_paper waiting [1]",
        "alerts: KOT #2 [0] to print again, may be on paper; KOT #1 [0,1] printer reset",
        "KOT #2 LATE MAY STOP UNPRINTED: -1 Paneer Tikka", "KOT #1 PART: 1 Paneer Tikka, 1 Dal Tadka"},
       "1 Dal Tadka, 1 Paneer Tikka"},
      {"the same, the bill cancelled; Print",
       {step(order("A", "T5", {{"Paneer Tikka", 2}, {"Dal Tadka", 1}})), step(kot("A")), at_once(1, std::nullopt),
        step(cancel("A")), at_once(2), doubted(1, "printer_reset"), alerts(), press(1), print_the_alerts()},
       {"KOT #2: nothing, not_on_paper waiting [1]",
        "alerts: KOT #2 [0,1] to print again, may be on paper; KOT #1 [0,1] printer reset",
        "KOT #1 PART: 2 Paneer Tikka, 1 Dal Tadka", "KOT #2 LATE: -2 Paneer Tikka, -1 Dal Tadka"},
       ""},
      {"the window printing is closed; the hold passes; a Paneer Tikka taken back; Print",
       {step(order("A", "T5", {{"Paneer Tikka", 2}, {"Dal Tadka", 1}})), step(kot("A")), at_once(1, std::nullopt),
        window_gone(1), hold_passes(), step(set("A", "Paneer Tikka", 1)), step(kot("A")), at_once(2), alerts(),
        press(1), print_the_alerts()},
       {"KOT #2 MAY STOP UNPRINTED: -1 Paneer Tikka", "alerts: KOT #1 [0,1] may not have printed",
        "KOT #1 PART: 1 Paneer Tikka, 1 Dal Tadka"},
       "1 Dal Tadka, 1 Paneer Tikka"},
      {"the window printing is closed; the bill cancelled within the hold; the hold passes; Print",
       {step(order("A", "T5", {{"Paneer Tikka", 2}, {"Dal Tadka", 1}})), step(kot("A")), at_once(1, std::nullopt),
        window_gone(1), step(cancel("A")), at_once(2), hold_passes(), alerts(), press(1), print_the_alerts()},
       {"KOT #2: nothing, not_on_paper waiting [1]",
        "alerts: KOT #2 [0,1] to print again, may be on paper; KOT #1 [0,1] may not have printed",
        "KOT #1 PART: 2 Paneer Tikka, 1 Dal Tadka", "KOT #2 LATE: -2 Paneer Tikka, -1 Dal Tadka"},
       ""},
      {"reset; Print, the printer refuses it; a Paneer Tikka taken back, its slip at once; Print",
       t5("printer_reset", {press(1, false), alerts(), step(set("A", "Paneer Tikka", 1)), step(kot("A")), at_once(2),
                            press(1), alerts()}),
       {reset, "KOT #2 MAY STOP UNPRINTED: -1 Paneer Tikka", "KOT #1 PART: 1 Paneer Tikka, 1 Dal Tadka",
        "alerts: none"},
       "1 Dal Tadka, 1 Paneer Tikka"},
      {"reset; the kitchen serves it; the bill cancelled, its slip sent without printing; Print; the Orders screen "
       "prints the cancel",
       t5("printer_reset", {served(1), step(cancel("A")), press(1), alerts(), reprint(2)}),
       {"KOT #1: nothing, served", "alerts: none", "KOT #2 LATE: -2 Paneer Tikka, -1 Dal Tadka"},
       ""},
      {"a Paneer Tikka taken back and a Dal Tadka added on one KOT, which the printer resets; the kitchen serves it; "
       "Print: the take-back prints, the Dal Tadka is the kitchen's",
       {step(order("A", "T5", {{"Paneer Tikka", 2}})), step(kot("A")), at_once(1), step(set("A", "Paneer Tikka", 1)),
        step(add("A", {{"Dal Tadka", 1}})), step(kot("A")), at_once(2, std::nullopt), doubted(2, "printer_reset"),
        served(2), press(2), print_the_alerts(), alerts(), record()},
       {"KOT #1: 2 Paneer Tikka", "KOT #2 PART: -1 Paneer Tikka", "alerts: none",
        "paper: #1 2 Paneer Tikka; #2 -1 Paneer Tikka; #2 1 Dal Tadka"},
       "1 Dal Tadka, 1 Paneer Tikka"},
      {"reset; a Paneer Tikka taken back, its slip going to a printer that resets too; Print: the take-back first",
       t5("printer_reset", {step(set("A", "Paneer Tikka", 1)), step(kot("A")), at_once(2, std::nullopt),
                            doubted(2, "printer_reset"), alerts(), press(1), press(2), press(1), alerts()}),
       {"alerts: KOT #1 [0,1] printer reset; KOT #2 [0] printer reset", "KOT #1: print KOT #2 first",
        "KOT #2 PART MAY STOP UNPRINTED: -1 Paneer Tikka", "KOT #1 PART: 1 Paneer Tikka, 1 Dal Tadka", "alerts: none"},
       "1 Dal Tadka, 1 Paneer Tikka"},
  };
  for (const DoubtCase& c : cases) {
    for (const bool reached : {true, false}) {
      if (c.dismissed && !reached) continue;
      SCOPED_TRACE(fmt::format("{} ({})", c.what, reached ? "it reached paper" : "it never reached paper"));
      const Played played = play(c.acts, reached);
      EXPECT_EQ(played.slips, c.slips);
      EXPECT_EQ(played.misread, std::vector<std::string>{});
      EXPECT_EQ(played.kitchen, played.wanted) << "the kitchen makes what the bills do not want";
      EXPECT_EQ(played.wanted, c.kitchen);
      EXPECT_EQ(number("SELECT COUNT(*) FROM print_claims"), 0) << "a claim is left";
    }
  }
}

// What a release from before the paper record printed, on a file it ran on
// (a downgrade and back) or one upgraded from it, is on paper as sent: the
// Orders screen prints it again as a reprint and a take-back after it stops
// what it printed; what waited there still prints by the rule, and what this
// release never printed stays off paper.
TEST_F(KotPaper, WhatAnOlderReleasePrintedIsOnPaperAsSent) {
  using namespace testing::evening;
  const Case cases[] = {
      {"an older release sent 3 Paneer Tikka and took one back, both printed there; back here, one more taken back",
       {step(order("A", "T2", {{"Paneer Tikka", 3}})), older("A"), step(set("A", "Paneer Tikka", 2)), older("A"),
        restart(), step(set("A", "Paneer Tikka", 1)), step(kot("A")), at_once(3)},
       {"KOT #1 there: 3 Paneer Tikka", "KOT #2 there: -1 Paneer Tikka", "KOT #3: -1 Paneer Tikka"},
       "1 Paneer Tikka"},
      {"the same; back here, the Orders screen prints both tickets, and the take-back's again",
       {step(order("A", "T2", {{"Paneer Tikka", 3}})), older("A"), step(set("A", "Paneer Tikka", 2)), older("A"),
        restart(), reprint(1), reprint(2), reprint(2)},
       {"KOT #1 there: 3 Paneer Tikka", "KOT #2 there: -1 Paneer Tikka", "KOT #1 REPRINT: 3 Paneer Tikka",
        "KOT #2 REPRINT: -1 Paneer Tikka", "KOT #2 REPRINT: -1 Paneer Tikka"},
       "2 Paneer Tikka"},
      {"an older release's KOT failed there and waits in the alerts; pressed here",
       {step(order("A", "T2", {{"Dal", 2}})), older("A", There::Failed), restart(), press(1)},
       {"KOT #1 LATE: 2 Dal"},
       "2 Dal"},
      {"a waiter's KOT an older release left waiting for a window; a window here prints it",
       {step(order("A", "N4", {{"Veg Crispy", 2}})), older("A", There::Waiting), restart(), window()},
       {"KOT #1: 2 Veg Crispy"},
       "2 Veg Crispy"},
      {"this release sent a KOT without printing; an older release then printed one; back here, the Orders screen",
       {step(order("A", "T1", {{"Butter Naan", 2}})), step(kot("A")), step(add("A", {{"Gulab Jamun", 1}})), older("A"),
        restart(), reprint(1), reprint(2)},
       {"KOT #2 there: 1 Gulab Jamun", "KOT #1 LATE: 2 Butter Naan", "KOT #2 REPRINT: 1 Gulab Jamun"},
       "2 Butter Naan, 1 Gulab Jamun"},
      {"printed a day and a half before the upgrade from the release before the record; the Orders screen",
       {step(order("A", "T2", {{"Paneer Tikka", 2}})), step(kot("A")), at_once(1), step(sent_ago(1, "-30 hours")),
        as_left_by(testing_support::as_release_before_paper_record), restart(), reprint(1)},
       {"KOT #1: 2 Paneer Tikka", "KOT #1 REPRINT: 2 Paneer Tikka"},
       "2 Paneer Tikka"},
      {"printed two days before the release that began the record first ran, which took the last day's; the Orders "
       "screen",
       {step(order("A", "T2", {{"Paneer Tikka", 2}})), step(kot("A")), at_once(1), step(add("A", {{"Dal", 1}})),
        step(kot("A")), at_once(2), step(sent_ago(1, "-50 hours")), unrecorded(1),
        as_left_by(testing_support::as_release_that_began_paper_record), restart(), reprint(1)},
       {"KOT #1: 2 Paneer Tikka", "KOT #2: 1 Dal", "KOT #1 REPRINT: 2 Paneer Tikka"},
       "1 Dal, 2 Paneer Tikka"},
      {"printed here a day and a half ago; the Orders screen",
       {step(order("A", "T2", {{"Paneer Tikka", 2}})), step(kot("A")), at_once(1), step(sent_ago(1, "-30 hours")),
        restart(), reprint(1)},
       {"KOT #1: 2 Paneer Tikka", "KOT #1 REPRINT: 2 Paneer Tikka"},
       "2 Paneer Tikka"},
      {"sent here without printing a day and a half ago; the Orders screen",
       {step(order("A", "T2", {{"Paneer Tikka", 2}})), step(kot("A")), step(sent_ago(1, "-30 hours")), restart(),
        reprint(1)},
       {"KOT #1: nothing, old"},
       ""},
  };
  expect_each(cases);
}

// A stop the kitchen cleared on its screen ("Got it" on a cancel's ticket,
// or a take-back's) still prints from the alerts, whatever ended the print
// before it: refused, taken and then reset, taken in part, or its window
// gone for good. A doubt only marks the slip; the stop is on the kitchen's
// paper once that print is reported done, not before. A ticket of dishes to
// make that the kitchen served prints nothing: it made them from the
// screen, and a print of them in doubt counts as its own. Each row is
// played both ways: what the printer may have held reached paper, or not.
TEST_F(KotPaper, AStopTheKitchenClearedStillReachesItsPaperWhateverEndedItsPrint) {
  using namespace testing::evening;
  struct Ending {
    const char* what;
    std::vector<Act> acts;
    const char* said;
    const char* mark;  // the slip's mark when it prints from the alerts
  };
  const Ending endings[] = {
      {"refused", {at_once(2, false)}, "printer", "LATE"},
      {"reset", {at_once(2, std::nullopt), doubted(2, "printer_reset")}, "printer reset", "PART"},
      {"taken in part", {at_once(2, std::nullopt), doubted(2, "printer_took_part")}, "printer took part", "PART"},
      {"lost with its window, the program started again",
       {at_once(2, std::nullopt), window_gone(2), restart()},
       "may not have printed",
       "PART"},
  };
  // KOT #2, after 2 Paneer Tikka of T5 on paper: the change that writes
  // it (a cancel writes its own; a change of the bill is sent), what it
  // asks, and what the bills want.
  struct Ticket {
    const char* what;
    std::vector<Step> change;
    std::int64_t qty;
    const char* wanted;
  };
  const Ticket tickets[] = {
      {"the bill cancelled", {cancel("A")}, -2, ""},
      {"one taken back", {set("A", "Paneer Tikka", 1), kot("A")}, -1, "1 Paneer Tikka"},
      {"one more to make", {set("A", "Paneer Tikka", 3), kot("A")}, 1, "3 Paneer Tikka"},
  };
  for (const Ending& ending : endings) {
    for (const Ticket& ticket : tickets) {
      const bool stop = ticket.qty < 0;
      const bool doubt = std::string_view(ending.mark) == "PART";
      std::vector<Act> acts{step(order("A", "T5", {{"Paneer Tikka", 2}})), step(kot("A")), at_once(1)};
      for (const Step& change : ticket.change) acts.push_back(step(change));
      acts.insert(acts.end(), ending.acts.begin(), ending.acts.end());
      for (Act act : {served(2), alerts(), record(), press(2, std::nullopt), alerts(true), record()}) {
        acts.push_back(std::move(act));
      }
      const std::string on_paper = "paper: #1 2 Paneer Tikka";
      std::vector<std::string> slips{
          "KOT #1: 2 Paneer Tikka", fmt::format("alerts: KOT #2 [0] {}", ending.said),
          doubt ? fmt::format("{}; #2 {} Paneer Tikka in doubt", on_paper, ticket.qty) : on_paper};
      if (stop) {
        const std::string printing = fmt::format("{}; #2 {} Paneer Tikka on its way", on_paper, ticket.qty);
        const std::string printed = fmt::format("{}; #2 {} Paneer Tikka", on_paper, ticket.qty);
        slips.insert(slips.end(),
                     {fmt::format("alerts: KOT #2 [0] {} printing", ending.said), printing,
                      fmt::format("KOT #2 {}: {} Paneer Tikka", ending.mark, ticket.qty), "alerts: none", printed});
        acts.insert(acts.end(), {reported(2, true), alerts(), record()});
      } else {
        // Served: nothing prints, and a print in doubt is the kitchen's.
        slips.insert(slips.end(), {"KOT #2: nothing, served", "alerts: none",
                                   doubt ? fmt::format("{}; #2 1 Paneer Tikka", on_paper) : on_paper});
      }
      for (const bool reached : {true, false}) {
        SCOPED_TRACE(fmt::format("{}; the print before {}; the kitchen clears it ({})", ticket.what, ending.what,
                                 reached ? "what the printer held reached paper" : "it never did"));
        const Played played = play(acts, reached);
        EXPECT_EQ(played.slips, slips);
        EXPECT_EQ(played.misread, std::vector<std::string>{});
        EXPECT_EQ(played.kitchen, played.wanted) << "the kitchen makes what the bills do not want";
        EXPECT_EQ(played.wanted, ticket.wanted);
        EXPECT_EQ(number("SELECT COUNT(*) FROM print_claims"), 0) << "a claim is left";
      }
    }
  }
}

}  // namespace
}  // namespace orders
