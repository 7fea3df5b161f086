#include "ui/window/render_image.h"

#include <algorithm>
#include <cmath>

#include "ui/paint/painter.h"
#include "ui/window/frame.h"

namespace corvelin::ui {
namespace {

int device_side(float logical, float scale) {
  const float pixels = std::round(logical * scale);
  return pixels >= 1 ? static_cast<int>(std::min(pixels, static_cast<float>(Bitmap::kMaxSide))) : 0;  // NaN gives 0
}

}  // namespace

Bitmap render_to_image(const std::function<AnyElement()>& view, Size<float> size, float scale) {
  if (!(scale > 0) || !std::isfinite(scale)) return {};
  Bitmap image(device_side(size.width, scale), device_side(size.height, scale));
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
