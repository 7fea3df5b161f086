/*
 * Adds a node that carries the anchor and lays the children out under it, leaving the placing to
 * the layout tree. Prepaint and paint only pass through to the children, and both skip a node the
 * tree does not show.
 */
#include "ui/widgets/anchored.h"

namespace corvelin::ui {

NodeId Anchored::request_layout(ElementContext& cx, NodeId parent) {
  node_ = cx.tree().add_node(parent, style_);
  cx.tree().set_anchor(node_, anchor_);
  for (AnyElement& element : children_) element.request_layout(cx, node_);
  return node_;
}

void Anchored::prepaint(PrepaintContext& cx) {
  if (!cx.tree().shown(node_)) return;
  for (AnyElement& element : children_) element.prepaint(cx);
}

void Anchored::paint(PaintContext& cx) {
  if (!cx.tree().shown(node_)) return;
  for (AnyElement& element : children_) element.paint(cx);
}

}  // namespace corvelin::ui
