#include "ui/elements/canvas.h"

#include "ui/elements/paint_styled.h"

namespace corvelin::ui {

NodeId Canvas::request_layout(ElementContext& cx, NodeId parent) {
  const InputLayoutScope input(cx, id_, group_, states_.get(), interactivity_, style_);
  const ElementContext::Scope scope(cx, id_, style_.text);
  node_ = cx.tree().add_node(parent, style_);
  return node_;
}

void Canvas::prepaint(PrepaintContext& cx) {
  if (!cx.tree().shown(node_)) return;
  const InputPrepaintScope input(cx, node_, style_, interactivity_.get());
  if (prepaint_) prepaint_(cx.tree().bounds(node_), cx);
}

void Canvas::paint(PaintContext& cx) {
  const InputPaintScope input(cx, node_, *this, interactivity_.get());
  paint_styled(cx, node_, style_, [&](const Bounds& bounds) {
    if (paint_) paint_(bounds, cx);
  });
}

}  // namespace corvelin::ui
