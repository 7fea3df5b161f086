#pragma once
// The small shapes every part of the timeline draws with, besides labels (drawing::label): a filled
// triangle, a stroked arc from 12 o'clock, and a hatch of slanted stripes that marches with a phase; and
// the animation phases the render layer takes from the editor's clock.

#include <array>

#include "app/drawing/drawing.h"
#include "app/timeline_view/paint_inputs.h"

namespace corvelin::app::timeline_view {

// The horizontal repeat of the hatch: 11√2 px.
inline constexpr float kStripeRepeat = 15.556349754333496f;

// The triangle through the three points, moved by the origin. Not finite: nothing.
void triangle(drawing::Drawing& d, const std::array<drawing::Pt, 3>& points, drawing::Colour colour, float ox,
              float oy);

// An arc around a centre, drawn 2 px wide clockwise from `from` radians past 12 o'clock (12 o'clock
// itself unless given) through a sweep in radians, as an open polyline of max(ceil(sweep / 2π × 28), 1)
// segments (a full turn is 28).
struct Ring {
  float ox = 0;
  float oy = 0;
  double cx = 0;
  double cy = 0;
  double r = 0;

  void operator()(drawing::Drawing& d, drawing::Colour colour, double sweep, double from = 0) const;
};

// Stripes over the rectangle, clipped to it; a phase from 0 to 1 moves them right by one repeat. Empty or
// not finite: nothing, and the clip stack is left alone.
void stripes(drawing::Drawing& d, drawing::Rect rect, drawing::Colour colour, float phase, float ox, float oy);

// The 1.4 s and 3.2 s phases, 0 to 1.
double phase_1_4(const Clock& clock);
double phase_3_2(const Clock& clock);
// A smooth swing between 1 and 0.65 every 1.1 s; 1 while motion is reduced.
double pulse(const Clock& clock, bool reduce_motion);

}  // namespace corvelin::app::timeline_view
