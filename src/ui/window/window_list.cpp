/*
 * Keeps the application's windows and tells observers as they come and go. `open` borrows a
 * pointer to each listed window, while `owned` holds those the application must destroy.
 * adopt_window fills `owned` and returns a handle that finds its window by id; an agreed close
 * posts a task that takes the window out again. Handles and tasks hold the list weakly and do
 * nothing once it is gone.
 */
#include "ui/window/window_list.h"

#include <QApplication>

#include <algorithm>

namespace corvelin::ui {
namespace {

// The application keeps the list through a pointer, so that windows can tell when it is gone.
struct WindowListHolder {
  std::shared_ptr<WindowList> list = std::make_shared<WindowList>();
};

}  // namespace

void WindowList::add(Window& window) {
  open.push_back(&window);
  opened.each([&](const auto& observer) {
    observer(window);
    return true;
  });
}

void WindowList::remove(Window& window) {
  std::erase(open, &window);
  const WindowId id = window.id();
  closed.each([&](const auto& observer) {
    observer(id);
    return true;
  });
}

void WindowList::close_agreed(App& app, Window& window) {
  const auto found = std::find_if(owned.begin(), owned.end(), [&](const auto& held) { return held.get() == &window; });
  if (found == owned.end()) return;
  // Not from inside the close event of the widget about to go.
  app.dispatcher().dispatch_on_main_thread([weak = std::weak_ptr<WindowList>(window_list(app)), id = window.id()] {
    const auto list = weak.lock();
    if (!list) return;
    // Searched again by id, since the window may have been destroyed before this turn and its
    // address could be stale.
    const auto held =
        std::find_if(list->owned.begin(), list->owned.end(), [&](const auto& window) { return window->id() == id; });
    if (held == list->owned.end()) return;
    // Moved out before the erase, so the window is destroyed at the end of the scope, when `owned`
    // is whole again and `list` still alive.
    const std::unique_ptr<Window> going = std::move(*held);
    list->owned.erase(held);
  });
}

std::shared_ptr<WindowList> window_list(App& app) { return app.global<WindowListHolder>().list; }

Window* WindowHandle::get() const {
  const auto list = list_.lock();
  if (!list) return nullptr;
  const auto found = std::find_if(list->open.begin(), list->open.end(), [&](Window* w) { return w->id() == id_; });
  return found == list->open.end() ? nullptr : *found;
}

WindowHandle adopt_window(std::unique_ptr<Window> window, bool show) {
  const auto list = window_list(window->app());
  WindowHandle handle(list, window->id());
  // Taken before the move, which leaves `window` null.
  Window& adopted = *window;
  list->owned.push_back(std::move(window));
  if (show) adopted.show();
  return handle;
}

std::vector<Window*> windows(App& app) { return window_list(app)->open; }

Subscription on_window_opened(App& app, std::function<void(Window&)> observer) {
  return window_list(app)->opened.add(std::move(observer));
}

Subscription on_window_closed(App& app, std::function<void(WindowId)> observer) {
  return window_list(app)->closed.add(std::move(observer));
}

bool can_open_windows() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace corvelin::ui
