#include "api/render/srgb_table.h"

#include <cmath>

namespace corvelin::video_709_to_srgb {

const std::array<float, 256>& table() {
  // A function-local static: filled exactly once, even when the first sheets are composed side by side.
  static const std::array<float, 256> entries = [] {
    std::array<float, 256> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
      const double light = std::pow(double(i) / 255.0, 1.9609375);
      const double encoded = light <= 0.0031308 ? 12.92 * light : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
      out[i] = float(encoded);
    }
    return out;
  }();
  return entries;
}

}  // namespace corvelin::video_709_to_srgb
