/*
 * Paints a box's decorations through the painter by one of three routes: a quad cut around what
 * the content covers, one whole quad, or a background quad and a border quad with the inset
 * shadows between them. Outer shadows go down before either of the last two. The other functions
 * work out the overflow clip and its corners from the style alone, and both count a negative or
 * NaN border width as none.
 */
#include "ui/paint/box_decorations.h"

#include <algorithm>

#include "ui/paint/fill.h"

namespace corvelin::ui {
namespace {

// Far enough that no window reaches it, near enough that scaled coordinates stay exact.
constexpr float kUnbounded = 1'000'000;

// A border's width, a negative or NaN one counting as none.
float border_width_or_none(float width) { return width > 0 ? width : 0.0f; }

// The quad where `above` does not reach, piece by piece under a clip of each: every pixel comes out as
// the whole quad would paint it.
void paint_quad_uncovered(Painter& painter, const Quad& quad, const OpaqueCover& above) {
  const auto shape = QuadShape::snap(quad.bounds, quad.corner_radii, quad.border_widths, painter.scale());
  if (!shape) return;
  const PixelRect area = shape->pixels().intersect(painter.clip_pixels());
  const Uncovered rest = uncovered(area, above, painter.scale());
  // With nothing covered, the one piece is the whole area and the quad needs no extra clip.
  if (rest.count == 1 && rest.pieces[0] == area) return painter.paint_quad(quad);
  for (const PixelRect& piece : rest.rects()) {
    // The quad keeps its full bounds, so its gradient, corners and borders fall where they would
    // in the whole. Each clip is popped before the next piece is pushed, so they don't pile up.
    painter.push_clip(piece);
    painter.paint_quad(quad);
    painter.pop_clip();
  }
}

}  // namespace

void paint_box(Painter& painter, const Style& style, const Bounds& bounds, const OpaqueCover* above) {
  Quad quad{bounds, style.background, style.border_widths, style.border_colour, style.border_style, style.corner_radii};
  const auto& shadows = style.box_shadows;
  // Below full opacity the content no longer hides the box, so nothing may be left out.
  if (shadows.empty() && above != nullptr && !above->empty() && painter.opacity() >= 1) {
    return paint_quad_uncovered(painter, quad, *above);
  }
  if (shadows.empty()) return painter.paint_quad(quad);
  const bool opaque = FillShader::opaque(style.background);
  for (const BoxShadow& shadow : shadows) {
    if (!shadow.inset) painter.paint_shadow(bounds, style.corner_radii, shadow, opaque);
  }
  const bool inset = std::any_of(shadows.begin(), shadows.end(), [](const BoxShadow& s) { return s.inset; });
  if (!inset) return painter.paint_quad(quad);
  // Inset shadows lie over the background and under the border.
  Quad background;
  background.bounds = bounds;
  background.background = style.background;
  background.corner_radii = style.corner_radii;
  painter.paint_quad(background);
  for (const BoxShadow& shadow : shadows) {
    if (shadow.inset) painter.paint_shadow(bounds, style.corner_radii, shadow);
  }
  // The background is already down and a second coat would cover the inset shadows, so this quad
  // carries only the border.
  quad.background = Background{};
  painter.paint_quad(quad);
}

Bounds overflow_clip(const Style& style, const Bounds& bounds) {
  const Edges<float>& border = style.border_widths;
  const auto inset = [](float width) { return border_width_or_none(width); };
  Bounds clip{{-kUnbounded, -kUnbounded}, {2 * kUnbounded, 2 * kUnbounded}};
  if (style.overflow_x != Overflow::visible) {
    clip.origin.x = bounds.origin.x + inset(border.left);
    // Borders wider than the box leave a clip of no width, not a negative one: width 10 with
    // borders of 6 and 6 gives 0.
    clip.size.width = std::max(0.0f, bounds.size.width - inset(border.left) - inset(border.right));
  }
  if (style.overflow_y != Overflow::visible) {
    clip.origin.y = bounds.origin.y + inset(border.top);
    clip.size.height = std::max(0.0f, bounds.size.height - inset(border.top) - inset(border.bottom));
  }
  return clip;
}

Corners<float> overflow_clip_radii(const Style& style) {
  if (style.overflow_x == Overflow::visible || style.overflow_y == Overflow::visible) return {};
  const Edges<float>& border = style.border_widths;
  const auto inner = [](float radius, float a, float b) {
    // A radius of 10 beside borders of 2 and 4 gives 6; a radius of 3 there gives 0, a square
    // corner.
    return radius > 0 ? std::max(radius - std::max(border_width_or_none(a), border_width_or_none(b)), 0.0f) : 0.0f;
  };
  const Corners<float>& r = style.corner_radii;
  return {inner(r.top_left, border.top, border.left), inner(r.top_right, border.top, border.right),
          inner(r.bottom_right, border.bottom, border.right), inner(r.bottom_left, border.bottom, border.left)};
}

}  // namespace corvelin::ui
