#pragma once
// A share of the threads that answer requests, which a request waits for
// before its work is posted, holding no thread meanwhile; its connection may
// be closed for room while it waits. The place goes round the holders that
// wait, one request of each in turn, the oldest of each first: a holder that
// keeps hundreds of requests waiting holds up another's one no longer than a
// holder that keeps one. A holder may also be held to a part of the places,
// so that however many requests it sends, a place stays free for another's.
//
// Two shares serve the restaurant network. The devices without a key share
// the run time's thread for strangers (host::Runtime::stranger_executor), an
// address a holder, apart from the request pool so that no request of a
// phone or the kitchen display waits in a queue behind theirs, nor theirs
// behind the phones'. The phones and the kitchen display share the request
// pool, a staff member a holder, each at most half of it: however many
// requests one waiter sends with his own key, another waiter's phone finds a
// thread free, and waits for the database behind the two of his being
// worked on at most.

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

// The places of the request pool one holder may take at most, of `places`
// in all: half, so that another finds one free.
inline constexpr std::size_t share_of_one(std::size_t places) { return places / 2 > 0 ? places / 2 : 1; }

class PoolShare : public std::enable_shared_from_this<PoolShare> {
  struct Waiter;

 public:
  // `places` in all, `per_holder` of them at most for one holder (all of
  // them when nothing is said).
  static std::shared_ptr<PoolShare> make(std::size_t places, std::size_t per_holder = 0);

  // A place taken, given back to the next in turn when this goes.
  class Place {
   public:
    Place(Place&& other) noexcept = default;
    Place& operator=(Place&&) = delete;
    ~Place();

   private:
    friend class PoolShare;
    Place(std::shared_ptr<PoolShare> share, std::string holder)
        : share_(std::move(share)), holder_(std::move(holder)) {}
    std::shared_ptr<PoolShare> share_;
    std::string holder_;
  };

  // A request's place in line; destroying it leaves the line.
  using Ticket = std::shared_ptr<Waiter>;

  // Calls `go` with a place for a request of `holder`: at once when one is
  // free and the holder has less than its part, else when its turn comes.
  // `go` runs on the thread that gives the place back, or on this one: it
  // only posts the work on. Nothing is called once the ticket is gone.
  Ticket wait(const std::string& holder, std::function<void(Place)> go);

  std::size_t taken();
  std::size_t waiting();

 private:
  PoolShare(std::size_t places, std::size_t per_holder) : places_(places), per_holder_(per_holder) {}
  struct Waiter {
    std::function<void(Place)> go;
  };
  void give_back(const std::string& holder);
  bool may_take(const std::string& holder) const;
  void take(const std::string& holder);
  std::shared_ptr<Waiter> next_in_turn(std::string& holder);
  void sweep_if_due();

  const std::size_t places_;
  const std::size_t per_holder_;
  std::mutex mutex_;
  std::size_t taken_ = 0;
  // The places each holder holds now.
  std::map<std::string, std::size_t, std::less<>> held_;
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
