#pragma once
// The small software rasteriser titles, captions and cards are drawn on: premultiplied float RGBA, one
// source-over blend shared by glyphs, paths and shadows, and one conversion to 8-bit bytes at the end.
// Drawing positions have their origin at the bottom-left corner with y growing upwards; path commands are
// in pixel space from the top-left corner. Colours given to the operations are straight RGBA in 0..1.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/colour/rgba.h"
#include "core/geometry/point.h"
#include "media/text/path_raster.h"

namespace corvelin::image {
class Image;
}

namespace corvelin::text {

struct Font;
struct TypesetLine;

// 8-bit premultiplied RGBA, rows from the top.
struct Bitmap {
  std::vector<std::uint8_t> data;  // width × height × 4
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // A picture of the image engine over a copy of the bytes; an empty picture when the byte count is not
  // width × height × 4 (a caller's fault).
  image::Image image() const;

  friend bool operator==(const Bitmap&, const Bitmap&) = default;
};

// The bytes of an 8-bit RGBA drawing of the picture's extent: what the caches of drawn text and cards count.
std::uint64_t drawing_bytes(const image::Image& picture);

struct Shadow {
  RGBA color;  // straight
  double dx = 0;
  double dy = 0;  // positive upwards
  double blur = 0;
};

struct Canvas {
  std::vector<float> pixels;  // width × height × 4, premultiplied, rows from the top
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Point offset;           // added to glyph positions and rounded rectangles
  bool subpixel = false;  // glyphs at their fractional horizontal position rather than whole pixels

  static Canvas create(std::uint32_t width, std::uint32_t height);

  // The line's glyphs with the pen from (x, y) on the baseline. `colors` is indexed by UTF-16 unit; a cluster
  // whose start lies past it is opaque black, one whose colour has no alpha is skipped but still advances.
  void draw_line(const TypesetLine& line, std::span<const Font* const> fonts, std::span<const RGBA> colors,
                 std::optional<double> stroke, double x, double y);
  // `mask`, when given, is one factor per canvas pixel, rows from the top.
  void fill_path(std::span<const PathCommand> commands, const RGBA& color,
                 std::optional<std::span<const float>> mask = std::nullopt);
  // Nothing for a width or height not above 0; the radius is cut to half the shorter side.
  void fill_rounded_rect(double x, double y, double width, double height, const RGBA& color, double radius);
  // `source` (of this canvas's size) laid over this one, after its drop shadow when one is given.
  void composite(const Canvas& source, const std::optional<Shadow>& shadow = std::nullopt);

  Bitmap make_image() const;
};

}  // namespace corvelin::text
