#include "lan/connection_table.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/address.hpp>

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

  first->idle();  // answered; waits for the next one
  auto second = table->admit(make_address("10.0.0.2"), [] {});
  ASSERT_TRUE(second);
  EXPECT_EQ(closed_first, 1);
  EXPECT_FALSE(first->busy());  // its next request came too late
  EXPECT_EQ(table->open(), 1u);
  EXPECT_TRUE(second->busy());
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

  auto first = a1->hold_body(500);
  ASSERT_TRUE(first);
  EXPECT_FALSE(a2->hold_body(200));  // its address's 600 would be passed
  auto second = b->hold_body(450);
  ASSERT_TRUE(second);
  EXPECT_FALSE(c->hold_body(100));  // all addresses' 1000 would be passed
  EXPECT_TRUE(c->hold_body(50));

  first.reset();  // answered
  EXPECT_TRUE(a2->hold_body(550));
  // A body outlives the connection that sent it when the client goes first.
  auto kept = c->hold_body(500);
  ASSERT_TRUE(kept);
  c.reset();
  EXPECT_FALSE(b->hold_body(100));
  kept.reset();
  EXPECT_TRUE(b->hold_body(100));
}

}  // namespace
}  // namespace lan
