#pragma once
// How many connections the restaurant-network service keeps, and how many
// bytes of request bodies it holds. Each connection holds an open file of the
// program, and the database, its backups and the counter need theirs: so the
// service keeps a fixed number at most, from all addresses together and from
// any one address. When a new connection needs room, the one that has waited
// longest for a request without ever carrying a right PIN is closed for it; a
// phone that signed in keeps its connection, and a request under way is never
// cut off. The bodies being read and answered share one budget, of all
// addresses and of each, so that however many phones send at once the
// program holds a few megabytes of them at most.

#include <boost/asio/ip/address.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace lan {

// Never more connections than this, whatever the system allows: a busy
// restaurant has a few dozen phones and screens, each with a handful.
inline constexpr std::size_t kMostConnections = 2048;
inline constexpr std::size_t kMostConnectionsPerAddress = 64;

// The bytes of request bodies held at once: a phone's order is a few
// kilobytes, so this is room for thousands of them, and an address may take
// a few bodies at the largest size the service reads.
inline constexpr std::size_t kBodyBytesInTotal = 16 * 1024 * 1024;
inline constexpr std::size_t kBodyBytesPerAddress = 4 * 1024 * 1024;

struct ConnectionLimits {
  std::size_t total = 0;
  std::size_t per_address = 0;
  std::size_t body_bytes = kBodyBytesInTotal;
  std::size_t body_bytes_per_address = kBodyBytesPerAddress;
};

// The limits for a program that may hold `open_files` files open: the
// network takes half of them at most, so that the other half stays for the
// database, its journal, backups, the counter's bridge and the window.
ConnectionLimits connection_limits_for(std::uint64_t open_files);

class ConnectionTable : public std::enable_shared_from_this<ConnectionTable> {
  struct Entry;

 public:
  static std::shared_ptr<ConnectionTable> make(ConnectionLimits limits);

  // Bytes of a body in the budget, given back when this goes.
  class BodyRoom {
   public:
    BodyRoom(BodyRoom&& other) noexcept
        : table_(std::move(other.table_)), address_(other.address_), bytes_(std::exchange(other.bytes_, 0)) {}
    BodyRoom& operator=(BodyRoom&&) = delete;
    ~BodyRoom();

   private:
    friend class ConnectionTable;
    BodyRoom(std::shared_ptr<ConnectionTable> table, boost::asio::ip::address address, std::size_t bytes)
        : table_(std::move(table)), address_(std::move(address)), bytes_(bytes) {}
    std::shared_ptr<ConnectionTable> table_;
    boost::asio::ip::address address_;
    std::size_t bytes_;
  };

  // One connection's place in the table, from its admission until it ends.
  // Its calls come from the connection's own strand.
  class Place {
   public:
    Place(Place&& other) noexcept = default;
    Place& operator=(Place&&) = delete;
    ~Place();
    // Waiting for the client's next request: the connection may be closed
    // to make room, unless it signed in.
    void idle();
    // The connection takes a request that has come in: from now until it is
    // answered, the connection is not closed to make room. False when its
    // room was given away before: the request must then be left untaken,
    // as if it had come a moment after the close.
    [[nodiscard]] bool busy();
    // It carried a right PIN: never closed to make room.
    void signed_in();
    // Room for a body of `bytes` in the budget of all addresses and of this
    // one; nothing while they have no room left. Held until the request has
    // been answered.
    std::optional<BodyRoom> hold_body(std::size_t bytes);

   private:
    friend class ConnectionTable;
    Place(std::shared_ptr<ConnectionTable> table, std::shared_ptr<Entry> entry)
        : table_(std::move(table)), entry_(std::move(entry)) {}
    std::shared_ptr<ConnectionTable> table_;
    std::shared_ptr<Entry> entry_;
  };

  // Room for a new connection from `address`, made by closing the
  // longest-idle connection that has not signed in (of that address when it
  // has its fill); `close` closes this one when its turn to make room comes.
  // Nothing when no connection can give way: the new one is then closed.
  std::optional<Place> admit(const boost::asio::ip::address& address, std::function<void()> close);

  // The connections kept now.
  std::size_t open();

 private:
  explicit ConnectionTable(ConnectionLimits limits) : limits_(limits) {}

  struct Entry {
    boost::asio::ip::address address;
    std::function<void()> close;
    bool counted = true;  // false once closed to make room
    bool signed_in = false;
    bool idle = false;
    std::list<Entry*>::iterator in_all;
    std::list<Entry*>::iterator in_address;
  };
  struct Address {
    std::size_t open = 0;
    std::size_t body_bytes = 0;
    std::list<Entry*> idle;  // longest idle first
  };

  void make_idle(Entry& entry);
  void make_busy(Entry& entry);
  void leave(Entry& entry);
  void uncount(Entry& entry);
  void forget_if_unused(std::map<boost::asio::ip::address, Address>::iterator address);
  void give_back(const boost::asio::ip::address& address, std::size_t bytes);

  const ConnectionLimits limits_;
  std::mutex mutex_;
  std::size_t open_ = 0;
  std::size_t body_bytes_ = 0;
  std::map<boost::asio::ip::address, Address> addresses_;
  std::list<Entry*> idle_;  // every address's, longest idle first
};

}  // namespace lan
