// Three motion previews through the real painter at the still of reduced motion (t = 0.5), and the still
// person built from layout boxes.

#include <gtest/gtest.h>

#include "app/drawing/testing/golden_canvas.h"
#include "app/motion_preview/motion_preview.h"
#include "ui/style/colour.h"

namespace corvelin::app::motion_preview {
namespace {

class PreviewsGolden : public drawing::testing::GoldenCanvas {};

TEST_F(PreviewsGolden, WipeGlowAndPixelateAtTheirStill) {
  const ui::Bitmap bitmap = picture(520, 100, [](drawing::Drawing& d, drawing::Rect bounds) {
    draw(PreviewKind::Wipe, {bounds.x + 10, bounds.y + 10, 160, 80}, d, 0.5f);
    draw(PreviewKind::Glow, {bounds.x + 180, bounds.y + 10, 160, 80}, d, 0.5f);
    draw(PreviewKind::Pixelate, {bounds.x + 350, bounds.y + 10, 160, 80}, d, 0.5f);
  });
  expect_golden(bitmap, "motion_preview", "previews");
}

TEST_F(PreviewsGolden, ThePersonFrameLaysItsBoxesOutByFractions) {
  const ui::Bitmap bitmap = ui::render_to_image(
      [] { return ui::AnyElement(ui::div().size_full().child(person_frame().size_full())); }, {100, 100}, 1);
  const auto rgb = [&](int x, int y) { return bitmap.at(x, y) & 0xFFFFFF; };
  EXPECT_EQ(rgb(54, 30), 0x17110Du);  // head: 47-62 % across, 16-46 % down
  EXPECT_EQ(rgb(55, 80), 0x120D0Au);  // body: from 46 % down, running past the bottom
  EXPECT_EQ(rgb(55, 99), 0x120D0Au);
  EXPECT_NE(rgb(76, 27), rgb(90, 27));  // the lamp's glow, 66-86 % across
  EXPECT_NE(rgb(2, 2), rgb(97, 97));    // the diagonal gradient behind
  EXPECT_NE(rgb(20, 80), 0x120D0Au);
}

}  // namespace
}  // namespace corvelin::app::motion_preview
