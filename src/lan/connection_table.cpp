#include "lan/connection_table.h"

#include <algorithm>
#include <vector>

#include "lan/known_devices.h"

namespace lan {

ConnectionLimits connection_limits_for(std::uint64_t open_files) {
  const std::size_t total = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(open_files / 2, 8, static_cast<std::uint64_t>(kMostConnections)));
  // A phone's browser keeps about six; an address may also stand for a few
  // phones behind one access point, and a staff member for a few screens.
  const std::size_t per_address = std::clamp<std::size_t>(total / 8, 4, kMostConnectionsPerAddress);
  const std::size_t per_staff = std::clamp<std::size_t>(total / 8, 4, kMostConnectionsPerStaff);
  return {.total = total, .per_address = per_address, .per_staff = per_staff};
}

std::shared_ptr<ConnectionTable> ConnectionTable::make(ConnectionLimits limits, Clock clock) {
  return std::shared_ptr<ConnectionTable>(new ConnectionTable(limits, std::move(clock)));
}

std::optional<ConnectionTable::Entry*> ConnectionTable::room_for(const boost::asio::ip::address& address) {
  const auto it = addresses_.find(address);
  const std::size_t holds = it == addresses_.end() ? 0 : it->second.open;
  // An address with its share has no more, not even in place of its own
  // connections: a device that opens connections as fast as it can would
  // otherwise have each of them read and answered in turn.
  if (holds >= limits_.per_address) return std::nullopt;
  if (open_ < limits_.total) return nullptr;
  Entry* from =
      to_give_way_anywhere(it == addresses_.end() ? 0 : strangers(it->second), voucher_for(address) != nullptr);
  if (!from) return std::nullopt;
  return from;
}

// Asked for every new connection, so it looks no further than the address:
// the clock is read only for one that is known.
ConnectionTable::Voucher* ConnectionTable::voucher_for(const boost::asio::ip::address& address) {
  const auto known = known_.find(address);
  if (known == known_.end()) return nullptr;
  if (now_() - known->second.used >= kKnownAddressMemory) {
    forget(known);
    return nullptr;
  }
  const auto at = vouched_.find(address);
  const std::size_t vouched = at == vouched_.end() ? 0 : at->second;
  Voucher* voucher = known->second.voucher;
  std::size_t share_taken = voucher->open;
  if (voucher->staff) {
    if (const auto staff = staff_.find(*voucher->staff); staff != staff_.end()) share_taken += staff->second.open;
  }
  if (vouched >= limits_.per_known_address || share_taken >= limits_.per_staff) return nullptr;
  return voucher;
}

bool ConnectionTable::has_room_for(const boost::asio::ip::address& address) {
  std::lock_guard lock(mutex_);
  return room_for(address).has_value();
}

std::optional<ConnectionTable::Place> ConnectionTable::admit(const boost::asio::ip::address& address,
                                                             std::function<void()> close) {
  std::function<void()> close_for_room;
  std::shared_ptr<Entry> entry;
  {
    std::lock_guard lock(mutex_);
    const auto room = room_for(address);
    if (!room) return std::nullopt;
    if (Entry* room_from = *room) {
      close_for_room = std::move(room_from->close);
      uncount(*room_from);
    }
    entry = std::make_shared<Entry>();
    entry->address = address;
    entry->close = std::move(close);
    ++open_;
    auto& from = addresses_[address];
    ++from.open;
    if (Voucher* voucher = voucher_for(address)) {
      vouch(*entry, *voucher);
    } else {
      most_strangers_ = std::max(most_strangers_, strangers(from));
    }
    // It waits for its first request from now on: the newest of the waiting.
    make_waiting(*entry);
  }
  // Outside the table's lock: closing goes through the other connection's
  // strand, which may be waiting for this lock.
  if (close_for_room) close_for_room();
  return Place(shared_from_this(), std::move(entry));
}

std::size_t ConnectionTable::open() {
  std::lock_guard lock(mutex_);
  return open_;
}

bool ConnectionTable::known(const boost::asio::ip::address& address) {
  std::lock_guard lock(mutex_);
  return voucher_for(address) != nullptr;
}

// The connections of an address that have not signed in, nor are kept as a
// known address's.
std::size_t ConnectionTable::strangers(const Address& address) { return address.open - address.kept_open; }

