#pragma once
// How a styled element paints its box: its outer shadows, its background, its inset shadows and its
// border, in that order and beneath its content; and how its opacity and overflow clip wrap what it
// holds.

#include <utility>

#include "ui/layout/layout_tree.h"
#include "ui/paint/painter.h"
#include "ui/style/element.h"
#include "ui/style/style.h"

namespace corvelin::ui {

void paint_box(Painter& painter, const Style& style, const Bounds& bounds);

// Where a box that hides or scrolls its overflow clips what it holds: to its padding box along those
// axes, nowhere along the others.
Bounds overflow_clip(const Style& style, const Bounds& bounds);

// Paints the element's box, then `content(bounds)`, within the element's opacity and overflow clip. A
// hidden element, or one whose opacity is 0, paints nothing.
template <class F>
void paint_styled(PaintContext& cx, NodeId node, const Style& style, F&& content) {
  if (!cx.tree().shown(node) || style.opacity <= 0) return;
  const Bounds& bounds = cx.tree().bounds(node);
  Painter& painter = cx.painter();
  painter.push_opacity(style.opacity);
  paint_box(painter, style, bounds);
  const bool clips = style.overflow_x != Overflow::visible || style.overflow_y != Overflow::visible;
  if (clips) painter.push_clip(overflow_clip(style, bounds));
  std::forward<F>(content)(bounds);
  if (clips) painter.pop_clip();
  painter.pop_opacity();
}

}  // namespace corvelin::ui
