#include "app/canvas/canvas_ui.h"

#include <fmt/format.h>

namespace corvelin::app::canvas {

void CanvasUi::reset() {
  stage.reset();
  drag.reset();
  told = false;
}

std::string CanvasUi::describe() const {
  if (!drag) return "canvas idle";
  return fmt::format("canvas drag {} {} to {:.4f},{:.4f} guides {}{}", drag->clip_id, drag->moved ? "moved" : "pressed",
                     drag->position.x, drag->position.y, drag->snap.x ? "x" : "-", drag->snap.y ? "y" : "-");
}

}  // namespace corvelin::app::canvas
