/*
 * Paints a single frame of a view into memory, with no window or input behind it.
 */
#include "ui/window/render_image.h"

#include <cmath>

#include "ui/paint/painter.h"
#include "ui/window/frame.h"

namespace corvelin::ui {

Bitmap render_to_image(const std::function<AnyElement()>& view, Size<float> size, float scale) {
  // Negated so that NaN, for which every comparison is false, is refused too.
  if (!(scale > 0) || !std::isfinite(scale)) return {};
  Bitmap image(Bitmap::side_for(size.width, scale), Bitmap::side_for(size.height, scale));
  if (image.width == 0 || image.height == 0) return {};
  {
    Painter painter(image.target(), scale);
    AnyElement root = view();
    Frame frame;
    frame.draw(root, size, painter, nullptr);
  }
  return image;
}

}  // namespace corvelin::ui
