#pragma once
// Lengths callers hand the kit (a button's width, a stepper's side): what a view computes may be
// negative, not a number or far too large, and the kit draws it as 0 to 10000 px instead.

#include <algorithm>
#include <cmath>

namespace corvelin::app::controls {

inline constexpr float kLongestKitLength = 10000;

inline float kit_length(float px) {
  if (std::isnan(px)) return 0;
  return std::clamp(px, 0.0f, kLongestKitLength);
}

}  // namespace corvelin::app::controls
