#pragma once
// How a styled box paints: its outer shadows, its background, its inset shadows and its border, in that
// order and beneath its content; and where its overflow clips what it holds. A styled element wraps its
// content in these (ui/elements/paint_styled.h).

#include "ui/paint/opaque_cover.h"
#include "ui/paint/painter.h"
#include "ui/style/style.h"

namespace corvelin::ui {

// `above` is what the box's content will cover with opaque colour (ui/paint/opaque_cover.h): a box without
// shadows, painted at full opacity, leaves its background and border out there.
void paint_box(Painter& painter, const Style& style, const Bounds& bounds, const OpaqueCover* above = nullptr);

// Where a box that hides or scrolls its overflow clips what it holds: to its padding box along those
// axes, nowhere along the others.
Bounds overflow_clip(const Style& style, const Bounds& bounds);
// The corners of that clip: a box that clips along both axes clips to its padding box's rounded corners,
// the inner edge of its border (each radius less the wider border beside it); one that clips along one
// axis only, or has square corners, to square ones.
Corners<float> overflow_clip_radii(const Style& style);

}  // namespace corvelin::ui
