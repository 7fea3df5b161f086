#pragma once
// The styled elements: what every element with a style has (the builder words of its style, its state
// styles, its input and an optional id), and the two plain ones, containers (`div`) and leaves that size
// themselves through a callback.

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ui/element_tree/element.h"
#include "ui/elements/interactive.h"
#include "ui/elements/scroll.h"
#include "ui/style/style.h"
#include "ui/style/styled.h"

namespace corvelin::ui {

class Window;

// Styles that replace parts of the base style while the element is in a state, applied in the order
// keyboard focus, group hover, hover, active (ui/elements/interactivity.h).
struct StateStyles : ElementMemory {
  std::optional<StyleRefinement> focus;
  std::vector<std::pair<std::string, StyleRefinement>> group_hover;  // by group name
  std::optional<StyleRefinement> hover;
  std::optional<StyleRefinement> active;
  // Applied after the hover style while hovered and the window says so (a drag of a type going over).
  std::vector<std::pair<std::function<bool(Window& window)>, StyleRefinement>> hovered_when;
};

// What every styled element has: a base style with the builder words, state styles, input and an
// optional id.
template <class Self>
class StyledElement : public Element, public Styled<Self>, public Interactive<Self> {
 public:
  // Makes the element stateful.
  Self&& id(ElementId id) {
    id_ = std::move(id);
    return self();
  }
  // Makes the element a member of a hover group, whose group-hover styles show while the pointer is
  // over it.
  Self&& group(std::string name) {
    group_ = std::move(name);
    return self();
  }
  // Each replaces the style set earlier for its state.
  Self&& focus_style(StyleRefinement style) {
    states().focus = std::move(style);
    return self();
  }
  Self&& hover_style(StyleRefinement style) {
    states().hover = std::move(style);
    return self();
  }
  Self&& active_style(StyleRefinement style) {
    states().active = std::move(style);
    return self();
  }
  Self&& group_hover_style(std::string group, StyleRefinement style) {
    auto& list = states().group_hover;
    for (auto& [name, existing] : list) {
      if (name == group) {
        existing = std::move(style);
        return self();
      }
    }
    list.emplace_back(std::move(group), std::move(style));
    return self();
  }

  Style& style() { return style_; }
  const Style& style() const { return style_; }
  Style& styled_fields() { return style_; }
  const std::optional<ElementId>& element_id() const { return id_; }
  const std::string& group_name() const { return group_; }
  // Absent when no state style was set.
  const StateStyles* state_styles() const { return states_.get(); }
  // A style applied while the element is hovered and `when(window)` holds.
  Self&& hover_style_when(std::function<bool(Window& window)> when, StyleRefinement style) {
    states().hovered_when.emplace_back(std::move(when), std::move(style));
    return self();
  }
  // Input that a toolkit piece builds (drags, drops): `add(Interactivity&)` runs now.
  template <class F>
  Self&& with_input(F&& add) {
    std::forward<F>(add)(this->interactivity());
    return self();
  }

 protected:
  Self&& self() { return static_cast<Self&&>(*this); }

  StateStyles& states() {
    if (!states_) states_ = std::make_unique<StateStyles>();
    return *states_;
  }

  Style style_;
  std::optional<ElementId> id_;
  std::string group_;
  std::unique_ptr<StateStyles> states_;
};

// A container: lays its children out as its style says.
class Div final : public StyledElement<Div> {
 public:
  Div&& child(AnyElement element) {
    // Most containers hold a few children: room for them at once spares the growth steps.
    if (children_.empty()) children_.reserve(kFewChildren);
    children_.push_back(std::move(element));
    return self();
  }
  // Moves every element of the range in, in order.
  template <std::ranges::input_range R>
    requires std::constructible_from<AnyElement, std::ranges::range_value_t<R>&&>
  Div&& children(R&& elements) {
    if constexpr (std::ranges::sized_range<R>) {
      if (children_.empty()) children_.reserve(std::ranges::size(elements));
    }
    for (auto&& element : elements) children_.emplace_back(std::move(element));
    return self();
  }

  std::span<AnyElement> child_elements() { return children_; }

  // Where an element that scrolls its overflow keeps its offsets, for the view to read and set. An
  // element with an id and no handle keeps its own.
  Div&& track_scroll(ScrollHandle handle) {
    scroll_ = std::move(handle);
    return self();
  }

  NodeId request_layout(ElementContext& cx, NodeId parent) override;
  void prepaint(PrepaintContext& cx) override;
  // Its box (shadows, background, border), then its children, clipped where it hides overflow. Where
  // it clips, children wholly outside the clip are not painted; where an absolutely placed child paints
  // opaque colour, the children before it draw nothing (they still paint, so their input stays).
  void paint(PaintContext& cx) override;
  const OpaqueCover* opaque_cover() const override { return cover_.empty() ? nullptr : &cover_; }

 private:
  static constexpr std::size_t kFewChildren = 4;

  // What the children cover, within its overflow clip (clear of its rounded corners) where it has one.
  OpaqueCover children_cover(const LayoutTree& tree) const;
  // What the child covers when it is placed absolutely, over the children before it; else none.
  const OpaqueCover* laid_over(const LayoutTree& tree, std::size_t child) const;

  std::vector<AnyElement> children_;
  std::optional<ScrollHandle> scroll_;
  bool scrolling_ = false;      // in this frame
  OpaqueCover cover_;           // in this frame, once prepainted
  OpaqueCover children_cover_;  // likewise: what its children cover, for its own fill to leave out
};

inline Div div() { return Div{}; }

// Sizes the content of a leaf: gets the content size in the axes already fixed and the room in the
// others, and returns the content size (padding and border excluded).
using MeasureFn = std::function<Size<float>(KnownSize known, Size<AvailableSpace> available)>;

// An element without children that sizes itself through a callback.
class Leaf final : public StyledElement<Leaf>, private Measure {
 public:
  explicit Leaf(MeasureFn measure) : measure_(std::move(measure)) {}

  NodeId request_layout(ElementContext& cx, NodeId parent) override;
  void prepaint(PrepaintContext& cx) override;
  void paint(PaintContext& cx) override;

 private:
  Size<float> measure(KnownSize known, Size<AvailableSpace> available) override;

  MeasureFn measure_;
};

inline Leaf leaf(MeasureFn measure) { return Leaf(std::move(measure)); }

}  // namespace corvelin::ui
