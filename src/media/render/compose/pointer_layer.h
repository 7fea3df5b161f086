#pragma once
// Drawing the recorded pointer and its click ripples: the ripple's animation at an age, and the two pictures.

#include <optional>

#include "core/colour/rgba.h"
#include "core/look/pointer.h"
#include "media/image/image.h"
#include "media/render/pointer/pointer_log.h"

namespace corvelin {

// One ripple at one instant; a part that is not drawn has zero scale and opacity.
struct RippleState {
  double dot_scale = 0;
  double dot_opacity = 0;
  double ring_scale = 0;
  double ring_opacity = 0;

  friend bool operator==(const RippleState&, const RippleState&) = default;
};

// How long a ripple lasts, in seconds.
inline constexpr double kRippleSeconds = 0.4;

// The ripple `age` seconds after its press (0 <= age < kRippleSeconds), or none when nothing of it shows with a
// base radius of `base` pixels.
std::optional<RippleState> ripple_state(double age, double base);

namespace pointer_renderer {

// A dot and/or ring by style around (cx, cy), `base` pixels being a scale of 1.
std::optional<image::Image> ripple(const RippleState& state, RippleStyle style, const RGBA& working, double cx,
                                   double cy, double base);
// The artwork scaled by `size`, tilted `tilt` degrees clockwise, its hot spot at (x, y) (fractions of the W × H
// picture, y down).
std::optional<image::Image> pointer(const PointerArtwork& artwork, double x, double y, double size, double tilt,
                                    double width, double height);

}  // namespace pointer_renderer
}  // namespace corvelin
