/*
 * Takes timed pointer items from one thread and hands them to another in push order, with one
 * mutex guarding all of the state. Items are never sorted: take_until looks only at the front and
 * stops at the first item that is too late or held. Closing is one-way, and items already waiting
 * can still be taken afterwards.
 */
#include "record/take/cursor_queue.h"

#include <algorithm>
#include <utility>

namespace corvelin::record {

void CursorQueue::push(CursorItem item) {
  const std::lock_guard lock(mutex_);
  if (closed_) return;
  if (items_.size() >= kLimit) {
    ++shed_;
    return;
  }
  // The delay is added once, on entry, so a later set_delay leaves waiting items as they are.
  std::visit([&](auto& i) { i.time += delay_; }, item);
  items_.push_back(std::move(item));
}

void CursorQueue::set_delay(Time delay) {
  const std::lock_guard lock(mutex_);
  delay_ = delay;
  delay_known_ = true;
}

void CursorQueue::end(std::optional<std::string> reason) {
  const std::lock_guard lock(mutex_);
  // The first call wins even without a reason: ended_ then holds an empty inner optional, which
  // still counts as ended.
  if (!ended_) ended_ = std::move(reason);
}

void CursorQueue::close() {
  const std::lock_guard lock(mutex_);
  closed_ = true;
}

void CursorQueue::hold_from(std::uint64_t id, Time from) {
  const std::lock_guard lock(mutex_);
  holds_.push_back({id, from});
}

void CursorQueue::release(std::uint64_t id) {
  const std::lock_guard lock(mutex_);
  std::erase_if(holds_, [&](const Hold& h) { return h.id == id; });
}

void CursorQueue::release_all() {
  const std::lock_guard lock(mutex_);
  holds_.clear();
}

std::vector<CursorItem> CursorQueue::take_until(Time up_to) {
  std::vector<CursorItem> taken;
  const std::lock_guard lock(mutex_);
  std::optional<Time> held_from;
  for (const Hold& h : holds_) held_from = held_from ? std::min(*held_from, h.from) : h.from;
  while (!items_.empty()) {
    const Time at = std::visit([](const auto& i) { return i.time; }, items_.front());
    // up_to is inclusive, a hold exclusive: an item at exactly the hold's time stays.
    if (at > up_to || (held_from && at >= *held_from)) break;
    taken.push_back(std::move(items_.front()));
    items_.pop_front();
  }
  return taken;
}

std::vector<CursorItem> CursorQueue::close_and_take_all() {
  const std::lock_guard lock(mutex_);
  // Closing under the same lock as the drain lets no push slip in between.
  closed_ = true;
  std::vector<CursorItem> taken(std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()));
  items_.clear();
  return taken;
}

std::optional<Time> CursorQueue::delay() const {
  const std::lock_guard lock(mutex_);
  if (!delay_known_) return std::nullopt;
  return delay_;
}

std::uint64_t CursorQueue::shed() const {
  const std::lock_guard lock(mutex_);
  return shed_;
}

std::optional<std::optional<std::string>> CursorQueue::ended() const {
  const std::lock_guard lock(mutex_);
  return ended_;
}

}  // namespace corvelin::record
