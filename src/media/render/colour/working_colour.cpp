/*
 * Re-encodes red, green and blue separately.
 */
#include "media/render/colour/working_colour.h"

#include <algorithm>
#include <cmath>

namespace corvelin {
namespace {

double encoded(double c) {
  if (!std::isfinite(c) || c <= 0) return 0;
  c = std::min(c, 1.0);
  // Above 0.04045 the powers 2.4 and 1/2.4 cancel, so 0.5 gives about 0.526.
  return c > 0.04045 ? (c + 0.055) / 1.055 : std::pow(c / 12.92, 1 / 2.4);
}

}  // namespace

RGBA working_colour(const RGBA& straight) {
  return RGBA{encoded(straight.r), encoded(straight.g), encoded(straight.b), straight.a};
}

}  // namespace corvelin
