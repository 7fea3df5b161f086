/*
 * Turns four corners into a closed path and rasterises it into a plane of coverage values from 0
 * to 1.
 */
#include "media/section_card/card_shapes.h"

namespace corvelin::section_card {

std::vector<text::PathCommand> polygon(double height, const Corners& corners) {
  // Flips the vertical axis: at height 100, a corner at y 10 becomes 90.
  const auto at = [&](const Point& p) { return text::PathPoint{float(p.x), float(height - p.y)}; };
  return {text::PathCommand::move_to(at(corners[0])), text::PathCommand::line_to(at(corners[1])),
          text::PathCommand::line_to(at(corners[2])), text::PathCommand::line_to(at(corners[3])),
          text::PathCommand::close()};
}

// The path is flipped about the same height it is rasterised at, which keeps the shape inside the
// plane.
std::vector<float> mask(std::uint32_t width, std::uint32_t height, const Corners& corners) {
  const auto coverage = text::rasterise_path(polygon(height, corners), width, height);
  // Converted as it is copied: a frame-sized plane is not cleared first.
  std::vector<float> plane(coverage.begin(), coverage.end());
  for (float& v : plane) v /= 255.0f;
  return plane;
}

}  // namespace corvelin::section_card
