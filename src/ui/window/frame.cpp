#include "ui/window/frame.h"

#include "ui/input/window_input.h"
#include "ui/text/line_cache.h"

namespace corvelin::ui {

void Frame::draw(AnyElement& root, Size<float> size, Painter& painter, Window* window, WindowInput* input) {
  tree_.clear();
  states_.begin_frame();
  // The walk's text styles stay in place until the frame has painted: elements may keep them.
  ElementContext cx(tree_, states_, {}, input);
  tree_.compute(root.request_layout(cx, kNoNode), size);
  PrepaintContext prepaint(tree_, window, input);
  root.prepaint(prepaint);
  // What lies under the pointer in this frame, for what paints by it.
  if (input != nullptr) input->end_prepaint();
  PaintContext paint(tree_, painter, window, input);
  root.paint(paint);
  // Elements keep their state slots until they have painted.
  states_.end_frame();
  LineCache::shared().end_frame();
}

}  // namespace corvelin::ui
