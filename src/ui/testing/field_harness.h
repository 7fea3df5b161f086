#pragma once
// For tests: a text input or area in a test window, its events noted as lines ("change ab", "focus",
// "enter", "secondary enter", "blur").

#include <optional>
#include <string>
#include <utility>

#include "ui/testing/test_fonts.h"
#include "ui/testing/test_window.h"
#include "ui/text_input/input_keys.h"
#include "ui/text_input/text_field.h"

namespace corvelin::ui {

// Wraps the view's element in what the test gives it: the window's tree is wrap(view element).
using FieldWrap = std::function<AnyElement(AnyElement field)>;

template <class V>
struct FieldHarness {
  explicit FieldHarness(V view, FieldWrap wrap = {}, Size<float> size = {300, 200})
      : wrap(std::move(wrap)), window([this](Window& w) { return build(w); }, size) {
    (void)testing::register_test_fonts();
    (void)register_text_input_actions();
    bind_keys(window.app(), text_input_bindings());
    view.set_clipboard(clipboard);
    entity.emplace(window.app().template new_entity<V>([&](Context<V>&) { return std::move(view); }));
    App& app = window.app();
    subscriptions.push_back(app.subscribe<text_input::Change>(
        *entity, [this](const text_input::Change& e) { events.push_back("change " + e.text); }));
    subscriptions.push_back(
        app.subscribe<text_input::Focus>(*entity, [this](const text_input::Focus&) { events.push_back("focus"); }));
    subscriptions.push_back(
        app.subscribe<text_input::Blur>(*entity, [this](const text_input::Blur&) { events.push_back("blur"); }));
    subscriptions.push_back(app.subscribe<text_input::PressEnter>(*entity, [this](const text_input::PressEnter& e) {
      events.push_back(e.secondary ? "secondary enter" : "enter");
    }));
    window.draw();
  }

  AnyElement build(Window& w) {
    if (!entity) return div();
    AnyElement field = *entity->update([&](V& view, Context<V>& cx) { return AnyElement(view.render(w, cx)); });
    return wrap ? wrap(std::move(field)) : std::move(field);
  }

  TextField& field() {
    return **entity->read([](const V& view) { return view.field().get(); });
  }
  std::string value() { return field().buffer.text(); }

  void key(std::string_view keystroke) {
    (void)window->dispatch_keystroke(*parse_keystroke(keystroke));
    window.draw();
  }
  void type(std::string_view text) {
    for (char c : text) key(c == ' ' ? std::string("space") : std::string(1, c));
  }
  void click(Point at, int count = 1) {
    window.press(at, count);
    window.release(at, count);
    window.draw();
  }
  // The middle of the text box's left end.
  Point text_start() {
    const Bounds& box = field().content;
    return {box.origin.x + 1, box.origin.y + box.size.height / 2};
  }

  // Declared before the window, whose first frame builds the tree.
  FieldWrap wrap;
  std::shared_ptr<MemoryClipboard> clipboard = std::make_shared<MemoryClipboard>();
  std::optional<Entity<V>> entity;
  std::vector<Subscription> subscriptions;
  std::vector<std::string> events;
  TestWindow window;
};

}  // namespace corvelin::ui
