#pragma once
// Decoding still pictures (PNG, JPEG, WebP, TIFF, GIF's first frame, HEIF) into upright premultiplied float
// RGBA. Values stay in the picture's own RGB encoding; grey and palette pictures expand to RGB and CMYK JPEGs
// convert to RGB. Every failure, a refused size included, gives nothing.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "media/io/stills/still_image.h"

namespace corvelin::av::platform {

// Pictures above this many pixels are refused before anything is allocated for them (2 GiB of floats).
inline constexpr std::uint64_t kLargestStillPixels = std::uint64_t{1} << 27;

std::optional<stills::StillImage> decode_still(const std::filesystem::path& path);

// The same over a file's bytes, refusing pictures above `largest_pixels`.
std::optional<stills::StillImage> decode_still_bytes(std::span<const std::uint8_t> bytes,
                                                     std::uint64_t largest_pixels = kLargestStillPixels);

}  // namespace corvelin::av::platform
