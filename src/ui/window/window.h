#pragma once
// A window on screen, showing the element tree its root view renders. It draws a frame on demand only:
// when an entity it drew is notified, when an animation asks for the next frame, or when `draw_now` is
// called; Qt's own requests (shown, uncovered, resized) draw one too. Each frame renders the root view,
// lays the tree out, runs the prepaint step, and paints straight into the pixels Qt shows (the
// widget's backing store). Every frame takes the next process-wide frame number, and once Qt has
// handed it to the compositor the presented hook hears of it (ui/window/frame_hook.h).
//
// The root view is an entity whose value has `render(Window&, Context<V>&)` returning an element.
// Windows live on the main thread. Closing one (its close button, or `close`) first asks its
// should-close callback, unless the application is quitting; an agreed close hides the window, and
// one the application owns is then destroyed (ui/window/window_list.h).
//
// Input reaches the window's elements through `dispatch` (ui/window/window_input.h): what the system
// sends the host widget, and what tests and the scripted driver synthesise, go the same way. Dispatch
// and `draw_now` run on the caller's thread and return when done, so a listener sees whatever the
// caller set for its thread around the call.

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/result.h"
#include "ui/core/app.h"
#include "ui/core/host_clock.h"
#include "ui/core/log.h"
#include "ui/element_tree/element.h"
#include "ui/input/action.h"
#include "ui/input/cursor_style.h"
#include "ui/input/platform_input.h"
#include "ui/paint/bitmap.h"
#include "ui/paint/pixel_target.h"
#include "ui/platform/window_options.h"
#include "ui/style/geometry.h"
#include "ui/window/focus.h"
#include "ui/window/frame.h"
#include "ui/window/frame_pacer.h"
#include "ui/window/hitbox.h"
#include "ui/window/input_frame.h"

namespace corvelin::ui {

class WindowInput;
struct WindowList;

// Distinct for every window of the process.
using WindowId = std::uint64_t;

enum class WindowError { busy, dispatching };

// "the window is already drawing a frame", "the window is already dispatching an event"
std::string_view message(WindowError error);

template <class V>
concept RootView = requires(V& view, Window& window, Context<V>& cx) {
  { AnyElement(view.render(window, cx)) };
};

class Window {
 public:
  template <RootView V>
  Window(App& app, WindowOptions options, Entity<V> root);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  App& app() const { return app_; }
  WindowId id() const { return id_; }

  void show();
  void hide();
  // Shown and actually on screen (not minimised or otherwise hidden by the system).
  bool exposed() const;
  Size<float> size() const;
  // Device pixels per logical one.
  float scale() const;

  // Asked whether the window may close; false keeps it. Without one, or while quitting, it closes.
  void on_should_close(std::function<bool(Window&)> callback);
  // Closes the window as its close button would, once the current event is over.
  void close();

  // Draws again soon: what a notification of an entity the window drew does.
  void refresh();
  // Draws the next frame at the next display refresh: for animations, which ask again from each frame
  // for as long as they run.
  void request_animation_frame();
  // Draws a frame `interval` after the last one: for an animation content with a low rate, which asks
  // again from each frame for as long as it runs.
  void request_frame_after(Delay interval);
  // Refreshes the window when called on the main thread, and does nothing once the window is gone: for
  // work that ends after the frame that started it (a picture decoded in the background).
  std::function<void()> refresher();
  // Draws a frame now, before returning: onto the screen when the window is exposed, else into memory.
  // Refused while the window is drawing (from inside its own frame) or dispatching.
  Result<void, WindowError> draw_now();
  // What the window shows, drawn now into memory at its own scale: the screenshot of the window itself, whatever
  // covers it on screen. Empty while the window is drawing or dispatching.
  Bitmap picture();

  // Input. Each runs the listeners before returning; refused from inside a frame or a listener.
  Result<void, WindowError> dispatch(const PlatformInput& input);
  // A key down and a key up of the keystroke, as if typed: bindings, actions and typed text.
  Result<void, WindowError> dispatch_keystroke(const Keystroke& keystroke);
  // The action along the focus path, then to the application's handlers. Sent from a listener, it runs
  // once the event being dispatched has gone through.
  Result<void, WindowError> dispatch_action(const Action& action);
  // From a listener: the event goes no further.
  void stop_propagation();
  // From an action listener: the action was not handled here and goes on.
  void propagate();

