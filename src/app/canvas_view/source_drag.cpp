/*
 * Turns pointer positions into a new place for one pane of the layout, then into a named edit or a
 * preview. `start_source_drag` stores the state at the press in a `SourceDrag`; `pointer` then
 * passes the travel since the press to `moved_place` or, when a corner is held, to
 * `resized_place`, and keeps the result in `drag.place`. `step` and `previewed` read that place,
 * so both give nothing until `pointer` has produced one.
 */
#include "app/canvas_view/source_drag.h"

#include <algorithm>
#include <cmath>

#include "app/canvas_view/drag.h"
#include "core/commands/edit_command.h"
#include "core/dispatch/apply_on_copy.h"
#include "core/model/project.h"

namespace corvelin::app::canvas_view {
namespace {

// Least divisor used in a resize, so that a stored height, scale or frame side of zero does not
// divide by zero.
constexpr double kTiny = 0.000000001;

Rect moved_by(Rect r, double dx, double dy) {
  r.x += dx;
  r.y += dy;
  return r;
}

Point centre_of(const Rect& r) { return {r.x + r.width * 0.5, r.y + r.height * 0.5}; }

double clamped(double v, double low, double high) { return std::clamp(v, low, high); }

Point clamped(Point p, double low, double high) { return {clamped(p.x, low, high), clamped(p.y, low, high)}; }

// The direction of travel that enlarges the pane on each axis. For the top-left corner it is {-1,
// -1}, so dx = -50 adds 50 to the width.
std::pair<double, double> signs(Corner corner) {
  switch (corner) {
    case Corner::top_left: return {-1, -1};
    case Corner::top_right: return {1, -1};
    case Corner::bottom_left: return {-1, 1};
    case Corner::bottom_right: break;
  }
  return {1, 1};
}

// The bubble the place draws: the camera's own, or a frameless overlay's; none otherwise.
const LayoutBubble* bubble_of(const SourcePlace& place) {
  // The result points into `place`, so it must not outlive it.
  if (const auto* camera = std::get_if<SourcePlace::Bubble>(&place.value)) return &camera->bubble;
  if (const LayoutOverlay* overlay = place.overlay(); overlay && !overlay->frame) return &overlay->bubble;
  return nullptr;
}

// A copy of the place with its bubble (`bubble_of`) moved to `centre` and, for a resize, given a new height.
SourcePlace bubble_moved(const SourcePlace& place, LayoutBubble bubble, Point centre, std::optional<double> height) {
  bubble.center = clamped(centre, 0, 1);
  if (height) bubble.relativeHeight = *height;
  return place.with_bubble(bubble);
}

std::optional<SourcePlace> moved_place(const SourceDrag& drag, const SourcePlace& p, Point n, const Rect& rect) {
  if (const auto* screen = std::get_if<SourcePlace::Screen>(&p.value)) {
    SourcePlace out = p;
    // `n` is a share of the picture: 100 px on a 1000 px wide one adds 0.1. The range lets the
    // centre go one picture size beyond either side.
    std::get<SourcePlace::Screen>(out.value).placement.center =
        clamped(Point{screen->placement.center.x + n.x, screen->placement.center.y + n.y}, -1, 2);
    return out;
  }
  if (const LayoutBubble* bubble = bubble_of(p)) {
    return bubble_moved(p, *bubble, Point{bubble->center.x + n.x, bubble->center.y + n.y}, std::nullopt);
  }
  if (!p.overlay()) return std::nullopt;  // a region or default without an overlay
  const std::optional<LayoutFrame> frame = framed(drag, p, rect, 1);
  if (!frame) return std::nullopt;
  return p.with_frame(*frame);
}

std::optional<SourcePlace> resized_place(SourceDrag& drag, const SourcePlace& p, Corner corner, double dx, double dy) {
  const auto [sx, sy] = signs(corner);
  const double w = std::max(drag.start_rect.width, 1.0), h = std::max(drag.start_rect.height, 1.0);
  // The side asking for the larger factor decides, so travel along one axis is enough to grow the
  // pane. The 0.01 keeps the factor positive once the pointer has passed the opposite corner.
  double f = std::max({(w + dx * sx) / w, (h + dy * sy) / h, 0.01});

  const auto* screen = std::get_if<SourcePlace::Screen>(&p.value);
  const LayoutBubble* bubble = bubble_of(p);
  const LayoutOverlay* overlay = p.overlay();
  std::optional<double> bubble_height;
  if (bubble) {
    const double r = bubble->relativeHeight;
    bubble_height = clamped(f * r, 0.08, 1);
    // The factor is worked out again from the limited height, so the rectangle stops growing or
    // shrinking together with the bubble. With r = 0.2 and f = 0.01, the height becomes 0.08 and f
    // becomes 0.4.
    f = *bubble_height / std::max(r, kTiny);
  } else if (screen) {
    const double s = screen->placement.scale;
    f = clamped(f * s, 0.25, 2) / std::max(s, kTiny);
  } else if (overlay && overlay->frame) {
    const double fw = std::max(overlay->frame->width, kTiny), fh = std::max(overlay->frame->height, kTiny);
    const double lo = std::max(0.05 / fw, 0.05 / fh), hi = std::min(1 / fw, 1 / fh);
    // `std::clamp` needs its low bound not above its high one, and a very uneven frame breaks
    // that: 0.02 × 0.5 gives lo = 2.5 and hi = 2. The low bound then wins, and `framed` limits
    // each side afterwards.
    f = clamped(f, lo, std::max(lo, hi));
  } else {
    return std::nullopt;
  }

  // The corner opposite the one held stays put.
  const double nw = w * f, nh = h * f;
  const double left = drag.start_rect.x, top = drag.start_rect.y, right = left + w, bottom = top + h;
  // Holding a left corner fixes the right edge, so x is counted back from it; holding a top corner
  // does the same with the bottom edge and y.
  Rect next{sx < 0 ? right - nw : left, sy < 0 ? bottom - nh : top, nw, nh};
  const Point middle = centre_of(next);
  const Point c{(middle.x - drag.stage.x) / drag.stage.width, (middle.y - drag.stage.y) / drag.stage.height};

  std::optional<SourcePlace> out;
  if (screen) {
    out = p;
    ScreenPlacement& placement = std::get<SourcePlace::Screen>(out->value).placement;
    placement.center = clamped(c, -1, 2);
    placement.scale = f * screen->placement.scale;
  } else if (bubble) {
    out = bubble_moved(p, *bubble, c, bubble_height);
  } else if (const std::optional<LayoutFrame> frame = framed(drag, p, next, f)) {
    out = p.with_frame(*frame);
  }
  // `next` is stored only with a place to match it, so a refused resize leaves the last rectangle
  // as it was.
  if (out) drag.rect = next;
  return out;
}

}  // namespace

std::string_view corner_name(Corner corner) {
  switch (corner) {
    case Corner::top_left: return "tl";
    case Corner::top_right: return "tr";
    case Corner::bottom_left: return "bl";
    case Corner::bottom_right: break;
  }
  return "br";
}

std::optional<Corner> corner_at(const Rect& rect, Point at) {
  for (const Corner corner : kCorners) {
    const auto [sx, sy] = signs(corner);
    const double x = sx < 0 ? rect.x : rect.x + rect.width, y = sy < 0 ? rect.y : rect.y + rect.height;
    if (std::fabs(at.x - x) <= kCornerReach && std::fabs(at.y - y) <= kCornerReach) return corner;
  }
  return std::nullopt;
}

SourceDrag start_source_drag(const SourceItem& item, std::optional<Corner> corner, const std::vector<Rect>& others,
                             const Rect& stage, Point press) {
  SourceDrag drag;
  drag.start_place = item.place;
  drag.clip_id = item.clip;
  drag.targets = targets(stage, others);
  drag.hint = item.hint;
  drag.press = press;
  // The item's rectangle and bounds are shares of the picture; from here on the drag works in
  // window pixels, like the press.
  drag.start_rect = on_stage(item.rect, stage);
  drag.rect = drag.start_rect;
  drag.stage = stage;
  drag.bounds = on_stage(item.bounds, stage);
  drag.source = item.source;
  drag.corner = corner;
  return drag;
}

bool pointer(SourceDrag& drag, bool free, double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  const double dx = x - drag.press.x, dy = y - drag.press.y;
  // `moved` is never cleared here, so after the first 2 px the pointer can come back near the
  // press and still be followed.
  if (!drag.moved && std::hypot(dx, dy) < kDeadZone) return false;
  drag.moved = true;
  // A pane that cannot be placed keeps an error in `start_place`. The negated comparisons also
  // turn away a NaN size, before it is used as a divisor.
  if (!drag.start_place || !(drag.stage.width > 0) || !(drag.stage.height > 0)) return false;
  const SourcePlace& p = *drag.start_place;

  std::optional<SourcePlace> next;
  if (!drag.corner) {
    drag.snap = snap(moved_by(drag.start_rect, dx, dy), drag.targets, free);
    // The snap's shift is added to the travel, so the place and the rectangle both land on the
    // guide.
    const double mx = dx + drag.snap.correction.x, my = dy + drag.snap.correction.y;
    const Rect rect = moved_by(drag.start_rect, mx, my);
    next = moved_place(drag, p, Point{mx / drag.stage.width, my / drag.stage.height}, rect);
    if (!next) return false;
    drag.rect = rect;
  } else {
    drag.snap = Snap{};
    next = resized_place(drag, p, *drag.corner, dx, dy);
    if (!next) return false;
  }
  const bool changed = !drag.place || !(*drag.place == *next);
  drag.place = std::move(next);
  return changed;
}

std::optional<LayoutFrame> framed(const SourceDrag& drag, const SourcePlace& place, const Rect& rect, double factor) {
  const LayoutOverlay* overlay = place.overlay();
  // The bounds are divisors below, so an empty content area gives no frame.
  if (!overlay || !overlay->frame || !(drag.bounds.width > 0) || !(drag.bounds.height > 0)) return std::nullopt;
  LayoutFrame frame = *overlay->frame;
  const Point middle = centre_of(rect);
  frame.freeCenter = clamped(
      Point{(middle.x - drag.bounds.x) / drag.bounds.width, (middle.y - drag.bounds.y) / drag.bounds.height}, 0, 1);
  frame.width = clamped(frame.width * factor, 0.05, 1);
  frame.height = clamped(frame.height * factor, 0.05, 1);
  return frame;
}

std::optional<std::pair<std::string, std::vector<EditCommand>>> step(const SourceDrag& drag) {
  // A drag that ends on its starting place counts as no edit, even though `place` is set.
  if (!drag.place || (drag.start_place && *drag.start_place == *drag.place)) return std::nullopt;
  std::string name = std::string(drag.corner ? "Resize " : "Move ") + source_name(drag.source);
  return std::make_pair(std::move(name), drag.place->commands());
}

std::optional<Project> previewed(const SourceDrag& drag, const Project& project) {
  if (!drag.place) return std::nullopt;
  const std::vector<EditCommand> commands = drag.place->commands();
  // The commands run on a copy, so `project` stays as it was whether or not they succeed.
  auto applied = apply_on_copy(project, commands, EditContext::defaults());
  if (!applied) return std::nullopt;
  return std::move(applied->project);
}

}  // namespace corvelin::app::canvas_view
