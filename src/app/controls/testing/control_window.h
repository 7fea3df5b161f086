#pragma once
// For tests: one control, rebuilt every frame, at (10, 10) of a 200 by 100 window drawn into memory, with
// the pointer and keyboard moves the kit's tests make. The pointer goes over the control at (12, 12),
// just inside its top-left corner, and away to (190, 90).

#include <cstddef>
#include <functional>
#include <utility>

#include "app/controls/testing/style_probe.h"
#include "ui/input/keystroke.h"
#include "ui/testing/test_window.h"

namespace corvelin::app::controls::testing {

struct ControlWindow {
  static constexpr ui::Point kOver{12, 12};
  static constexpr ui::Point kAway{190, 90};

  explicit ControlWindow(std::function<ui::AnyElement()> build_control, ui::Size<float> size = {200, 100})
      : build(std::move(build_control)),
        window(
            [this](ui::Window&) {
              return ui::AnyElement(ui::div().size_full().child(ui::div().absolute().left(10).top(10).child(build())));
            },
            size) {}

  void hover(ui::Point at = kOver) {
    step([&] { window.move(at); });
  }
  void leave() {
    step([&] { window.move(kAway); });
  }
  void press(ui::Point at = kOver) {
    step([&] { window.press(at); });
  }
  void release(ui::Point at = kOver) {
    step([&] { window.release(at); });
  }
  // Gives the target the keyboard and types a key, so the focus shows as the keyboard's.
  void focus_by_keyboard(const ui::FocusHandle& target) {
    step([&] {
      window->focus(target);
      window.send(ui::KeyDownEvent{*ui::parse_keystroke("x")});
    });
  }
  ui::CursorStyle cursor() const { return window.window->cursor_style(); }

  template <class F>
  void step(F&& act) {
    act();
    window.settle();
    window.draw();
  }

  std::function<ui::AnyElement()> build;
  ui::TestWindow window;
};

// A control made by `make` in a window, with its own resolved style and that of its child at `index`,
// which is a `Child`.
template <class Child>
struct ProbedControl {
  explicit ProbedControl(std::function<ui::Div()> make, std::size_t index = 0)
      : window([this, make, index] {
          ui::Div built = make();
          probe_child<Child>(built, index, child);
          return probed(std::move(built), control);
        }) {}

  SeenStyle control = seen_style();
  SeenStyle child = seen_style();
  ControlWindow window;
};

}  // namespace corvelin::app::controls::testing
