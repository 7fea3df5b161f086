#pragma once
// Rounding a number to a few decimal places, halves away from zero, as the stored texts and boxes round.

#include <cmath>

namespace corvelin {

// x rounded to `decimals` places (0 to 9): scaled, rounded halves away from zero, scaled back.
inline double rounded_to_decimals(double x, int decimals) {
  constexpr double kScales[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  const double scale = kScales[decimals < 0 ? 0 : decimals > 9 ? 9 : decimals];
  return std::round(x * scale) / scale;
}

}  // namespace corvelin
