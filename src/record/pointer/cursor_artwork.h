#pragma once
// The pointer's picture as the pointer log keeps it: a PNG of the pointer as XFixes draws it, un-premultiplied,
// with its hot spot and size. X has no points, so sizes are pixels and the scale is whatever the caller records.

#include <cstdint>
#include <optional>
#include <vector>

#include "record/screen/x11_connection.h"
#include "record/screen/x11_cursor.h"

namespace corvelin::record::pointer {

struct CursorArtwork {
  std::vector<std::uint8_t> png;
  double hot_x = 0;  // inside the picture, in the units of width and height
  double hot_y = 0;
  double width = 0;
  double height = 0;
  std::uint32_t serial = 0;  // XFixes's number of this picture: a new number, a new picture
  friend bool operator==(const CursorArtwork&, const CursorArtwork&) = default;
};

// The artwork of a pointer picture; none for an empty picture or one that can't be encoded.
std::optional<CursorArtwork> artwork_of(const screen::CursorImage& cursor);

// The pointer as it looks now; none without XFixes or when the server doesn't answer.
std::optional<CursorArtwork> current_artwork(screen::XConnection& x);

}  // namespace corvelin::record::pointer
