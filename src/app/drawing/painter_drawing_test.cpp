/*
 * Paints through PainterDrawing into small bitmaps and compares pixels, covering the cutting of
 * far shapes and the skipping of numbers that are not finite. A second group, on the GoldenCanvas
 * fixture, checks the widths and validity of shaped lines.
 */
#include "app/drawing/painter_drawing.h"

#include <gtest/gtest.h>

#include <limits>

#include "ui/paint/bitmap.h"
#include "ui/paint/painter.h"
#include "ui/paint/quad.h"
#include "ui/style/colour.h"

namespace corvelin::app::drawing {
namespace {

constexpr Rect kArea{0, 0, 64, 32};

// Starts from opaque black, so a pixel that is still 0xFF000000 afterwards shows that nothing was
// painted there. No window is given.
ui::Bitmap drawn(const std::function<void(Drawing&)>& paint) {
  ui::Bitmap bitmap(64, 32, 0xFF000000);
  ui::Painter painter(bitmap.target(), 1);
  PainterDrawing d(painter, nullptr, kArea, "", "");
  paint(d);
  return bitmap;
}

TEST(PainterDrawing, FarShapesAreCutToTheCanvasAndLookTheSame) {
  // A block of a 240 px/s view over ten million seconds reaches billions of pixels either side.
  const ui::Bitmap near = drawn([](Drawing& d) { d.quad(box({0, 4, 64, 20}, hex(0x3D6FB8), 5)); });
  // Reaches from -2.4e9 to 2.4e9 and is cut to -16..80, so its 5 px corners lie off the bitmap and
  // both edge columns show plain fill.
  const ui::Bitmap far = drawn([](Drawing& d) { d.quad(box({-2.4e9, 4, 4.8e9, 20}, hex(0x3D6FB8), 5)); });
  EXPECT_EQ(far.at(0, 10), near.at(32, 10));
  EXPECT_EQ(far.at(63, 10), near.at(32, 10));
  // Row 2 is above the block's top at 4, so cutting must not have stretched it upwards.
  EXPECT_EQ(far.at(32, 2), 0xFF000000u);

  // A hatch cut by whole repeats keeps its stripes where the painter alone would draw them.
  const Fill hatch = slash(hex(0xFFFFFF, 0.5f), 7, 8);
  // The reference goes straight to the painter, with no cutting.
  const ui::Bitmap straight = [&] {
    ui::Bitmap bitmap(64, 32, 0xFF000000);
    ui::Painter painter(bitmap.target(), 1);
    ui::Quad q;
    q.bounds = {{-150, 0}, {300, 32}};
    q.background = ui::slash_pattern(ui::rgba(0xFFFFFF80), 7, 8);
    painter.paint_quad(q);
    return bitmap;
  }();
  // The left edge moves from -150 to -30, eight repeats of 15 px; any other distance that is not a
  // whole repeat would shift the stripes and fail the comparison.
  const ui::Bitmap cut = drawn([&](Drawing& d) { d.quad(filled({-150, 0, 300, 32}, hatch)); });
  EXPECT_EQ(cut.pixels, straight.pixels);
}

TEST(PainterDrawing, CallsWithNumbersThatAreNotFiniteAreSkipped) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const ui::Bitmap bitmap = drawn([&](Drawing& d) {
    d.quad(box({nan, 0, 10, 10}, hex(0xFFFFFF)));
    d.quad(box({0, 0, inf, 10}, hex(0xFFFFFF)));
    d.quad(filled({0, 0, 10, 10}, solid(hex(0xFFFFFF)), nan));
    d.fill_path({{0, 0}, {nan, 5}, {5, 5}}, hex(0xFFFFFF));
    d.stroke_path({{0, 0}, {10, inf}}, 2, hex(0xFFFFFF));
    d.icon("icons/check.svg", {nan, 0, 12, 12}, hex(0xFFFFFF));
    // The size is rejected before the path is looked up, so the file does not need to exist.
    d.image("/nowhere.png", {0, 0, nan, 4});
    d.text(Line{}, {0, 0}, 12);  // a line that never shaped
    // This call is not dropped but pushes an empty clip, which must hide the full-size white box
    // that follows.
    d.push_clip({nan, 0, 10, 10});
    d.quad(box({0, 0, 64, 32}, hex(0xFFFFFF)));  // inside an empty clip
    d.pop_clip();
  });
  for (const std::uint32_t pixel : bitmap.pixels) ASSERT_EQ(pixel, 0xFF000000u);
}

}  // namespace
}  // namespace corvelin::app::drawing

#include "app/drawing/testing/golden_canvas.h"

namespace corvelin::app::drawing {
namespace {

class PainterDrawingText : public testing::GoldenCanvas {};

TEST_F(PainterDrawingText, MonoLabelsUseTheMonospacedFaceAndOthersTheTextFamily) {
  ui::Bitmap bitmap(64, 32);
  ui::Painter painter(bitmap.target(), 1);
  PainterDrawing d(painter, nullptr, kArea, std::string(fonts::kInterfaceFamily), std::string(fonts::kMonospaceFamily));
  const auto width = [&](const char* text, bool mono) {
    return label(d, std::string(text), hex(0xFFFFFF), mono, 12).width;
  };
  // Four narrow and four wide letters are equally wide only in a monospaced face; the text family
  // must tell them apart.
  EXPECT_DOUBLE_EQ(width("iiii", true), width("mmmm", true));
  EXPECT_LT(width("iiii", false), width("mmmm", false));
  const Line line = label(d, std::string("0:00"), hex(0xFFFFFF), true, 9.5f);
  EXPECT_TRUE(line.ok);
  // Null text and a NaN size must both give a line that is not ok.
  EXPECT_FALSE(label(d, std::shared_ptr<const std::string>(), hex(0xFFFFFF), false, 12).ok);
  EXPECT_FALSE(label(d, std::string("x"), hex(0xFFFFFF), false, std::numeric_limits<float>::quiet_NaN()).ok);
}

}  // namespace
}  // namespace corvelin::app::drawing
