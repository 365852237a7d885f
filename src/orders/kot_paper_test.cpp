// Slips that reach paper late, from the alerts or a counter window, read
// with those that printed at once: the kitchen's paper, make lines adding and
// CANCEL lines taking off, adds up to what the bills want, whatever failed or
// waited and in whatever order the slips come out.

#include "orders/kot_paper.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "orders/kot_test_support.h"
#include "orders/phone_kots.h"
#include "orders/unprinted.h"

namespace orders {
namespace {

using testing::Evening;

class KotPaper : public testing::KotDb {};

TEST_F(KotPaper, LateSlipsAddUpWithThoseOnPaper) {
  using namespace testing::evening;
  using Mark = std::function<base::Status(db::Connection&, Evening&)>;
  // The KOT numbered `no` did not reach paper: to the alerts, or waiting for a window.
  const auto failed = [](std::int64_t no) -> Mark {
    return [no](db::Connection& conn, Evening& evening) -> base::Status {
      TRY(keep_unprinted(conn, {.kot = true, .id = TRY(evening.kot_id(no))}, {}));
      return {};
    };
  };
  const auto waits = [](std::int64_t no) -> Mark {
    return [no](db::Connection& conn, Evening& evening) -> base::Status {
      return db::execute(conn, "INSERT INTO phone_kot_prints (kot_id) VALUES (?1)", TRY(evening.kot_id(no)));
    };
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<Mark> marks;            // after the steps: which KOTs did not print
    std::vector<std::int64_t> presses;  // printed late, in turn; 0: a window claims what waits
    std::vector<std::string> slips;     // what each printed
    std::string wanted;                 // what the bills want, and the paper adds up to
  };
  const Case cases[] = {
      {"Gulab Jamun x3 fails, its take-back (-1) fails; the take-back pressed first",
       {order("A", "T3", {{"Gulab Jamun", 3}}), kot("A"), set("A", "Gulab Jamun", 2), kot("A")},
       {failed(1), failed(2)},
       {2, 1},
       {"KOT #2: nothing, printed_with_change [1]", "KOT #1 REPRINT: 2 Gulab Jamun"},
       "2 Gulab Jamun"},
      {"the same, the KOT pressed first",
       {order("A", "T3", {{"Gulab Jamun", 3}}), kot("A"), set("A", "Gulab Jamun", 2), kot("A")},
       {failed(1), failed(2)},
       {1, 2},
       {"KOT #1 REPRINT: 2 Gulab Jamun", "KOT #2: nothing, printed_with_change [1]"},
       "2 Gulab Jamun"},
      {"the KOT fails, its take-back prints at once",
       {order("A", "T3", {{"Gulab Jamun", 3}}), kot("A"), set("A", "Gulab Jamun", 2), kot("A")},
       {failed(1)},
       {1},
       {"KOT #1 REPRINT: 3 Gulab Jamun (1 already taken back on KOT #2)"},
       "2 Gulab Jamun"},
      {"the KOT prints, its take-back fails",
       {order("A", "T3", {{"Gulab Jamun", 3}}), kot("A"), set("A", "Gulab Jamun", 2), kot("A")},
       {failed(2)},
       {2},
       {"KOT #2 REPRINT: -1 Gulab Jamun"},
       "2 Gulab Jamun"},
      {"2 Veg Crispy and 2 Paneer Tikka fail; a Veg Crispy split off; the first bill cancelled, its slip fails",
       {order("A", "T5", {{"Veg Crispy", 2}, {"Paneer Tikka", 2}}), kot("A"), split("A", "B", {{"Veg Crispy", 1}}),
        cancel("A")},
       {failed(1), failed(2)},
       {1, 2},
       {"KOT #1 REPRINT: 1 Veg Crispy", "KOT #2: nothing, printed_with_change [1]"},
       "1 Veg Crispy"},
      {"the same, the cancel's slip pressed first",
       {order("A", "T5", {{"Veg Crispy", 2}, {"Paneer Tikka", 2}}), kot("A"), split("A", "B", {{"Veg Crispy", 1}}),
        cancel("A")},
       {failed(1), failed(2)},
       {2, 1},
       {"KOT #2: nothing, printed_with_change [1]", "KOT #1 REPRINT: 1 Veg Crispy"},
       "1 Veg Crispy"},
      {"a waiter's KOT of 2 Paneer Tikka waits; the cashier takes one back, printed at once; a window prints",
       {order("A", "N4", {{"Paneer Tikka", 2}}), kot("A"), set("A", "Paneer Tikka", 1), kot("A")},
       {waits(1)},
       {0},
       {"KOT #1: 2 Paneer Tikka (1 already taken back on KOT #2)"},
       "1 Paneer Tikka"},
      {"a take-back the kitchen cleared on its screen still prints: the paper had the dish",
       {order("A", "T3", {{"Gulab Jamun", 3}}), kot("A"), set("A", "Gulab Jamun", 2), kot("A"), status(2, "served")},
       {failed(2)},
       {2},
       {"KOT #2 REPRINT: -1 Gulab Jamun"},
       "2 Gulab Jamun"},
  };
  // A receipt printer: a waiter's ticket waits for a window.
  exec(
      "INSERT INTO settings (key, value) VALUES ('print_kot', '1'), ('printer_type', 'lan'), "
      "('printer_host', '10.0.0.5') ON CONFLICT (key) DO UPDATE SET value = excluded.value");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exec(
        "DELETE FROM unprinted_jobs; DELETE FROM phone_kot_prints; DELETE FROM kot_takebacks; DELETE FROM "
        "kot_holdings; DELETE FROM kot_items; DELETE FROM kots; DELETE FROM order_items; DELETE FROM orders");
    auto locked = state().lock();
    Evening evening(locked.db());
    for (const auto& step : c.steps) ASSERT_TRUE(step(evening));
    for (const auto& mark : c.marks) ASSERT_TRUE(mark(locked.db(), evening));

    // Paper: what printed at once, as sent, then each slip printed late.
    std::map<std::string, std::int64_t> paper;
    std::set<std::int64_t> late;
    for (auto stmt = locked->prepare("SELECT kot_id FROM unprinted_jobs UNION SELECT kot_id FROM phone_kot_prints");
         stmt && stmt->step().value();) {
      late.insert(stmt->get_int64(0).value());
    }
    for (auto stmt = locked->prepare("SELECT kot_id, name, qty FROM kot_items ORDER BY id");
         stmt && stmt->step().value();) {
      if (!late.contains(stmt->get_int64(0).value())) paper[stmt->get_text(1).value()] += stmt->get_int64(2).value();
    }
    std::vector<std::string> slips;
    const auto printed = [&](const std::string& head, const std::vector<KotItem>& items) {
      std::vector<std::string> lines;
      for (const auto& item : items) {
        paper[item.name] += item.qty;
        lines.push_back(fmt::format("{} {}{}", item.qty, item.name, item.note.empty() ? "" : " (" + item.note + ")"));
      }
      slips.push_back(fmt::format("{}: {}", head, fmt::join(lines, ", ")));
    };
    for (const std::int64_t no : c.presses) {
      if (no == 0) {
        auto claim = claim_phone_kot(locked.db());
        ASSERT_TRUE(claim && claim->kot);
        printed(fmt::format("KOT #{}", claim->kot->kot.kot_no), claim->kot->kot.items);
        ASSERT_TRUE(release_phone_kot(locked.db(), claim->kot->kot.id, std::nullopt));
        continue;
      }
      const UnprintedKey key{.kot = true, .id = evening.kot_id(no).value()};
      auto claimed = claim_unprinted(locked.db(), key);
      ASSERT_TRUE(claimed && *claimed);
      const auto answer = nlohmann::json::parse((**claimed).text);
      if (answer.contains("unwanted")) {
        slips.push_back(fmt::format("KOT #{}: nothing, {}{}", no, answer["unwanted"].get<std::string>(),
                                    answer.contains("changed") ? " " + answer["changed"].dump() : ""));
        continue;
      }
      std::vector<KotItem> items;
      for (const auto& item : answer["kot"]["items"]) items.push_back({item["name"], item["qty"], item["note"], {}});
      printed(fmt::format("KOT #{} REPRINT", no), items);
      ASSERT_TRUE(drop_unprinted(locked.db(), key));
    }
    EXPECT_EQ(slips, c.slips);
    std::vector<std::string> sum;
    for (const auto& [dish, qty] : paper) {
      if (qty != 0) sum.push_back(fmt::format("{} {}", qty, dish));
    }
    EXPECT_EQ(fmt::format("{}", fmt::join(sum, ", ")), c.wanted);
  }
}

}  // namespace
}  // namespace orders
