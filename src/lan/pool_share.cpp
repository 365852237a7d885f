#include "lan/pool_share.h"

#include <algorithm>

namespace lan {

std::shared_ptr<PoolShare> PoolShare::make(std::size_t places, std::size_t per_holder) {
  places = std::max<std::size_t>(places, 1);
  per_holder = per_holder == 0 ? places : std::clamp<std::size_t>(per_holder, 1, places);
  return std::shared_ptr<PoolShare>(new PoolShare(places, per_holder));
}

PoolShare::Place::~Place() {
  if (share_) share_->give_back(holder_);
}

PoolShare::Ticket PoolShare::wait(const std::string& holder, std::function<void(Place)> go) {
  auto waiter = std::make_shared<Waiter>(Waiter{std::move(go)});
  {
    std::lock_guard lock(mutex_);
    if (taken_ >= places_ || !may_take(holder)) {
      sweep_if_due();
      auto& line = lines_[holder];
      if (line.empty()) turns_.push_back(holder);
      line.push_back(waiter);
      ++in_line_;
      return waiter;
    }
    take(holder);
  }
  waiter->go(Place(shared_from_this(), holder));
  return waiter;
}

bool PoolShare::may_take(const std::string& holder) const {
  const auto it = held_.find(holder);
  return it == held_.end() || it->second < per_holder_;
}

void PoolShare::take(const std::string& holder) {
  ++taken_;
  ++held_[holder];
}

// The oldest request still waiting of the holder whose turn it is, and that
// holder; the holder goes to the end of the turns while it has more. A
// holder that holds its part of the places already is passed over until
// one of its own comes back.
std::shared_ptr<PoolShare::Waiter> PoolShare::next_in_turn(std::string& holder) {
  for (std::size_t left = turns_.size(); left > 0 && !turns_.empty(); --left) {
    std::string name = std::move(turns_.front());
    turns_.pop_front();
    if (!may_take(name)) {
      turns_.push_back(std::move(name));
      continue;
    }
    const auto it = lines_.find(name);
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
      turns_.push_back(name);
    }
    if (next) {
      holder = std::move(name);
      return next;
    }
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

void PoolShare::give_back(const std::string& holder) {
  std::shared_ptr<Waiter> next;
  std::string next_holder;
  {
    std::lock_guard lock(mutex_);
    if (const auto it = held_.find(holder); it != held_.end() && --it->second == 0) held_.erase(it);
    next = next_in_turn(next_holder);
    // The place passes to the next in turn as it is, still taken.
    if (next) {
      ++held_[next_holder];
    } else {
      --taken_;
    }
  }
  if (next) next->go(Place(shared_from_this(), std::move(next_holder)));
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
