#include "ui/window/frame.h"

#include "ui/text/line_cache.h"

namespace corvelin::ui {

void Frame::draw(AnyElement& root, Size<float> size, Painter& painter, Window* window) {
  tree_.clear();
  states_.begin_frame();
  // The walk's text styles stay in place until the frame has painted: elements may keep them.
  ElementContext cx(tree_, states_);
  tree_.compute(root.request_layout(cx, kNoNode), size);
  PrepaintContext prepaint(tree_, window);
  root.prepaint(prepaint);
  PaintContext paint(tree_, painter, window);
  root.paint(paint);
  // Elements keep their state slots until they have painted.
  states_.end_frame();
  LineCache::shared().end_frame();
}

}  // namespace corvelin::ui
