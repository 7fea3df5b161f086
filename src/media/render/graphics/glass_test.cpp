/*
 * Pins down the glass helpers: the choice of mode, the split of a cached frame, the drawn
 * material, colour texts and the boxes file. The material cases mostly read one pixel back and
 * compare its red, while the split cases look only at extents and shared nodes. The boxes cases
 * run in a fixture with a folder of its own, because boxes once read are kept for the life of the
 * process and a shared path would carry them from one test into the next.
 */
#include "media/render/graphics/glass.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "core/files/read_whole_file.h"
#include "media/render/graphics/scene_graphic.h"
#include "media/render/testing/frame_composer_test_support.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using glass::GlassMode;
using graphics::GlassBox;
using image::Image;

TEST(Glass, ModeFollowsTheEnvironmentAndTheAdapter) {
  // The casts give each row the same tuple type, which the braced list needs. "TINT" stays frosted
  // because the comparison is case-sensitive, and an empty software variable still counts as set,
  // so it gives tint.
  for (const auto& [glass_variable, software, adapter, expected] : {
           std::tuple{"tint", static_cast<const char*>(nullptr), false, GlassMode::tint},
           std::tuple{"full", static_cast<const char*>(nullptr), false, GlassMode::frosted},
           std::tuple{"TINT", static_cast<const char*>(nullptr), false, GlassMode::frosted},
           std::tuple{static_cast<const char*>(nullptr), "", false, GlassMode::tint},
           std::tuple{"full", static_cast<const char*>(nullptr), true, GlassMode::tint},
       }) {
    EXPECT_EQ(glass::mode_for(glass_variable, software, adapter), expected);
  }
  // This build's engine runs on the processor, so the process draws tint-only glass.
  EXPECT_EQ(glass::mode(), GlassMode::tint);
}

TEST(Glass, SplitsOnlyFramesTwiceTheGraphicsHeight) {
  // Extents are whole pixels; the graphic's height may not be.
  const auto frame = [](double height) { return Image::color(RGBA{1, 1, 1, 1}).cropped(Rect{0, 0, 400, height}); };
  // Twice 300.3 is 600.6, which fills 601 whole rows, so a frame 601 high still counts as a
  // picture with its shape. Each part then reports 301 rows, since 300.3 is rounded outward as
  // well.
  const auto [picture, shape] = glass::split(frame(601), 400, 300.3);
  ASSERT_TRUE(shape.has_value());
  EXPECT_EQ(picture.extent(), (Rect{0, 0, 400, 301}));
  EXPECT_EQ(shape->extent(), (Rect{0, 0, 400, 301}));
  // For a graphic 300 high the frame must be 600, so 601 is one row too many; a graphic of height
  // 0 has nothing to split.
  for (const auto& [height, graphic_height] : {std::tuple{601.0, 300.0}, std::tuple{600.0, 0.0}}) {
    const Image whole = frame(height);
    const auto [alone, none] = glass::split(whole, 400, graphic_height);
    EXPECT_FALSE(none.has_value());
    // The same node means that the frame comes back as it was, not as a crop of equal size.
    EXPECT_EQ(alone.shared_node(), whole.shared_node());
  }
  EXPECT_TRUE(glass::split(frame(600), 400, 300).second.has_value());
}

