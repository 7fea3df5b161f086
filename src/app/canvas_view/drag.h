#pragma once
// Dragging a clip on the picture: nothing happens until the pointer has gone 2 px from the press; from
// then the clip's start rectangle follows the pointer, snapped, and its position is the start position
// plus the snapped offset as a share of the picture, each coordinate kept within −0.5 … 1.5.

#include <optional>
#include <string>
#include <vector>

#include "app/canvas_view/canvas_item.h"
#include "app/canvas_view/snap.h"
#include "core/model/video_properties.h"

namespace corvelin::app::canvas_view {

inline constexpr double kDeadZone = 2;

struct Drag {
  std::string clip_id;
  Targets targets;
  std::optional<std::string> fixed;
  Point press;           // window pixels
  Point start_position;  // the clip's position at the press
  Rect start_rect;       // window pixels
  Rect stage;            // the picture, window pixels
  Point position;        // now
  Point pointer;         // the pointer, as a share of the picture, now
  Point pointer_start;   // and at the press
  bool moved = false;
  Snap snap;
};

// The item's rectangle in window pixels over the picture.
Rect on_stage(const Rect& hit, const Rect& stage);

// A drag of `items[index]` pressed at (x, y); the other items are its snap targets.
Drag start_drag(const std::vector<CanvasItem>& items, std::size_t index, const Rect& stage, Point press);

// One pointer step; true when the position changed. `free` turns snapping off for the step.
bool pointer(Drag& drag, bool free, double x, double y);

// Where the dragged rectangle lies now, window pixels.
Rect live_rect(const Drag& drag);

// The live preview of the drag: the clip's picture properties with the new position.
VideoProperties preview(const Drag& drag, const std::optional<VideoProperties>& video);

}  // namespace corvelin::app::canvas_view
