#pragma once
// Work waiting to run, as both dispatchers keep it: background work in three priority queues, served
// highest first and in submission order within a priority, and delayed work ordered by the instant it
// falls due (submission order among equal instants). Not thread-safe: the owner locks.

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "ui/core/dispatcher.h"

namespace corvelin::ui {

class PriorityQueues {
 public:
  void push(Runnable work, Priority priority) {
    queues_[static_cast<std::size_t>(priority)].push_back(std::move(work));
  }
  // The next work by priority; empty when there is none.
  Runnable pop();
  bool empty() const;
  void clear();

 private:
  std::array<std::deque<Runnable>, 3> queues_;  // by Priority
};

class DelayedWork {
 public:
  void push(Instant due, Runnable work);
  bool empty() const { return heap_.empty(); }
  std::size_t size() const { return heap_.size(); }
  Instant next_due() const { return heap_.front().due; }
  // The earliest work due at `now`; empty when none is.
  Runnable pop_due(Instant now);
  void clear();

 private:
  struct Entry {
    Instant due;
    std::uint64_t order = 0;
    Runnable work;
  };
  std::vector<Entry> heap_;  // earliest first
  std::uint64_t next_order_ = 0;
};

}  // namespace corvelin::ui
