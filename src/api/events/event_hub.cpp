/*
 * Numbers events, keeps recent ones and hands them to subscribers, each through a bounded channel
 * of its own. The hub and its subscriptions meet in HubShared, whose mutex covers numbering,
 * history and the subscriber map. The lock order is hub first, then channel; a receiver takes only
 * its channel's lock, so waiting for an event does not hold up publishing.
 */
#include "api/events/event_hub.h"

#include <chrono>
#include <deque>
#include <map>
#include <mutex>

namespace corvelin::http {

// Subscriptions hold this weakly, so they do not keep it alive after the hub is gone. Changes have
// a queue of their own, so a run of other events cannot push them out.
struct HubShared {
  std::mutex mutex;
  std::deque<ServiceEvent> recent;
  std::deque<ServiceEvent> changes;
  std::int64_t next_seq = 1;
  std::map<std::uint64_t, std::shared_ptr<BoundedChannel<ServiceEvent>>> subscribers;
  std::uint64_t next_subscriber = 0;
};

EventSubscription& EventSubscription::operator=(EventSubscription&& other) noexcept {
  if (this != &other) {
    // Must come before the members are replaced, since it needs the old id and hub to remove the
    // old entry.
    unsubscribe();
    channel_ = std::move(other.channel_);
    id_ = other.id_;
    hub_ = std::move(other.hub_);
  }
  return *this;
}

EventSubscription::~EventSubscription() { unsubscribe(); }

void EventSubscription::unsubscribe() {
  // A moved-from subscription has no channel, so destroying it leaves the new owner's entry in
  // place.
  if (!channel_) return;
  if (const auto hub = hub_.lock()) {
    std::lock_guard guard(hub->mutex);
    if (const auto found = hub->subscribers.find(id_); found != hub->subscribers.end() && found->second == channel_) {
      hub->subscribers.erase(found);
    }
  }
  channel_.reset();
}

EventHub::EventHub() : shared_(std::make_shared<HubShared>()) {}

std::pair<EventSubscription, std::int64_t> EventHub::subscribe_from(std::optional<std::int64_t> after) const {
  auto channel = std::make_shared<BoundedChannel<ServiceEvent>>(subscription_room);
  std::lock_guard guard(shared_->mutex);
  if (after) {
    // Replay and registration share one hold of the lock, so no event is lost or doubled between
    // them. At most 500 kept events go into a room of 1000, so the replay cannot fill the channel.
    for (const ServiceEvent& event : shared_->recent) {
      if (event.seq > *after) channel->send(event);
    }
  }
  const std::uint64_t id = shared_->next_subscriber++;
  shared_->subscribers.emplace(id, channel);
  return {EventSubscription(std::move(channel), id, shared_), shared_->next_seq - 1};
}

EventSubscription EventHub::subscribe(std::optional<std::int64_t> after) const {
  return std::move(subscribe_from(after).first);
}

ServiceEvent EventHub::publish(ServiceEvent event) const {
  std::lock_guard guard(shared_->mutex);
  event.seq = shared_->next_seq++;
  event.date = Date::now();
  shared_->recent.push_back(event);
  while (shared_->recent.size() > keep) shared_->recent.pop_front();
  if (is_change(event.kind)) {
    shared_->changes.push_back(event);
    while (shared_->changes.size() > keep_changes) shared_->changes.pop_front();
  }
  // Sends never block, so handing out under the lock keeps every subscriber in numbering order.
  for (auto it = shared_->subscribers.begin(); it != shared_->subscribers.end();) {
    if (!it->second->send(event)) {
      it = shared_->subscribers.erase(it);  // fell too far behind: its channel is closed now
    } else {
      ++it;
    }
  }
  return event;
}

std::optional<ServiceEvent> EventHub::next(const std::function<bool()>& ready,
                                           const std::function<bool(const ServiceEvent&)>& accept,
                                           double timeout_seconds) const {
  EventSubscription subscription = subscribe();
  // Asked only after subscribing: an event published between the two steps is already queued, so a
  // change of state is not missed.
  if (ready()) return std::nullopt;
  using Clock = std::chrono::steady_clock;
  // Written as a negation so that a not-a-number time-out also becomes zero.
  if (!(timeout_seconds > 0)) timeout_seconds = 0;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout_seconds));
  while (true) {
    const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
    if (!(left > 0)) return std::nullopt;
    auto received = subscription.receive_for(left);
    if (!received.value) return std::nullopt;
    // A refused event is used up, and the loop goes on with what is left of the same deadline
    // rather than a fresh time-out.
    if (accept(*received.value)) return std::move(received.value);
  }
}

std::vector<ServiceEvent> EventHub::recent_changes() const {
  std::lock_guard guard(shared_->mutex);
  return {shared_->changes.begin(), shared_->changes.end()};
}

void EventHub::finish_all() const {
  std::lock_guard guard(shared_->mutex);
  // Closing leaves queued events readable. The numbering is not reset, so later subscriptions
  // carry on from the same sequence.
  for (auto& [id, channel] : shared_->subscribers) channel->close();
  shared_->subscribers.clear();
}

}  // namespace corvelin::http
