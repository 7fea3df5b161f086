#pragma once
// A frame without a window: the tree a view builds, laid out, prepainted and painted as a window of
// `size` logical pixels at `scale` would show it, into memory. The background is transparent, element
// state starts fresh, and no frame number is taken. Golden tests render this way.

#include <functional>

#include "ui/element_tree/element.h"
#include "ui/paint/bitmap.h"
#include "ui/style/geometry.h"

namespace corvelin::ui {

// Sizes that are not finite or positive give an empty bitmap; sides stop at Bitmap::kMaxSide pixels.
Bitmap render_to_image(const std::function<AnyElement()>& view, Size<float> size, float scale);

}  // namespace corvelin::ui
