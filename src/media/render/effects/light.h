#pragma once
// Light drawn around and onto pictures: a glow that follows a picture's shape, and a spotlight that dims and
// blurs everything but the subject.

#include <optional>

#include "core/colour/rgba.h"
#include "core/geometry/rect.h"
#include "core/model/highlights.h"
#include "media/image/image.h"

namespace corvelin::light {

// White in the middle of `rect`, falling to black towards its corners; `softness` 0 to 100 widens the fall-off.
image::Image vignette_mask(const Rect& rect, double softness);

// `strength` is a fraction, `size` in pixels of the image.
image::Image glow(const image::Image& image, const RGBA& colour, double strength, double size);

// The surroundings of the subject (white in `matte`; the middle of the frame without one) dimmed and blurred;
// `scale` converts the spotlight's reference pixels to the picture's.
image::Image spotlight(const image::Image& image, const std::optional<image::Image>& matte, const Spotlight& values,
                       double scale);

}  // namespace corvelin::light
