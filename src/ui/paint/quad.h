#pragma once
// Quads: boxes with a fill, a border per side (solid or dashed) in one colour and a radius per corner,
// drawn with anti-aliased rounded corners. Edges snap to whole device pixels, each on its own, so a
// 1 px border stays one crisp row of pixels at any whole scale.

#include <cstdint>
#include <memory>
#include <optional>

#include "ui/paint/fill.h"
#include "ui/paint/pixel_target.h"
#include "ui/style/background.h"
#include "ui/style/colour.h"
#include "ui/style/geometry.h"
#include "ui/style/style_enums.h"

namespace corvelin::ui {

struct Quad {
  Bounds bounds;
  Background background;
  Edges<float> border_widths;
  Hsla border_colour;
  BorderStyle border_style = BorderStyle::solid;
  Corners<float> corner_radii;

  friend bool operator==(const Quad&, const Quad&) = default;
};

// A quad's shape in device pixels, as the rasteriser takes it.
struct QuadShape {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
  Corners<float> radii;  // at most half the shorter side
  Edges<float> borders;

  // Scales and snaps: each edge to the nearest whole pixel (a box thinner than a pixel keeps one), radii
  // clamped to half the shorter side (views write 9999 for a circle), negative or NaN radii and widths
  // read as 0. Nothing for a box whose coordinates are not finite or whose size is not positive.
  static std::optional<QuadShape> snap(const Bounds& bounds, const Corners<float>& radii, const Edges<float>& borders,
                                       float scale);

  float width() const { return right - left; }
  float height() const { return bottom - top; }
  bool rounded() const;
  bool bordered() const;
  // The pixels the shape covers.
  PixelRect pixels() const;
};

// Draws the shape filled by `fill`, its border in `border` (dashed: where the dashes fall), with every
// alpha scaled by `opacity`, on the pixels of `clip` (which lies within the target).
void draw_quad(const PixelTarget& target, const PixelRect& clip, const QuadShape& shape, const FillShader& fill,
               const Rgba& border, bool dashed, float opacity);

// How much of each pixel a quad's rounded outline covers (its borders aside), row by row.
class OutlineCoverage {
 public:
  explicit OutlineCoverage(const QuadShape& shape);
  ~OutlineCoverage();
  OutlineCoverage(const OutlineCoverage&) = delete;
  OutlineCoverage& operator=(const OutlineCoverage&) = delete;

  // Pixels x0 up to x1 of row y, all within the shape's box: 0 to 255 each.
  void row(int y, int x0, int x1, std::uint8_t* coverage) const;

 private:
  struct Rows;
  std::unique_ptr<Rows> rows_;
};

}  // namespace corvelin::ui
