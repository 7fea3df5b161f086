#pragma once
// Overlays that float above the rest of the window. A deferred element is laid out where it stands in
// the tree but prepainted and painted after the whole tree, so it draws over everything and takes the
// pointer first; among deferred elements the lower priority draws first, and tree order decides ties.
//
//   deferred(popover).with_priority(2)

#include <utility>

#include "ui/element_tree/element.h"

namespace corvelin::ui {

class Deferred final : public Element {
 public:
  explicit Deferred(AnyElement child) : child_(std::move(child)) {}

  Deferred&& with_priority(int priority) && {
    priority_ = priority;
    return std::move(*this);
  }

  NodeId request_layout(ElementContext& cx, NodeId parent) override {
    node_ = child_.request_layout(cx, parent);
    return node_;
  }
  void prepaint(PrepaintContext& cx) override { cx.defer(child_.get(), priority_); }

 private:
  AnyElement child_;
  int priority_ = 0;
};

inline Deferred deferred(AnyElement child) { return Deferred(std::move(child)); }

}  // namespace corvelin::ui
