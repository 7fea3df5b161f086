#pragma once
// SVG drawings as PNG pictures of a chosen longest side. The drawing is parsed from memory with no base file, so
// nothing it refers to outside itself is ever loaded.

#include <cstdint>
#include <filesystem>
#include <utility>

#include "assets/asset_error.h"
#include "core/result.h"

namespace corvelin {

namespace svg_rasteriser::platform {

// Files larger than this are not read as drawings.
inline constexpr std::size_t kLargestSvg = std::size_t{16} << 20;
// Neither side of a picture is drawn larger than this.
inline constexpr std::uint32_t kLargestSide = 16384;

// The drawing scaled so that its longer side is `longest` pixels (the shorter never below 1), written as PNG with
// transparency; gives the written width and height.
Result<std::pair<std::uint32_t, std::uint32_t>, AssetError> rasterise(const std::filesystem::path& svg,
                                                                      const std::filesystem::path& png,
                                                                      std::uint32_t longest);

}  // namespace svg_rasteriser::platform

struct SVGRasteriser {
  static Result<std::pair<std::uint32_t, std::uint32_t>, AssetError> rasterise(const std::filesystem::path& svg,
                                                                               const std::filesystem::path& png,
                                                                               std::uint32_t longest) {
    return svg_rasteriser::platform::rasterise(svg, png, longest);
  }
};

}  // namespace corvelin
