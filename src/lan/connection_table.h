#pragma once
// How many connections the restaurant-network service keeps, and how many
// bytes of request bodies it holds. Each connection holds an open file of the
// program, and the database, its backups and the counter need theirs: so the
// service keeps a fixed number at most, from all addresses together, from
// any one address and signed in by any one staff member. A connection gives
// way to a new one while it waits on its client (for the client's next
// request, or for the client to take its answer, since a client that never
// reads its answers must not keep its place) or on its PIN's check; a
// request being worked on is never cut off. A connection signs in when it
// carries a device key the service knows, or a right PIN: from then on it
// counts in its staff member's share, and gives way only once no connection
// of a stranger can. A new connection is judged on its address alone, before
// a byte of it is read, so that refusing it costs next to nothing: an
// address that holds its share is refused; when the table is full, the
// address that holds the most strangers' connections gives up the one that
// has waited longest, and only to an address that holds at least two fewer,
// or none: however many a device without a key opens, from however many
// addresses, a phone or the kitchen display always finds room, and the
// connections it signed in on are not taken from it. A browser opens several
// connections at once, before any of them carries its key: so the address a
// device the counter knows used last is remembered for a while, and the
// connections a browser opens from it are kept as a phone's are, at
// strangers' expense, until their first request tells who they are. The
// bodies being read and answered share one budget, of all addresses, of each
// and of each staff member, so that however many phones send at once the
// program holds a few megabytes of them at most, and no one waiter's PIN can
// take the room of the others.

#include <boost/asio/ip/address.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace lan {

// Never more connections than this, whatever the system allows: a busy
// restaurant has a few dozen phones and screens, each with a handful.
inline constexpr std::size_t kMostConnections = 2048;
inline constexpr std::size_t kMostConnectionsPerAddress = 64;
// One staff member signs in on a phone or two, or on the kitchen's few
// screens, each with a handful.
inline constexpr std::size_t kMostConnectionsPerStaff = 64;

// The connections from an address the counter knows that are kept as a
// phone's before any of them has signed in: a browser opens about six to a
// page at once. A staff member's known addresses keep such connections only
// while the member holds fewer than their share of connections, these and
// those signed in together; the admission code's, no more than a share.
inline constexpr std::size_t kKnownAddressRoom = 8;
// An address is known this long after a device the counter knows last used
// it: a phone keeps its address for hours, and a waiter's phone may sleep
// through a quiet hour; one whose address was forgotten signs in on its
// first connection and is known again.
inline constexpr std::chrono::hours kKnownAddressMemory{1};
// The addresses remembered for one holder, as many as a staff member keeps
// keys, and in all, far more than a restaurant's staff and screens use.
inline constexpr std::size_t kKnownAddressesPerHolder = 16;
inline constexpr std::size_t kMostKnownAddresses = 512;

// The bytes of request bodies held at once: a phone's order is a few
// kilobytes, so this is room for thousands of them, and an address or a
// staff member may take a few bodies at the largest size the service reads.
inline constexpr std::size_t kBodyBytesInTotal = 16 * 1024 * 1024;
inline constexpr std::size_t kBodyBytesPerAddress = 4 * 1024 * 1024;
inline constexpr std::size_t kBodyBytesPerStaff = 4 * 1024 * 1024;

struct ConnectionLimits {
  std::size_t total = 0;
  std::size_t per_address = 0;
  // Connections signed in by one staff member that are kept before any
  // that has not signed in; more of theirs are kept as if unsigned.
  std::size_t per_staff = kMostConnectionsPerStaff;
  // Connections of an address the counter knows kept before they sign in.
  std::size_t per_known_address = kKnownAddressRoom;
  std::size_t body_bytes = kBodyBytesInTotal;
  std::size_t body_bytes_per_address = kBodyBytesPerAddress;
  std::size_t body_bytes_per_staff = kBodyBytesPerStaff;
};

// The limits for a program that may hold `open_files` files open: the
// network takes half of them at most, so that the other half stays for the
// database, its journal, backups, the counter's bridge and the window.
ConnectionLimits connection_limits_for(std::uint64_t open_files);

class ConnectionTable : public std::enable_shared_from_this<ConnectionTable> {
  struct Entry;

 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static std::shared_ptr<ConnectionTable> make(
      ConnectionLimits limits, Clock clock = [] { return std::chrono::steady_clock::now(); });

