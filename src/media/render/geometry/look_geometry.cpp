/*
 * Turns a canvas style and a canvas size into pixel rectangles for the panes of a look. Fractions
 * of the canvas become pixels, shapes are fitted to an aspect, and insets, shadow gaps and offsets
 * are clamped against the canvas size. The functions share no state and can be called in any
 * order; base_rect hands its fitted rectangle on to placed when a position is set.
 */
#include "media/render/geometry/look_geometry.h"

#include <algorithm>
#include <cmath>

#include "media/image/geometry.h"

namespace corvelin {

namespace {

constexpr double kWideAspect = 16.0 / 9.0;

double finite_or(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

const ItemFraming& framing_of(const CanvasStyle& canvas, LayoutSource source) {
  switch (source) {
    case LayoutSource::camera: return canvas.camera;
    case LayoutSource::visual: return canvas.visual ? *canvas.visual : canvas.screen;
    case LayoutSource::screen: break;
  }
  return canvas.screen;
}

// Negative sizes count as area here, so callers standardize the rectangle before measuring from
// its origin.
bool has_area(const Rect& r) { return r.width != 0 && r.height != 0 && !std::isnan(r.width) && !std::isnan(r.height); }

double usable_aspect(double aspect) { return std::isnormal(aspect) && aspect > 0 ? aspect : kWideAspect; }

Rect LookGeometry::content_rect(const CanvasStyle& canvas, double width, double height, double scale) {
  if (!(width > 0) || !(height > 0)) return Rect{};
  const double padding = std::clamp(finite_or(canvas.padding, 0), 0.0, 0.2);
  double fraction = padding;
  const double shadow = canvas.reservesShadowSpace ? canvas.screen.shadow : 0;
  if (std::isfinite(shadow) && std::clamp(shadow, 0.0, 1.0) > 0) {
    const double s = 0.135 * std::clamp(shadow, 0.0, 1.0);
    const double k = std::isfinite(scale) && scale > 1 ? scale : 1;
    // The inset at which a pane magnified k times, with s of shadow on each side, exactly spans
    // the shorter side. With full shadow and no padding, s is 0.135: at scale 1 room is about
    // 0.106 and s wins, at scale 2 room is about 0.303 and wins.
    const double room = (1 - 1 / (k * (1 + 2 * s))) * 0.5;
    fraction = std::min(std::max({padding, s, room}), 0.4);
  }
  const double inset = std::min(width, height) * fraction;
  const Rect content{inset, inset, width - 2 * inset, height - 2 * inset};
  if (content.width < 0 || content.height < 0) return image::kNullRect;
  return content;
}

Rect LookGeometry::bubble_rect(const LayoutBubble& bubble, double width, double height, double aspect, double shadow) {
  if (!(width > 0) || !(height > 0)) return Rect{};
  const LayoutBubble b = bubble.sanitized();
  const double a = usable_aspect(aspect);
  const double m = height * b.relativeHeight;
  double w = 0;
  double h = 0;
  if (b.shape == LayoutShape::circle) {
    w = h = std::min({m, width, height});
  } else {
    w = a * m;
    h = m;
    if (w > width) {
      w = width;
      h = width / a;
    }
    if (h > height) {
      h = height;
      w = height * a;
    }
  }
  double g = std::isfinite(shadow) && shadow > 0 ? std::min(width, height) * 0.135 * std::min(shadow, 1.0) : 0;
  const double room = std::min(width - w, height - h);
  // Halving the free room keeps the bounds below from crossing: a bubble 1000 high on a 1920 by
  // 1080 canvas leaves 80, so a full shadow's gap of 145.8 becomes 40.
  if (2 * g > room) g = std::max(room / 2, 0.0);
  double x = width * b.center.x - w / 2;
  x = std::min(std::max(x, g), width - w - g);
  double y = height * b.center.y - h / 2;
  y = std::min(std::max(y, g), height - h - g);
  return Rect{x, y, w, h};
}

Rect LookGeometry::base_rect(const Rect& rect, const PanePosition& position, double aspect, double width,
                             double height) {
  if (!has_area(rect)) return Rect{};
  const double a = usable_aspect(aspect);
  const Rect r = image::standardized(rect);
  const double h = std::min(std::abs(r.height), std::abs(r.width) / a);
  const double w = a * h;
  Rect fitted{r.x + (std::abs(r.width) - w) / 2, r.y + (std::abs(r.height) - h) / 2, w, h};
  if (image::is_null(r)) {
    fitted.x = r.x;
    fitted.y = r.y;
  }
  // The default position leaves the pane centred in rect; going through placed would centre it on
  // the whole canvas instead.
  if (position == PanePosition{}) return fitted;
  return placed(fitted, position, width, height);
}

Rect LookGeometry::placed(const Rect& rect, const PanePosition& position, double width, double height) {
  if (rect.width == 0 || rect.height == 0 || !(width > 0) || !(height > 0)) return rect;
  const double k = std::isfinite(position.scale) ? std::clamp(position.scale, 0.25, 2.0) : 1;
  const double cx = std::isfinite(position.x) ? std::clamp(position.x, -1.0, 2.0) : 0.5;
  const double cy = std::isfinite(position.y) ? std::clamp(position.y, -1.0, 2.0) : 0.5;
  const double w = std::abs(rect.width) * k;
  const double h = std::abs(rect.height) * k;
  // Stops where a fifth of the pane still shows: a pane 400 wide on a 1000 canvas, asked to centre
  // at 2, would start at 1800 and is held at 920.
  const double x = std::min(std::max(width * cx - w / 2, -0.8 * w), width - 0.2 * w);
  const double y = std::min(std::max(height * cy - h / 2, -0.8 * h), height - 0.2 * h);
  return Rect{x, y, w, h};
}

}  // namespace corvelin
