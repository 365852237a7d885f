#include "lan/connection_table.h"

#include <algorithm>

namespace lan {

ConnectionLimits connection_limits_for(std::uint64_t open_files) {
  const std::size_t total = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(open_files / 2, 8, static_cast<std::uint64_t>(kMostConnections)));
  // A phone's browser keeps about six; an address may also stand for a few
  // phones behind one access point.
  const std::size_t per_address = std::clamp<std::size_t>(total / 8, 4, kMostConnectionsPerAddress);
  return {.total = total, .per_address = per_address};
}

std::shared_ptr<ConnectionTable> ConnectionTable::make(ConnectionLimits limits) {
  return std::shared_ptr<ConnectionTable>(new ConnectionTable(limits));
}

std::optional<ConnectionTable::Place> ConnectionTable::admit(const boost::asio::ip::address& address,
                                                             std::function<void()> close) {
  std::function<void()> close_for_room;
  std::shared_ptr<Entry> entry;
  {
    std::lock_guard lock(mutex_);
    Entry* room_from = nullptr;
    if (const auto it = addresses_.find(address); it != addresses_.end() && it->second.open >= limits_.per_address) {
      if (it->second.idle.empty()) return std::nullopt;
      room_from = it->second.idle.front();
    } else if (open_ >= limits_.total) {
      if (idle_.empty()) return std::nullopt;
      room_from = idle_.front();
    }
    if (room_from) {
      close_for_room = std::move(room_from->close);
      uncount(*room_from);
    }
    entry = std::make_shared<Entry>();
    entry->address = address;
    entry->close = std::move(close);
    ++open_;
    ++addresses_[address].open;
    // It waits for its first request from now on: the newest of the idle.
    make_idle(*entry);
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

void ConnectionTable::make_idle(Entry& entry) {
  if (!entry.counted || entry.signed_in || entry.idle) return;
  auto& address = addresses_[entry.address];
  entry.in_all = idle_.insert(idle_.end(), &entry);
  entry.in_address = address.idle.insert(address.idle.end(), &entry);
  entry.idle = true;
}

void ConnectionTable::make_busy(Entry& entry) {
  if (!entry.idle) return;
  idle_.erase(entry.in_all);
  addresses_[entry.address].idle.erase(entry.in_address);
  entry.idle = false;
}

// Takes the entry out of the counts; the connection itself closes on its own strand.
void ConnectionTable::uncount(Entry& entry) {
  if (!entry.counted) return;
  make_busy(entry);
  entry.counted = false;
  --open_;
  const auto it = addresses_.find(entry.address);
  --it->second.open;
  forget_if_unused(it);
}

// An address is remembered while it has a connection or a body held: a body
// may be answered after its connection has gone.
void ConnectionTable::forget_if_unused(std::map<boost::asio::ip::address, Address>::iterator address) {
  if (address->second.open == 0 && address->second.body_bytes == 0) addresses_.erase(address);
}

void ConnectionTable::give_back(const boost::asio::ip::address& address, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  body_bytes_ -= bytes;
  const auto it = addresses_.find(address);
  it->second.body_bytes -= bytes;
  forget_if_unused(it);
}

void ConnectionTable::leave(Entry& entry) {
  std::lock_guard lock(mutex_);
  uncount(entry);
}

ConnectionTable::Place::~Place() {
  if (entry_) table_->leave(*entry_);
}

void ConnectionTable::Place::idle() {
  std::lock_guard lock(table_->mutex_);
  table_->make_idle(*entry_);
}

bool ConnectionTable::Place::busy() {
  std::lock_guard lock(table_->mutex_);
  if (!entry_->counted) return false;
  table_->make_busy(*entry_);
  return true;
}

void ConnectionTable::Place::signed_in() {
  std::lock_guard lock(table_->mutex_);
  table_->make_busy(*entry_);
  entry_->signed_in = true;
}

std::optional<ConnectionTable::BodyRoom> ConnectionTable::Place::hold_body(std::size_t bytes) {
  ConnectionTable& table = *table_;
  std::lock_guard lock(table.mutex_);
  Address& address = table.addresses_[entry_->address];
  if (table.body_bytes_ + bytes > table.limits_.body_bytes ||
      address.body_bytes + bytes > table.limits_.body_bytes_per_address) {
    return std::nullopt;
  }
  table.body_bytes_ += bytes;
  address.body_bytes += bytes;
  return BodyRoom(table_, entry_->address, bytes);
}

ConnectionTable::BodyRoom::~BodyRoom() {
  if (table_ && bytes_ > 0) table_->give_back(address_, bytes_);
}

}  // namespace lan
