/*
 * These tests cover how a person matte becomes a mask and how that mask cuts a picture. The
 * fixture's composer works on an 8 × 8 scene, and the matte is 8 × 8 too with a factor of 1, so
 * choke and feather values read directly as matte pixels. Results are checked in two ways: by
 * pixels, and by walking the image's node graph where an effect would be too faint to see. The
 * last test goes through compose instead, to show that spotlight and cutout fetch the matte once
 * between them.
 */
#include "media/render/compose/cutout.h"

#include <gtest/gtest.h>

#include "media/render/compose/frame_composer.h"
#include "media/render/testing/frame_composer_test_support.h"

namespace corvelin {
namespace {

using namespace composer_test;
using image::Image;
using image::Node;

// A matte whose left half is the person.
Image left_half(std::uint32_t size = 8) {
  // At size 8, columns 0 to 3 are white and 4 to 7 black, so the person's edge lies at 4.
  return picture(size, size, [size](std::uint32_t x, std::uint32_t) { return x < size / 2 ? kWhite : kBlack; });
}

class Cutouts : public testing::Test {
 protected:
  FrameComposer composer = FrameComposer::for_frames(scene_of(8, 8), false);
  Reader reader;

  std::uint8_t green_at(const Image& image, std::uint32_t x, std::uint32_t y) {
    // The masks are grey, so one colour channel is enough: 255 is subject and 0 is not.
    return at(reader.read(image, 8, 8), x, y)[1];
  }
};

TEST_F(Cutouts, ZeroSizeMatteCountsAsAllSubject) {
  const Image pic = plain(8, 8, kRed);
  // The same node comes back, so a matte without size adds no masking step at all.
  EXPECT_EQ(composer.cutout(pic, Image(), Cutout{}, 8, 8, 1).shared_node(), pic.shared_node());
  const Image mask = composer.matte_mask(Image(), Cutout{}, 8, 8, 1);
  EXPECT_EQ(mask.extent(), (Rect{0, 0, 8, 8}));
  EXPECT_EQ(green_at(mask, 7, 7), 255);
}

TEST_F(Cutouts, RepairShapesChokeAndFeather) {
  struct Case {
    const char* name;
    std::vector<Mask> repairs;
    double choke;
    std::uint8_t at_2;  // inside the person, two pixels from its edge
    std::uint8_t at_5;  // outside, one pixel from its edge
  };
  const Mask whole{MaskShape::rectangle, MaskMode::include, Rect{0, 0, 1, 1}, 0, 0};
  Mask removed = whole;
  removed.mode = MaskMode::exclude;
  // Choke 3 moves the edge from 4 to 1, which blackens column 2; choke -3 moves it to 7, which
  // whitens column 5. A choke of 0.4 stays under the half-pixel threshold.
  const Case cases[] = {
      {"plain", {}, 0, 255, 0},
      {"include everything", {whole}, 0, 255, 255},
      {"exclude everything", {removed}, 0, 0, 0},
      {"small choke does nothing", {}, 0.4, 255, 0},
      {"choke erodes", {}, 3, 0, 0},
      {"negative choke dilates", {}, -3, 255, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cutout cut;
    // Without feather the probes read exactly 0 or 255.
    cut.edgeFeather = 0;
    cut.choke = c.choke;
    cut.repairMasks = c.repairs;
    const Image mask = composer.matte_mask(left_half(), cut, 8, 8, 1);
    EXPECT_EQ(green_at(mask, 2, 4), c.at_2);
    EXPECT_EQ(green_at(mask, 5, 4), c.at_5);
  }
}

TEST_F(Cutouts, FeatherThresholds) {
  // Looks for a blur node rather than blurred pixels, since a quarter-pixel blur hardly changes
  // 8-bit values.
  const auto blurs = [](const Image& image) { return node_below<Node::Blur>(image) != nullptr; };
  Cutout cut;
  // The edge feather's threshold includes 0.25, unlike the repair feather's below.
  cut.edgeFeather = 0.25;
  EXPECT_TRUE(blurs(composer.matte_mask(left_half(), cut, 8, 8, 1)));
  cut.edgeFeather = 0.2;
  EXPECT_FALSE(blurs(composer.matte_mask(left_half(), cut, 8, 8, 1)));

  // A repair shape's feather must exceed a quarter pixel.
  cut.edgeFeather = 0;
  cut.repairMasks = {Mask{MaskShape::rectangle, MaskMode::include, Rect{0, 0, 0.5, 0.5}, 0, 0.25}};
  const Image sharp = composer.matte_mask(left_half(), cut, 8, 8, 1);
  ASSERT_NE(sharp.as<Node::Kernel>(), nullptr);
  // With choke and feather off, the last kernel is the maximum that joins shape and matte. Its
  // first input is the shape, so a blur found there belongs to the repair.
  EXPECT_FALSE(blurs(sharp.as<Node::Kernel>()->inputs.at(0)));
  cut.repairMasks.front().feather = 0.3;
  const Image soft = composer.matte_mask(left_half(), cut, 8, 8, 1);
  ASSERT_NE(soft.as<Node::Kernel>(), nullptr);
  EXPECT_TRUE(blurs(soft.as<Node::Kernel>()->inputs.at(0)));
}

TEST_F(Cutouts, RepairShapes) {
  // An ellipse on 100 × 50 is a disc of radius 25, soft over its outer pixel, stretched twice as wide.
  const Image ellipse = repair_shape(Mask{MaskShape::ellipse, MaskMode::include, {}, 0, 0}, Rect{0, 0, 100, 50}, 0);
  EXPECT_EQ(ellipse.extent(), (Rect{0, 0, 100, 50}));
  const Node::Kernel* disc = node_below<Node::Kernel>(ellipse);
  ASSERT_NE(disc, nullptr);
  // These two are the radii between which the disc fades: half the height, 25, and one pixel less.
  EXPECT_EQ(disc->params.at(0)[2], 24);
  EXPECT_EQ(disc->params.at(0)[3], 25);
  const auto bitmap = image::Context::create(1)->render_rgba8(ellipse, Rect{0, 0, 100, 50});
  ASSERT_TRUE(bitmap.has_value());
  // Alpha sits at (row × width + column) × 4 + 3, so this is the centre and byte 3 is the corner
  // pixel.
  EXPECT_EQ(bitmap->bytes[(25 * 100 + 50) * 4 + 3], 255);
  EXPECT_EQ(bitmap->bytes[3], 0);
  EXPECT_EQ(bitmap->bytes[(25 * 100 + 2) * 4 + 3], 255);  // the disc reaches the long sides

  // Oversized corners round with half the shorter side; a plain rectangle fills its box.
  const Image rounded =
      repair_shape(Mask{MaskShape::roundedRectangle, MaskMode::include, {}, 0, 0}, Rect{0, 0, 10, 4}, 100);
  const auto corners = image::Context::create(1)->render_rgba8(rounded, Rect{0, 0, 10, 4});
  ASSERT_TRUE(corners.has_value());
  // The radius of 100 is capped at 2, which leaves the corner pixel less than half covered.
  EXPECT_LT(corners->bytes[3], 128);
  EXPECT_EQ(corners->bytes[(2 * 10 + 5) * 4 + 3], 255);
  EXPECT_EQ(repair_shape(Mask{}, Rect{1, 1, 3, 3}, 0).extent(), (Rect{1, 1, 3, 3}));
}

TEST_F(Cutouts, CutoutKeepsOnlyThePerson) {
  Cutout cut;
  cut.edgeFeather = 0;
  const Image kept = composer.cutout(plain(8, 8, kGreen), left_half(), cut, 8, 8, 1);
  const image::Bitmap bitmap = reader.read(kept, 8, 8);
  EXPECT_EQ(at(bitmap, 1, 3), bytes_of(kGreen));
  EXPECT_EQ(at(bitmap, 6, 3), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

// A spotlit clip that is also cut out asks for its matte once: both take the same mask of the person.
TEST(CutoutLayer, SpotlightAndCutoutShareOneMatte) {
  auto scene = scene_of(8, 8);
  SceneClip& camera = add_media(*scene, "cam", MediaRole::camera, 8, 8);
  camera.clip.video = VideoProperties{};
  camera.clip.video->cutout = Cutout{};
  camera.clip.video->cutout->edgeFeather = 0;
  camera.clip.video->spotlight = Spotlight{100, 0, 0};
  TestSources sources;
  sources.frames[0] = plain(8, 8, kGreen);
  // Lane 0 is the picture and lane 1 the matte, matching the two numbers given to node below.
  sources.frames[1] = left_half();
  const Image drawn = FrameComposer::for_frames(scene, false).compose({node("cam", 0, 1)}, seconds(1), sources);
  const image::Bitmap bitmap = Reader().read(drawn, 8, 8);
  EXPECT_EQ(at(bitmap, 1, 3), bytes_of(kGreen));  // the person, lit
  // Composed frames show black where the person is cut away, while cutout alone leaves those
  // pixels transparent.
  EXPECT_EQ(at(bitmap, 6, 3), bytes_of(kBlack));  // cut out
  EXPECT_EQ(sources.asked[1], 1);
}

}  // namespace
}  // namespace corvelin
