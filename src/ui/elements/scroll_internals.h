#pragma once
// Inside the toolkit only: what an element that scrolls does with its handle in each walk of a frame.

#include <memory>

#include "ui/elements/interactivity.h"
#include "ui/elements/scroll.h"
#include "ui/layout/layout_tree.h"

namespace corvelin::ui {

class PaintContext;
struct Style;

struct ScrollInternals {
  // Lays what the node holds out at the handle's offset (or at the end, when asked).
  static void lay_out(LayoutTree& tree, NodeId node, const ScrollHandle& handle);
  // Takes the clamped offset, the largest one and the bounds back into the handle, with the height of the
  // window laid out; says whether the container now shows content outside the span last given by `seen`.
  static bool read_back(const LayoutTree& tree, NodeId node, const ScrollHandle& handle, float window_height);
  // The wheel listener of a container scrolling along the axes its style says; the handle in `cell`
  // is settled once the element has entered its id.
  static Interactivity::Registration wheel(std::shared_ptr<ScrollHandle> cell, bool x, bool y);
  // The thin thumbs of the axes that overflow.
  static void paint_thumbs(PaintContext& cx, const Style& style, NodeId node, const ScrollHandle& handle);
};

}  // namespace corvelin::ui
