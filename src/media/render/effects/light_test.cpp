/*
 * Checks the light effects partly on the image graph and partly on rendered pixels. Comparing
 * shared nodes proves that an effect returned its input untouched, and reading kernel parameters
 * checks strengths and radii without drawing. Only the spotlight test renders, on a picture of 8
 * by 8 pixels.
 */
#include "media/render/effects/light.h"

#include <gtest/gtest.h>

#include <cmath>

#include "media/image/context.h"
#include "media/image/readback.h"
#include "media/render/testing/frame_composer_test_support.h"

namespace corvelin {
namespace {

using image::Image;
using image::Node;

TEST(Light, GlowStrengthAndDegenerateExtents) {
  const Image picture = Image::color(RGBA{1, 0, 0, 1}).cropped(Rect{0, 0, 20, 10});
  const Image soft = light::glow(picture, RGBA{1, 1, 1, 1}, 0.6, 8);
  ASSERT_NE(soft.as<Node::Over>(), nullptr);
  EXPECT_EQ(soft.as<Node::Over>()->top.shared_node(), picture.shared_node());
  // The picture must lie on top, so the halo with its opacity kernel is the bottom of the
  // composite.
  const Node::Kernel* opacity = soft.as<Node::Over>()->bottom.as<Node::Kernel>();
  ASSERT_NE(opacity, nullptr);
  EXPECT_EQ(opacity->op, image::Op::opacity);
  EXPECT_NEAR(opacity->params.at(0)[0], 0.6, 1e-6);
  // A strength above 1 draws the halo whole.
  const Image strong = light::glow(picture, RGBA{1, 1, 1, 1}, 3, 8);
  ASSERT_NE(strong.as<Node::Over>(), nullptr);
  // Strength 3 is limited to 1, and full opacity adds no kernel, so the stacked blurs sit directly
  // under the picture.
  EXPECT_NE(strong.as<Node::Over>()->bottom.as<Node::Over>(), nullptr);
  const Image fill = Image::color(RGBA{1, 0, 0, 1});
  // In turn: an unbounded fill, no strength, no size and an image without content. Each must come
  // back as the same node.
  for (const auto& [image, strength, size] : {std::tuple{fill, 0.6, 8.0}, std::tuple{picture, 0.0, 8.0},
                                              std::tuple{picture, 0.6, 0.0}, std::tuple{Image(), 0.6, 8.0}}) {
    EXPECT_EQ(light::glow(image, RGBA{1, 1, 1, 1}, strength, size).shared_node(), image.shared_node());
  }
}

TEST(Light, VignetteMaskRadiiFollowTheSoftness) {
  // For a height of 100 this is about 70.7, so softness 100 expects radii near 24.7 and 68.6.
  const double r = 100 * 0.5 * std::numbers::sqrt2;
  for (const auto& [softness, inner, outer] : {std::tuple{0.0, 0.5, 0.62}, std::tuple{100.0, 0.35, 0.97}}) {
    const Image mask = light::vignette_mask(Rect{0, 0, 200, 100}, softness);
    const Node::Kernel* gradient = composer_test::node_below<Node::Kernel>(mask);
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->op, image::Op::radial_gradient);
    EXPECT_NEAR(gradient->params.at(0)[2], inner * r, 1e-3);
    EXPECT_NEAR(gradient->params.at(0)[3], outer * r, 1e-3);
  }
  EXPECT_TRUE(image::is_empty(light::vignette_mask(image::kNullRect, 50).extent()));
}

TEST(Light, SpotlightDimsAllButTheSubject) {
  const Image picture = Image::color(RGBA{1, 1, 1, 1}).cropped(Rect{0, 0, 8, 8});
  // A matte with four equal channels per pixel: columns 0 to 3 are white, the subject, and 4 to 7
  // black.
  const Image matte = Image::bitmap_f32(8, 8, [] {
    std::vector<float> values;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) values.insert(values.end(), 4, x < 4 ? 1.0f : 0.0f);
    }
    return values;
  }());
  // Softness alone changes nothing: without dimming or blur the surroundings would equal the
  // picture.
  EXPECT_EQ(light::spotlight(picture, matte, Spotlight{0, 24, 0}, 1).shared_node(), picture.shared_node());
  const Image lit = light::spotlight(picture, matte, Spotlight{100, 0, 0}, 1);
  const auto bitmap = image::Context::create(1)->render_rgba8(lit, Rect{0, 0, 8, 8});
  ASSERT_TRUE(bitmap.has_value());
  // Reads the four bytes of pixel x in row 3, well away from the top and bottom edges.
  const auto px = [&](int x) {
    return std::vector<std::uint8_t>(bitmap->bytes.begin() + (3 * 8 + x) * 4,
                                     bitmap->bytes.begin() + (3 * 8 + x) * 4 + 4);
  };
  EXPECT_EQ(px(1), (std::vector<std::uint8_t>{255, 255, 255, 255}));
  EXPECT_EQ(px(6), (std::vector<std::uint8_t>{0, 0, 0, 255}));
  // Without a matte the middle of the frame stays lit.
  const Image vignetted = light::spotlight(picture, std::nullopt, Spotlight{100, 0, 0}, 1);
  const auto whole = image::Context::create(1)->render_rgba8(vignetted, Rect{0, 0, 8, 8});
  ASSERT_TRUE(whole.has_value());
  // With softness 0 the mask is white up to about 2.8 pixels from the centre and black beyond
  // about 3.5. Pixel (4, 4) lies 0.7 away, the corner pixel about 4.9.
  EXPECT_EQ(whole->bytes[(4 * 8 + 4) * 4], 255);
  EXPECT_EQ(whole->bytes[0], 0);
}

}  // namespace
}  // namespace corvelin
