#pragma once
// The share of the request work that devices without a key may take: the
// run time's thread for strangers (host::Runtime::stranger_executor), apart
// from the request pool, so that however many strangers send at once, no
// request of a phone or the kitchen display with a key waits in a queue
// behind theirs, nor theirs behind the phones'. A request of such a device
// waits for the place before its work is posted, holding no thread
// meanwhile; its connection may be closed for room while it waits. The
// place goes round the addresses that wait, one request of each in turn,
// the oldest of each first: a device that keeps hundreds of requests waiting
// holds up a new phone's one no longer than a device that keeps one.

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace lan {

// The strangers' requests worked on at once: one for each thread of theirs.
inline constexpr std::size_t kKeylessPoolPlaces = 1;

class PoolShare : public std::enable_shared_from_this<PoolShare> {
  struct Waiter;

 public:
  static std::shared_ptr<PoolShare> make(std::size_t places);

  // A place taken, given back to the next in turn when this goes.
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

  // Calls `go` with a place for a request from `holder` (its address): at
  // once when one is free, else when its turn comes. `go` runs on the thread
  // that gives the place back, or on this one: it only posts the work on.
  // Nothing is called once the ticket is gone.
  Ticket wait(const std::string& holder, std::function<void(Place)> go);

  std::size_t taken();
  std::size_t waiting();

 private:
  explicit PoolShare(std::size_t places) : places_(places) {}
  struct Waiter {
    std::function<void(Place)> go;
  };
  void give_back();
  std::shared_ptr<Waiter> next_in_turn();
  void sweep_if_due();

  const std::size_t places_;
  std::mutex mutex_;
  std::size_t taken_ = 0;
  // The requests waiting from each holder, oldest first, and the holders in
  // the order their turns come.
  std::map<std::string, std::deque<std::weak_ptr<Waiter>>, std::less<>> lines_;
  std::deque<std::string> turns_;
  // Places in line, those left by requests gone included; swept once they
  // have doubled since the last sweep.
  std::size_t in_line_ = 0;
  std::size_t sweep_at_ = 64;
};

}  // namespace lan
