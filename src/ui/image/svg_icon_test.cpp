/*
 * Renders icons in small views and paints straight onto a bitmap, checking both what is drawn and
 * what is refused. The fixture puts an in-memory asset source in place and empties the mask cache
 * around each test, since both outlive a single test. Golden images judge the tinted icons, a
 * captured log judges missing and broken files, and an untouched bitmap judges bounds that cannot
 * be painted.
 */
#include "ui/image/svg_icon.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/testing/checkout.h"
#include "ui/core/log.h"
#include "ui/image/asset_source.h"
#include "ui/image/image_element.h"
#include "ui/image/surface.h"
#include "ui/paint/painter.h"
#include "ui/testing/golden.h"
#include "ui/window/render_image.h"

namespace corvelin::ui {
namespace {

const std::string kGoldens = checkout::testdata().string() + "/ui/golden";

// Icons as the application builds them: 24-unit stroked outlines in black.
std::string icon(const std::string& markup) {
  // Markup sits inside the outer element and inherits its stroke and lack of fill unless it sets
  // its own. With 24 units across, an icon of size 16 draws the 1.7 stroke about 1.1 pixels wide
  // at scale 1.
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"black\" "
         "stroke-width=\"1.7\" stroke-linecap=\"round\" stroke-linejoin=\"round\">" +
         markup + "</svg>";
}

struct Assets final : AssetSource {
  // The transparent comparator lets `load` search by string_view without building a string. The
  // colour icon fills its left half in black, so a mask has both a solid area and a thin outline
  // to cover.
  std::map<std::string, std::string, std::less<>> files{
      {"icons/plus.svg", icon("<path d=\"M12 5v14M5 12h14\"/>")},
      {"icons/colour.svg",
       icon("<circle cx=\"12\" cy=\"12\" r=\"9\"/><path d=\"M12 3a9 9 0 0 0 0 18z\" fill=\"black\"/>")},
      {"icons/broken.svg", "<svg this is not"},
  };
  std::optional<std::string> load(std::string_view path) const override {
    const auto found = files.find(path);
    if (found == files.end()) return std::nullopt;
    return found->second;
  }
  std::vector<std::string> list(std::string_view) const override { return {}; }
};

struct SvgIconTest : ::testing::Test {
  void SetUp() override {
    set_asset_source(std::make_shared<Assets>());
    // Masks are kept by path and size, not by source, so one made from an earlier source would
    // otherwise be drawn for the same path.
    clear_icon_cache();
  }
  void TearDown() override {
    set_asset_source(nullptr);
    clear_icon_cache();
  }
};

TEST_F(SvgIconTest, IconsAreTintedWithTheTextColour) {
  const auto view = [] {
    // The first icon takes its colour from the row; the others set their own, which must win over
    // the inherited one.
    return AnyElement(div()
                          .size_full()
                          .bg(rgb(0x111111))
                          .flex_row()
                          .gap(4)
                          .padding(4)
                          .text_colour(rgb(0xA1A1A1))
                          .child(svg("icons/plus.svg").size(16))
                          .child(svg("icons/plus.svg").size(16).text_colour(rgb(0xF0562A)))
                          .child(svg("icons/colour.svg").size(16).text_colour(rgb(0xEDEDED)))
                          .child(svg("icons/colour.svg").size(24).text_colour(rgb(0x2FD17A)).opacity(0.5f)));
  };
  // A size 16 icon needs a 32 pixel mask at scale 2, so each scale has its own golden,
  // svg_icons_x1 and svg_icons_x2.
  for (const float scale : {1.0f, 2.0f}) {
    const auto check = testing::check_golden(render_to_image(view, {80, 32}, scale), kGoldens,
                                             "svg_icons_x" + std::to_string(int(scale)));
    EXPECT_TRUE(check.matched) << check.message;
  }
}

TEST_F(SvgIconTest, MissingOrBrokenIconsDrawNothingAndAreLoggedOnce) {
  std::vector<std::string> lines;
  const LogSink previous = set_log_sink(
      [&](LogLevel, std::string_view message, const std::source_location&) { lines.emplace_back(message); });
  const auto view = [] {
    return AnyElement(div()
                          .size_full()
                          .text_colour(rgb(0xFFFFFF))
                          .child(svg("icons/missing.svg").size(16))
                          .child(svg("icons/broken.svg").size(16))
                          .child(svg("icons/missing.svg").size(20)));
  };
  // The missing icon is asked for at sizes 16 and 20, and both again at scale 2: four sizes in
  // device pixels that must still give a single log line.
  const Bitmap first = render_to_image(view, {48, 48}, 1);
  const Bitmap second = render_to_image(view, {48, 48}, 2);
  // Put back before any check: a failing ASSERT returns at once and would leave a sink that refers
  // to the destroyed `lines`.
  set_log_sink(previous);
  EXPECT_EQ(first, Bitmap(first.width, first.height));
  EXPECT_EQ(second, Bitmap(second.width, second.height));
  // Fatal, because the next checks index `lines`. The order follows the children, missing before
  // broken.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("icons/missing.svg"), std::string::npos);
  EXPECT_NE(lines[1].find("icons/broken.svg"), std::string::npos);
}

// Pictures, icons and frames alike.
TEST_F(SvgIconTest, BoundsThatAreNoPlaceDrawNothing) {
  const SharedImage picture = *Image::from_pixels(2, 2, std::vector<std::uint32_t>(4, 0xFF3A6EA5u));
  std::vector<std::uint32_t> pixels(16, 0xFF808080u);
  // The frame is given a raw pointer with 8 bytes to a row, two pixels of four bytes, so `pixels`
  // is declared first and outlives it.
  const PixelBuffer frame(kPixelFormatBgra, 2, 2, {{reinterpret_cast<const std::uint8_t*>(pixels.data()), 8}});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  Bitmap target(16, 16);
  Painter painter(target.target(), 2);
  // Not a number, infinite, negative, and finite but far beyond what a 32-bit pixel coordinate can
  // hold: each needs its own guard before a conversion to integers.
  for (const Bounds& bounds : {Bounds{{nan, 0}, {8, 8}}, Bounds{{0, 0}, {inf, 8}}, Bounds{{0, 0}, {-8, 8}},
                               Bounds{{-inf, -inf}, {inf, inf}}, Bounds{{1e30f, 0}, {8, 8}}}) {
    paint_image(painter, picture, bounds, ObjectFit::cover, {4, 4, 4, 4});
    EXPECT_FALSE(paint_icon(painter, "icons/plus.svg", bounds, rgb(0xFFFFFF)));
    (void)paint_surface(painter, frame, bounds);
  }
  // Compared once after the loop, so it covers the picture and the frame too, whose calls are not
  // checked by result.
  EXPECT_EQ(target, Bitmap(16, 16));
}

}  // namespace
}  // namespace corvelin::ui
