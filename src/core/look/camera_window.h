#pragma once
// The window of a picture that a magnification shows, kept inside the picture.

#include "core/geometry/rect.h"

namespace corvelin {

// The square window (in fractions of the picture) that magnification `scale` shows around (cx, cy): its
// sides are 1 / scale and its centre is pushed inward until the window fits. A scale below 1 or NaN
// counts as 1; a centre coordinate that is not finite counts as 0.5.
Rect window_at(double scale, double cx, double cy);

}  // namespace corvelin
