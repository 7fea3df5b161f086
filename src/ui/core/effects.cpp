/*
 * Queues the changes and events that updates raise and delivers them one at a time from the front.
 * Callbacks may raise more, which join the back and are reached by the same loop. Stopping a
 * subscription only clears its listener's callback; the empty entry is skipped until a later
 * registration in the same list sweeps it out.
 */
#include "ui/core/effects.h"

#include <algorithm>

namespace corvelin::ui {
namespace {

constexpr auto kStopped = [](const auto& listener) { return !listener->callback; };

}  // namespace

void Effects::notify(EntityId entity) {
  // The set is emptied only when a flush ends, so an entity is queued once per flush even if a
  // callback notifies it again.
  if (announced_.insert(entity).second) queue_.push_back(Notified{entity});
}

void Effects::emit(EntityId emitter, std::type_index type, std::shared_ptr<const void> event) {
  queue_.push_back(Emitted{emitter, type, std::move(event)});
}

Subscription Effects::subscribe(EntityId emitter, std::type_index type, std::function<void(const void*)> callback) {
  auto listener = std::make_shared<EventListener>(std::move(callback));
  auto& list = subscribers_[emitter];
  std::erase_if(list, [](const Subscriber& s) { return kStopped(s.listener); });
  list.push_back({type, listener});
  return Subscription(std::move(listener));
}

Subscription Effects::observe_notifications(std::function<void(EntityId)> callback) {
  auto listener = std::make_shared<NotifyListener>(std::move(callback));
  std::erase_if(notify_listeners_, kStopped);
  notify_listeners_.push_back(listener);
  return Subscription(std::move(listener));
}

void Effects::forget(EntityId emitter) { subscribers_.erase(emitter); }

void Effects::flush() {
  // A nested call can return at once, since the outer loop will reach whatever was queued.
  if (flushing_) return;
  flushing_ = true;
  while (!queue_.empty()) {
    auto effect = std::move(queue_.front());
    queue_.pop_front();
    std::visit([this](const auto& e) { deliver(e); }, effect);
  }
  announced_.clear();
  flushing_ = false;
}

void Effects::deliver(const Notified& notified) {
  auto listeners = notify_listeners_;  // callbacks may add or drop listeners
  for (const auto& listener : listeners) {
    // The null check skips a listener stopped earlier in this delivery. The local pointer keeps
    // the function alive if the callback stops its own subscription while running.
    if (auto callback = listener->callback) (*callback)(notified.entity);
  }
}

void Effects::deliver(const Emitted& emitted) {
  auto found = subscribers_.find(emitted.emitter);
  if (found == subscribers_.end()) return;
  auto subscribers = found->second;  // callbacks may add or drop subscriptions
  for (const auto& subscriber : subscribers) {
    // The event travels as an untyped pointer, so this match is what lets a callback read it as
    // its own type.
    if (subscriber.type != emitted.type) continue;
    if (auto callback = subscriber.listener->callback) (*callback)(emitted.event.get());
  }
}

}  // namespace corvelin::ui
