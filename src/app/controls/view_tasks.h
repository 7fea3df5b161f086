#pragma once
// What a view's code starts that comes back later, through its host's reach rather than the holder's weak
// handle: a piece of work off the UI thread whose result lands in a fresh update of the holder, and a
// subscription to an entity's events. Either does nothing once the holder is gone.

#include <functional>
#include <utility>

#include "app/controls/view_reach.h"
#include "ui/core/app.h"
#include "ui/core/subscription.h"

namespace corvelin::app::controls {

template <class View, class Host, class Work, class Done>
ui::Task<void> in_background(ViewReach<View, Host> reach, ui::App& app, Work work, Done done) {
  // Named before it is awaited: GCC 12 destroys a lambda with captures made inside the await twice.
  auto job = app.background().spawn(std::move(work));
  auto result = co_await std::move(job);
  (void)reach.update([&](View& view, Host& host) { done(view, std::move(result), host); });
}

// Spawns the task `make(reach, app)` returns on the foreground executor, as an entity's context spawns one.
template <class View, class Host, class F>
auto spawn(ViewHost<View, Host>& host, F make) {
  ui::App& app = host.app();
  return app.foreground().spawn(
      [make = std::move(make), reach = host.reach(), app = &app]() mutable { return make(reach, *app); });
}

// Runs `work` on the background executor, then `done(view, result, host)` in an update of the holder.
// Whoever starts it captures what it needs by value, never a local of the starting frame.
template <class View, class Host, class Work, class Done>
void start_in_background(ViewHost<View, Host>& host, Work work, Done done) {
  spawn(host, [work = std::move(work), done = std::move(done)](ViewReach<View, Host> reach, ui::App& app) mutable {
    return in_background(std::move(reach), app, std::move(work), std::move(done));
  }).detach();
}

// f(view, event, host) for each event of type E the emitter emits, while the holder lives.
template <class E, class View, class Host, class U, class F>
ui::Subscription subscribe(ViewHost<View, Host>& host, const ui::Entity<U>& emitter, F f) {
  return host.app().template subscribe<E>(
      emitter, std::function<void(const E&)>([reach = host.reach(), f = std::move(f)](const E& event) {
        (void)reach.update([&](View& view, Host& h) { f(view, event, h); });
      }));
}

}  // namespace corvelin::app::controls
