#pragma once
// One decoded video picture in memory: its planes of bytes, rows top first, and the tags that say how to
// read them. The decoders make these; the image engine takes them as source pixels and makes them as
// 4:2:0 output. A frame owns its bytes and is moved, not shared.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvelin {

// The three arrangements the readers produce, by their stored codes.
enum class PixelLayout : std::uint8_t {
  video_range_420 = 0,  // two planes: 8-bit luma, then interleaved 8-bit CbCr at half width and height
  full_range_420 = 1,   // the same, full range
  bgra = 2,             // one plane of 8-bit BGRA
};

// The bytes of one plane as stored: bytes_per_row times the rows, padding at the row ends included.
struct Plane {
  std::vector<std::uint8_t> data;
  std::size_t bytes_per_row = 0;

  friend bool operator==(const Plane&, const Plane&) = default;
};

// Colour tags use 255 for unknown (not given, or a value without a code).
inline constexpr std::uint8_t kUnknownColourTag = 255;

struct DecodedFrame {
  std::vector<Plane> planes;  // in the picture's plane order
  double time = 0;            // presentation time in seconds
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PixelLayout layout = PixelLayout::video_range_420;
  std::uint8_t matrix = kUnknownColourTag;     // 0 BT.709, 1 BT.601 or SMPTE 240M, 2 BT.2020
  std::uint8_t primaries = kUnknownColourTag;  // 0 BT.709, 1 P3 D65 or DCI-P3, 2 BT.2020, 3 EBU 3213 or SMPTE-C
  std::uint8_t transfer = kUnknownColourTag;   // 0 BT.709/2020/SMPTE 240M, 1 sRGB, 2 linear, 3 PQ, 4 HLG

  friend bool operator==(const DecodedFrame&, const DecodedFrame&) = default;
};

}  // namespace corvelin
