#include "lan/connection_table.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <boost/asio/ip/address.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lan {
namespace {

using boost::asio::ip::make_address;

// A connection idle between two requests is closed to make room while its
// next request comes in. Whichever comes first on its strand decides: taken
// first, the request keeps the connection until it is answered; once the
// room is given away, the request is left untaken, so nothing of it is done
// (no order saved without its answer).
TEST(ConnectionTable, ARequestTakenKeepsItsConnectionAndOneNotTakenIsLeft) {
  auto table = ConnectionTable::make({.total = 1, .per_address = 1});
  int closed_first = 0;
  auto first = table->admit(make_address("10.0.0.1"), [&] { ++closed_first; });
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->busy());  // its request came first
  EXPECT_FALSE(table->admit(make_address("10.0.0.2"), [] {}));
  EXPECT_EQ(closed_first, 0);

  first->may_give_way();  // answered; waits for the next one
  auto second = table->admit(make_address("10.0.0.2"), [] {});
  ASSERT_TRUE(second);
  EXPECT_EQ(closed_first, 1);
  EXPECT_FALSE(first->busy());  // its next request came too late
  EXPECT_EQ(table->open(), 1u);
  EXPECT_TRUE(second->busy());
}

// A connection whose answer is being written waits on its client, who may
// never take it: it gives way to a new connection as one waiting for a
// request does. One whose request is being worked on does not.
TEST(ConnectionTable, AConnectionWritingItsAnswerGivesWayAndOneAtWorkDoesNot) {
  auto table = ConnectionTable::make({.total = 2, .per_address = 2});
  int closed_writer = 0;
  auto writer = table->admit(make_address("10.0.0.1"), [&] { ++closed_writer; });
  auto worker = table->admit(make_address("10.0.0.2"), [] {});
  ASSERT_TRUE(writer && worker);
  ASSERT_TRUE(writer->busy());
  ASSERT_TRUE(worker->busy());
  EXPECT_FALSE(table->admit(make_address("10.0.0.3"), [] {}));

  writer->may_give_way();  // writing its answer
  auto phone = table->admit(make_address("10.0.0.3"), [] {});
  ASSERT_TRUE(phone);
  EXPECT_EQ(closed_writer, 1);
  EXPECT_FALSE(writer->busy());  // its next request is left untaken
  EXPECT_EQ(table->open(), 2u);
}

// A phone's address holds its signed-in connections and the new one it has
// just opened, which has not yet carried its key: on a full table, the
// strangers' addresses that hold more connections that have not signed in
// give way first, however few they hold in all. A new address's second
// connection takes no place from an address that holds only one more, nor
// any of the phone's that signed in.
TEST(ConnectionTable, AnAddressIsWeighedByItsConnectionsThatHaveNotSignedIn) {
  auto table = ConnectionTable::make({.total = 8, .per_address = 8});
  std::map<std::string, int> closed;
  std::vector<ConnectionTable::Place> places;
  const auto open = [&](std::string name, const char* address) -> ConnectionTable::Place* {
    auto place = table->admit(make_address(address), [&closed, name] { ++closed[name]; });
    if (!place) return nullptr;
    places.push_back(std::move(*place));
    return &places.back();
  };
  places.reserve(16);
  // The phone signed in on three connections with its key, and opens a fourth.
  for (const char* name : {"phone 1", "phone 2", "phone 3"}) {
    auto* place = open(name, "10.0.0.2");
    ASSERT_TRUE(place);
    ASSERT_TRUE(place->busy());
    place->signed_in(7);
    place->may_give_way();
  }
  ASSERT_TRUE(open("phone 4", "10.0.0.2"));
  // Guests at two addresses, two connections each, all waiting.
  for (const char* name : {"guest a1", "guest a2"}) ASSERT_TRUE(open(name, "10.0.5.1"));
  for (const char* name : {"guest b1", "guest b2"}) ASSERT_TRUE(open(name, "10.0.5.2"));
  ASSERT_EQ(table->open(), 8u);

  ASSERT_TRUE(open("guest c1", "10.0.5.3"));
  EXPECT_FALSE(open("guest c2", "10.0.5.3"));
  EXPECT_EQ(closed, (std::map<std::string, int>{{"guest a1", 1}}));
}

