#pragma once
// How a styled element paints: its box (ui/paint/box_decorations.h) beneath its content, and its opacity
// and overflow clip (rounded as its corners are) around what it holds.

#include <utility>

#include "ui/element_tree/element.h"
#include "ui/layout/layout_tree.h"
#include "ui/paint/box_decorations.h"
#include "ui/paint/painter.h"
#include "ui/style/style.h"

namespace corvelin::ui {

// Paints the element's box, then `content(bounds)`, within the element's opacity and overflow clip. A
// hidden element, or one whose opacity is 0, paints nothing. `above` is what the content covers
// (paint_box).
template <class F>
void paint_styled(PaintContext& cx, NodeId node, const Style& style, F&& content, const OpaqueCover* above = nullptr) {
  if (!cx.tree().shown(node) || style.opacity <= 0) return;
  const Bounds& bounds = cx.tree().bounds(node);
  Painter& painter = cx.painter();
  painter.push_opacity(style.opacity);
  paint_box(painter, style, bounds, above);
  const bool clips = style.overflow_x != Overflow::visible || style.overflow_y != Overflow::visible;
  if (clips) painter.push_clip(overflow_clip(style, bounds), overflow_clip_radii(style));
  std::forward<F>(content)(bounds);
  if (clips) painter.pop_clip();
  painter.pop_opacity();
}

}  // namespace corvelin::ui
