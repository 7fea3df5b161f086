#pragma once
// The four-byte pixel layouts a compositor's screen stream may send, and their copy into the BGRA rows the screen
// feed hands on (and of the pointer's pictures, whose alpha counts). BGRx rows are copied whole, padding
// included, since the encoder never reads the fourth byte; the other layouts without alpha come out opaque.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvelin::record::screen {

enum class StreamPixels { bgrx, bgra, rgbx, rgba, xrgb, xbgr };

// Whether rows in this layout already are BGRA rows as far as the encoder reads them (blue, green, red, then a
// byte it ignores).
bool bgra_already(StreamPixels layout);

// Copies `height` rows of `width` pixels from `source` (rows `source_stride` bytes apart) into `out` as tight BGRA
// rows, resizing it. A stride below width × 4 copies nothing and returns false.
bool copy_as_bgra(StreamPixels layout, const std::uint8_t* source, std::size_t source_stride, std::uint32_t width,
                  std::uint32_t height, std::vector<std::uint8_t>& out);

}  // namespace corvelin::record::screen
