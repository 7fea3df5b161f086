/*
 * Grants one hold at a time and queues the callers who find it taken. A release with waiters
 * leaves held_ set and only marks the chosen entry granted. That waiter then removes its own
 * entry, so no newcomer can slip in between.
 */
#include "media/io/encode/encoder_lock.h"

#include <algorithm>

namespace corvelin {

EncoderLock& EncoderLock::shared() {
  static EncoderLock* const lock = new EncoderLock();
  return *lock;
}

void EncoderLock::acquire(std::uint8_t priority) {
  std::unique_lock lock(mutex_);
  if (!held_) {
    held_ = true;
    return;
  }
  const std::uint64_t ticket = ++next_ticket_;
  waiters_.push_back({ticket, priority, false});
  // Every waiter wakes and looks its entry up afresh by ticket, since push_back and erase move
  // entries about.
  changed_.wait(lock, [&] {
    const auto me = std::find_if(waiters_.begin(), waiters_.end(), [&](const Waiter& w) { return w.ticket == ticket; });
    if (!me->granted) return false;
    waiters_.erase(me);  // the lock passed straight to this caller: it stays held
    return true;
  });
}

void EncoderLock::release() {
  std::lock_guard lock(mutex_);
  Waiter* best = nullptr;
  for (Waiter& w : waiters_)
    if (!w.granted && (best == nullptr || w.priority > best->priority)) best = &w;  // arrival order breaks ties
  if (best == nullptr) {
    held_ = false;
    return;
  }
  best->granted = true;
  changed_.notify_all();
}

bool EncoderLock::has_waiters_above(std::uint8_t priority) const {
  std::lock_guard lock(mutex_);
  return std::any_of(waiters_.begin(), waiters_.end(),
                     [&](const Waiter& w) { return !w.granted && w.priority > priority; });
}

}  // namespace corvelin