// The holder of the most connections gives way first, so that one device's
// many cannot crowd out another's few; between holders of as many, the one
// whose connection has waited longest. An address is weighed by its
// connections that have not signed in, so that a phone's new connection,
// not yet signed in, is not the first to go because its signed-in ones sit
// at the same address. A holder gives way only to an address that holds at
// least two fewer (`holds`, what the new connection's address holds
// already), so that the holdings come closer together: a place never passes
// between holders of as many, or of one more, which would only change whose
// connection is open, while each passing costs a connection read and
// answered. An address's first connection takes the place of any holder's:
// a phone always finds room, and a device that opens connections from more
// addresses than the table holds passes places round them. A connection
// that signed in gives way to nothing else: a guest's many never take a
// phone's kept one. While a device's many are all at work, its next one is
// turned away rather than take the place of a phone's few. A connection of a
// known address, within its room, takes any stranger's place: the parallel
// connections of a phone's browser find room however many strangers hold
// one each.
ConnectionTable::Entry* ConnectionTable::to_give_way_anywhere(std::size_t holds, bool known) {
  const std::size_t least = holds == 0 || known ? 1 : holds + 2;
  const auto pick = [least](Entry*& best, std::size_t& best_open, std::size_t open, const Waiting& waiting) {
    if (waiting.empty() || open < least) return;
    if (!best || open > best_open || (open == best_open && waiting.front()->since < best->since)) {
      best = waiting.front();
      best_open = open;
    }
  };
  Entry* best = nullptr;
  std::size_t best_open = 0;
  // A device that opens connections as fast as it can asks this for each:
  // when no address holds enough, there is nothing to look through.
  if (most_strangers_ >= least) {
    std::size_t most = 0;
    for (auto& [_, address] : addresses_) {
      most = std::max(most, strangers(address));
      pick(best, best_open, strangers(address), address.unsigned_waiting);
    }
    most_strangers_ = most;
  }
  if (best || holds > 0) return best;
  for (auto& [_, staff] : staff_) pick(best, best_open, staff.open, staff.waiting);
  for (auto& [_, voucher] : vouchers_) pick(best, best_open, voucher.open, voucher.waiting);
  return best;
}

// Kept as a known address's, in its holder's count, until it signs in or
// asks as a stranger. Called while it is busy or before it waits.
void ConnectionTable::vouch(Entry& entry, Voucher& voucher) {
  entry.voucher = &voucher;
  ++voucher.open;
  ++vouched_[entry.address];
  ++addresses_[entry.address].kept_open;
}

// Weighed as a stranger's from now on, waiting again (when it waited) among them.
void ConnectionTable::unvouch(Entry& entry) {
  if (!entry.voucher) return;
  const bool was_waiting = entry.waiting;
  make_busy(entry);
  Voucher& voucher = *std::exchange(entry.voucher, nullptr);
  --voucher.open;
  forget_if_unused(voucher);
  if (const auto at = vouched_.find(entry.address); --at->second == 0) vouched_.erase(at);
  auto& address = addresses_[entry.address];
  --address.kept_open;
  most_strangers_ = std::max(most_strangers_, strangers(address));
  if (was_waiting) make_waiting(entry);
}

// `address` was used last by a device of `holder`. One holder's addresses
// past their number, and the oldest of all past theirs, are forgotten.
void ConnectionTable::remember(const boost::asio::ip::address& address, std::string_view holder,
                               std::optional<std::int64_t> staff) {
  const auto now = now_();
  auto known = known_.find(address);
  if (known != known_.end() && known->second.voucher->holder == holder) {
    known->second.used = now;
    return;
  }
  if (known != known_.end()) forget(known);
  const auto oldest = [&](auto of_interest) {
    auto found = known_.end();
    for (auto it = known_.begin(); it != known_.end(); ++it) {
      if (of_interest(it) && (found == known_.end() || it->second.used < found->second.used)) found = it;
    }
    return found;
  };
  if (known_.size() >= kMostKnownAddresses) forget(oldest([](auto) { return true; }));
  // Found after the oldest of all is forgotten, which may take its holder out.
  auto found = vouchers_.find(holder);
  if (found == vouchers_.end()) {
    found = vouchers_.emplace(std::string(holder), Voucher{.staff = staff}).first;
    found->second.holder = found->first;
  }
  Voucher& voucher = found->second;
  if (voucher.addresses >= kKnownAddressesPerHolder) {
    forget(oldest([&](auto it) { return it->second.voucher == &voucher; }));
  }
  known_.emplace(address, Known{&voucher, now});
  ++voucher.addresses;
}

