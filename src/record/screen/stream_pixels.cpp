/*
 * Turns rows of four-byte pixels into tight BGRA rows. Layouts already in that order are copied a
 * row at a time; the others go through a table of byte positions, pixel by pixel.
 */
#include "record/screen/stream_pixels.h"

#include <array>
#include <cstring>

namespace corvelin::record::screen {
namespace {

constexpr std::size_t kOpaque = 4;

// Where blue, green, red and alpha sit in a pixel of each layout; kOpaque where it has no alpha.
std::array<std::size_t, 4> bgra_positions(StreamPixels layout) {
  switch (layout) {
    case StreamPixels::bgrx:
    case StreamPixels::bgra: return {0, 1, 2, 3};
    case StreamPixels::rgbx: return {2, 1, 0, kOpaque};
    case StreamPixels::rgba: return {2, 1, 0, 3};
    case StreamPixels::xrgb: return {3, 2, 1, kOpaque};
    case StreamPixels::xbgr: return {1, 2, 3, kOpaque};
  }
  // Reached only by a value outside the enumerators; it is then treated as BGRA.
  return {0, 1, 2, 3};
}

}  // namespace

bool bgra_already(StreamPixels layout) { return layout == StreamPixels::bgrx || layout == StreamPixels::bgra; }

bool copy_as_bgra(StreamPixels layout, const std::uint8_t* source, std::size_t source_stride, std::uint32_t width,
                  std::uint32_t height, std::vector<std::uint8_t>& out) {
  const std::size_t row = std::size_t{width} * 4;
  // Checked before the resize, so a refused copy leaves `out` as it was. Two pixels need 8 bytes,
  // so a stride of 7 is refused.
  if (source == nullptr || source_stride < row) return false;
  out.resize(row * height);
  if (bgra_already(layout)) {
    for (std::uint32_t y = 0; y < height; ++y) std::memcpy(out.data() + y * row, source + y * source_stride, row);
    return true;
  }
  const auto [b, g, r, a] = bgra_positions(layout);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* in = source + y * source_stride;
    std::uint8_t* to = out.data() + y * row;
    for (std::uint32_t x = 0; x < width; ++x, in += 4, to += 4) {
      to[0] = in[b];
      to[1] = in[g];
      to[2] = in[r];
      // For rgbx, 11 22 33 44 becomes 33 22 11 ff: the padding byte is dropped.
      to[3] = a == kOpaque ? 255 : in[a];
    }
  }
  return true;
}

}  // namespace corvelin::record::screen
