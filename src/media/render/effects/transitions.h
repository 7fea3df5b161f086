#pragma once
// A transition between two stacks of layers drawn as one image.

#include <optional>

#include "core/model/transition.h"
#include "core/time/time.h"
#include "media/image/image.h"
#include "media/plan/render_plan.h"

namespace corvelin::transition_renderer {

// `from` and `to` are the outgoing and incoming sides, a missing side drawn as transparent; the result is
// cropped to the canvas (0, 0, width, height). Progress runs linearly over the transition; one shorter than a
// flick draws its end state.
image::Image render(const render::TransitionRef& transition, const std::optional<image::Image>& from,
                    const std::optional<image::Image>& to, Time time, Time frame_duration, double width, double height);

// `from` at t ≤ 0, `to` at t ≥ 1, a linear mix between; always cropped to `rect`.
image::Image dissolve(const image::Image& from, const image::Image& to, const Rect& rect, double t);

// A soft edge crossing the canvas against `direction` (absent: as "left"), `to` showing behind it.
image::Image wipe(const image::Image& from, const image::Image& to, std::optional<Direction> direction, double t,
                  double width, double height);

// How far each side has moved, in canvas widths and heights, y downwards.
struct Offsets {
  double from_dx = 0;
  double from_dy = 0;
  double to_dx = 0;
  double to_dy = 0;

  friend bool operator==(const Offsets&, const Offsets&) = default;
};

Offsets offsets(TransitionType type, std::optional<Direction> direction, double t);

// The cut slide's streak along its direction, as long as a third of the travel over half a frame; nothing
// below a pixel.
image::Image motion_blurred(const image::Image& image, const render::TransitionRef& transition, Time frame_duration,
                            double t, double width, double height);

// 8t⁴ below one half, else 1 − (2 − 2t)⁴ / 2; t limited to 0..1 (NaN counts as 0).
double quartic_ease_in_out(double t);

}  // namespace corvelin::transition_renderer
