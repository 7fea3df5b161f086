/*
 * Holds queued work until a dispatcher takes it out: one queue per priority, and a heap for
 * delayed work.
 */
#include "ui/core/pending_work.h"

#include <algorithm>

namespace corvelin::ui {
namespace {

// The standard heap keeps its greatest element in front, so the comparison is reversed to put the
// earliest there. Equal instants fall back to the lower order number.
constexpr auto kLaterFirst = [](const auto& a, const auto& b) {
  if (a.due != b.due) return a.due > b.due;
  return a.order > b.order;
};

}  // namespace

Runnable PriorityQueues::pop() {
  for (auto& queue : queues_) {
    if (queue.empty()) continue;
    Runnable work = std::move(queue.front());
    queue.pop_front();
    return work;
  }
  return {};
}

bool PriorityQueues::empty() const {
  return std::all_of(queues_.begin(), queues_.end(), [](const auto& queue) { return queue.empty(); });
}

void PriorityQueues::clear() {
  // Moved out first: what the dropped work releases may queue more.
  auto dropped = std::move(queues_);
  queues_ = {};
}

void DelayedWork::clear() {
  // Emptied before the old entries are destroyed at the end of the function, so work pushed by
  // their destructors is kept.
  auto dropped = std::move(heap_);
  heap_.clear();
}

void DelayedWork::push(Instant due, Runnable work) {
  heap_.push_back({due, next_order_++, std::move(work)});
  std::push_heap(heap_.begin(), heap_.end(), kLaterFirst);
}

Runnable DelayedWork::pop_due(Instant now) {
  if (heap_.empty() || heap_.front().due > now) return {};
  // This moves the earliest entry to the back, where it can be moved from and removed.
  std::pop_heap(heap_.begin(), heap_.end(), kLaterFirst);
  Runnable work = std::move(heap_.back().work);
  heap_.pop_back();
  return work;
}

}  // namespace corvelin::ui
