#pragma once
// Colour looks as 3D look-up tables read from .cube text, strictly, and the before/after chart that previews one.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "assets/asset_error.h"
#include "assets/files/raster_image.h"
#include "core/result.h"

// The render layer has a table of its own under the same name for applying looks to frames; this one is the
// library's strict reading of a look file, so it keeps a namespace of its own.
namespace corvelin::looks {

// A read-only view of a table for look-ups.
class CubeLUTTable {
 public:
  CubeLUTTable(std::span<const float> entries, std::uint32_t size) : entries_(entries), size_(size) {}
  // Channel 0 to 3 (red, green, blue, alpha) of the entry at (red + n × (green + n × blue)); the indices must
  // lie inside the table.
  float value(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t channel) const {
    return entries_[((std::size_t{blue} * size_ + green) * size_ + red) * 4 + channel];
  }
  std::uint32_t size() const { return size_; }

 private:
  std::span<const float> entries_;
  std::uint32_t size_ = 0;
};

struct CubeLUT {
  static constexpr std::uint32_t kSmallest = 2;
  static constexpr std::uint32_t kLargest = 256;

  std::uint32_t size = 0;  // lattice points along each axis
  // size³ entries of red, green, blue and 1 as alpha, red fastest, in the 0 to 1 input domain. Held as floats
  // of the machine's order, which is little-endian on every machine this runs on: `bytes` is the stored form.
  std::vector<float> entries;

  std::span<const std::uint8_t> bytes() const;
  CubeLUTTable table() const { return CubeLUTTable(entries, size); }

  static Result<CubeLUT, AssetError> read(const std::filesystem::path& path);
  // The test chart (a hue sweep over a grey ramp) on the left and the look applied to it on the right, with a
  // two-pixel white divider; 2 × (width / 2) by height pixels, opaque.
  static RasterImage preview(const CubeLUT& look, std::uint32_t width, std::uint32_t height);

  friend bool operator==(const CubeLUT&, const CubeLUT&) = default;
};

}  // namespace corvelin::looks
