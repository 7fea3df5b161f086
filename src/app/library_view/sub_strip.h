#pragma once
// The sub-strip's arithmetic: which edge fades show, where a vertical wheel turn moves the strip, and the
// offset that brings a button into view.

#include <optional>
#include <string>
#include <string_view>

#include "ui/style/geometry.h"

namespace corvelin::app::library_view {

// The fades at the strip's ends for its offset (0 at the start, down to -max at the end).
struct StripFades {
  bool left = false;
  bool right = false;

  friend bool operator==(const StripFades&, const StripFades&) = default;
};
StripFades strip_fades(float offset_x, float max_x);

// A mostly vertical wheel turn (pixels) moves the strip sideways by its vertical part, held within -max..0;
// none for a mostly horizontal one, which the strip's own scrolling takes, or a delta that is not a number.
std::optional<float> wheel_offset(float offset_x, float max_x, ui::Point delta);

// The offset that shows the whole button (window bounds as laid out at `offset_x`) inside the strip's box,
// moving as little as it can; the start of the button wins when it is wider than the box.
float reveal_offset(float offset_x, const ui::Bounds& button, const ui::Bounds& strip);

// The named mark of a sub-tab's button: "sub-" and the label without its blanks ("sub-Brandblocks").
std::string sub_mark(std::string_view label);

}  // namespace corvelin::app::library_view