TEST(Glass, MaterialTintsInsideTheShape) {
  const composer_test::Reader reader;
  const Rect canvas{0, 0, 16, 12};
  const Image behind = Image::color(RGBA{0, 0, 0, 1}).cropped(canvas);
  // The shape spans x 2 to 12 and y 2 to 10, so the pixel at (7, 6) read below lies in its middle,
  // away from the rim.
  const Image shape = Image::color(RGBA{1, 1, 1, 1}).cropped(Rect{2, 2, 10, 8});
  // Draws the material over black and returns the first channel of the middle pixel. Black adds no
  // red of its own, so a stronger red tint shows as a larger number.
  const auto red_inside = [&](GlassMode mode, double strength, bool given, std::uint8_t shadow = 0) {
    graphics::GraphicGlass g;
    g.tint = RGBA{1, 0, 0, 0.1};
    g.strength = strength;
    g.strength_given = given;
    g.shadow = shadow;
    g.blur = 20;
    const Image drawn = glass::material(behind, shape, g, canvas, mode, 1);
    return composer_test::at(reader.read(drawn, 16, 12), 7, 6)[0];
  };
  // Tint-only glass without a strength of its own uses 0.66; frosted glass its strength as it is.
  EXPECT_EQ(red_inside(GlassMode::tint, 0.2, false), red_inside(GlassMode::frosted, 0.66, false));
  // With a strength of its own, tint-only glass keeps 0.2 and matches frosted glass of 0.2, so the
  // 0.66 is only a default.
  EXPECT_EQ(red_inside(GlassMode::tint, 0.2, true), red_inside(GlassMode::frosted, 0.2, false));
  EXPECT_LT(red_inside(GlassMode::frosted, 0.2, false), red_inside(GlassMode::frosted, 0.66, false));
  // A strength above the range still ends at full red and does not wrap round in the byte.
  EXPECT_EQ(red_inside(GlassMode::frosted, 7, false), 255);
  // Shadows fall around the panel, never under it.
  EXPECT_EQ(red_inside(GlassMode::tint, 0.2, true, 2), red_inside(GlassMode::tint, 0.2, true, 0));
  graphics::GraphicGlass g;
  g.shadow = 2;
  const Image shadowed = glass::material(behind, shape, g, canvas, GlassMode::tint, 1);
  // A shadow reaches beyond the shape, so the material covers the whole canvas; the default glass
  // below stays within the shape's own 10 by 8 pixels.
  EXPECT_EQ(shadowed.extent(), canvas);
  EXPECT_EQ(glass::material(behind, shape, graphics::GraphicGlass{}, canvas, GlassMode::tint, 1).extent(),
            (Rect{2, 2, 10, 8}));
  // Starts at 100 on a canvas of 16 by 12, so nothing of the shape is left to draw, even with a
  // shadow set.
  const Image outside = Image::color(RGBA{1, 1, 1, 1}).cropped(Rect{100, 100, 4, 4});
  EXPECT_TRUE(image::is_empty(glass::material(behind, outside, g, canvas, GlassMode::tint, 1).extent()));
}

TEST(Glass, CssColourTexts) {
  // Two missing colours match, and a missing one never matches a present one. The tolerance covers
  // expected values written to three places: AA is 170 / 255 = 0.6667, given as 0.667.
  const auto near = [](const std::optional<RGBA>& got, const std::optional<RGBA>& want) {
    if (!got || !want) return got.has_value() == want.has_value();
    return std::abs(got->r - want->r) < 1e-3 && std::abs(got->g - want->g) < 1e-3 &&
           std::abs(got->b - want->b) < 1e-3 && std::abs(got->a - want->a) < 1e-3;
  };
  // Short hex digits are doubled, so #ABC reads as #AABBCC. Plain numbers are divided by 255, as
  // 51 gives 0.2, and then limited: 300 becomes 1 and -20 becomes 0. An alpha is a share already,
  // so 0.25 stays 0.25. A wrong count, a bad digit or an unclosed bracket gives no colour at all.
  for (const auto& [text, expected] : {
           std::tuple{" Transparent ", std::optional(RGBA{0, 0, 0, 0})},
           std::tuple{"WHITE", std::optional(RGBA{1, 1, 1, 1})},
           std::tuple{"black", std::optional(RGBA{0, 0, 0, 1})},
           std::tuple{"red", std::optional<RGBA>()},
           std::tuple{"#ABC", std::optional(RGBA{0.667, 0.733, 0.8, 1})},
           std::tuple{"#abcd", std::optional(RGBA{0.667, 0.733, 0.8, 0.867})},
           std::tuple{"#ff800080", std::optional(RGBA{1, 128 / 255.0, 0, 128 / 255.0})},
           std::tuple{"#12345", std::optional<RGBA>()},
           std::tuple{"#12g", std::optional<RGBA>()},
           std::tuple{"rgb(255 0 0 / 50%)", std::optional(RGBA{1, 0, 0, 0.5})},
           std::tuple{"RGBA(100%, 50%, 0%, 0.25)", std::optional(RGBA{1, 0.5, 0, 0.25})},
           std::tuple{"rgba(0, 51, 102)", std::optional(RGBA{0, 0.2, 0.4, 1})},
           std::tuple{"rgb(300, -20, 0)", std::optional(RGBA{1, 0, 0, 1})},
           std::tuple{"rgb(1, 2)", std::optional<RGBA>()},
           std::tuple{"rgb(1, 2, x)", std::optional<RGBA>()},
           std::tuple{"rgb(1, 2, 3", std::optional<RGBA>()},
           std::tuple{"rgb(1, 2, 3, 4, 5)", std::optional<RGBA>()},
           std::tuple{"", std::optional<RGBA>()},
       }) {
    EXPECT_TRUE(near(glass::css_colour(text), expected)) << text;
  }
}

