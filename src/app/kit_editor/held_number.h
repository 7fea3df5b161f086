#pragma once
// The one rounding the kit editor's bars and fields go through: to a fixed grid, halves away from zero,
// then held between two bounds.

#include <optional>

namespace corvelin::app::kit_editor {

// `value` rounded to the nearest multiple of 1 / `per_unit` (halves away from zero), then held between `low`
// and `high`; none for a value that is not finite (or comes out so between infinite bounds), so a stray NaN
// changes nothing.
std::optional<double> held_number(double value, double per_unit, double low, double high);

}  // namespace corvelin::app::kit_editor
