#pragma once
// What the loudness meter and a kit line decide before they draw: whether the measured loudness is over its
// target, how the target is written on the scale, and which button a kit line offers.

#include <optional>
#include <string>

#include "app/inspector/panel.h"

namespace corvelin::app::inspector {

// The meter's scale runs from -60 LUFS at 0 to 0 LUFS at 1.
double meter_lufs(double position);
// Over the target by more than 1 LU; a loudness that is not measured is not over.
bool meter_over(const std::optional<double>& loudness, double target_lufs);
// The target rounded to a whole number (halves away from zero), its minus sign U+2212: "−14", "−17" for −16.5.
std::string target_label(double lufs);

// "Use kit font", "Use kit speed", "Use kit motion", "Use kit colour" when the kit has the property and the
// value does not follow it; "Use the default" for a template property the kit lacks; none otherwise.
std::optional<std::string> kit_button(const KitMark& mark);

}  // namespace corvelin::app::inspector