  // Bytes of a body in the budget, given back when this goes.
  class BodyRoom {
   public:
    BodyRoom(BodyRoom&& other) noexcept
        : table_(std::move(other.table_)),
          address_(other.address_),
          staff_(other.staff_),
          bytes_(std::exchange(other.bytes_, 0)) {}
    BodyRoom& operator=(BodyRoom&&) = delete;
    ~BodyRoom();

   private:
    friend class ConnectionTable;
    BodyRoom(std::shared_ptr<ConnectionTable> table, boost::asio::ip::address address, std::int64_t staff,
             std::size_t bytes)
        : table_(std::move(table)), address_(std::move(address)), staff_(staff), bytes_(bytes) {}
    std::shared_ptr<ConnectionTable> table_;
    boost::asio::ip::address address_;
    std::int64_t staff_;
    std::size_t bytes_;
  };

  // One connection's place in the table, from its admission until it ends.
  // Its calls come from the connection's own strand.
  class Place {
   public:
    Place(Place&& other) noexcept = default;
    Place& operator=(Place&&) = delete;
    ~Place();
    // Nothing the client asked is being done: the connection waits on its
    // client or on its PIN's check, and may be closed to make room until
    // busy() is asked again. The newest of the waiting from now.
    void may_give_way();
    // The connection takes a request that has come in: from now until its
    // answer is ready, the connection is not closed to make room. False
    // when its room was given away before: the request must then be left
    // untaken, as if it had come a moment after the close.
    [[nodiscard]] bool busy();
    // It carried `staff`'s device key or right PIN: it gives way only once
    // no connection that has not signed in can, while that staff member has
    // fewer than their share of such connections; beyond it, it stays as if
    // unsigned. Its address is known for `staff` from now on. Called while
    // it is busy.
    void signed_in(std::int64_t staff);
    // It carried the admission code of `holder` (admission_holder): its
    // address is known for the code from now on, and it is kept as a
    // connection of a known address while there is room. Called while it is
    // busy.
    void came_by_admission(std::string_view holder);
    // It carried a stranger's request, which no key, right PIN or admission
    // code has vouched for: though its address is known, it is weighed as a
    // stranger's from now on. Called while it is busy.
    void asked_as_stranger();
    // What it signed in with no longer stands (the key was given up, or the
    // counter changed what a sign-in stands on): it is weighed as a
    // connection that has not signed in.
    void signed_out();
    // Room for a body of `bytes` in the budget of all addresses, of this
    // one and of `staff`, whose PIN it carries; nothing while they have no
    // room left. Held until the request has been answered, or its body
    // thrown away.
    std::optional<BodyRoom> hold_body(std::int64_t staff, std::size_t bytes);

   private:
    friend class ConnectionTable;
    Place(std::shared_ptr<ConnectionTable> table, std::shared_ptr<Entry> entry)
        : table_(std::move(table)), entry_(std::move(entry)) {}
    std::shared_ptr<ConnectionTable> table_;
    std::shared_ptr<Entry> entry_;
  };

  // Room for a new connection from `address`; `close` closes this one when
  // its turn to make room comes. An address that holds its share gets
  // none. One of a known address, within its room and its holder's, is kept
  // as a phone's until its first request. When the table is full, the
  // connection that has waited longest of the address that holds the most
  // strangers' connections, of those that can give way, makes room, or
  // else, for an address's first, that of the holder (a staff member, of
  // the connections signed in, or the holder of known addresses, of theirs)
  // who holds the most; never that of an address holding fewer than two
  // more strangers' connections than `address` holds already, unless
  // `address` holds none or is known. Nothing when no connection can give
  // way: the new one is then closed.
  std::optional<Place> admit(const boost::asio::ip::address& address, std::function<void()> close);

  // Whether admit would find room for `address` now, asked before anything
  // is spent on the connection: one that would not is closed unread.
  bool has_room_for(const boost::asio::ip::address& address);

  // The keys of `staff` were given up: their connections that wait on
  // their clients are closed at once, so that none keeps a phone's place or
  // its long wait for a next request, and the addresses they made known are
  // forgotten. One busy with a request ends by itself once its answer is
  // written (KnownDevices::sign_in_ended).
  void sign_out(const std::set<std::int64_t>& staff);

