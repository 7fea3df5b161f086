#pragma once
// For tests: the editor's main window at the golden size, drawn from the editor's state and clicked where
// the latest frame marked an element (or at a point), as a person's press and release.

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/editor/editor.h"
#include "app/editor/testing/headless_editor.h"
#include "app/shell/testing/qt_application.h"
#include "ui/window/window.h"

namespace corvelin::app::editor::testing {

struct ClickedWindow {
  HeadlessEditor& h;
  std::unique_ptr<ui::Window> window;

  explicit ClickedWindow(HeadlessEditor& editor) : h(editor) {
    corvelin::app::shell::testing::ensure_qt_application();
    h.with([](Editor& e) { e.show_first_run = false; });
    ui::WindowOptions options;
    options.size = {1340, 860};
    window = std::make_unique<ui::Window>(*h.test_app().app, options, *h.weak().upgrade());
    redraw();
  }

  // A frame of the editor as it is now, with only this frame's marks.
  void redraw() {
    h.act([](Editor& e, ui::Context<Editor>& cx) {
      e.marks->clear();
      cx.notify();
    });
    (void)window->draw_now();
  }
  std::optional<ui::Bounds> mark(const std::string& name) {
    return h.with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(name);
      return found == e.marks->end() ? std::nullopt : std::optional<ui::Bounds>(found->second);
    });
  }
  bool shows(const std::string& name) { return mark(name).has_value(); }
  void click_at(ui::Point at) {
    (void)window->dispatch(ui::MouseMoveEvent{at, std::nullopt, {}});
    (void)window->dispatch(ui::MouseDownEvent{at, ui::MouseButton::left, 1, {}});
    (void)window->dispatch(ui::MouseUpEvent{at, ui::MouseButton::left, 1, {}});
    h.act([](Editor&, ui::Context<Editor>&) {});
    redraw();
  }
  void click(const std::string& name) {
    const std::optional<ui::Bounds> at = mark(name);
    ASSERT_TRUE(at) << name;
    click_at({at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2});
  }
};

}  // namespace corvelin::app::editor::testing
