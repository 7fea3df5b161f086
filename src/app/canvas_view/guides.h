#pragma once
// The pink guide lines of a drag's snap and the distance tag of its gap, as elements positioned relative to
// the overlay parent's origin (window pixels); `scale` turns window pixels into canvas pixels for the tag.

#include <vector>

#include "app/canvas_view/snap.h"
#include "core/geometry/rect.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::canvas_view {

std::vector<ui::Div> guides(Point origin, const Rect& stage, const Snap& snap, double scale);

}  // namespace corvelin::app::canvas_view
