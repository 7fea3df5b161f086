#pragma once
// The curve each EQ preset draws on its tile: y = f(x) for x from 0 (low frequencies) to 1 (high), y a
// fraction of the thumbnail's height from its top, so 0.5 is flat, less a boost and more a cut.

#include <string>
#include <string_view>
#include <vector>

#include "ui/style/geometry.h"

namespace corvelin::app::editor::sound_view {

using EqCurve = float (*)(float x);

// The preset's curve by its value ("clear", "warm", "broadcast", "thinMicFix"); flat for any other.
EqCurve eq_curve(std::string_view preset);

// The tile's label: the choice's own, "Thin mic" for "thinMicFix".
std::string eq_label(std::string_view preset, std::string_view label);

// The thumbnail's path in `bounds`: 25 points, point i at x = left + width * i / 24 and y = top + height *
// f(i / 24).
std::vector<ui::Point> eq_points(EqCurve curve, const ui::Bounds& bounds);

}  // namespace corvelin::app::editor::sound_view
