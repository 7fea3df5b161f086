#pragma once
// For tests: what a window shows, as a bitmap drawn now at a scale of the test's choosing, so a golden of
// a whole window can be taken at scale 2 on a screen of scale 1. Empty while the window is drawing or
// dispatching, or for a scale that is not a positive number.

#include "ui/paint/bitmap.h"
#include "ui/paint/bitmap_cut.h"

namespace corvelin::ui {
class Window;
}

namespace corvelin::ui::testing {

Bitmap window_picture(Window& window, float scale);
using ui::cut;

}  // namespace corvelin::ui::testing
