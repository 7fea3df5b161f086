#pragma once
// How the earlier product's documents repair a number on reading: one outside its range is clamped into
// it, and one that is not finite takes the field's fallback.

#include <algorithm>
#include <cmath>

namespace corvelin::format {

// `v` clamped to [low, high] (`low` must not exceed `high`); `not_finite` for NaN and the infinities.
inline double clamped_or(double v, double low, double high, double not_finite) {
  if (!std::isfinite(v)) return not_finite;
  return std::clamp(v, low, high);
}

// `v` when it is finite and not negative, else 0.
inline double non_negative_or_zero(double v) { return std::isfinite(v) && v >= 0 ? v : 0; }

}  // namespace corvelin::format
