/*
 * Fetches the X server's current pointer picture and blends it into a BGRA picture in memory. The
 * reader's result feeds the drawing, which indexes the pixels by width and height, so the two
 * sizes must agree with the pixels held.
 */
#include "record/screen/x11_cursor.h"

#include <xcb/xfixes.h>

#include <algorithm>

namespace corvelin::record::screen {

std::optional<CursorImage> read_cursor_image(XConnection& x) {
  if (!x.extensions().xfixes) return std::nullopt;
  auto reply = x.reply<xcb_xfixes_get_cursor_image_reply_t>(xcb_xfixes_get_cursor_image(x.raw()));
  if (!reply) return std::nullopt;
  const xcb_xfixes_get_cursor_image_reply_t& r = **reply;
  CursorImage cursor{r.x, r.y, r.width, r.height, r.xhot, r.yhot, r.cursor_serial, {}};
  const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(&r);
  // Never more than the reply holds, whatever its header says.
  const std::size_t told = std::size_t{r.width} * r.height;
  const std::size_t held = static_cast<std::size_t>(std::max(xcb_xfixes_get_cursor_image_cursor_image_length(&r), 0));
  // The reply's length counts 32-bit words after its fixed 32 bytes, so here it equals the pixels
  // that arrived.
  const std::size_t sent = std::size_t{r.length};
  const std::size_t count = std::min({told, held, sent});
  if (count < told) {
    // With no size the drawing loops never run, so the empty pixel list is never indexed; position
    // and serial stay filled in.
    cursor.width = 0;
    cursor.height = 0;
    return cursor;
  }
  cursor.argb.assign(pixels, pixels + count);
  return cursor;
}

void draw_cursor(const CursorImage& cursor, std::uint8_t* pixels, std::size_t bytes_per_row, std::uint32_t width,
                 std::uint32_t height, std::int64_t origin_x, std::int64_t origin_y) {
  // The hot spot lies on the position: x 100, hot_x 4 and origin_x 90 put the left edge at 6.
  const std::int64_t left = std::int64_t{cursor.x} - cursor.hot_x - origin_x;
  const std::int64_t top = std::int64_t{cursor.y} - cursor.hot_y - origin_y;
  for (std::int64_t row = 0; row < cursor.height; ++row) {
    const std::int64_t y = top + row;
    if (y < 0 || y >= height) continue;
    for (std::int64_t column = 0; column < cursor.width; ++column) {
      const std::int64_t x = left + column;
      if (x < 0 || x >= width) continue;
      const std::uint32_t source = cursor.argb[static_cast<std::size_t>(row * cursor.width + column)];
      const std::uint32_t alpha = source >> 24;
      if (alpha == 0) continue;
      std::uint8_t* out = pixels + static_cast<std::size_t>(y) * bytes_per_row + static_cast<std::size_t>(x) * 4;
      // Premultiplied over: each channel is the pointer's plus what shows through it.
      for (int c = 0; c < 3; ++c) {
        const std::uint32_t s = (source >> (8 * c)) & 0xFF;
        // Adding 127 rounds to nearest: s 100, alpha 128 over 200 gives 100 + 25527 / 255 = 200.
        // The cap stops wrapping past 255.
        out[c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, s + (out[c] * (255 - alpha) + 127) / 255));
      }
      out[3] = 255;
    }
  }
}

}  // namespace corvelin::record::screen
