#include "prompter/view/backdrop.h"

#include <gtest/gtest.h>

#include "ui/elements/styled_element.h"
#include "ui/window/render_image.h"

namespace corvelin::prompter {
namespace {

namespace pv = prompter_video;

int channel(std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

// A surface of one colour: BGRA bytes, or luma and chroma levels.
pv::Surface filled(std::uint32_t format, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  auto surface = pv::create_surface(16, 9, format, format != pv::kFormatBgra);
  const pv::SurfaceLayout& layout = surface->layout();
  if (format == pv::kFormatBgra) {
    for (std::uint32_t i = 0; i < layout.alloc_size / 4; ++i) {
      std::uint8_t* p = surface->plane_base(0) + 4 * i;
      p[0] = a;
      p[1] = b;
      p[2] = c;
      p[3] = 255;
    }
  } else {
    std::fill_n(surface->plane_base(0), layout.planes[0].size, a);
    std::fill_n(surface->plane_base(1), layout.planes[1].size, b);
  }
  return *surface;
}

// The stage, an opaque 0x4080C0, over a picture of 0xC08020, each mode against values worked out by hand from
// the blend formulas.
TEST(BackdropTest, EachBlendModeCompositesTheStageOntoThePicture) {
  struct Case {
    OverlayBlendMode mode;
    int r, g, b;
  };
  const Case cases[] = {
      {OverlayBlendMode::normal, 0x40, 0x80, 0xC0}, {OverlayBlendMode::multiply, 48, 64, 24},
      {OverlayBlendMode::screen, 208, 192, 200},    {OverlayBlendMode::overlay, 161, 128, 48},
      {OverlayBlendMode::softLight, 168, 128, 60},
  };
  const ui::SharedPixelBuffer picture = backdrop_picture(filled(pv::kFormatBgra, 0x20, 0x80, 0xC0));
  ASSERT_TRUE(picture);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    const std::uint32_t blended = blend_pixel(c.mode, 0xFFC08020u, 0xFF4080C0u);
    EXPECT_NEAR(channel(blended, 16), c.r, 1);
    EXPECT_NEAR(channel(blended, 8), c.g, 1);
    EXPECT_NEAR(channel(blended, 0), c.b, 1);

    const ui::Bitmap shot = ui::render_to_image(
        [&] {
          return over_backdrop([] { return ui::AnyElement(ui::div().size_full().bg(ui::rgb(0x4080C0))); }, picture, 1.0,
                               0x000000, c.mode);
        },
        {64, 36}, 1);
    ASSERT_EQ(shot.width, 64);
    EXPECT_NEAR(channel(shot.at(30, 18), 16), c.r, 2);
    EXPECT_NEAR(channel(shot.at(30, 18), 8), c.g, 2);
    EXPECT_NEAR(channel(shot.at(30, 18), 0), c.b, 2);
  }
  // A see-through stage leaves the picture; half of it shows the picture halfway through the mode.
  EXPECT_EQ(blend_pixel(OverlayBlendMode::multiply, 0xFF102030u, 0x00000000u), 0xFF102030u);
  const std::uint32_t half = blend_pixel(OverlayBlendMode::screen, 0xFF000000u, 0x80808080u);
  EXPECT_NEAR(channel(half, 16), 128, 1);
}

TEST(BackdropTest, PicturesFillTheWindowAtTheirOpacityOverTheBackground) {
  // Video-range grey 126 with neutral chroma is full-range 128.
  const ui::SharedPixelBuffer grey = backdrop_picture(filled(pv::kFormat420v, 126, 128, 0));
  ASSERT_TRUE(grey);
  const auto see_through = [] { return ui::AnyElement(ui::div().size_full()); };
  ui::Bitmap shot = ui::render_to_image(
      [&] { return over_backdrop(see_through, grey, 1.0, 0x0000FF, OverlayBlendMode::normal); }, {100, 100}, 1);
  EXPECT_NEAR(channel(shot.at(50, 50), 16), 128, 1);
  EXPECT_NEAR(channel(shot.at(50, 50), 0), 128, 1);
  // Cut at the longer side: a 16:9 picture covers a square window to its corners.
  EXPECT_NEAR(channel(shot.at(1, 1), 16), 128, 1);

  // Opacity 0.25 of white over a blue background; no picture: the background alone.
  const ui::SharedPixelBuffer white = backdrop_picture(filled(pv::kFormat420f, 255, 128, 0));
  shot = ui::render_to_image(
      [&] { return over_backdrop(see_through, white, 0.25, 0x0000FF, OverlayBlendMode::normal); }, {32, 18}, 1);
  EXPECT_NEAR(channel(shot.at(16, 9), 16), 64, 2);
  EXPECT_NEAR(channel(shot.at(16, 9), 0), 255, 1);
  shot = ui::render_to_image(
      [&] { return over_backdrop(see_through, nullptr, 1.0, 0x123456, OverlayBlendMode::normal); }, {8, 8}, 1);
  EXPECT_EQ(shot.at(4, 4), 0xFF123456u);

  const ui::Bounds filled_box = aspect_fill(16, 9, ui::Bounds{{0, 0}, {90, 90}});
  EXPECT_FLOAT_EQ(filled_box.size.width, 160);
  EXPECT_FLOAT_EQ(filled_box.size.height, 90);
  EXPECT_FLOAT_EQ(filled_box.origin.x, -35);
  EXPECT_FALSE(backdrop_picture(pv::Surface{}));
}

}  // namespace
}  // namespace corvelin::prompter
