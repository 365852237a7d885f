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

// A print a window took: the KOT's id, the claim its report names, and the
// slip it was handed.
struct Taken {
  std::int64_t id = 0;
  std::int64_t claim = 0;
  nlohmann::json kot;
};

// The counter and the kitchen's paper over one evening.
struct Desk {
  db::Connection& conn;
  Evening& evening;
  std::map<std::string, std::int64_t> paper;  // what the slips add up to, by dish
  std::vector<std::string> slips;             // what each route printed or said, in turn
  std::map<std::int64_t, Taken> on_the_way;   // claimed, not yet reported
  std::map<std::int64_t, Taken> abandoned;    // claimed by a window that will never report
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

// A slip on paper: it counts, and the cook reads it.
void on_paper(Desk& desk, const std::string& head, const nlohmann::json& kot) {
  for (const auto& item : kot["items"]) desk.paper[item["name"]] += item["qty"].get<std::int64_t>();
  desk.slips.push_back(fmt::format("{}: {}", head, items_text(kot["items"])));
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
      desk.on_the_way[no] = {id, claim, answer["kot"]};
      return {};
    }
    if (*printer) on_paper(desk, fmt::format("KOT #{}", no), answer["kot"]);
    TRY(report_kot_print(desk.conn, id, claim, report_of(*printer)));
    return {};
  };
}

// The report of a print left on its way comes: it printed or it failed.
Act reported(std::int64_t no, bool printed) {
  return [no, printed](Desk& desk) -> base::Status {
    const Taken taken = desk.on_the_way.at(no);
    desk.on_the_way.erase(no);
    if (printed) on_paper(desk, fmt::format("KOT #{}", no), taken.kot);
    TRY(report_kot_print(desk.conn, taken.id, taken.claim, report_of(printed)));
    return {};
  };
}

