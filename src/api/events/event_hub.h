#pragma once
// The numbered stream of what happens to one engine service's project. It keeps the last 500 events (and
// the last 200 changes) for replay and for readers of recent changes, and hands every new event to each
// subscriber in numbering order. A subscriber that falls more than its room behind is dropped (its stream
// ends and it resumes with the number of the last event it saw) rather than grow memory without end.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "api/events/bounded_channel.h"
#include "api/events/service_event.h"

namespace corvelin::http {

struct HubShared;

class EventSubscription {
 public:
  EventSubscription(std::shared_ptr<BoundedChannel<ServiceEvent>> channel, std::uint64_t id,
                    std::weak_ptr<HubShared> hub)
      : channel_(std::move(channel)), id_(id), hub_(std::move(hub)) {}
  EventSubscription(EventSubscription&&) noexcept = default;
  EventSubscription& operator=(EventSubscription&&) noexcept;
  EventSubscription(const EventSubscription&) = delete;
  EventSubscription& operator=(const EventSubscription&) = delete;
  // Unsubscribes, when the hub is still there.
  ~EventSubscription();

  BoundedChannel<ServiceEvent>::Received receive_now() { return channel_->receive_for(0); }
  BoundedChannel<ServiceEvent>::Received receive_for(double seconds) { return channel_->receive_for(seconds); }

 private:
  void unsubscribe();

  std::shared_ptr<BoundedChannel<ServiceEvent>> channel_;
  std::uint64_t id_ = 0;
  std::weak_ptr<HubShared> hub_;
};

class EventHub {
 public:
  static constexpr std::size_t keep = 500;
  static constexpr std::size_t keep_changes = 200;
  // Room of each subscription: a whole replay and as many live events again.
  static constexpr std::size_t subscription_room = 2 * keep;

  EventHub();

  // With `after`, the kept events numbered above it are queued first.
  EventSubscription subscribe(std::optional<std::int64_t> after = std::nullopt) const;
  // The same, with the number of the last event published (0 before the first), taken under the same hold
  // of the lock, so every event numbered above it reaches the subscription.
  std::pair<EventSubscription, std::int64_t> subscribe_from(std::optional<std::int64_t> after) const;
  // Numbers and dates the event (its own `seq` and `date` are replaced), keeps it, hands it out.
  ServiceEvent publish(ServiceEvent event) const;
  // The first event `accept` takes within `timeout_seconds`; none at once when `ready()` says the caller
  // need not wait, none on a time-out or when the hub finishes its subscriptions.
  std::optional<ServiceEvent> next(const std::function<bool()>& ready,
                                   const std::function<bool(const ServiceEvent&)>& accept,
                                   double timeout_seconds) const;
  // The kept change events, oldest first.
  std::vector<ServiceEvent> recent_changes() const;
  // Ends every subscription after what was queued for it; later subscriptions work as before.
  void finish_all() const;

 private:
  std::shared_ptr<HubShared> shared_;
};

}  // namespace corvelin::http
