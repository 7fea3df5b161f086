#pragma once
// Straight sRGB colours in the image engine's working encoding (linear light raised to 1/2.4).

#include "core/colour/rgba.h"

namespace corvelin {

// Red, green and blue decoded from sRGB and raised to 1/2.4 (not finite or below 0: 0; above 1: 1); alpha as
// given.
RGBA working_colour(const RGBA& straight);

}  // namespace corvelin
