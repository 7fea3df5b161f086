#pragma once
// What updates raise for others: an entity marked changed (notify) and typed events an entity emits.
// Both wait until the outermost update returns and are then delivered in the order raised; what the
// callbacks raise in turn is delivered after them, in the same delivery. An entity notified several
// times before delivery is announced once, so many notifies cost windows one redraw.

#include <deque>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "ui/core/entity.h"
#include "ui/core/subscription.h"

namespace corvelin::ui {

class Effects {
 public:
  void notify(EntityId entity);
  void emit(EntityId emitter, std::type_index type, std::shared_ptr<const void> event);

  // callback(event) for each event of the type the emitter emits.
  Subscription subscribe(EntityId emitter, std::type_index type, std::function<void(const void*)> callback);
  // callback(entity) once per notified entity and delivery.
  Subscription observe_notifications(std::function<void(EntityId)> callback);

  // The emitter is gone: its subscriptions end.
  void forget(EntityId emitter);

  // Delivers everything raised so far, and what that raises; does nothing when already delivering.
  void flush();

 private:
  template <class F>
  struct Listener final : detail::Listening {
    explicit Listener(F f) : callback(std::make_shared<F>(std::move(f))) {}
    void stop() override { callback.reset(); }
    std::shared_ptr<F> callback;  // null once stopped
  };
  using NotifyListener = Listener<std::function<void(EntityId)>>;
  using EventListener = Listener<std::function<void(const void*)>>;
  struct Subscriber {
    std::type_index type;
    std::shared_ptr<EventListener> listener;
  };
  struct Notified {
    EntityId entity;
  };
  struct Emitted {
    EntityId emitter;
    std::type_index type;
    std::shared_ptr<const void> event;
  };

  void deliver(const Notified& notified);
  void deliver(const Emitted& emitted);

  std::deque<std::variant<Notified, Emitted>> queue_;
  std::unordered_set<EntityId> announced_;  // notified in this delivery
  std::vector<std::shared_ptr<NotifyListener>> notify_listeners_;
  std::unordered_map<EntityId, std::vector<Subscriber>> subscribers_;
  bool flushing_ = false;
};

}  // namespace corvelin::ui
