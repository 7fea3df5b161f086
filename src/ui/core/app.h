#pragma once
// The application: it owns the entities, the dispatcher with its foreground and background executors,
// and the quit sequence. On Qt it wraps the QApplication and its event loop (`App::on_qt`); over a test
// dispatcher it has no loop of its own and the test drives the dispatcher.
//
// Quitting: `quit` runs the quit observers on the main thread in the order they were registered (not
// inside whatever update asked to quit), then lets the foreground executor run until the tasks they
// returned have ended, or 200 ms have passed, and ends the event loop. Closing the last window does
// not quit: that is the application's call.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

#include "ui/core/dispatcher.h"
#include "ui/core/effects.h"
#include "ui/core/entity.h"
#include "ui/core/executor.h"
#include "ui/core/subscription.h"
#include "ui/core/task.h"

namespace corvelin::ui {

class App {
 public:
  // The application on the Qt event loop: makes the QApplication unless one exists, and a Qt
  // dispatcher. argc and argv must outlive the app.
  static std::unique_ptr<App> on_qt(int& argc, char** argv);

  // An application over the dispatcher, without an event loop of its own.
  explicit App(std::unique_ptr<Dispatcher> dispatcher);
  // Releases every entity (newest first), then drops the work still queued.
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  Dispatcher& dispatcher() { return *dispatcher_; }
  ForegroundExecutor foreground() { return ForegroundExecutor(*dispatcher_); }
  BackgroundExecutor background() { return BackgroundExecutor(*dispatcher_); }

  // A new entity whose value `build(Context<T>&)` returns; building counts as its first update.
  template <class T, class F>
  Entity<T> new_entity(F&& build);

  // Spawns the task `make(App&)` returns on the foreground executor.
  template <class F>
  auto spawn(F make) {
    return foreground().spawn([make = std::move(make), this]() mutable { return make(*this); });
  }

  // callback(event) for each event of type E the emitter emits.
  template <class E, class U>
  Subscription subscribe(const Entity<U>& emitter, std::function<void(const E&)> callback) {
    return effects_.subscribe(emitter.id(), typeid(E), [callback = std::move(callback)](const void* event) {
      callback(*static_cast<const E*>(event));
    });
  }

  // callback(entity) for every entity marked changed, once per delivery: how windows learn to redraw.
  Subscription observe_notifications(std::function<void(EntityId)> callback);

  // Registers a quit observer; the task it returns is awaited (200 ms at most) before the loop ends.
  Subscription on_quit(std::function<Task<void>()> observer);

  // The application's one value of type T, made by T's default constructor on first use: where parts
  // of the toolkit keep what belongs to the whole application (the keymap, app-wide action handlers).
  // It lives until the app ends.
  template <class T>
  T& global() {
    std::shared_ptr<void>& held = globals_[std::type_index(typeid(T))];
    if (!held) held = std::make_shared<T>();
    return *static_cast<T*>(held.get());
  }

  // Runs the launch callback on the main thread once the loop runs, and returns when the loop ends
  // with its exit code. Without an event loop it queues the callback and returns 0.
  int run(std::function<void(App&)> on_launch);
  void quit();
  bool quitting() const { return quitting_; }
  // The quit sequence has finished.
  bool has_quit() const { return quit_done_; }

 private:
  template <class T>
  friend class Context;
  friend Result<void, EntityError> detail::begin_update(detail::EntityCell& cell);
  friend void detail::end_update(detail::EntityCell& cell);
  friend void detail::last_strong_dropped(const std::shared_ptr<detail::EntityCell>& cell);

  struct Loop;
  struct QuitObserver;

  void run_quit_observers();
  Task<void> await_quit_observer(Task<void> observer);
  Task<void> cap_quit_wait();
  void finish_quit();
  void leave_update(detail::EntityCell& cell);
  // Destroys the entity's value now, whatever handles remain.
  void release(detail::EntityCell& cell);
  void release_all();

  std::unique_ptr<Loop> loop_;  // present on the Qt loop; destroyed last
  std::unique_ptr<Dispatcher> dispatcher_;
  std::shared_ptr<detail::AppLink> link_;
  Effects effects_;
  std::map<EntityId, std::shared_ptr<detail::EntityCell>> entities_;
  std::map<std::type_index, std::shared_ptr<void>> globals_;
  EntityId next_entity_ = 1;
  int update_depth_ = 0;
  std::vector<std::shared_ptr<QuitObserver>> quit_observers_;
  std::vector<Task<void>> quit_tasks_;
  std::size_t quit_waiting_ = 0;
  bool quitting_ = false;
  bool quit_done_ = false;
};

}  // namespace corvelin::ui

// Updates hand out a Context<T>, which needs the whole App: it comes with this header.
#include "ui/core/context.h"

namespace corvelin::ui {

template <class T, class F>
Entity<T> App::new_entity(F&& build) {
  auto cell = std::make_shared<detail::EntityCellOf<T>>();
  cell->id = next_entity_++;
  cell->link = link_;
  cell->strong.store(1, std::memory_order_relaxed);
  entities_.emplace(cell->id, cell);
  Entity<T> entity(cell);
  cell->updating = true;
  ++update_depth_;
  {
    Context<T> cx(cell);
    cell->value.emplace(std::forward<F>(build)(cx));
    cell->alive = true;
  }
  detail::end_update(*cell);
  return entity;
}

}  // namespace corvelin::ui
