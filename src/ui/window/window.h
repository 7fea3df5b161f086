#pragma once
// A window on screen, showing the element tree its root view renders. It draws a frame on demand only:
// when an entity it drew is notified, when an animation asks for the next frame, or when `draw_now` is
// called; Qt's own requests (shown, uncovered, resized) draw one too. Each frame renders the root view,
// lays the tree out, runs the prepaint step, and paints straight into the pixels Qt shows (the
// widget's backing store). Every frame takes the next process-wide frame number, and once Qt has
// handed it to the compositor the presented hook hears of it (ui/paint/frame_hook.h).
//
// The root view is an entity whose value has `render(Window&, Context<V>&)` returning an element.
// Windows live on the main thread; closing one hides it, and the application decides what follows.

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/result.h"
#include "ui/core/app.h"
#include "ui/core/host_clock.h"
#include "ui/core/log.h"
#include "ui/paint/bitmap.h"
#include "ui/paint/pixel_target.h"
#include "ui/style/element.h"
#include "ui/style/geometry.h"
#include "ui/window/frame.h"
#include "ui/window/frame_pacer.h"

namespace corvelin::ui {

struct WindowOptions {
  std::string title;
  Size<float> size{1280, 800};  // logical pixels
  Delay min_frame_interval;     // 0: as often as the display refreshes
};

enum class WindowError { busy };

// "the window is already drawing a frame"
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

  void show();
  void hide();
  // Shown and actually on screen (not minimised or otherwise hidden by the system).
  bool exposed() const;
  Size<float> size() const;
  // Device pixels per logical one.
  float scale() const;

  // Draws again soon: what a notification of an entity the window drew does.
  void refresh();
  // Draws the next frame at the next display refresh: for animations, which ask again from each frame
  // for as long as they run.
  void request_animation_frame();
  // Refreshes the window when called on the main thread, and does nothing once the window is gone: for
  // work that ends after the frame that started it (a picture decoded in the background).
  std::function<void()> refresher();
  // Draws a frame now, before returning: onto the screen when the window is exposed, else into memory.
  // Refused while the window is drawing (from inside its own frame).
  Result<void, WindowError> draw_now();

 private:
  class Host;
  struct Unreported {
    std::uint64_t frame;
    bool on_screen;
  };
  using RenderRoot = std::function<std::optional<AnyElement>(Window&)>;

  Window(App& app, WindowOptions options, EntityId root, RenderRoot render);

  // Qt asks the host widget to paint.
  void paint_host();
  void draw_into(const PixelTarget& target, float scale, bool on_screen);
  void report_presented_frames();

  App& app_;
  EntityId root_;
  RenderRoot render_;
  Frame frame_;
  FramePacer pacer_;
  Subscription notifications_;
  std::unordered_set<EntityId> drawn_;  // entities the last frame drew
  std::vector<Unreported> unreported_;
  Bitmap offscreen_;  // frames drawn while the window is not on screen
  std::uint64_t frames_ = 0;
  bool drawing_ = false;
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
