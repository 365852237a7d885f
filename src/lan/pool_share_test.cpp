#include "lan/pool_share.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lan {
namespace {

// Requests of strangers take a place in their share of the pool in the order
// they asked; one whose connection ended meanwhile is passed over, and a
// place given back goes to the next still waiting, or is free again.
TEST(PoolShare, StrangersTakeTheirPlacesInTurn) {
  auto share = PoolShare::make(2);
  std::map<std::string, std::optional<PoolShare::Place>> places;
  std::map<std::string, PoolShare::Ticket> tickets;
  std::vector<std::string> went;
  const auto ask = [&](const std::string& name) {
    tickets[name] = share->wait("10.0.0.1", [&, name](PoolShare::Place place) {
      went.push_back(name);
      places[name].emplace(std::move(place));
    });
  };
  struct Step {
    const char* what;
    std::string ask;    // a request that asks for a place
    std::string leave;  // one whose connection ends, before or after it got its place
    std::string done;   // one whose work is done: it gives its place back
    std::vector<std::string> want_went;
    std::size_t want_taken;
    std::size_t want_waiting;
  };
  const Step steps[] = {
      {"the first takes a free place", "a", "", "", {"a"}, 1, 0},
      {"so does the second", "b", "", "", {"a", "b"}, 2, 0},
      {"the third waits", "c", "", "", {"a", "b"}, 2, 1},
      {"and the fourth behind it", "d", "", "", {"a", "b"}, 2, 2},
      {"the fifth too", "e", "", "", {"a", "b"}, 2, 3},
      {"the fourth's connection ends", "", "d", "", {"a", "b"}, 2, 2},
      {"a place given back goes to the third", "", "", "a", {"a", "b", "c"}, 2, 1},
      {"the next passes the fourth", "", "", "b", {"a", "b", "c", "e"}, 2, 0},
      {"a place given back with nobody waiting is free", "", "", "c", {"a", "b", "c", "e"}, 1, 0},
      {"and is taken at once", "f", "", "", {"a", "b", "c", "e", "f"}, 2, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (!step.ask.empty()) ask(step.ask);
    if (!step.leave.empty()) tickets.erase(step.leave);
    if (!step.done.empty()) places[step.done].reset();
    EXPECT_EQ(went, step.want_went);
    EXPECT_EQ(share->taken(), step.want_taken);
    EXPECT_EQ(share->waiting(), step.want_waiting);
  }
}

// A place given back goes to the next still waiting past any number that
// left the line before their turn.
TEST(PoolShare, APlaceGoesPastManyThatLeftTheLine) {
  auto share = PoolShare::make(1);
  std::optional<PoolShare::Place> held;
  auto first = share->wait("10.0.0.1", [&](PoolShare::Place place) { held.emplace(std::move(place)); });
  int went = 0;
  for (int i = 0; i < 100000; ++i) share->wait(i % 3 ? "10.0.0.2" : "10.0.0.3", [&](PoolShare::Place) { ++went; });
  auto last = share->wait("10.0.0.2", [&](PoolShare::Place) { ++went; });
  EXPECT_EQ(share->waiting(), 1u);
  held.reset();
  EXPECT_EQ(went, 1);
  EXPECT_EQ(share->taken(), 0u);
}

// The places go round the addresses that wait, the oldest request of each
// first: a device that keeps many requests waiting holds up another's one no
// longer than one request of its own.
TEST(PoolShare, ThePlacesGoRoundTheAddressesThatWait) {
  auto share = PoolShare::make(1);
  std::vector<std::string> went;
  std::vector<PoolShare::Ticket> tickets;
  std::optional<PoolShare::Place> held;
  const auto ask = [&](const std::string& address, const std::string& name) {
    tickets.push_back(share->wait(address, [&, name](PoolShare::Place place) {
      went.push_back(name);
      held.emplace(std::move(place));
    }));
  };
  for (int i = 1; i <= 6; ++i) ask("flood", "flood " + std::to_string(i));
  ask("other flood", "other 1");
  ask("other flood", "other 2");
  ask("phone", "phone");
  while (went.size() < 9) {
    // The place given back goes to the next in turn, who holds it in `held`.
    PoolShare::Place done = std::move(*held);
  }
  EXPECT_EQ(went, (std::vector<std::string>{"flood 1", "flood 2", "other 1", "phone", "flood 3", "other 2", "flood 4",
                                            "flood 5", "flood 6"}));
}

// One holder takes no more than its part of the places, however many
// requests it sends and however many places are free: another holder's
// request takes a free place at once, and the first holder's next waits for
// one of its own to come back.
TEST(PoolShare, OneHolderTakesNoMorePlacesThanItsPart) {
  auto share = PoolShare::make(4, 2);
  std::map<std::string, std::optional<PoolShare::Place>> places;
  std::vector<PoolShare::Ticket> tickets;
  std::vector<std::string> went;
  const auto ask = [&](const std::string& holder, const std::string& name) {
    tickets.push_back(share->wait(holder, [&, name](PoolShare::Place place) {
      went.push_back(name);
      places[name].emplace(std::move(place));
    }));
  };
  struct Step {
    const char* what;
    std::string holder;  // asks for a place for `ask`
    std::string ask;
    std::string done;  // whose work is done: it gives its place back
    std::vector<std::string> want_went;
    std::size_t want_taken;
    std::size_t want_waiting;
  };
  const Step steps[] = {
      {"a waiter's first request takes a free place", "waiter", "w1", "", {"w1"}, 1, 0},
      {"so does his second", "waiter", "w2", "", {"w1", "w2"}, 2, 0},
      {"his third waits, with two places free", "waiter", "w3", "", {"w1", "w2"}, 2, 1},
      {"and his fourth", "waiter", "w4", "", {"w1", "w2"}, 2, 2},
      {"another waiter's phone takes a free place at once", "phone", "p1", "", {"w1", "w2", "p1"}, 3, 2},
      {"the phone's place comes back free: the waiter has his part", "", "", "p1", {"w1", "w2", "p1"}, 2, 2},
      {"one of his own comes back: his next takes it", "", "", "w1", {"w1", "w2", "p1", "w3"}, 2, 1},
      {"the kitchen display takes another free place", "kitchen", "k1", "", {"w1", "w2", "p1", "w3", "k1"}, 3, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (!step.ask.empty()) ask(step.holder, step.ask);
    if (!step.done.empty()) places[step.done].reset();
    EXPECT_EQ(went, step.want_went);
    EXPECT_EQ(share->taken(), step.want_taken);
    EXPECT_EQ(share->waiting(), step.want_waiting);
  }
}

}  // namespace
}  // namespace lan
