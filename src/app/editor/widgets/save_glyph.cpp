/*
 * Turns a phase and a value into polylines and paints them. save_glyph_strokes does all the
 * geometry and touches no window; save_glyph wraps it in a canvas callback that finds the centre
 * at paint time, strokes each polyline in order and asks for another frame. Nothing is kept
 * between frames, and the callback holds the phase and value it was made with, so movement comes
 * from the caller building a new canvas.
 */
#include "app/editor/widgets/save_glyph.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/paint/painter.h"
#include "ui/paint/path.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

constexpr float kRadius = 5.5f;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr std::uint32_t kGrey = 0xA1A1A1;
constexpr std::uint32_t kGreen = 0x2FD17A;
// The tick's corners as offsets from the centre, with y growing downwards: A on the left, B at the
// bottom, C at the upper right.
constexpr ui::Point kA{-4.0f, 0.2f};
constexpr ui::Point kB{-1.2f, 3.0f};
constexpr ui::Point kC{4.2f, -3.2f};

// 17 points from a0 to a1; angle 0 is straight up and angles grow clockwise.
std::vector<ui::Point> arc(ui::Point centre, float a0, float a1) {
  std::vector<ui::Point> points;
  points.reserve(17);
  for (int i = 0; i <= 16; ++i) {
    // 16 equal pieces; for a full turn each is 22.5°, and the last point falls back on the first,
    // closing the ring.
    const float angle = a0 + (a1 - a0) * static_cast<float>(i) / 16.0f;
    points.push_back({centre.x + kRadius * std::sin(angle), centre.y - kRadius * std::cos(angle)});
  }
  return points;
}

ui::Point at(ui::Point centre, ui::Point offset) { return {centre.x + offset.x, centre.y + offset.y}; }

ui::Point lerp(ui::Point from, ui::Point to, float t) {
  return {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
}

}  // namespace

std::vector<GlyphStroke> save_glyph_strokes(int phase, float value, ui::Point centre) {
  // NaN is tested first because std::clamp would let it through.
  const float v = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
  std::vector<GlyphStroke> strokes;
  switch (phase) {
    case kSaving:
      strokes.push_back({arc(centre, 0, 2 * kPi), kGrey, 0.25f});
      // At 1 the arc starts where it did at 0, so the turn repeats without a jump.
      strokes.push_back({arc(centre, 2 * kPi * v, 2 * kPi * v + kPi / 2), kGrey, 1.0f});
      break;
    case kJustSaved: {
      const float sweep = (1 - v) * kPi / 2;
      // Below 0.05 radians, from a value of about 0.97, the arc is left out.
      if (sweep > 0.05f) strokes.push_back({arc(centre, 0, sweep), kGrey, 1 - v});
      // The first half draws A to B, the second B to C: at 0.75 the tick ends at (1.5, -0.1) from
      // the centre.
      std::vector<ui::Point> tick = {at(centre, kA), at(centre, lerp(kA, kB, std::min(2 * v, 1.0f)))};
      if (v > 0.5f) tick.push_back(at(centre, lerp(kB, kC, 2 * v - 1)));
      strokes.push_back({std::move(tick), kGreen, 1.0f});
      break;
    }
    case kSaved: strokes.push_back({{at(centre, kA), at(centre, kB), at(centre, kC)}, kGreen, v}); break;
    default: break;
  }
  return strokes;
}

ui::Canvas save_glyph(int phase, float value) {
  return ui::canvas([phase, value](const ui::Bounds& bounds, ui::PaintContext& cx) {
    const ui::Point centre{bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2};
    const std::vector<GlyphStroke> strokes = save_glyph_strokes(phase, value, centre);
    // Leaves before the frame request, so a phase that draws nothing also stops the animation.
    if (strokes.empty()) return;
    for (const GlyphStroke& stroke : strokes) {
      ui::Path path;
      path.move_to(stroke.points.front());
      for (std::size_t i = 1; i < stroke.points.size(); ++i) path.line_to(stroke.points[i]);
      ui::Hsla colour = ui::rgb(stroke.colour);
      colour.a = stroke.opacity;
      cx.painter().stroke_path(path, kGlyphStrokeWidth, colour);
    }
    // It keeps animating while it shows.
    if (ui::Window* window = cx.window()) window->request_animation_frame();
  });
}

}  // namespace corvelin::app::editor