  // Keyboard focus.
  void focus(const FocusHandle& handle);
  void blur();
  std::optional<FocusId> focused() const;
  CursorStyle cursor_style() const;

  // While a frame is drawn. In prepaint: a region that takes the pointer. In paint: mouse listeners for
  // the whole window, which see every event in both phases until the next frame replaces them; the
  // cursor over a hitbox; where the text typed while the focus target has the keyboard goes.
  Hitbox insert_hitbox(const Bounds& bounds, bool occlude = false);
  void on_mouse_event(MouseListener<MouseMoveEvent> listener);
  void on_mouse_event(MouseListener<MouseDownEvent> listener);
  void on_mouse_event(MouseListener<MouseUpEvent> listener);
  void on_mouse_event(MouseListener<MouseExitEvent> listener);
  void on_mouse_event(MouseListener<ScrollWheelEvent> listener);
  void on_mouse_event(MouseListener<PinchEvent> listener);
  void set_cursor_style(CursorStyle style, const Hitbox& hitbox);
  void handle_text_input(const FocusHandle& focus, std::shared_ptr<TextInputHandler> handler);
  // While a frame paints: the listener hears when the target gains or loses the keyboard, until the
  // next frame replaces it.
  void on_focus_change(const FocusHandle& focus, FocusListener listener);

  // An input method's event, and its queries, for the focused target's text input handler: what the
  // host widget receives, and what tests synthesise. False when no handler took it.
  Result<bool, WindowError> dispatch_input_method(const QInputMethodEvent& event);
  bool input_method_query(int query, QVariant& answer) const;

  // The window's one value of type T, made by T's default constructor on first use: what the toolkit
  // keeps for the window's life whatever its elements do (the sizes of resizable panels).
  template <class T>
  T& kept() {
    std::shared_ptr<void>& held = kept_[std::type_index(typeid(T))];
    if (!held) held = std::make_shared<T>();
    return *static_cast<T*>(held.get());
  }

  // The state of the window's input, for the toolkit's elements and listeners.
  WindowInput& input() { return *input_; }
  const WindowInput& input() const { return *input_; }

 private:
  class Host;
  friend struct QtWindowAccess;
  struct Unreported {
    std::uint64_t frame;
    bool on_screen;
  };
  using RenderRoot = std::function<std::optional<AnyElement>(Window&)>;

  Window(App& app, WindowOptions options, EntityId root, RenderRoot render);

  // Qt asks the host widget to paint.
  void paint_host();
  // Qt asks the host widget to close: whether it may.
  bool close_requested();
  void draw_into(const PixelTarget& target, float scale, bool on_screen);
  void report_presented_frames();
  // Shows the cursor the pointer's place asks for.
  void show_cursor();
  template <class E>
  void add_window_listener(MouseListener<E> listener);

  App& app_;
  WindowId id_;
  std::weak_ptr<WindowList> list_;
  std::function<bool(Window&)> should_close_;
  EntityId root_;
  RenderRoot render_;
  Frame frame_;
  FramePacer pacer_;
  Subscription notifications_;
  std::unordered_set<EntityId> drawn_;  // entities the last frame drew
  std::vector<Unreported> unreported_;
  Bitmap offscreen_;  // frames drawn while the window is not on screen
  std::unique_ptr<WindowInput> input_;
  CursorStyle shown_cursor_ = CursorStyle::arrow;
  std::uint64_t frames_ = 0;
  bool drawing_ = false;
  std::map<std::type_index, std::shared_ptr<void>> kept_;
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
  std::unique_ptr<Host> host_;
};

template <RootView V>
Window::Window(App& app, WindowOptions options, Entity<V> root)
    : Window(app, std::move(options), root.id(), [root](Window& window) -> std::optional<AnyElement> {
        auto element = root.update([&](V& view, Context<V>& cx) { return AnyElement(view.render(window, cx)); });
        if (!element) {
          log_error(std::string("the window's root view could not render: ") + std::string(message(element.error())));
          return std::nullopt;
        }
        return std::move(*element);
      }) {}

}  // namespace corvelin::ui
