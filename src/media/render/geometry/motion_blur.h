#pragma once
// Motion blur of a moving window (a camera move or a zoom): the windows the picture passes through during one
// shutter, and the picture blurred across them.

#include <functional>
#include <optional>
#include <vector>

#include "core/geometry/rect.h"
#include "core/time/time.h"
#include "media/image/image.h"

namespace corvelin::motion_blur {

// The window (picture pixels, layout space) shown at a time.
using WindowAt = std::function<std::optional<Rect>(Time)>;

// The windows to blend across, or none when the window does not move enough to blur. `shutter` is in seconds,
// `amount` 0..1, (width, height) the size against which the motion is measured.
std::optional<std::vector<Rect>> windows(Time time, const WindowAt& window, double shutter, double amount, double width,
                                         double height);

// The largest movement of a corner between two rectangles, in pixels of a `width` × `height` view of `b`; 0 when
// either rectangle has no width or height.
double displacement(const Rect& a, const Rect& b, double width, double height);

// The picture seen through `current`, blurred across `rectangles` (image space); `scale` is output pixels per
// picture pixel.
image::Image render(const image::Image& picture, const std::vector<Rect>& rectangles, const Rect& current,
                    double scale);

}  // namespace corvelin::motion_blur
