#pragma once
// Context<T>: what an entity's update (and its building) gets beside the value: its own handles, the
// app, change notification, events, subscriptions, tasks and quit observers. It is valid for the
// update only; a task gets a weak handle and the app instead.

#include <functional>
#include <memory>
#include <typeindex>
#include <utility>

#include "ui/core/app.h"

namespace corvelin::ui {

template <class T>
class Context {
 public:
  explicit Context(std::shared_ptr<detail::EntityCellOf<T>> cell)
      : app_(*cell->link->app.load()), cell_(std::move(cell)) {}
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  App& app() const { return app_; }
  EntityId entity_id() const { return cell_->id; }
  Entity<T> entity() const {
    cell_->strong.fetch_add(1, std::memory_order_relaxed);
    return Entity<T>(cell_);
  }
  WeakEntity<T> weak_entity() const { return WeakEntity<T>(cell_); }

  // Marks the entity changed: windows that drew it redraw on their next frame.
  void notify() { app_.effects_.notify(cell_->id); }

  // Delivers the event to this entity's subscribers for E once the outermost update returns.
  template <class E>
  void emit(E event) {
    app_.effects_.emit(cell_->id, typeid(E), std::make_shared<const E>(std::move(event)));
  }

  // f(T&, const E&, Context<T>&) for each event of type E the emitter emits, while this entity lives.
  template <class E, class U, class F>
  Subscription subscribe(const Entity<U>& emitter, F f) {
    return app_.subscribe<E>(emitter, [weak = weak_entity(), f = std::move(f)](const E& event) mutable {
      (void)weak.update([&](T& self, Context<T>& cx) { f(self, event, cx); });
    });
  }

  // Spawns the task `make(WeakEntity<T>, App&)` returns on the foreground executor.
  template <class F>
  auto spawn(F make) {
    return app_.foreground().spawn(
        [make = std::move(make), weak = weak_entity(), app = &app_]() mutable { return make(weak, *app); });
  }

  // A quit observer that runs f(T&, Context<T>&) -> Task<void> while the entity lives.
  template <class F>
  Subscription on_app_quit(F f) {
    return app_.on_quit([weak = weak_entity(), f = std::move(f)]() mutable -> Task<void> {
      auto task = weak.update(f);
      if (!task) return Task<void>::ready();
      return std::move(*task);
    });
  }

  ForegroundExecutor foreground() const { return app_.foreground(); }
  BackgroundExecutor background() const { return app_.background(); }

 private:
  App& app_;
  std::shared_ptr<detail::EntityCellOf<T>> cell_;
};

}  // namespace corvelin::ui
