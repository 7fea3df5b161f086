/*
 * Gives no windows for any input and draws a picture simply cropped to its current rectangle.
 */
#include "media/render/motion_blur.h"

namespace corvelin::motion_blur {

std::optional<std::vector<Rect>> windows(Time, const WindowAt&, double, double, double, double) { return std::nullopt; }

image::Image render(const image::Image& picture, const std::vector<Rect>&, const Rect& current, double) {
  return picture.cropped(current);
}

}  // namespace corvelin::motion_blur
