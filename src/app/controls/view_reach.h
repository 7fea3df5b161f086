#pragma once
// A view whose state lives inside the entity that holds it (the editor holds every room's), reached without
// naming that entity. The view's code gets a `Host` (an interface of the view's own, made by the holder for one
// update) instead of the holder and its context; what must run later (a listener, a background task's landing)
// keeps a `ViewReach` instead of the holder's weak handle, and `update` runs it inside a fresh update of the
// holder with a fresh host. So a view folder needs neither the holder's header nor its type.

#include <functional>
#include <utility>

namespace corvelin::ui {
class App;
class Window;
}  // namespace corvelin::ui

namespace corvelin::app::controls {

template <class View, class Host>
class ViewReach {
 public:
  using Step = std::function<void(View&, Host&)>;

  ViewReach() = default;
  explicit ViewReach(std::function<bool(const Step&)> reach) : reach_(std::move(reach)) {}

  // Runs f(view, host) inside an update of the holder; false once the holder is gone or busy.
  bool update(const Step& f) const { return reach_ && reach_(f); }

  // A listener for events E that runs f(view, window, host) inside an update of the holder; nothing once the
  // holder is gone.
  template <class E, class F>
  std::function<void(const E&, ui::Window&)> on(F f) const {
    return [reach = *this, f = std::move(f)](const E&, ui::Window& window) {
      (void)reach.update([&](View& view, Host& host) { f(view, window, host); });
    };
  }

 private:
  std::function<bool(const Step&)> reach_;
};

// What every view's host gives, beside what that view needs of its holder.
template <class View, class Host>
class ViewHost {
 public:
  virtual ~ViewHost() = default;
  virtual ui::App& app() = 0;
  // The holder changed: the windows that drew it redraw on their next frame.
  virtual void notify() = 0;
  virtual ViewReach<View, Host> reach() = 0;

 protected:
  ViewHost() = default;
  ViewHost(const ViewHost&) = default;
  ViewHost& operator=(const ViewHost&) = default;
};

// Starts `make(reach, app)`'s task on the main thread, as the holder's own tasks start: what it lands goes
// through the reach, so it does nothing once the holder is gone. The caller includes the app's header.
template <class Host, class F>
void spawn(Host& host, F make) {
  host.app()
      .foreground()
      .spawn([make = std::move(make), reach = host.reach(), app = &host.app()]() mutable { return make(reach, *app); })
      .detach();
}

}  // namespace corvelin::app::controls