  // The connections kept now.
  std::size_t open();
  // Whether a new connection from `address` would be kept as one of a
  // known address.
  bool known(const boost::asio::ip::address& address);

 private:
  ConnectionTable(ConnectionLimits limits, Clock clock) : limits_(limits), now_(std::move(clock)) {}

  // Connections that can give way, longest waiting first.
  using Waiting = std::list<Entry*>;
  // Whose devices made addresses known: a staff member (staff_holder) or
  // the admission code (admission_holder).
  struct Voucher {
    std::string_view holder;            // its key in vouchers_
    std::optional<std::int64_t> staff;  // whose share its connections count in
    std::size_t addresses = 0;          // known for it now
    std::size_t open = 0;               // kept on its addresses before they signed in
    Waiting waiting;
  };
  using Vouchers = std::map<std::string, Voucher, std::less<>>;
  struct Entry {
    boost::asio::ip::address address;
    std::function<void()> close;
    // Each of the table's connections has one, and a full table looks at
    // thousands for each new connection: so it is kept small.
    bool counted = true;                // false once closed to make room
    bool waiting = false;               // on its client: it can give way
    std::optional<std::int64_t> staff;  // counted in this staff member's share
    // Kept as one of a known address, in this holder's count, until it signs in.
    Voucher* voucher = nullptr;
    std::uint64_t since = 0;       // when it began to wait, in the table's order
    Waiting::iterator in_address;  // of a stranger's or a signed-in connection
    Waiting::iterator in_holder;   // of its staff member or its voucher
  };
  struct Address {
    std::size_t open = 0;
    // Of `open`, those counted in a staff member's share or kept as a known
    // address's. A full table looks through every address for each new
    // connection, so this stays small.
    std::size_t kept_open = 0;
    std::size_t body_bytes = 0;
    Waiting unsigned_waiting;
    Waiting signed_waiting;
  };
  struct Staff {
    std::size_t open = 0;
    std::size_t body_bytes = 0;
    Waiting waiting;
  };
  struct Known {
    Voucher* voucher;
    std::chrono::steady_clock::time_point used;
  };
  using KnownAddresses = std::map<boost::asio::ip::address, Known>;

  static std::size_t strangers(const Address& address);
  // Nothing: no room; a null entry: a free place; else the connection that gives way.
  std::optional<Entry*> room_for(const boost::asio::ip::address& address);
  Entry* to_give_way_anywhere(std::size_t holds, bool known);
  // The holder whose room a new connection from `address` takes, while its
  // address is known and it and its holder have room left.
  Voucher* voucher_for(const boost::asio::ip::address& address);
  void vouch(Entry& entry, Voucher& voucher);
  void unvouch(Entry& entry);
  void remember(const boost::asio::ip::address& address, std::string_view holder, std::optional<std::int64_t> staff);
  void forget(KnownAddresses::iterator known);
  void make_waiting(Entry& entry);
  void make_busy(Entry& entry);
  void leave_staff(Entry& entry);
  void unsign(Entry& entry);
  void uncount(Entry& entry);
  void leave(Entry& entry);
  void forget_if_unused(std::map<boost::asio::ip::address, Address>::iterator address);
  void forget_if_unused(std::map<std::int64_t, Staff>::iterator staff);
  void forget_if_unused(Voucher& voucher);
  void give_back(const boost::asio::ip::address& address, std::int64_t staff, std::size_t bytes);

  const ConnectionLimits limits_;
  const Clock now_;
  std::mutex mutex_;
  std::size_t open_ = 0;
  std::size_t body_bytes_ = 0;
  std::uint64_t clock_ = 0;
  // At least the most connections that have not signed in any address
  // holds: raised as an address's grow, made exact by each look through all.
  std::size_t most_strangers_ = 0;
  std::map<boost::asio::ip::address, Address> addresses_;
  std::map<std::int64_t, Staff> staff_;
  // The addresses known, each for the holder whose device used it last, and
  // their holders.
  KnownAddresses known_;
  Vouchers vouchers_;
  // The connections kept as a known address's, at each address that has any.
  std::map<boost::asio::ip::address, std::size_t> vouched_;
};

}  // namespace lan
