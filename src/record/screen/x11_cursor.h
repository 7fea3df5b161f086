#pragma once
// The pointer's picture as XFixes keeps it: premultiplied ARGB, one 32-bit value a pixel, with the pointer's
// position and hot spot, and a serial that changes whenever the pointer's picture does.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "record/screen/x11_connection.h"

namespace corvelin::record::screen {

struct CursorImage {
  std::int32_t x = 0;  // the pointer's position on the root
  std::int32_t y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t hot_x = 0;
  std::uint16_t hot_y = 0;
  std::uint32_t serial = 0;
  std::vector<std::uint32_t> argb;  // width × height, rows top first, premultiplied

  friend bool operator==(const CursorImage&, const CursorImage&) = default;
};

// None without XFixes, or when the server doesn't answer.
std::optional<CursorImage> read_cursor_image(XConnection& x);

// Draws the pointer over a BGRA picture whose top-left corner lies at (origin_x, origin_y) on the root; the parts
// outside the picture are left out.
void draw_cursor(const CursorImage& cursor, std::uint8_t* pixels, std::size_t bytes_per_row, std::uint32_t width,
                 std::uint32_t height, std::int64_t origin_x, std::int64_t origin_y);

}  // namespace corvelin::record::screen