// Gives each test a folder named after the process and the test, so parallel runs don't meet and
// no test asks for a path whose boxes another has already loaded. The folder is removed after the
// test.
class GlassBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("corvelin-glass-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  // The temporary stream closes at the end of its statement, so the text is on file before the
  // path is handed out. An existing file is replaced.
  fs::path write(const std::string& name, const std::string& text) const {
    std::ofstream(folder_ / name) << text;
    return folder_ / name;
  }
  fs::path folder_;
};

TEST_F(GlassBoxes, WrittenAsOneLineAndReadBack) {
  const fs::path path = folder_ / "glass.json";
  ASSERT_TRUE(glass::write_boxes(path, {GlassBox{10, 20, 300, 40}, std::nullopt}));
  EXPECT_EQ(read_whole_file(path).value(), "[[10,20,300,40],null]\n");
  const auto read = glass::boxes(path);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(*read, (glass::Boxes{GlassBox{10, 20, 300, 40}, std::nullopt}));
  // The folder "missing" is never made, so the write has to fail; only the start of the message is
  // compared.
  const auto failed = glass::write_boxes(folder_ / "missing" / "glass.json", {});
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("can't write the glass mask's boxes: ")) << failed.error();
}

TEST_F(GlassBoxes, ElementsThatAreNotFourNumbersGiveNoBox) {
  // Numbers are cut to whole ones and held to the unsigned 32-bit range: 1.9 gives 1, -3 gives 0
  // and 1e12 gives 4294967295. An unusable element leaves an empty place, so the boxes after it
  // keep their index.
  const auto read =
      glass::boxes(write("glass.json", R"([[1.9,-3,5,6],[1,2,3],[1,"2",3,4],null,[1e12,0,0,0],{"x":1},[1,2,3,4,5]])"));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(*read, (glass::Boxes{GlassBox{1, 0, 5, 6}, std::nullopt, std::nullopt, std::nullopt,
                                 GlassBox{4294967295u, 0, 0, 0}, std::nullopt, std::nullopt}));
  // An object, a cut-off array, an empty text and a plain string. One path serves for all four
  // because a failed read is not remembered, so each text is really parsed.
  for (const std::string text : {"{}", "[[1,2,", "", "\"glass\""}) {
    EXPECT_EQ(glass::boxes(write("bad.json", text)), nullptr) << text;
  }
}

TEST_F(GlassBoxes, AMissingFileIsReadAgainAndAReadOneIsKept) {
  const fs::path path = folder_ / "late.json";
  EXPECT_EQ(glass::boxes(path), nullptr);
  write("late.json", "[null]");
  const auto first = glass::boxes(path);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->size(), 1u);
  write("late.json", "[null,null]");
  // Compares the pointers, not the contents: the file now holds two elements, yet the object from
  // the first good read comes back.
  EXPECT_EQ(glass::boxes(path), first);
}

}  // namespace
}  // namespace corvelin
