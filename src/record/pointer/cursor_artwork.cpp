/*
 * Turns the pointer's pixels into an encoded picture with its hot spot. current_artwork asks the
 * server and hands the answer to artwork_of, which needs no connection and so also serves a caller
 * that already holds the pixels.
 */
#include "record/pointer/cursor_artwork.h"

#include <algorithm>

#include "media/io/png/png_writer.h"

namespace corvelin::record::pointer {

std::optional<CursorArtwork> artwork_of(const screen::CursorImage& cursor) {
  if (cursor.width == 0 || cursor.height == 0 || cursor.argb.size() < std::size_t{cursor.width} * cursor.height)
    return std::nullopt;
  // XFixes gives 0xAARRGGBB premultiplied; the PNG writer takes premultiplied RGBA bytes.
  std::vector<std::uint8_t> rgba;
  // Taking the bytes by shifts gives the same order on any machine: 0x80402010 becomes 40 20 10
  // 80.
  rgba.reserve(cursor.argb.size() * 4);
  for (const std::uint32_t pixel : cursor.argb) {
    rgba.push_back(static_cast<std::uint8_t>(pixel >> 16));
    rgba.push_back(static_cast<std::uint8_t>(pixel >> 8));
    rgba.push_back(static_cast<std::uint8_t>(pixel));
    rgba.push_back(static_cast<std::uint8_t>(pixel >> 24));
  }
  auto png = png::premultiplied_png(cursor.width, cursor.height, rgba);
  if (!png || png->empty()) return std::nullopt;
  const double w = cursor.width, h = cursor.height;
  // A hot spot beyond the picture is pulled to its edge: 40 in a picture 32 wide becomes 32.
  return CursorArtwork{
      std::move(*png), std::clamp<double>(cursor.hot_x, 0, w), std::clamp<double>(cursor.hot_y, 0, h), w, h,
      cursor.serial};
}

std::optional<CursorArtwork> current_artwork(screen::XConnection& x) {
  const auto cursor = screen::read_cursor_image(x);
  if (!cursor) return std::nullopt;
  return artwork_of(*cursor);
}

}  // namespace corvelin::record::pointer
