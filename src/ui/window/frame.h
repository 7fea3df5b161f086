#pragma once
// Drawing the element tree a view built: lay it out at the window's size, give every element its bounds
// in the prepaint step, then paint it. A window keeps one `Frame` for its life, so the element states
// and the layout's storage carry over from one frame to the next.

#include <optional>

#include "ui/element_tree/element.h"
#include "ui/element_tree/element_state.h"
#include "ui/layout/layout_tree.h"
#include "ui/paint/painter.h"
#include "ui/style/geometry.h"

namespace corvelin::ui {

class Window;
class WindowInput;

// How long each stage of the last frame took, in seconds: where a frame's time goes.
struct FrameStages {
  double layout = 0;  // the element walk that builds the layout tree, and the layout itself
  double prepaint = 0;
  double paint = 0;
};

class Frame {
 public:
  // `window` and its `input` are handed to the elements; none when rendering to an image. The input
  // has begun its frame. The tree must not be dropped before this returns. With a `background`, every
  // pixel the tree does not cover with opaque colour is set to it first.
  void draw(AnyElement& root, Size<float> size, Painter& painter, Window* window, WindowInput* input = nullptr,
            std::optional<Hsla> background = std::nullopt);
  const FrameStages& stages() const { return stages_; }

 private:
  LayoutTree tree_;
  ElementStates states_;
  FrameStages stages_;
};

}  // namespace corvelin::ui
