/*
 * Builds a picture whose sides are limited before its memory is sized, and turns logical lengths
 * into pixel counts under the same limit.
 */
#include "ui/paint/bitmap.h"

#include <algorithm>
#include <cmath>

namespace corvelin::ui {

Bitmap::Bitmap(int width, int height, std::uint32_t fill)
    : width(std::clamp(width, 0, kMaxSide)),
      height(std::clamp(height, 0, kMaxSide)),
      pixels(static_cast<std::size_t>(this->width) * this->height, fill) {}

int Bitmap::side_for(float logical, float scale) {
  const float pixels = std::round(logical * scale);
  // Limited while still a float, since converting a float beyond int's range is undefined.
  return pixels >= 1 ? static_cast<int>(std::min(pixels, static_cast<float>(kMaxSide))) : 0;  // NaN gives 0
}

}  // namespace corvelin::ui
