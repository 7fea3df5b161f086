/*
 * Lets two optional callbacks draw in a layout node's box; request_layout must run first, since
 * prepaint and paint use the node it stores.
 */
#include "ui/paint/canvas.h"

#include "ui/paint/box_decorations.h"

namespace corvelin::ui {

NodeId Canvas::request_layout(ElementContext& cx, NodeId parent) {
  const ElementContext::Scope scope(cx, id_, style_.text);
  node_ = cx.tree().add_node(parent, style_);
  return node_;
}

void Canvas::prepaint(PrepaintContext& cx) {
  // A node that isn't shown skips the callback, even when one is set.
  if (prepaint_ && cx.tree().shown(node_)) prepaint_(cx.tree().bounds(node_), cx);
}

void Canvas::paint(PaintContext& cx) {
  paint_styled(cx, node_, style_, [&](const Bounds& bounds) {
    if (paint_) paint_(bounds, cx);
  });
}

}  // namespace corvelin::ui
