#pragma once
// An element that holds another and draws it as it is, but never says what it covers: a tree whose
// boxes are each wrapped in one paints every fill in full, so a test can compare the pixels a tree
// gives when fills are left out beneath opaque content with those it gives when none is.

#include <utility>

#include "ui/element_tree/element.h"

namespace corvelin::ui::testing {

class Veiled final : public Element {
 public:
  explicit Veiled(AnyElement child) : child_(std::move(child)) {}
  NodeId request_layout(ElementContext& cx, NodeId parent) override {
    node_ = child_.request_layout(cx, parent);
    return node_;
  }
  void prepaint(PrepaintContext& cx) override { child_.prepaint(cx); }
  void paint(PaintContext& cx) override { child_.paint(cx); }

 private:
  AnyElement child_;
};

}  // namespace corvelin::ui::testing
