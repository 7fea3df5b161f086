#pragma once
// The part of a picture a rectangle of its window covers: a golden of one element, a driver's picture of one.

#include "ui/paint/bitmap.h"
#include "ui/style/geometry.h"

namespace corvelin::ui {

// The part of a picture drawn at `scale` that the bounds (in window points) cover; edges past the picture
// repeat its last row or column.
Bitmap cut(const Bitmap& picture, const Bounds& bounds, float scale);

}  // namespace corvelin::ui
