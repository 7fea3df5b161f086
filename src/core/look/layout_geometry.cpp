/*
 * Computes where panes land in a content rectangle and which sources an arrangement can still
 * show. `rect` places one frame: it settles the size, then the position, then pulls the result
 * inside the content. `rects` sanitises a split, shares out the room and hands a pane with its own
 * frame to `rect`. `available` sanitises an arrangement and rebuilds it when a split pane or the
 * base has no source. The functions keep no state, so they can be called in any order.
 */
#include "core/look/layout_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvelin {

namespace {

// A non-finite origin is refused along with a bad size, so the placing arithmetic starts from
// finite numbers.
bool usable(const Rect& content) {
  return std::isfinite(content.x) && std::isfinite(content.y) && std::isfinite(content.width) &&
         std::isfinite(content.height) && content.width > 0 && content.height > 0;
}

// The share of a side a frame asks for: tiny ones give the smallest pane, unusable ones the whole side.
double side_share(double v) {
  // Tested first so that NaN and both infinities take the whole side; otherwise minus infinity
  // would fall into the smallest-pane case below.
  if (!std::isfinite(v) || v > 1) return 1;
  if (v <= 0.05) return 0.05;
  return v;
}

enum class Band { start, middle, end };

Band column(LayoutAnchor a) {
  switch (a) {
    case LayoutAnchor::topLeft:
    case LayoutAnchor::centerLeft:
    case LayoutAnchor::bottomLeft: return Band::start;
    case LayoutAnchor::topCenter:
    case LayoutAnchor::center:
    case LayoutAnchor::bottomCenter: return Band::middle;
    default: return Band::end;
  }
}

Band row(LayoutAnchor a) {
  switch (a) {
    case LayoutAnchor::topLeft:
    case LayoutAnchor::topCenter:
    case LayoutAnchor::topRight: return Band::start;
    case LayoutAnchor::centerLeft:
    case LayoutAnchor::center:
    case LayoutAnchor::centerRight: return Band::middle;
    default: return Band::end;
  }
}

// The margin counts only at the two ends. For centerLeft on 1920 by 1080 with a 669.6 high pane, y
// is 540 - 334.8 = 205.2, whatever the margin.
double place(Band band, double origin, double extent, double size, double margin) {
  switch (band) {
    case Band::start: return origin + margin;
    case Band::middle: return origin + extent / 2 - size / 2;
    case Band::end: break;
  }
  return origin + extent - size - margin;
}

}  // namespace

bool AvailableSources::has(LayoutSource source) const {
  switch (source) {
    case LayoutSource::screen: return screen;
    case LayoutSource::camera: return camera;
    case LayoutSource::visual: return visual;
  }
  return false;
}

Rect rect(const LayoutFrame& frame, const Rect& content) {
  if (!usable(content)) return Rect{};
  const double x0 = content.x, y0 = content.y, W = content.width, H = content.height;

  std::optional<Point> center;
  // One non-finite coordinate drops the whole centre and the anchor takes over; finite coordinates
  // are clamped to the content.
  if (frame.freeCenter && std::isfinite(frame.freeCenter->x) && std::isfinite(frame.freeCenter->y))
    center = Point{W * std::clamp(frame.freeCenter->x, 0.0, 1.0), H * std::clamp(frame.freeCenter->y, 0.0, 1.0)};

  // A non-finite margin becomes 0.04, not 0. Both axes use the shorter side, so on 1920 by 1080
  // that is 43.2 each way.
  const double k = std::isfinite(frame.margin) ? std::clamp(frame.margin, 0.0, 0.45) : 0.04;
  const double m = std::min(W, H) * k;

  // The margin also caps the size, even with a free centre. A full-size frame with margin 0.45 in
  // 100 by 10 has m = 4.5 and comes out 91 by 1.
  double width = std::min(W * side_share(frame.width), std::max(W - 2 * m, 0.0));
  double height = std::min(H * side_share(frame.height), std::max(H - 2 * m, 0.0));

  if (frame.aspectRatio && std::isfinite(*frame.aspectRatio) && *frame.aspectRatio > 0) {
    const double a = *frame.aspectRatio;
    // The smallest normal double stands in for a zero height, which keeps the division defined.
    const double q = width / std::max(height, std::numeric_limits<double>::min());
    // Only one side shrinks, so the pane stays inside its box. A 614.4 by 486 box with aspect
    // 0.5625 becomes 273.375 by 486.
    if (a < q)
      width = a * height;
    else
      height = width / a;
  }
  // Comes after the aspect ratio, so a circle ends up square whatever ratio was asked for.
  if (frame.shape == LayoutShape::circle) width = height = std::min(width, height);

  double x = 0, y = 0;
  if (center) {
    x = x0 + center->x - width / 2;
    y = y0 + center->y - height / 2;
  } else {
    x = place(column(frame.anchor), x0, W, width, m);
    y = place(row(frame.anchor), y0, H, height, m);
  }
  // The pane is no larger than the content, so these limits cannot cross. A 576 wide pane centred
  // at 0.95 of 1920 starts at 1536 and is pulled back to 1344.
  x = std::min(std::max(x, x0), x0 + W - width);
  y = std::min(std::max(y, y0), y0 + H - height);
  return Rect{x, y, width, height};
}

