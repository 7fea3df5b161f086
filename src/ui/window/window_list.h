#pragma once
// The application's windows. Every window is listed from its construction to its destruction, in the
// order opened. A window opened with `open_window` belongs to the application: closing it (its close
// button, or `Window::close`, when its should-close callback agrees) destroys it on the next turn of
// the main thread. A window made directly belongs to whoever made it, and closing it only hides it.
//
// The window-closed observers hear of each window as it is destroyed, once it has left the list: so an
// observer that finds the list empty knows the last window went. Quitting is still the application's
// call. Windows the application still holds when it ends are destroyed without telling them.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "ui/core/app.h"
#include "ui/core/handler_list.h"
#include "ui/core/subscription.h"
#include "ui/window/window.h"

namespace corvelin::ui {

struct WindowList {
  // Opened and not yet destroyed, in the order opened.
  std::vector<Window*> open;
  HandlerList<std::function<void(Window&)>> opened;
  HandlerList<std::function<void(WindowId)>> closed;
  // Declared last so that they go first: a window destroyed with the list tells nobody.
  std::vector<std::unique_ptr<Window>> owned;

  void add(Window& window);
  void remove(Window& window);
  // The close the window asked for was agreed to: an owned window is destroyed once the event that
  // closed it is over.
  void close_agreed(App& app, Window& window);
};

std::shared_ptr<WindowList> window_list(App& app);

// A window of the application that may since have closed.
class WindowHandle {
 public:
  WindowHandle() = default;
  WindowHandle(std::weak_ptr<WindowList> list, WindowId id) : list_(std::move(list)), id_(id) {}

  WindowId id() const { return id_; }
  // The window while it is open; none once it has closed.
  Window* get() const;

 private:
  std::weak_ptr<WindowList> list_;
  WindowId id_ = 0;
};

// The application takes the window; it is shown at once when its options say so.
WindowHandle adopt_window(std::unique_ptr<Window> window, bool show);

// Opens a window of the application's own. It fails only where no window can be made at all (no
// Qt application to host one).
template <RootView V>
Result<WindowHandle, std::string> open_window(App& app, WindowOptions options, Entity<V> root);

// The application's windows, open and not yet destroyed, in the order opened (hidden ones too).
std::vector<Window*> windows(App& app);

Subscription on_window_opened(App& app, std::function<void(Window&)> observer);
Subscription on_window_closed(App& app, std::function<void(WindowId)> observer);

bool can_open_windows();

template <RootView V>
Result<WindowHandle, std::string> open_window(App& app, WindowOptions options, Entity<V> root) {
  if (!can_open_windows()) return unexpected(std::string("there is no application to show windows in"));
  const bool show = options.show;
  return adopt_window(std::make_unique<Window>(app, std::move(options), std::move(root)), show);
}

}  // namespace corvelin::ui
