#pragma once
// Pictures drawn pixel by pixel (look previews, waveforms, font specimens) and the one writer that saves any
// picture of the library as PNG or JPEG.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "assets/asset_error.h"
#include "core/result.h"

namespace corvelin {

struct RasterImage {
  std::vector<std::uint8_t> pixels;  // red, green, blue, alpha; rows top first, no padding
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Without alpha the alpha bytes are ignored; with it the colours are premultiplied by alpha.
  bool has_alpha = false;

  // An opaque picture of one colour: red in the lowest byte of `colour`, green in the next, blue in the third.
  static RasterImage filled(std::uint32_t width, std::uint32_t height, std::uint32_t colour);

  friend bool operator==(const RasterImage&, const RasterImage&) = default;
};

struct ImageFiles {
  // Replaces any file at `path`: opaque pictures as JPEG of `quality` (0 to 1), others as PNG. Errors are
  // "can't write {name}" and "can't finish {name}".
  static Result<void, AssetError> write(const RasterImage& image, const std::filesystem::path& path, bool opaque,
                                        double quality);
};

}  // namespace corvelin
