#pragma once
// The part of the request pool that devices without a key may take. A
// request of such a device waits for one of a few places before its work is
// posted to the pool, in the order the requests came, holding no thread
// meanwhile; its connection may be closed for room while it waits. However
// many strangers send at once, a phone or the kitchen display with a key
// finds no more than these few of their requests ahead of its own in the
// pool.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace lan {

// The places strangers' requests may hold in the pool at once, of its four
// threads.
inline constexpr std::size_t kKeylessPoolPlaces = 1;

class PoolShare : public std::enable_shared_from_this<PoolShare> {
  struct Waiter;

 public:
  static std::shared_ptr<PoolShare> make(std::size_t places);

  // A place taken, given back to the next in line when this goes.
  class Place {
   public:
    Place(Place&& other) noexcept = default;
    Place& operator=(Place&&) = delete;
    ~Place();

   private:
    friend class PoolShare;
    explicit Place(std::shared_ptr<PoolShare> share) : share_(std::move(share)) {}
    std::shared_ptr<PoolShare> share_;
  };

  // A request's place in line; destroying it leaves the line.
  using Ticket = std::shared_ptr<Waiter>;

  // Calls `go` with a place: at once when one is free, else when one is
  // given back, the first in line first. `go` runs on the thread that gives
  // the place back, or on this one: it only posts the work on. Nothing is
  // called once the ticket is gone.
  Ticket wait(std::function<void(Place)> go);

  std::size_t taken();
  std::size_t waiting();

 private:
  explicit PoolShare(std::size_t places) : places_(places) {}
  struct Waiter {
    std::function<void(Place)> go;
  };
  void give_back();

  const std::size_t places_;
  std::mutex mutex_;
  std::size_t taken_ = 0;
  std::deque<std::weak_ptr<Waiter>> line_;
  std::size_t purge_at_ = 64;
};

}  // namespace lan
