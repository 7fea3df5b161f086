#pragma once
// An element that draws itself: sized by its style alone, it is handed its bounds once the tree is laid
// out (`prepaint`, optional) and again when it paints, over its own box and under later siblings. Where a
// sibling placed over it later (its own or an ancestor's) paints opaque colour, what was painted before is
// left out (ui/paint/painter.h): a canvas that moves the pixels it finds (a mirror) goes after such siblings.
//
//   canvas([](const Bounds& bounds, PaintContext& cx) { cx.painter().stroke_path(...); }).size_full()

#include <functional>
#include <utility>

#include "ui/elements/styled_element.h"

namespace corvelin::ui {

class Canvas final : public StyledElement<Canvas> {
 public:
  using Prepaint = std::function<void(const Bounds& bounds, PrepaintContext& cx)>;
  using Paint = std::function<void(const Bounds& bounds, PaintContext& cx)>;

  Canvas(Prepaint prepaint, Paint paint) : prepaint_(std::move(prepaint)), paint_(std::move(paint)) {}

  NodeId request_layout(ElementContext& cx, NodeId parent) override;
  void prepaint(PrepaintContext& cx) override;
  void paint(PaintContext& cx) override;

 private:
  Prepaint prepaint_;
  Paint paint_;
};

inline Canvas canvas(Canvas::Paint paint) { return Canvas(nullptr, std::move(paint)); }
inline Canvas canvas(Canvas::Prepaint prepaint, Canvas::Paint paint) {
  return Canvas(std::move(prepaint), std::move(paint));
}

}  // namespace corvelin::ui
