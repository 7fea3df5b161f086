#pragma once
// The canvas's state in the editor: where the picture lies in the window and the clip drag in progress,
// with whether its note was shown during this drag; and graphics mode, idle at start.

#include <optional>
#include <string>

#include "app/canvas_view/drag.h"
#include "core/geometry/rect.h"

namespace corvelin::app::canvas {

struct CanvasUi {
  std::optional<Rect> stage;  // the picture, window pixels; set by the viewer on every frame that knows it
  std::optional<canvas_view::Drag> drag;
  bool told = false;

  // When a project closes.
  void reset();
  // "canvas idle", or "canvas drag {id} pressed|moved to {x:.4},{y:.4} guides {x|-}{y|-}".
  std::string describe() const;
};

struct GraphicsUi {};

}  // namespace corvelin::app::canvas
