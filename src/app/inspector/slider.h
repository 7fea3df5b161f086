#pragma once
// A slider row's contents: the value as shown (none when the targets disagree), the value it resets to,
// how the value is written, and the range a drag moves in.

#include <optional>
#include <string>

#include "app/inspector/field.h"
#include "app/inspector/format.h"

namespace corvelin::app::inspector {

struct Slider {
  std::optional<double> value;
  std::optional<double> defaults;  // the value the slider resets to
  Format format;
  std::string label;
  Field field;
  // Readers keep min <= max and a positive step.
  double min = 0;
  double max = 0;
  double step = 0;

  // The value at a drag position, 0 at the left end and 1 at the right: the fraction held to 0..1 (NaN
  // counts as 0), the value there snapped to the step (halves away from zero) and held to min..max. A
  // step that is not positive and finite leaves the value unsnapped.
  double value_at(double fraction) const;

  friend bool operator==(const Slider&, const Slider&) = default;
};

}  // namespace corvelin::app::inspector
