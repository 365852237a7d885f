#include "lan/pool_share.h"

#include <algorithm>

namespace lan {

std::shared_ptr<PoolShare> PoolShare::make(std::size_t places) {
  return std::shared_ptr<PoolShare>(new PoolShare(std::max<std::size_t>(places, 1)));
}

PoolShare::Place::~Place() {
  if (share_) share_->give_back();
}

PoolShare::Ticket PoolShare::wait(std::function<void(Place)> go) {
  auto waiter = std::make_shared<Waiter>(Waiter{std::move(go)});
  {
    std::lock_guard lock(mutex_);
    if (taken_ >= places_) {
      // Requests whose connections ended leave their places in line behind;
      // they are swept once the line has doubled, so it holds at most about
      // twice the requests still waiting.
      if (line_.size() >= purge_at_) {
        std::erase_if(line_, [](const std::weak_ptr<Waiter>& in_line) { return in_line.expired(); });
        purge_at_ = std::max<std::size_t>(64, 2 * line_.size());
      }
      line_.push_back(waiter);
      return waiter;
    }
    ++taken_;
  }
  waiter->go(Place(shared_from_this()));
  return waiter;
}

void PoolShare::give_back() {
  std::shared_ptr<Waiter> next;
  {
    std::lock_guard lock(mutex_);
    while (!next && !line_.empty()) {
      next = line_.front().lock();
      line_.pop_front();
    }
    // The place passes to the next in line as it is, still taken.
    if (!next) --taken_;
  }
  if (next) next->go(Place(shared_from_this()));
}

std::size_t PoolShare::taken() {
  std::lock_guard lock(mutex_);
  return taken_;
}

std::size_t PoolShare::waiting() {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::ranges::count_if(line_, [](const std::weak_ptr<Waiter>& in_line) { return !in_line.expired(); }));
}

}  // namespace lan
