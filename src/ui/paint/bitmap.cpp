#include "ui/paint/bitmap.h"

#include <algorithm>

namespace corvelin::ui {

Bitmap::Bitmap(int width, int height, std::uint32_t fill)
    : width(std::clamp(width, 0, kMaxSide)),
      height(std::clamp(height, 0, kMaxSide)),
      pixels(static_cast<std::size_t>(this->width) * this->height, fill) {}

}  // namespace corvelin::ui
