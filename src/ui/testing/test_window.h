#pragma once
// For tests: a window over a test application whose root view builds what the test gives it, drawn
// into memory, with helpers to draw and dispatch.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/testing/test_app.h"
#include "ui/window/window.h"

namespace corvelin::ui {

// What listeners ran, in order.
using Log = std::vector<std::string>;

// recorder(log)("name") is a listener of any event that notes "name" when it runs.
inline auto recorder(Log& log) {
  return [&log](const char* name) { return [&log, name](const auto&, Window&) { log.emplace_back(name); }; };
}

struct TestWindow {
  struct View {
    std::function<AnyElement(Window&)> build;
    int renders = 0;

    AnyElement render(Window& window, Context<View>&) {
      ++renders;
      return build(window);
    }
  };

  explicit TestWindow(std::function<AnyElement(Window&)> build, Size<float> size = {200, 100})
      : view(t.app->new_entity<View>([&](Context<View>&) { return View{std::move(build)}; })) {
    WindowOptions options;
    options.title = "input";
    options.size = size;
    window = std::make_unique<Window>(app(), options, view);
    draw();
  }

  App& app() { return *t.app; }
  Window& operator*() { return *window; }
  Window* operator->() { return window.get(); }

  void draw() { (void)window->draw_now(); }
  // Draws what the window asked for since, as the application's loop would.
  void settle() {
    t.dispatcher->run_until_parked();
    t.dispatcher->advance_clock(Delay::from_milliseconds(100));
  }
  int renders() const {
    return *view.read([](const View& v) { return v.renders; });
  }
  void send(const PlatformInput& input) { (void)window->dispatch(input); }
  void move(Point at) { send(MouseMoveEvent{at, std::nullopt, {}}); }
  void press(Point at, int count = 1) { send(MouseDownEvent{at, MouseButton::left, count, {}}); }
  void release(Point at, int count = 1) { send(MouseUpEvent{at, MouseButton::left, count, {}}); }

  TestApp t;
  Entity<View> view;
  std::unique_ptr<Window> window;
};

}  // namespace corvelin::ui
