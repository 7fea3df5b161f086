/*
 * Turns a picture upright by visiting each displayed position and copying the four floats of the
 * stored pixel that belongs there.
 */
#include "media/io/stills/still_image.h"

#include <cstddef>
#include <cstring>

namespace corvelin::av::stills {

StillImage StillImage::oriented(std::uint32_t orientation) && {
  // Nothing to turn, so the pixels are moved on without a copy.
  if (orientation < 2 || orientation > 8) return std::move(*this);
  const std::size_t w = width, h = height;
  const bool swapped = orientation >= 5;
  StillImage out;
  out.width = static_cast<std::uint32_t>(swapped ? h : w);
  out.height = static_cast<std::uint32_t>(swapped ? w : h);
  out.has_alpha = has_alpha;
  out.pixels.resize(pixels.size());
  // The stored pixel (x, y) that shows at row i, column j.
  for (std::size_t i = 0; i < out.height; ++i) {
    for (std::size_t j = 0; j < out.width; ++j) {
      std::size_t x = 0, y = 0;
      // With orientation 6 and a stored 3 x 2 picture, the top left (i = 0, j = 0) takes x = 0, y
      // = 1, which is stored pixel 3. The default case is orientation 8.
      switch (orientation) {
        case 2: x = w - 1 - j, y = i; break;
        case 3: x = w - 1 - j, y = h - 1 - i; break;
        case 4: x = j, y = h - 1 - i; break;
        case 5: x = i, y = j; break;
        case 6: x = i, y = h - 1 - j; break;
        case 7: x = w - 1 - i, y = h - 1 - j; break;
        default: x = w - 1 - i, y = j; break;
      }
      std::memcpy(&out.pixels[(i * out.width + j) * 4], &pixels[(y * w + x) * 4], 4 * sizeof(float));
    }
  }
  return out;
}

}  // namespace corvelin::av::stills
