/*
 * Checks that a cover changes which pixels a box paints, but never their values. Each case is
 * painted twice into bitmaps filled with a marker colour, once without the cover and once with it,
 * and the two are compared pixel by pixel. The cover's edges are rounded to device pixels here as
 * well, so the test decides for itself which pixels count as covered.
 */
#include "ui/paint/box_decorations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/paint/bitmap.h"
#include "ui/paint/shadow_mask.h"
#include "ui/style/colour.h"

namespace corvelin::ui {
namespace {

// A pixel still holding this value after painting is taken as one the box did not draw.
constexpr std::uint32_t kUntouchedPixel = 0x12345678;

struct BoxCase {
  std::string name;
  Style style;
  float scale = 1;
  float opacity = 1;
  bool leaves_out = true;  // whether the covered pixels are left alone
};

Style box_of_fill(Background background) {
  Style s;
  s.background = background;
  return s;
}

// Painted with a cover, a box draws every pixel outside it as it would without one, and none under it;
// with shadows or below full opacity it draws as if there were no cover.
TEST(PaintBox, LeavesOutWhatItsContentCoversAndNothingElse) {
  Style bordered = box_of_fill(solid(rgb(0x223344)));
  bordered.border_widths = {1.5f, 2, 1, 3};
  bordered.border_colour = rgba(0xFF000080);
  bordered.corner_radii = {6, 0, 9, 2};
  Style gradient = box_of_fill(linear_gradient(35, {rgb(0x000000), 0}, {rgba(0xFFFFFF80), 1}));
  Style shadowed = box_of_fill(solid(rgb(0x445566)));
  shadowed.box_shadows = {BoxShadow{rgba(0x000000AA), {2, 3}, 4, 1, false}};
  const std::vector<BoxCase> cases = {
      {"a plain fill", box_of_fill(solid(rgb(0x101010)))},
      {"rounded corners and a see-through border at a fractional scale", bordered, 1.5f},
      {"a see-through gradient", gradient, 1.25f},
      {"below full opacity", box_of_fill(solid(rgb(0x101010))), 1, 0.5f, false},
      {"with a shadow", shadowed, 1, 1, false},
  };
  // Fractional edges make the box and the cover snap to pixels. The first cover rectangle starts
  // above the box and the second runs past its right and bottom edges, so both reach outside it.
  const Bounds bounds{{3.3f, 2.6f}, {30.2f, 20.7f}};
  OpaqueCover cover;
  cover.add({8.4f, 0, 20.6f, 14.2f});
  cover.add({24, 18, 40, 40});
  for (const BoxCase& c : cases) {
    // Room for the 40 points the cover reaches to: 60 pixels at scale 1.5.
    const int side = static_cast<int>(std::ceil(40 * c.scale));
    ShadowMaskCache masks;
    Bitmap whole(side, side, kUntouchedPixel);
    Bitmap left_out(side, side, kUntouchedPixel);
    {
      Painter painter(whole.target(), c.scale, &masks);
      painter.push_opacity(c.opacity);
      paint_box(painter, c.style, bounds);
    }
    {
      Painter painter(left_out.target(), c.scale, &masks);
      painter.push_opacity(c.opacity);
      paint_box(painter, c.style, bounds, &cover);
    }
    int left = 0;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        bool under = false;
        for (const CoverRect& r : cover.rects()) {
          // At scale 1.5 the edges 8.4 and 20.6 become 12.6 and 30.9, so columns 13 to 30 are
          // covered.
          const auto edge = [&](float v) { return static_cast<int>(std::round(v * c.scale)); };
          under = under || (x >= edge(r.x0) && x < edge(r.x1) && y >= edge(r.y0) && y < edge(r.y1));
        }
        if (under && c.leaves_out) {
          ASSERT_EQ(left_out.at(x, y), kUntouchedPixel) << c.name << " at " << x << ", " << y;
          // Counts covered pixels that the whole box did draw; without any, the case would pass
          // while leaving nothing out.
          left += whole.at(x, y) != kUntouchedPixel;
        } else {
          ASSERT_EQ(left_out.at(x, y), whole.at(x, y)) << c.name << " at " << x << ", " << y;
        }
      }
    }
    if (c.leaves_out) {
      EXPECT_GT(left, 0) << c.name;
    }
  }
}

}  // namespace
}  // namespace corvelin::ui
