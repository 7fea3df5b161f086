#pragma once
// Thumbnails of pictures, movies and font files, at most 512 pixels on their longer side, written into an
// asset's folder under the thumbnail naming rule.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "assets/asset_error.h"
#include "assets/files/raster_image.h"
#include "core/result.h"
#include "media/io/stills/still_image.h"

namespace corvelin::thumbnailer::platform {

inline constexpr std::uint32_t kLongestSide = 512;

Result<std::string, AssetError> image(const std::filesystem::path& source, const std::filesystem::path& folder);
// The frame at `position` (a fraction) of the movie's duration; at 0 when the duration is unknown.
Result<std::string, AssetError> video(const std::filesystem::path& source, const std::filesystem::path& folder,
                                      double position);
// "Aa" and the family name in the file's first face, light on dark, on a canvas of `width` by `height`.
Result<std::string, AssetError> font(const std::filesystem::path& source, const std::filesystem::path& folder,
                                     std::uint32_t width, std::uint32_t height);
// The specimen picture itself; none when the file holds no face that draws.
std::optional<RasterImage> font_specimen(const std::filesystem::path& source, std::uint32_t width,
                                         std::uint32_t height);
// The decoded picture's premultiplied float pixels as bytes at `width` by `height`, each output pixel the mean
// of the source pixels it covers.
RasterImage shrunk(const av::stills::StillImage& still, std::uint32_t width, std::uint32_t height);

}  // namespace corvelin::thumbnailer::platform
