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
#include <string>
#include <vector>

#include "core/migrate.h"
#include "migrated_db.h"
#include "orders/kot_print.h"
#include "orders/kot_test_support.h"
#include "orders/phone_kots.h"
#include "orders/unprinted.h"

namespace orders {
namespace {

using testing::Evening;

class KotPaper : public testing::KotDb {};

// The counter and the kitchen's paper over one evening.
struct Desk {
  db::Connection& conn;
  Evening& evening;
  std::map<std::string, std::int64_t> paper;                                   // what the slips add up to, by dish
  std::vector<std::string> slips;                                              // what each route printed or said
  std::map<std::int64_t, std::pair<std::int64_t, nlohmann::json>> on_the_way;  // claimed at once, not yet reported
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

Act step(testing::evening::Step s) {
  return [s = std::move(s)](Desk& desk) { return s(desk.evening); };
}

// KOT #no is taken to print at once, as "KOT + Print" does; `printer` says
// whether the printer takes it (true), fails (false), or the report never
// comes yet (nullopt: on its way).
Act at_once(std::int64_t no, std::optional<bool> printer = true) {
  return [no, printer](Desk& desk) -> base::Status {
    const std::int64_t id = TRY(desk.evening.kot_id(no));
    const auto answer = nlohmann::json::parse(TRY(claim_kot_print(desk.conn, id, PrintWhen::Asked)).text);
    if (answer.contains("unwanted")) {
      desk.slips.push_back(nothing_text(answer));
      return {};
    }
    if (!printer) {
      desk.on_the_way[no] = {id, answer["kot"]};
      return {};
    }
    if (*printer) on_paper(desk, fmt::format("KOT #{}", no), answer["kot"]);
    const std::vector<std::int64_t> none;
    TRY(report_kot_print(desk.conn, id, *printer ? std::nullopt : std::optional<std::span<const std::int64_t>>(none)));
    return {};
  };
}

// The report of a print left on its way comes: it printed or it failed.
Act reported(std::int64_t no, bool printed) {
  return [no, printed](Desk& desk) -> base::Status {
    const auto& [id, kot] = desk.on_the_way.at(no);
    if (printed) on_paper(desk, fmt::format("KOT #{}", no), kot);
    const std::vector<std::int64_t> none;
    TRY(report_kot_print(desk.conn, id, printed ? std::nullopt : std::optional<std::span<const std::int64_t>>(none)));
    return {};
  };
}

// A waiter's KOT waits for a counter window.
Act waits(std::int64_t no) {
  return [no](Desk& desk) -> base::Status {
    return db::execute(desk.conn, "INSERT INTO phone_kot_prints (kot_id) VALUES (?1)", TRY(desk.evening.kot_id(no)));
  };
}

// Print pressed on KOT #no in the alerts.
Act press(std::int64_t no) {
  return [no](Desk& desk) -> base::Status {
    const UnprintedKey key{.kot = true, .id = TRY(desk.evening.kot_id(no))};
    auto claimed = TRY(claim_unprinted(desk.conn, key));
    if (!claimed) return base::fail(fmt::format("KOT #{} is not in the alerts", no));
    const auto answer = nlohmann::json::parse(claimed->text);
    if (answer.contains("unwanted")) {
      desk.slips.push_back(nothing_text(answer));
      return {};
    }
    on_paper(desk, fmt::format("KOT #{} LATE", no), answer["kot"]);
    TRY(drop_unprinted(desk.conn, key, true));
    return {};
  };
}

// A counter window claims what waits and prints it.
Act window() {
  return [](Desk& desk) -> base::Status {
    const PhoneKotClaim claim = TRY(claim_phone_kot(desk.conn));
    if (!claim.kot) {
      desk.slips.push_back("window: nothing");
      return {};
    }
    on_paper(desk, fmt::format("KOT #{}", claim.kot->kot.kot_no),
             nlohmann::json::parse(kot_json(claim.kot->kot).dump()));
    TRY(release_phone_kot(desk.conn, claim.kot->kot.id, std::nullopt));
    return {};
  };
}

// The Orders screen's "KOT #no".
Act reprint(std::int64_t no) {
  return [no](Desk& desk) -> base::Status {
    const std::int64_t id = TRY(desk.evening.kot_id(no));
    const auto answer = nlohmann::json::parse(TRY(reprint_kot(desk.conn, id)).text);
    const std::string kind = answer["kind"];
    if (kind == "paper") {
      // A copy of paper the kitchen has: it counts once.
      desk.slips.push_back(fmt::format("KOT #{} REPRINT: {}", no, items_text(answer["kot"]["items"])));
    } else if (kind == "alerts") {
      return press(no)(desk);
    } else if (kind == "claimed") {
      on_paper(desk, fmt::format("KOT #{} LATE", no), answer["kot"]);
      TRY(report_kot_print(desk.conn, id, std::nullopt));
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

// The file as a release before this one left it (migrated_db.h), and the
// program started again on it.
Act as_left_by(void (*release)(db::Connection&)) {
  return [release](Desk& desk) -> base::Status {
    release(desk.conn);
    return {};
  };
}
Act restart() {
  return [](Desk& desk) { return core::migrate_db(desk.conn); };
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

TEST_F(KotPaper, EverySlipAddsUpWithThoseOnPaperByEveryRoute) {
  using namespace testing::evening;
  struct Case {
    const char* what;
    std::vector<Act> acts;
    std::vector<std::string> slips;  // what each route printed or said, in turn
    std::string wanted;              // what the bills want, and the paper adds up to
  };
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
  // A receipt printer: a waiter's ticket waits for a window.
  exec(
      "INSERT INTO settings (key, value) VALUES ('print_kot', '1'), ('printer_type', 'lan'), "
      "('printer_host', '10.0.0.5') ON CONFLICT (key) DO UPDATE SET value = excluded.value");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exec(
        "DELETE FROM unprinted_jobs; DELETE FROM phone_kot_prints; DELETE FROM kot_paper; DELETE FROM kot_takebacks; "
        "DELETE FROM kot_holdings; DELETE FROM kot_items; DELETE FROM kots; DELETE FROM order_items; "
        "DELETE FROM orders");
    auto locked = state().lock();
    Evening evening(locked.db());
    Desk desk{locked.db(), evening, {}, {}, {}};
    for (const auto& act : c.acts) {
      const auto done = act(desk);
      ASSERT_TRUE(done) << done.error().text;
    }
    EXPECT_EQ(desk.slips, c.slips);
    // What the record says reached paper is what the slips put there.
    std::map<std::string, std::int64_t> recorded;
    for (auto stmt = locked->prepare("SELECT ki.name, p.qty FROM kot_paper p JOIN kot_items ki ON ki.id = "
                                     "p.kot_item_id WHERE p.qty IS NOT NULL");
         stmt && stmt->step().value();) {
      recorded[stmt->get_text(0).value()] += stmt->get_int64(1).value();
    }
    for (const auto& [dish, qty] : desk.paper) EXPECT_EQ(recorded[dish], qty) << dish;
    std::vector<std::string> sum;
    for (const auto& [dish, qty] : recorded) {
      if (qty != 0) sum.push_back(fmt::format("{} {}", qty, dish));
    }
    EXPECT_EQ(fmt::format("{}", fmt::join(sum, ", ")), c.wanted);
  }
}

}  // namespace
}  // namespace orders
