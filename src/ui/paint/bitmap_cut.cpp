/*
 * Copies a scaled rectangle out of a picture pixel by pixel, holding each source coordinate inside
 * the picture so that edges repeat.
 */
#include "ui/paint/bitmap_cut.h"

#include <algorithm>

namespace corvelin::ui {

Bitmap cut(const Bitmap& picture, const Bounds& bounds, float scale) {
  const int left = static_cast<int>(bounds.origin.x * scale), top = static_cast<int>(bounds.origin.y * scale);
  Bitmap out(static_cast<int>(bounds.size.width * scale), static_cast<int>(bounds.size.height * scale));
  // An empty picture has no pixel to repeat and would give clamp an upper bound of -1.
  if (picture.width <= 0 || picture.height <= 0) return out;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const int sx = std::clamp(left + x, 0, picture.width - 1), sy = std::clamp(top + y, 0, picture.height - 1);
      out.pixels[static_cast<std::size_t>(y * out.width + x)] = picture.at(sx, sy);
    }
  }
  return out;
}

}  // namespace corvelin::ui