// A key given up at the counter takes the phone's place from its
// connections at once: waiting on their clients, they are closed (the
// table's sign-out), and one busy with a request gives way as a stranger's
// does once its connection signs it out before its next. On a full table a
// new device's first connection takes a stranger's place before any phone's;
// with the key kept, the waiter who holds the most gives way.
TEST(ConnectionTable, ConnectionsOfAKeyGivenUpGiveWayAsAStrangersDo) {
  struct Case {
    const char* what;
    bool given_up;
    bool busy_when_given_up;  // its request was being worked on at the time
    const char* gives_way;
  };
  const Case cases[] = {
      {"its key kept", false, false, "other waiter 1"},
      {"given up while waiting on its client", true, false, "given up"},
      {"given up while busy with a request", true, true, "given up"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto table = ConnectionTable::make({.total = 3, .per_address = 3});
    std::map<std::string, int> closed;
    std::vector<ConnectionTable::Place> places;
    places.reserve(4);
    const auto open = [&](std::string name, const char* address, std::optional<std::int64_t> staff) {
      auto place = table->admit(make_address(address), [&closed, name] { ++closed[name]; });
      if (!place) return false;
      EXPECT_TRUE(place->busy());
      if (staff) place->signed_in(*staff);
      places.push_back(std::move(*place));
      return true;
    };
    ASSERT_TRUE(open("given up", "10.0.0.2", 7));
    ASSERT_TRUE(open("other waiter 1", "10.0.0.3", 8));
    ASSERT_TRUE(open("other waiter 2", "10.0.0.3", 8));
    if (!c.busy_when_given_up) places[0].may_give_way();
    places[1].may_give_way();
    places[2].may_give_way();

    if (c.given_up) table->sign_out({7});
    EXPECT_EQ(table->open(), c.given_up && !c.busy_when_given_up ? 2u : 3u);
    if (c.busy_when_given_up) {
      places[0].signed_out();  // its connection, before its next request
      places[0].may_give_way();
    }
    ASSERT_TRUE(open("new phone", "10.0.0.9", std::nullopt));
    EXPECT_EQ(closed, (std::map<std::string, int>{{c.gives_way, 1}}));
  }
}

// A full table takes room from the address that holds the most connections,
// not from the one that has waited longest: a device's many give way before
// a phone's few. A place passes only to an address that holds at least two
// fewer: between holders of as many it would only change whose connection
// is open, at the cost of one read and answered.
TEST(ConnectionTable, TheAddressHoldingTheMostGivesWayWhenTheTableIsFull) {
  auto table = ConnectionTable::make({.total = 6, .per_address = 4});
  std::map<std::string, int> closed;
  std::vector<ConnectionTable::Place> places;
  const auto open = [&](std::string name, const char* address) {
    auto place = table->admit(make_address(address), [&closed, name] { ++closed[name]; });
    if (place) places.push_back(std::move(*place));
    return place.has_value();
  };
  // The phone's two came first and have waited longest.
  for (const char* name : {"phone 1", "phone 2"}) ASSERT_TRUE(open(name, "10.0.0.2"));
  for (const char* name : {"device 1", "device 2", "device 3", "device 4"}) ASSERT_TRUE(open(name, "10.0.0.9"));

  ASSERT_TRUE(open("kitchen 1", "10.0.0.3"));
  EXPECT_EQ(closed, (std::map<std::string, int>{{"device 1", 1}}));
  ASSERT_TRUE(open("kitchen 2", "10.0.0.3"));
  EXPECT_EQ(closed, (std::map<std::string, int>{{"device 1", 1}, {"device 2", 1}}));
  // Each holds two now: the third is turned away.
  EXPECT_FALSE(open("kitchen 3", "10.0.0.3"));
  EXPECT_EQ(closed, (std::map<std::string, int>{{"device 1", 1}, {"device 2", 1}}));
  EXPECT_EQ(table->open(), 6u);
}

// While a device's many connections are all at work, its next one is turned
// away rather than take the place of a phone's waiting one; nor does one of
// its own give way to it once it waits: a device that opens connections as
// fast as it can would have each read and answered in turn. An address that
// holds its share is turned away while the table has room.
TEST(ConnectionTable, ADevicesNextConnectionTakesNoPlaceOfAPhonesNorOfItsOwn) {
  auto table = ConnectionTable::make({.total = 4, .per_address = 4});
  int phone_closed = 0;
  auto phone = table->admit(make_address("10.0.0.2"), [&] { ++phone_closed; });
  ASSERT_TRUE(phone);
  std::vector<ConnectionTable::Place> device;
  for (int i = 0; i < 3; ++i) {
    auto place = table->admit(make_address("10.0.0.9"), [] {});
    ASSERT_TRUE(place);
    ASSERT_TRUE(place->busy());
    device.push_back(std::move(*place));
  }
  EXPECT_FALSE(table->admit(make_address("10.0.0.9"), [] {}));
  EXPECT_EQ(phone_closed, 0);

  device[1].may_give_way();  // writing its answer
  EXPECT_FALSE(table->admit(make_address("10.0.0.9"), [] {}));
  EXPECT_EQ(phone_closed, 0);
  EXPECT_TRUE(device[1].busy());

  auto roomy = ConnectionTable::make({.total = 8, .per_address = 2});
  auto first = roomy->admit(make_address("10.0.0.9"), [] {});
  auto second = roomy->admit(make_address("10.0.0.9"), [] {});
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(roomy->has_room_for(make_address("10.0.0.9")));
  EXPECT_FALSE(roomy->admit(make_address("10.0.0.9"), [] {}));
  EXPECT_TRUE(roomy->has_room_for(make_address("10.0.0.2")));
  EXPECT_EQ(roomy->open(), 2u);
}

// Connections that signed in give way only once none that has not can, but
// one staff member's PIN keeps no more than their share of them: beyond it,
// a connection of theirs gives way as if it had not signed in. When only
// signed-in connections are left to give way, the staff member who holds the
// most gives up their longest waiting.
TEST(ConnectionTable, AStaffMembersPinKeepsNoMoreThanTheirShareOfConnections) {
  auto table = ConnectionTable::make({.total = 4, .per_address = 4, .per_staff = 2});
  constexpr std::int64_t kWaiter = 7;
  constexpr std::int64_t kKitchen = 8;
  std::map<std::string, int> closed;
  std::map<std::string, ConnectionTable::Place> places;
  const auto open = [&](const std::string& name, const char* address, std::optional<std::int64_t> staff) {
    auto place = table->admit(make_address(address), [&closed, name] { ++closed[name]; });
    if (!place) return false;
    if (staff) {
      EXPECT_TRUE(place->busy());
      place->signed_in(*staff);
      place->may_give_way();  // waits for its next request
    }
    places.emplace(name, std::move(*place));
    return true;
  };
  ASSERT_TRUE(open("waiter 1", "10.0.0.2", kWaiter));
  ASSERT_TRUE(open("waiter 2", "10.0.0.2", kWaiter));
  ASSERT_TRUE(open("waiter 3", "10.0.0.4", kWaiter));  // past the waiter's share
  ASSERT_TRUE(open("kitchen 1", "10.0.0.3", kKitchen));

  ASSERT_TRUE(open("phone 1", "10.0.0.5", 9));
  EXPECT_EQ(closed, (std::map<std::string, int>{{"waiter 3", 1}}));
  ASSERT_TRUE(open("phone 2", "10.0.0.5", 9));
  EXPECT_EQ(closed, (std::map<std::string, int>{{"waiter 3", 1}, {"waiter 1", 1}}));
  EXPECT_EQ(table->open(), 4u);
}

// A browser opens its page, fonts, icon and first calls at once, before any
// of its connections has carried its key. While strangers hold one
// connection each from more addresses than the table keeps, the address a
// device of a staff member (or one that came by the admission code) used
// last finds room for that many, each in a stranger's place; any other
// address gets its first alone, since each stranger holds no more than one.
TEST(ConnectionTable, AKnownAddressFindsRoomForABrowsersConnectionsAmongStrangers) {
  struct Case {
    const char* what;
    std::function<void(ConnectionTable::Place&)> vouch;  // on an earlier connection from the device's address
    std::size_t kept;
  };
  const Case cases[] = {
      {"a staff member's key or right PIN", [](ConnectionTable::Place& place) { place.signed_in(7); }, 4},
      {"the admission code", [](ConnectionTable::Place& place) { place.came_by_admission("admit:code"); }, 4},
      {"a stranger's request", [](ConnectionTable::Place& place) { place.asked_as_stranger(); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto table = ConnectionTable::make({.total = 8, .per_address = 8, .per_known_address = 3});
    {
      auto earlier = table->admit(make_address("10.0.0.2"), [] {});
      ASSERT_TRUE(earlier && earlier->busy());
      c.vouch(*earlier);
    }
    int strangers_closed = 0;
    std::vector<ConnectionTable::Place> places;
    places.reserve(16);
    for (int i = 0; i < 8; ++i) {
      auto place = table->admit(make_address(fmt::format("10.0.5.{}", i)), [&] { ++strangers_closed; });
      ASSERT_TRUE(place);
      places.push_back(std::move(*place));
    }
    std::size_t kept = 0;
    for (int i = 0; i < 6; ++i) {
      auto place = table->admit(make_address("10.0.0.2"), [] {});
      if (!place) continue;
      ++kept;
      places.push_back(std::move(*place));
    }
    // Past its room of three, a known address's next is weighed as an
    // address's first: all else it holds is kept as a phone's.
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(strangers_closed, static_cast<int>(kept));
    EXPECT_EQ(table->open(), 8u);
  }
}

// The connections a known address's browser opened wait for their first
// requests while strangers keep coming: a stranger's new connection takes
// another stranger's place, and theirs only once no stranger's can give
// way. One of them that carries a stranger's request is a stranger's from
// then on, and gives way as one.
TEST(ConnectionTable, AStrangerTakesNoRoomOfAKnownAddressWhileAStrangerCanGiveWay) {
  auto table = ConnectionTable::make({.total = 4, .per_address = 4});
  {
    auto earlier = table->admit(make_address("10.0.0.2"), [] {});
    ASSERT_TRUE(earlier && earlier->busy());
    earlier->signed_in(7);
  }
  std::map<std::string, int> closed;
  std::map<std::string, ConnectionTable::Place> places;
  const auto open = [&](const std::string& name, const char* address) {
    auto place = table->admit(make_address(address), [&closed, name] { ++closed[name]; });
    if (place) places.emplace(name, std::move(*place));
    return place.has_value();
  };
  ASSERT_TRUE(open("phone 1", "10.0.0.2"));
  ASSERT_TRUE(open("phone 2", "10.0.0.2"));
  ASSERT_TRUE(open("guest a", "10.0.5.1"));
  ASSERT_TRUE(open("guest b", "10.0.5.2"));
  ASSERT_TRUE(open("guest c", "10.0.5.3"));
  ASSERT_TRUE(open("guest d", "10.0.5.4"));
  EXPECT_EQ(closed, (std::map<std::string, int>{{"guest a", 1}, {"guest b", 1}}));

  // A guest's request on the phone's address: its connection is a stranger's.
  ASSERT_TRUE(places.at("phone 2").busy());
  places.at("phone 2").asked_as_stranger();
  places.at("phone 2").may_give_way();
  ASSERT_TRUE(open("guest e", "10.0.5.5"));  // the longest waiting of the strangers
  ASSERT_TRUE(open("guest f", "10.0.5.6"));
  ASSERT_TRUE(open("guest g", "10.0.5.7"));
  EXPECT_EQ(closed, (std::map<std::string, int>{
                        {"guest a", 1}, {"guest b", 1}, {"guest c", 1}, {"guest d", 1}, {"phone 2", 1}}));
  EXPECT_FALSE(closed.contains("phone 1"));
}

// What keeps a known address's connections has its caps: the address's
// room, its staff member's share (with the connections signed in), the
// addresses remembered for a holder and in all, and how long an address is
// remembered. A key given up forgets the addresses its staff member's
// devices made known.
TEST(ConnectionTable, WhatAKnownAddressKeepsHasItsCaps) {
  auto now = std::chrono::steady_clock::now();
  auto table = ConnectionTable::make({.total = 1024, .per_address = 64, .per_staff = 5, .per_known_address = 3},
                                     [&] { return now; });
  const auto sign_in = [&](const std::string& address, std::int64_t staff) {
    auto place = table->admit(make_address(address), [] {});
    ASSERT_TRUE(place && place->busy());
    place->signed_in(staff);
  };
  std::vector<ConnectionTable::Place> held;
  held.reserve(16);
  const auto hold = [&](const std::string& address) {
    auto place = table->admit(make_address(address), [] {});
    ASSERT_TRUE(place);
    held.push_back(std::move(*place));
  };

  // The address's room, then the staff member's share across their
  // addresses, with the connections they signed in on.
  sign_in("10.0.0.2", 7);
  sign_in("10.0.0.3", 7);
  hold("10.0.0.4");
  ASSERT_TRUE(held.back().busy());
  held.back().signed_in(7);
  for (int i = 0; i < 3; ++i) hold("10.0.0.2");
  EXPECT_FALSE(table->known(make_address("10.0.0.2")));
  EXPECT_TRUE(table->known(make_address("10.0.0.3")));
  hold("10.0.0.3");
  EXPECT_FALSE(table->known(make_address("10.0.0.3")));
  held.clear();
  EXPECT_TRUE(table->known(make_address("10.0.0.3")));

  // A holder's addresses past kKnownAddressesPerHolder: the one used longest
  // ago is forgotten.
  for (std::size_t i = 0; i < kKnownAddressesPerHolder; ++i) {
    now += std::chrono::seconds(1);
    sign_in(fmt::format("10.0.1.{}", i), 8);
  }
  EXPECT_TRUE(table->known(make_address("10.0.1.0")));
  sign_in("10.0.1.200", 8);
  EXPECT_FALSE(table->known(make_address("10.0.1.0")));
  EXPECT_TRUE(table->known(make_address("10.0.1.1")));
  EXPECT_TRUE(table->known(make_address("10.0.0.3")));

  // All holders' past kMostKnownAddresses: the oldest of all goes.
  now += std::chrono::seconds(1);
  for (std::size_t i = 0; i < kMostKnownAddresses; ++i) {
    sign_in(fmt::format("10.1.{}.{}", i / 200, i % 200), 100 + static_cast<std::int64_t>(i / 8));
  }
  EXPECT_FALSE(table->known(make_address("10.0.0.2")));
  EXPECT_TRUE(table->known(make_address("10.1.0.0")));

  // Forgotten once unused for kKnownAddressMemory; a key given up forgets
  // its staff member's at once.
  now += kKnownAddressMemory - std::chrono::seconds(1);
  EXPECT_TRUE(table->known(make_address("10.1.1.0")));
  now += std::chrono::seconds(1);
  EXPECT_FALSE(table->known(make_address("10.1.1.0")));
  sign_in("10.2.0.1", 9);
  sign_in("10.2.0.2", 10);
  table->sign_out({9});
  EXPECT_FALSE(table->known(make_address("10.2.0.1")));
  EXPECT_TRUE(table->known(make_address("10.2.0.2")));
}

// The bodies being read share one budget, of all addresses and of each:
// a body that finds no room is turned away, and the room comes back with
// the answer.
TEST(ConnectionTable, BodiesShareOneBudgetOfAllAddressesAndOfEach) {
  auto table = ConnectionTable::make({.total = 8, .per_address = 4, .body_bytes = 1000, .body_bytes_per_address = 600});
  auto a1 = table->admit(make_address("10.0.0.1"), [] {});
  auto a2 = table->admit(make_address("10.0.0.1"), [] {});
  auto b = table->admit(make_address("10.0.0.2"), [] {});
  auto c = table->admit(make_address("10.0.0.3"), [] {});
  ASSERT_TRUE(a1 && a2 && b && c);

  auto first = a1->hold_body(1, 500);
  ASSERT_TRUE(first);
  EXPECT_FALSE(a2->hold_body(2, 200));  // its address's 600 would be passed
  auto second = b->hold_body(3, 450);
  ASSERT_TRUE(second);
  EXPECT_FALSE(c->hold_body(4, 100));  // all addresses' 1000 would be passed
  EXPECT_TRUE(c->hold_body(4, 50));

  first.reset();  // answered
  EXPECT_TRUE(a2->hold_body(2, 550));
  // A body outlives the connection that sent it when the client goes first.
  auto kept = c->hold_body(4, 500);
  ASSERT_TRUE(kept);
  c.reset();
  EXPECT_FALSE(b->hold_body(3, 100));
  kept.reset();
  EXPECT_TRUE(b->hold_body(3, 100));
}

// One staff member's bodies, from however many addresses, take no more than
// their share of the budget: another's still find room.
TEST(ConnectionTable, OneStaffMembersBodiesTakeNoMoreThanTheirShare) {
  auto table = ConnectionTable::make(
      {.total = 8, .per_address = 4, .body_bytes = 1000, .body_bytes_per_address = 600, .body_bytes_per_staff = 500});
  constexpr std::int64_t kWaiter = 7;
  constexpr std::int64_t kOther = 8;
  auto a = table->admit(make_address("10.0.0.1"), [] {});
  auto b = table->admit(make_address("10.0.0.2"), [] {});
  auto c = table->admit(make_address("10.0.0.3"), [] {});
  ASSERT_TRUE(a && b && c);

  auto first = a->hold_body(kWaiter, 300);
  ASSERT_TRUE(first);
  EXPECT_FALSE(b->hold_body(kWaiter, 300));  // the waiter's 500 would be passed
  EXPECT_FALSE(c->hold_body(kWaiter, 201));
  auto others = b->hold_body(kOther, 300);
  EXPECT_TRUE(others);
  first.reset();
  EXPECT_TRUE(c->hold_body(kWaiter, 500));
}

}  // namespace
}  // namespace lan
