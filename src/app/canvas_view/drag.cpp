/*
 * Turns pointer steps into a new clip position. `start_drag` records the press, the start
 * rectangle and the snap targets once. `pointer` then measures every step from the press instead
 * of the previous step, so snapping and rounding don't add up. `live_rect` and `preview` only read
 * the state it leaves in the Drag.
 */
#include "app/canvas_view/drag.h"

#include <algorithm>
#include <cmath>

namespace corvelin::app::canvas_view {
namespace {

// A side that is zero, negative or NaN gives 0 instead of a division.
double share(double offset, double side) { return side > 0 ? offset / side : 0; }

// Clamping would let NaN through, so a value that isn't finite becomes the middle.
double kept(double v) { return std::isfinite(v) ? std::clamp(v, -0.5, 1.5) : 0.5; }

}  // namespace

Rect on_stage(const Rect& hit, const Rect& stage) {
  return {stage.x + stage.width * hit.x, stage.y + stage.height * hit.y, stage.width * hit.width,
          stage.height * hit.height};
}

// An index out of range throws, through `at`.
Drag start_drag(const std::vector<CanvasItem>& items, std::size_t index, const Rect& stage, Point press) {
  const CanvasItem& item = items.at(index);
  std::vector<Rect> others;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (i != index) others.push_back(on_stage(items[i].hit, stage));
  Drag drag;
  drag.clip_id = item.clip_id;
  drag.targets = targets(stage, others);
  drag.fixed = item.fixed;
  drag.press = press;
  drag.start_position = item.position;
  drag.start_rect = on_stage(item.hit, stage);
  drag.stage = stage;
  drag.position = item.position;
  drag.pointer_start = {share(press.x - stage.x, stage.width), share(press.y - stage.y, stage.height)};
  drag.pointer = drag.pointer_start;
  return drag;
}

bool pointer(Drag& drag, bool free, double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  const double dx = x - drag.press.x, dy = y - drag.press.y;
  // Tested only until the first real move; after that the clip can be brought back to within 2 px
  // of its start.
  if (!drag.moved && std::hypot(dx, dy) < kDeadZone) return false;
  drag.moved = true;
  // `moved` is set by now, so dragging a fixed clip can be told from a plain press.
  if (drag.fixed) return false;
  drag.pointer = {share(x - drag.stage.x, drag.stage.width), share(y - drag.stage.y, drag.stage.height)};
  Rect moved = drag.start_rect;
  moved.x += dx;
  moved.y += dy;
  drag.snap = snap(moved, drag.targets, free);
  // On a 1000 px wide stage, 100 px right from 0.25 gives 0.35.
  const Point next{kept(drag.start_position.x + share(dx + drag.snap.correction.x, drag.stage.width)),
                   kept(drag.start_position.y + share(dy + drag.snap.correction.y, drag.stage.height))};
  const bool changed = !(next == drag.position);
  drag.position = next;
  return changed;
}

Rect live_rect(const Drag& drag) {
  Rect r = drag.start_rect;
  // The pointer's share is not clamped, so the rectangle can travel on after the position has
  // stopped at its limit.
  r.x += (drag.pointer.x - drag.pointer_start.x) * drag.stage.width + drag.snap.correction.x;
  r.y += (drag.pointer.y - drag.pointer_start.y) * drag.stage.height + drag.snap.correction.y;
  return r;
}

VideoProperties preview(const Drag& drag, const std::optional<VideoProperties>& video) {
  VideoProperties out = video.value_or(VideoProperties{});
  out.transform.position = drag.position;
  return out;
}

}  // namespace corvelin::app::canvas_view
