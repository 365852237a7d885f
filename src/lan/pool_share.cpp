#include "lan/pool_share.h"

#include <algorithm>

namespace lan {

std::shared_ptr<PoolShare> PoolShare::make(std::size_t places) {
  return std::shared_ptr<PoolShare>(new PoolShare(std::max<std::size_t>(places, 1)));
}

PoolShare::Place::~Place() {
  if (share_) share_->give_back();
}

PoolShare::Ticket PoolShare::wait(const std::string& holder, std::function<void(Place)> go) {
  auto waiter = std::make_shared<Waiter>(Waiter{std::move(go)});
  {
    std::lock_guard lock(mutex_);
    if (taken_ >= places_) {
      sweep_if_due();
      auto& line = lines_[holder];
      if (line.empty()) turns_.push_back(holder);
      line.push_back(waiter);
      ++in_line_;
      return waiter;
    }
    ++taken_;
  }
  waiter->go(Place(shared_from_this()));
  return waiter;
}

// The oldest request still waiting of the holder whose turn it is; the
// holder goes to the end of the turns while it has more.
std::shared_ptr<PoolShare::Waiter> PoolShare::next_in_turn() {
  while (!turns_.empty()) {
    const auto it = lines_.find(turns_.front());
    turns_.pop_front();
    auto& line = it->second;
    std::shared_ptr<Waiter> next;
    while (!next && !line.empty()) {
      next = line.front().lock();
      line.pop_front();
      --in_line_;
    }
    if (line.empty()) {
      lines_.erase(it);
    } else {
      turns_.push_back(it->first);
    }
    if (next) return next;
  }
  return nullptr;
}

// Requests whose connections ended leave their places in line behind; they
// are swept once the line has doubled, so that it holds at most about twice
// the requests still waiting.
void PoolShare::sweep_if_due() {
  if (in_line_ < sweep_at_) return;
  for (auto it = lines_.begin(); it != lines_.end();) {
    in_line_ -= static_cast<std::size_t>(
        std::erase_if(it->second, [](const std::weak_ptr<Waiter>& in_line) { return in_line.expired(); }));
    it = it->second.empty() ? lines_.erase(it) : std::next(it);
  }
  std::erase_if(turns_, [&](const std::string& holder) { return !lines_.contains(holder); });
  sweep_at_ = std::max<std::size_t>(64, 2 * in_line_);
}

void PoolShare::give_back() {
  std::shared_ptr<Waiter> next;
  {
    std::lock_guard lock(mutex_);
    next = next_in_turn();
    // The place passes to the next in turn as it is, still taken.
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
  std::size_t live = 0;
  for (const auto& [_, line] : lines_) {
    live += static_cast<std::size_t>(
        std::ranges::count_if(line, [](const std::weak_ptr<Waiter>& in_line) { return !in_line.expired(); }));
  }
  return live;
}

}  // namespace lan
