/*
 * Turns four corners given with y upwards into a path with y downwards, and that path into a
 * full-frame plane of coverage factors. `mask` rasterises the output of `polygon`, then copies the
 * covered box into a plane that starts at zero, so pixels outside the box stay 0.
 */
#include "media/render/section_card/card_shapes.h"

namespace corvelin::section_card {

std::vector<text::PathCommand> polygon(double height, const Corners& corners) {
  const auto at = [&](const Point& p) { return text::PathPoint{float(p.x), float(height - p.y)}; };
  return {text::PathCommand::move_to(at(corners[0])), text::PathCommand::line_to(at(corners[1])),
          text::PathCommand::line_to(at(corners[2])), text::PathCommand::line_to(at(corners[3])),
          text::PathCommand::close()};
}

std::vector<float> mask(std::uint32_t width, std::uint32_t height, const Corners& corners) {
  const auto coverage = text::rasterise_path_within(polygon(height, corners), width, height);
  // Built once, on the first call; 255 maps to exactly 1.
  static const auto fractions = [] {
    std::array<float, 256> table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = float(i) / 255.0f;
    return table;
  }();
  std::vector<float> plane(std::size_t(width) * height, 0.0f);
  for (std::uint32_t row = 0; row < coverage.height; ++row) {
    const std::uint8_t* cover = coverage.bytes.data() + std::size_t(row) * coverage.width;
    // A box at left 2, top 2 in a frame 8 wide starts at index 2 × 8 + 2 = 18.
    float* out = plane.data() + std::size_t(coverage.top + row) * width + coverage.left;
    for (std::uint32_t x = 0; x < coverage.width; ++x) out[x] = fractions[cover[x]];
  }
  return plane;
}

}  // namespace corvelin::section_card