// The window printing KOT #no is closed, reloaded or loses power, and never
// reports; whether the printer had taken the slip (`reached`) only the
// kitchen knows.
Act window_gone(std::int64_t no, bool reached) {
  return [no, reached](Desk& desk) -> base::Status {
    desk.abandoned[no] = desk.on_the_way.at(no);
    desk.on_the_way.erase(no);
    if (reached) on_paper(desk, fmt::format("KOT #{}", no), desk.abandoned[no].kot);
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

// What the alerts show: each KOT with its lines and why it waits.
Act alerts() {
  return [](Desk& desk) -> base::Status {
    const auto list = nlohmann::json::parse(TRY(list_unprinted(desk.conn)).text);
    std::vector<std::string> entries;
    for (const auto& entry : list["entries"]) {
      const std::string said = entry["said"];
      const std::string why = said == kPrintMayNotHavePrinted ? "may not have printed"
                              : said == kTakeBackToPrintAgain ? "to print again"
                              : said.empty()                  ? entry["reason"].get<std::string>()
                                                              : said;
      entries.push_back(
          fmt::format("KOT #{} {} {}", entry["kot"]["kotNo"].get<std::int64_t>(), entry["lines"].dump(), why));
    }
    desk.slips.push_back(
        fmt::format("alerts: {}", entries.empty() ? "none" : fmt::format("{}", fmt::join(entries, "; "))));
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
    const std::int64_t claim = answer["claim"];
    if (!printer) {
      desk.on_the_way[no] = {key.id, claim, answer["kot"]};
    } else if (*printer) {
      on_paper(desk, fmt::format("KOT #{} LATE", no), answer["kot"]);
      TRY(drop_unprinted(desk.conn, key, true, claim));
    } else {
      TRY(release_unprinted(desk.conn, key, claim, {}, "still", ""));
    }
    return {};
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
    const auto kot = nlohmann::json::parse(kot_json(claim.kot->kot).dump());
    if (!printer) {
      desk.on_the_way[no] = {claim.kot->kot.id, claim.claim, kot};
      return {};
    }
    if (*printer) on_paper(desk, fmt::format("KOT #{}", no), kot);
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
      desk.on_the_way[no] = {id, answer["claim"], answer["kot"]};
    } else if (kind == "claimed") {
      if (*printer) on_paper(desk, fmt::format("KOT #{} LATE", no), answer["kot"]);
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
    auto stmt = TRY(desk.conn.prepare("SELECT name, qty FROM kot_items WHERE kot_id = ?1 ORDER BY id"));
    TRY(stmt.bind(1, id));
    while (TRY(stmt.step())) items.push_back({{"name", TRY(stmt.get_text(0))}, {"qty", TRY(stmt.get_int64(1))}});
    on_paper(desk, fmt::format("KOT #{} there", no), nlohmann::json{{"items", items}});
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
      EXPECT_EQ(played.recorded, c.wanted);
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

  Played play(const std::vector<Act>& acts) {
    exec(
        "DELETE FROM unprinted_jobs; DELETE FROM phone_kot_prints; DELETE FROM print_claims; DELETE FROM kot_paper; "
        "DELETE FROM kot_takebacks; DELETE FROM kot_holdings; DELETE FROM kot_items; DELETE FROM kots; "
        "DELETE FROM order_items; DELETE FROM orders");
    auto locked = state().lock();
    Evening evening(locked.db());
    Desk desk{locked.db(), evening, {}, {}, {}, {}};
    for (const auto& act : acts) {
      const auto done = act(desk);
      EXPECT_TRUE(done) << done.error().text;
      if (!done) return {desk.slips, ""};
    }
    // What the record says reached paper is what the slips put there.
    std::map<std::string, std::int64_t> recorded;
    for (auto stmt = locked->prepare("SELECT ki.name, p.qty FROM kot_paper p JOIN kot_items ki ON ki.id = "
                                     "p.kot_item_id WHERE p.qty IS NOT NULL");
         stmt && stmt->step().value();) {
      recorded[stmt->get_text(0).value()] += stmt->get_int64(1).value();
    }
    for (const auto& [dish, qty] : desk.paper) EXPECT_EQ(recorded[dish], qty) << dish;
    EXPECT_EQ(db::query_int64(locked.db(), "SELECT COUNT(*) FROM kot_paper WHERE printing_qty IS NOT NULL").value(), 0)
        << "a print is left on its way";
    std::vector<std::string> sum;
    for (const auto& [dish, qty] : recorded) {
      if (qty != 0) sum.push_back(fmt::format("{} {}", qty, dish));
    }
    return {desk.slips, fmt::format("{}", fmt::join(sum, ", "))};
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
  const Case cases[] = {
      {"T2 claimed at once, the window gone before the printer took it; a Paneer taken back; the hold passes; "
       "the kitchen has not got it: Print",
       with(t2(), {window_gone(1, false), step(set("A", "Paneer Tikka", 1)), step(kot("A")), at_once(2), alerts(),
                   hold_passes(), alerts(), press(1), alerts()}),
       {"KOT #2: nothing, not_on_paper waiting [1]", "alerts: none", unknown,
        "KOT #1 LATE: 1 Paneer Tikka, 1 Dal Tadka", "alerts: none"},
       "1 Dal Tadka, 1 Paneer Tikka"},
      {"the same, the printer took it before the window went: the kitchen has it, Dismiss; the take-back follows",
       with(t2(), {window_gone(1, true), step(set("A", "Paneer Tikka", 1)), step(kot("A")), at_once(2), hold_passes(),
                   alerts(), dismiss(1), alerts(), press(2), alerts()}),
       {"KOT #1: 2 Paneer Tikka, 1 Dal Tadka", "KOT #2: nothing, not_on_paper waiting [1]", unknown,
        "alerts: KOT #2 [0] to print again", "KOT #2 LATE: -1 Paneer Tikka", "alerts: none"},
       "1 Dal Tadka, 1 Paneer Tikka"},
      {"the program restarts within the hold: the start puts it in the alerts",
       with(t2(), {window_gone(1, false), restart(), alerts(), press(1)}),
       {unknown, "KOT #1 LATE: 2 Paneer Tikka, 1 Dal Tadka"},
       "1 Dal Tadka, 2 Paneer Tikka"},
      {"a waiter's KOT the Orders screen took from its wait, its window gone; a window looks after the hold",
       {step(order("A", "N4", {{"Veg Crispy", 2}})), step(kot("A")), waits(1), reprint(1, std::nullopt),
        window_gone(1, false), hold_passes(), window(), alerts(), press(1)},
       {"window: nothing", "alerts: KOT #1 [0] may not have printed", "KOT #1 LATE: 2 Veg Crispy"},
       "2 Veg Crispy"},
      {"a waiter's KOT a window claimed, the window gone after the printer took it: no window prints it again",
       {step(order("A", "N4", {{"Veg Crispy", 2}})), step(kot("A")), waits(1), window(std::nullopt),
        window_gone(1, true), hold_passes(), window(), alerts(), dismiss(1), alerts()},
       {"KOT #1: 2 Veg Crispy", "window: nothing", "alerts: KOT #1 [0] may not have printed", "alerts: none"},
       "2 Veg Crispy"},
      {"a press in the alerts whose window went after the printer took it",
       {step(order("A", "T5", {{"Dal Tadka", 2}})), step(kot("A")), at_once(1, false), press(1, std::nullopt),
        window_gone(1, true), alerts(), hold_passes(), alerts(), dismiss(1), alerts()},
       {"KOT #1: 2 Dal Tadka", "alerts: KOT #1 [0] printer", "alerts: KOT #1 [0] may not have printed", "alerts: none"},
       "2 Dal Tadka"},
      {"a second window claims the KOT within the hold: nothing is handed out; the first reports it failed",
       {step(order("A", "T4", {{"Dal Tadka", 2}})), step(kot("A")), at_once(1, std::nullopt), at_once(1), reprint(1),
        reported(1, false), alerts(), press(1)},
       {"KOT #1: not handed out", "KOT #1: busy", "alerts: KOT #1 [0] printer", "KOT #1 LATE: 2 Dal Tadka"},
       "2 Dal Tadka"},
      {"the window reports after its hold ran out: its report changes nothing, the cashier decides",
       {step(order("A", "T4", {{"Dal Tadka", 2}})), step(kot("A")), at_once(1, std::nullopt), window_gone(1, false),
        hold_passes(), late_report(1, false), late_report(1, true), alerts(), press(1)},
       {"alerts: KOT #1 [0] may not have printed", "KOT #1 LATE: 2 Dal Tadka"},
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

}  // namespace
}  // namespace orders