std::pair<Rect, Rect> rects(const LayoutSplit& raw, const Rect& content) {
  if (!usable(content)) return {Rect{}, Rect{}};
  const LayoutSplit split = raw.sanitized();
  const double x0 = content.x, y0 = content.y, W = content.width, H = content.height;
  Rect first, second;
  if (split.axis == LayoutSplitAxis::horizontal) {
    // With the defaults on a width of 1920 the gap is 38.4, the room 1881.6 and the first pane
    // 1166.592; the second takes the remaining 715.008.
    const double g = split.gap * W;
    const double room = std::max(W - g, 0.0);
    const double w1 = split.ratio * room;
    first = Rect{x0, y0, w1, H};
    second = Rect{x0 + w1 + g, y0, room - w1, H};
  } else {
    const double g = split.gap * H;
    const double room = std::max(H - g, 0.0);
    const double h1 = split.ratio * room;
    first = Rect{x0, y0, W, h1};
    second = Rect{x0, y0 + h1 + g, W, room - h1};
  }
  // The other pane is not resized to make up for this, so the two may overlap.
  if (split.firstFrame) first = rect(*split.firstFrame, content);
  if (split.secondFrame) second = rect(*split.secondFrame, content);
  return {first, second};
}

std::vector<LayoutSource> sources(const LayoutArrangement& a) {
  // Indexed by the enum's numeric value: a new LayoutSource needs a larger array and a place in
  // the loop below.
  bool shown[3] = {false, false, false};
  auto mark = [&](LayoutSource s) { shown[static_cast<int>(s)] = true; };
  if (a.split) {
    mark(a.split->first);
    mark(a.split->second);
  } else {
    if (a.base) mark(*a.base);
    if (a.overlay) mark(a.overlay->source);
  }
  std::vector<LayoutSource> out;
  for (LayoutSource s : {LayoutSource::screen, LayoutSource::camera, LayoutSource::visual})
    if (shown[static_cast<int>(s)]) out.push_back(s);
  return out;
}

LayoutArrangement available(const LayoutArrangement& arrangement, AvailableSources av) {
  LayoutArrangement a = arrangement.sanitized();
  if (a.split) {
    if (av.has(a.split->first) && av.has(a.split->second)) return a;
    // Starting from an empty arrangement drops the split's frames along with any base and overlay
    // stored beside it. With neither source available it stays empty.
    LayoutArrangement out;
    if (av.has(a.split->first))
      out.base = a.split->first;
    else if (av.has(a.split->second))
      out.base = a.split->second;
    return out;
  }
  // An absent base is not a missing one: an arrangement holding only an overlay keeps that shape.
  if (!a.base || av.has(*a.base)) {
    if (a.overlay && !av.has(a.overlay->source)) a.overlay.reset();
    return a;
  }
  LayoutArrangement out;
  if (a.overlay && av.has(a.overlay->source))
    out.base = a.overlay->source;
  else if (av.screen)
    out.base = LayoutSource::screen;
  else if (av.camera)
    out.base = LayoutSource::camera;
  return out;
}

}  // namespace corvelin
