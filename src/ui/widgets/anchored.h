#pragma once
// An element placed by a point of the window rather than by its parent: the chosen corner of its box at
// the point, then moved (never resized) so that it keeps a margin from every edge of the window; a box
// larger than the window keeps the margin at the top and left. It takes no room in its parent.
//
//   deferred(anchored().position(point).anchor(Corner::bottom_left).snap_to_window_with_margin(8).child(card))

#include <utility>
#include <vector>

#include "ui/element_tree/element.h"
#include "ui/style/style.h"

namespace corvelin::ui {

using Corner = Anchor::Corner;

class Anchored final : public Element {
 public:
  Anchored() { style_.position = Position::absolute; }

  // In window coordinates.
  Anchored&& position(Point point) && {
    anchor_.point = point;
    return std::move(*this);
  }
  Anchored&& anchor(Corner corner) && {
    anchor_.corner = corner;
    return std::move(*this);
  }
  Anchored&& snap_to_window_with_margin(float margin) && {
    anchor_.margin = margin;
    return std::move(*this);
  }
  Anchored&& child(AnyElement element) && {
    children_.push_back(std::move(element));
    return std::move(*this);
  }

  NodeId request_layout(ElementContext& cx, NodeId parent) override;
  void prepaint(PrepaintContext& cx) override;
  void paint(PaintContext& cx) override;

 private:
  Style style_;
  Anchor anchor_;
  std::vector<AnyElement> children_;
};

inline Anchored anchored() { return Anchored(); }

}  // namespace corvelin::ui