void ConnectionTable::forget(KnownAddresses::iterator known) {
  Voucher& voucher = *known->second.voucher;
  known_.erase(known);
  --voucher.addresses;
  forget_if_unused(voucher);
}

// Waits on its client from now: the newest of the waiting, whatever it
// waited for before.
void ConnectionTable::make_waiting(Entry& entry) {
  if (!entry.counted) return;
  make_busy(entry);
  auto& address = addresses_[entry.address];
  if (entry.staff) {
    entry.in_address = address.signed_waiting.insert(address.signed_waiting.end(), &entry);
    auto& staff = staff_[*entry.staff].waiting;
    entry.in_holder = staff.insert(staff.end(), &entry);
  } else if (entry.voucher) {
    auto& voucher = entry.voucher->waiting;
    entry.in_holder = voucher.insert(voucher.end(), &entry);
  } else {
    entry.in_address = address.unsigned_waiting.insert(address.unsigned_waiting.end(), &entry);
  }
  entry.waiting = true;
  entry.since = ++clock_;
}

void ConnectionTable::make_busy(Entry& entry) {
  if (!entry.waiting) return;
  auto& address = addresses_[entry.address];
  if (entry.staff) {
    address.signed_waiting.erase(entry.in_address);
    staff_[*entry.staff].waiting.erase(entry.in_holder);
  } else if (entry.voucher) {
    entry.voucher->waiting.erase(entry.in_holder);
  } else {
    address.unsigned_waiting.erase(entry.in_address);
  }
  entry.waiting = false;
}

// No longer counted in its staff member's share. Called while it is busy.
void ConnectionTable::leave_staff(Entry& entry) {
  if (!entry.staff) return;
  const auto it = staff_.find(*entry.staff);
  --it->second.open;
  auto& address = addresses_[entry.address];
  --address.kept_open;
  most_strangers_ = std::max(most_strangers_, strangers(address));
  entry.staff.reset();
  forget_if_unused(it);
}

// Out of its staff member's share, waiting again (when it waited) among
// those that have not signed in.
void ConnectionTable::unsign(Entry& entry) {
  if (!entry.counted || !entry.staff) return;
  const bool was_waiting = entry.waiting;
  make_busy(entry);
  leave_staff(entry);
  if (was_waiting) make_waiting(entry);
}

void ConnectionTable::sign_out(const std::set<std::int64_t>& staff) {
  std::vector<std::function<void()>> closes;
  {
    std::lock_guard lock(mutex_);
    for (const std::int64_t id : staff) {
      if (const auto voucher = vouchers_.find(staff_holder(id)); voucher != vouchers_.end()) {
        std::vector<KnownAddresses::iterator> theirs;
        for (auto known = known_.begin(); known != known_.end(); ++known) {
          if (known->second.voucher == &voucher->second) theirs.push_back(known);
        }
        // The last may take the holder out of the table.
        for (const auto known : theirs) forget(known);
      }
      const auto it = staff_.find(id);
      if (it == staff_.end()) continue;
      // Each uncount takes its entry off this list, and the last may take
      // the staff member out of the table.
      const std::vector<Entry*> waiting(it->second.waiting.begin(), it->second.waiting.end());
      for (Entry* entry : waiting) {
        closes.push_back(std::move(entry->close));
        uncount(*entry);
      }
    }
  }
  // Outside the table's lock, as when a connection makes room.
  for (const auto& close : closes) close();
}

// Takes the entry out of the counts; the connection itself closes on its own strand.
void ConnectionTable::uncount(Entry& entry) {
  if (!entry.counted) return;
  make_busy(entry);
  leave_staff(entry);
  unvouch(entry);
  entry.counted = false;
  --open_;
  const auto it = addresses_.find(entry.address);
  --it->second.open;
  forget_if_unused(it);
}

