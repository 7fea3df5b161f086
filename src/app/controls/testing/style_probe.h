#pragma once
// For tests: what a control looks like in a window after the toolkit has applied the styles of the
// states it is in. A probe wraps a styled element and keeps a copy of its style once each frame has laid
// it out (hover, press, keyboard-focus and group-hover styles applied); `probe_child` puts one around a
// child of a built control.

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "ui/element_tree/element.h"
#include "ui/style/style.h"

namespace corvelin::app::controls::testing {

using SeenStyle = std::shared_ptr<std::optional<ui::Style>>;

inline SeenStyle seen_style() { return std::make_shared<std::optional<ui::Style>>(); }

template <class E>
class StyleProbe final : public ui::Element {
 public:
  StyleProbe(E element, SeenStyle seen) : element_(std::move(element)), seen_(std::move(seen)) {}

  ui::NodeId request_layout(ui::ElementContext& cx, ui::NodeId parent) override {
    node_ = element_.request_layout(cx, parent);
    *seen_ = element_.style();
    return node_;
  }
  void prepaint(ui::PrepaintContext& cx) override { element_.prepaint(cx); }
  void paint(ui::PaintContext& cx) override { element_.paint(cx); }

 private:
  E element_;
  SeenStyle seen_;
};

template <class E>
ui::AnyElement probed(E element, SeenStyle seen) {
  return StyleProbe<E>(std::move(element), std::move(seen));
}

// Wraps the child at `index` of `parent`, which must be an E.
template <class E, class Parent>
void probe_child(Parent& parent, std::size_t index, SeenStyle seen) {
  ui::AnyElement& slot = parent.child_elements()[index];
  E child = std::move(dynamic_cast<E&>(slot.get()));
  slot = StyleProbe<E>(std::move(child), std::move(seen));
}

}  // namespace corvelin::app::controls::testing
