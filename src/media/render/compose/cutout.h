#pragma once
// The shapes a cut-out's repair masks draw into a person matte.

#include "core/geometry/rect.h"
#include "core/model/cutout.h"
#include "media/image/image.h"

namespace corvelin {

// The repair shape in white on transparent over `rect` (matte pixels, image space); `radius` in matte pixels.
image::Image repair_shape(const Mask& mask, const Rect& rect, double radius);

}  // namespace corvelin
