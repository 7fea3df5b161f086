/*
 * Clears the canvas's state and describes the drag in progress as one line of text. describe looks
 * at the source drag first, then the clip drag, and says idle when there is neither; place_text
 * supplies the part that says where a dragged source would go.
 */
#include "app/canvas/canvas_ui.h"

#include <fmt/format.h>

namespace corvelin::app::canvas {

namespace {

// No place at all gives "-", whereas a place of a kind not tested for here gives "default-layout".
std::string place_text(const std::optional<canvas_view::SourcePlace>& place) {
  if (!place) return "-";
  using Place = canvas_view::SourcePlace;
  if (const auto* camera = std::get_if<Place::Bubble>(&place->value)) {
    return fmt::format("scene-camera {:.4f},{:.4f} h {:.4f}", camera->bubble.center.x, camera->bubble.center.y,
                       camera->bubble.relativeHeight);
  }
  if (const auto* screen = std::get_if<Place::Screen>(&place->value)) {
    return fmt::format("scene-screen {:.4f},{:.4f} scale {:.4f}", screen->placement.center.x,
                       screen->placement.center.y, screen->placement.scale);
  }
  if (const auto* region = std::get_if<Place::Region>(&place->value)) return fmt::format("region {}", region->clip);
  return "default-layout";
}

}  // namespace

// The light project copy goes together with the source drag whose previews are made from it.
void CanvasUi::reset() {
  stage.reset();
  drag.reset();
  source_drag.reset();
  light.reset();
  told = false;
}

// Clearing the measurement in flight and the waiting click along with the boxes keeps a closed
// project's clips from lingering here.
void GraphicsUi::project_closed() {
  boxes.clear();
  measuring.reset();
  pending.reset();
  text.reset();
}

std::string CanvasUi::describe() const {
  if (source_drag) {
    const canvas_view::SourceDrag& d = *source_drag;
    const std::string action = d.corner ? fmt::format("resize-{}", canvas_view::corner_name(*d.corner)) : "move";
    std::string fixed;
    // When the start place holds an error instead of a place, its text is added at the end as the
    // reason the source is fixed.
    if (!d.start_place) fixed = fmt::format(" fixed \"{}\"", d.start_place.error());
    return fmt::format("canvas source {} {} {} {} to {} guides {}{}{}", d.clip_id, canvas_view::source_name(d.source),
                       action, d.moved ? "moved" : "pressed", place_text(d.place), d.snap.x ? "x" : "-",
                       d.snap.y ? "y" : "-", fixed);
  }
  if (!drag) return "canvas idle";
  return fmt::format("canvas drag {} {} to {:.4f},{:.4f} guides {}{}", drag->clip_id, drag->moved ? "moved" : "pressed",
                     drag->position.x, drag->position.y, drag->snap.x ? "x" : "-", drag->snap.y ? "y" : "-");
}

}  // namespace corvelin::app::canvas
