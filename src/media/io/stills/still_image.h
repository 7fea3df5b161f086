#pragma once
// A still picture decoded once and shared: upright, premultiplied RGBA floats in the picture's own RGB encoding.

#include <cstdint>
#include <vector>

namespace corvelin::av::stills {

struct StillImage {
  std::vector<float> pixels;  // red, green, blue, alpha (colours premultiplied), rows top first, no padding
  std::uint32_t width = 0;    // as displayed
  std::uint32_t height = 0;
  bool has_alpha = false;  // whether the source picture has an alpha channel

  // The picture turned upright from an EXIF orientation; 1 and values outside 2 to 8 leave it as it is.
  StillImage oriented(std::uint32_t orientation) &&;

  friend bool operator==(const StillImage&, const StillImage&) = default;
};

}  // namespace corvelin::av::stills
