#include "app/kit_editor/held_number.h"

#include <algorithm>
#include <cmath>

namespace corvelin::app::kit_editor {

std::optional<double> held_number(double value, double per_unit, double low, double high) {
  if (!std::isfinite(value)) return std::nullopt;
  // A value so large that the grid overflows is held like any other; without a finite bound it is refused.
  const double held = std::clamp(std::round(value * per_unit) / per_unit, low, high);
  if (!std::isfinite(held)) return std::nullopt;
  return held;
}

}  // namespace corvelin::app::kit_editor