// An address or a staff member is remembered while it has a connection or a
// body held: a body may be answered after its connection has gone.
void ConnectionTable::forget_if_unused(std::map<boost::asio::ip::address, Address>::iterator address) {
  if (address->second.open == 0 && address->second.body_bytes == 0) addresses_.erase(address);
}
void ConnectionTable::forget_if_unused(std::map<std::int64_t, Staff>::iterator staff) {
  if (staff->second.open == 0 && staff->second.body_bytes == 0) staff_.erase(staff);
}
void ConnectionTable::forget_if_unused(Voucher& voucher) {
  if (voucher.addresses == 0 && voucher.open == 0) vouchers_.erase(vouchers_.find(voucher.holder));
}

void ConnectionTable::give_back(const boost::asio::ip::address& address, std::int64_t staff, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  body_bytes_ -= bytes;
  const auto at_address = addresses_.find(address);
  at_address->second.body_bytes -= bytes;
  forget_if_unused(at_address);
  const auto of_staff = staff_.find(staff);
  of_staff->second.body_bytes -= bytes;
  forget_if_unused(of_staff);
}

void ConnectionTable::leave(Entry& entry) {
  std::lock_guard lock(mutex_);
  uncount(entry);
}

ConnectionTable::Place::~Place() {
  if (entry_) table_->leave(*entry_);
}

void ConnectionTable::Place::may_give_way() {
  std::lock_guard lock(table_->mutex_);
  table_->make_waiting(*entry_);
}

bool ConnectionTable::Place::busy() {
  std::lock_guard lock(table_->mutex_);
  if (!entry_->counted) return false;
  table_->make_busy(*entry_);
  return true;
}

void ConnectionTable::Place::signed_in(std::int64_t staff) {
  ConnectionTable& table = *table_;
  std::lock_guard lock(table.mutex_);
  Entry& entry = *entry_;
  if (!entry.counted) return;
  table.remember(entry.address, staff_holder(staff), staff);
  if (entry.staff == staff) return;
  table.unvouch(entry);
  table.leave_staff(entry);
  if (auto& share = table.staff_[staff]; share.open < table.limits_.per_staff) {
    ++share.open;
    ++table.addresses_[entry.address].kept_open;
    entry.staff = staff;
  } else {
    table.forget_if_unused(table.staff_.find(staff));
  }
}

void ConnectionTable::Place::came_by_admission(std::string_view holder) {
  ConnectionTable& table = *table_;
  std::lock_guard lock(table.mutex_);
  Entry& entry = *entry_;
  if (!entry.counted) return;
  table.remember(entry.address, holder, std::nullopt);
  if (entry.staff || entry.voucher) return;
  // A stranger's until now (its address's first): kept as a known
  // address's from now on, while there is room.
  if (Voucher* voucher = table.voucher_for(entry.address)) {
    const bool was_waiting = entry.waiting;
    table.make_busy(entry);
    table.vouch(entry, *voucher);
    if (was_waiting) table.make_waiting(entry);
  }
}

void ConnectionTable::Place::asked_as_stranger() {
  std::lock_guard lock(table_->mutex_);
  table_->unvouch(*entry_);
}

void ConnectionTable::Place::signed_out() {
  std::lock_guard lock(table_->mutex_);
  table_->unsign(*entry_);
}

std::optional<ConnectionTable::BodyRoom> ConnectionTable::Place::hold_body(std::int64_t staff, std::size_t bytes) {
  ConnectionTable& table = *table_;
  std::lock_guard lock(table.mutex_);
  Address& address = table.addresses_[entry_->address];
  Staff& of_staff = table.staff_[staff];
  if (table.body_bytes_ + bytes > table.limits_.body_bytes ||
      address.body_bytes + bytes > table.limits_.body_bytes_per_address ||
      of_staff.body_bytes + bytes > table.limits_.body_bytes_per_staff) {
    table.forget_if_unused(table.staff_.find(staff));
    table.forget_if_unused(table.addresses_.find(entry_->address));
    return std::nullopt;
  }
  table.body_bytes_ += bytes;
  address.body_bytes += bytes;
  of_staff.body_bytes += bytes;
  return BodyRoom(table_, entry_->address, staff, bytes);
}

ConnectionTable::BodyRoom::~BodyRoom() {
  if (table_ && bytes_ > 0) table_->give_back(address_, staff_, bytes_);
}

}  // namespace lan
