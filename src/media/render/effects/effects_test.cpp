/*
 * Checks how effects turn into nodes of an image graph, and what the style effects look like once
 * drawn. The EffectRenderer tests build a picture of a given size, pass it to the renderer and
 * inspect node kinds, operations and parameters without rendering. Where an effect must do
 * nothing, they compare node pointers, so even an added node with no visible result would fail.
 * The StyleDrawings fixture keeps a rendering context and reads single pixels from real output.
 * The last test follows a colour wheel grade from parameter lookup to its kernel.
 */
#include "media/render/effects/effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "core/params/effect_registry.h"
#include "media/image/context.h"
#include "media/image/readback.h"
#include "media/io/testing/still_test_support.h"
#include "media/render/colour/colour_wheel_grade.h"
#include "media/render/testing/frame_composer_test_support.h"

namespace corvelin {
namespace {

using image::Image;
using image::Node;

Effect effect(std::string type, std::map<std::string, ParamValue> params = {}, bool enabled = true) {
  // Braced initialisers are evaluated left to right, so the id is built from `type` before the
  // next member moves it away. Two effects of one type share an id, for example "fx_border".
  return Effect{"fx_" + type, std::move(type), enabled, std::move(params)};
}

// A source with a size and no pixel bytes, enough for tests that look at the graph and its
// extents. The casts drop any fraction, so pass whole numbers.
Image sized(double width, double height) {
  return Image::source(image::SourcePixels{image::SourcePixels::Placeholder{}}, static_cast<std::uint32_t>(width),
                       static_cast<std::uint32_t>(height));
}

TEST(EffectRenderer, SkipsStyleDisabledAudioAndUnknownEffectsAndNeutralSettings) {
  const Image picture = sized(64, 36);
  const EffectContext context;
  // Each entry has its own reason to add nothing: three style types, one disabled effect, one
  // audio effect, one unknown type, grades left at their defaults, amounts of zero, and a lut with
  // no path or with a file that doesn't exist.
  const std::vector<Effect> skipped{effect("dropShadow"),
                                    effect("border"),
                                    effect("roundedCorners"),
                                    effect("colorAdjust", {}, false),
                                    effect("compressor"),
                                    effect("nonsense"),
                                    effect("hsl"),
                                    effect("colorWheels"),
                                    effect("vignette", {{"amount", ParamValue::number(0)}}),
                                    effect("sharpen", {{"amount", ParamValue::number(0)}}),
                                    effect("lut"),
                                    effect("lut", {{"path", ParamValue::string("/nonexistent/look.cube")}})};
  // The same node pointer after the whole list means that not one entry wrapped the picture.
  EXPECT_EQ(effect_renderer::apply(skipped, picture, context).shared_node(), picture.shared_node());

  // Colour adjust always adds its kernel, even at all zeros.
  const Image adjusted = effect_renderer::apply({effect("colorAdjust")}, picture, context);
  ASSERT_NE(adjusted.as<Node::Kernel>(), nullptr);
  EXPECT_EQ(adjusted.as<Node::Kernel>()->op, image::Op::color_adjust);
  // Degenerate extents are left alone by every effect.
  const Image unbounded = Image::color(RGBA{1, 0, 0, 1});
  // Colour adjust with the same defaults has just added a kernel to a bounded picture, so the
  // unchanged node here comes from the extent and not from neutral settings.
  EXPECT_EQ(effect_renderer::apply({effect("colorAdjust")}, unbounded, context).shared_node(), unbounded.shared_node());
}

TEST(EffectRenderer, SharpenRadiusFollowsThePictureHeight) {
  // The radius grows with the height, 1.69 × 2160 / 1080 = 3.38, but does not shrink below 1.69:
  // at 720 the same rule would give about 1.13. With a width of 64, a radius taken from the
  // shorter side would fail the first case.
  for (const auto& [height, radius] : {std::pair{2160.0, 3.38}, std::pair{720.0, 1.69}}) {
    const Image sharpened = effect_renderer::apply({effect("sharpen")}, sized(64, height), EffectContext{});
    const Node::Kernel* kernel = composer_test::node_below<Node::Kernel>(sharpened);
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(kernel->op, image::Op::sharpen);
    // No amount is passed, so 0.3 rests on the effect's default.
    EXPECT_NEAR(kernel->params.at(0)[0], 0.3, 1e-6);
    EXPECT_NEAR(kernel->params.at(0)[1], radius, 1e-5);
    // Sharpening samples neighbouring pixels, yet the result must keep the picture's exact
    // rectangle.
    EXPECT_EQ(sharpened.extent(), (Rect{0, 0, 64, height}));
  }
}

TEST(EffectRenderer, VignetteRadiiFollowSizeAndFeather) {
  const Image vignetted = effect_renderer::apply(
      {effect("vignette", {{"size", ParamValue::number(0)}, {"feather", ParamValue::number(0)}})}, sized(1920, 1080),
      EffectContext{});
  const Node::Kernel* kernel = vignetted.as<Node::Kernel>();
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(kernel->op, image::Op::vignette);
  // The amount is left at its default here, and reaches the kernel as a negative number.
  EXPECT_NEAR(kernel->params.at(0)[0], -0.3, 1e-6);
  // The vignette kernel takes the gradient as its second input, so the radii are checked there and
  // not on the outer kernel.
  const Node::Kernel* gradient = composer_test::node_below<Node::Kernel>(kernel->inputs.at(1));
  ASSERT_NE(gradient, nullptr);
  EXPECT_EQ(gradient->op, image::Op::radial_gradient);
  // Even with size and feather at 0 the two radii stay about 38 pixels apart, which leaves a
  // narrow ramp instead of a hard edge.
  EXPECT_NEAR(gradient->params.at(0)[2], 305.47, 0.01);
  EXPECT_NEAR(gradient->params.at(0)[3], 343.66, 0.01);
}

TEST(EffectRenderer, BindingsScaleReferencePixelsAndTakeConstantsAndPoints) {
  const Image picture = sized(1920, 1080);
  // The built-in blur binds its px@1080 radius.
  const Image blurred = effect_renderer::apply({effect("blur", {{"radius", ParamValue::number(20)}})}, picture,
                                               EffectContext{nullptr, nullptr, 2});
  ASSERT_NE(composer_test::node_below<Node::Blur>(blurred), nullptr);
  // 20 reference pixels at a scale of 2 make 40 picture pixels.
  EXPECT_EQ(composer_test::node_below<Node::Blur>(blurred)->radius, 40);

  using PD = ParamDefinition;
  // The binding sets inputRadius twice, from the parameter and as a constant. The parameter's
  // default would give 20 × 2 = 40, so the expected 7 shows that the constant wins and is not
  // scaled.
  EffectDefinition fixed =
      EffectDefinition::create("fixed", "Fixed", "Utility", EffectDefinitionDomain::video, "",
                               {PD::number("radius", "Radius", "px@1080", 20, 0, 200, 1)},
                               ImageFilterBinding{"CIGaussianBlur", {{"radius", "inputRadius"}}, {{"inputRadius", 7}}});
  EXPECT_EQ(composer_test::node_below<Node::Blur>(
                effect_renderer::apply_binding(*fixed.image_filter, fixed, fixed.resolved_params(effect("fixed")),
                                               picture, EffectContext{nullptr, nullptr, 2}))
                ->radius,
            7);

  EffectDefinition zoom = EffectDefinition::create(
      "zoom", "Zoom", "Utility", EffectDefinitionDomain::video, "",
      {PD::create("centre", "Centre", ParamDefinitionKind::point, ParamValue::point({0.5, 0.5}))},
      ImageFilterBinding{"CIZoomBlur", {{"centre", "inputCenter"}}, {}});
  // Points are fractions of the picture measured from the top left, while the kernel wants pixels
  // with y pointing up. So (0, 0) becomes (0, 1080), and the middle becomes (960, 540) either way.
  for (const auto& [point, centre] :
       {std::pair{Point{0.5, 0.5}, Point{960, 540}}, std::pair{Point{0, 0}, Point{0, 1080}}}) {
    const Image zoomed = effect_renderer::apply_binding(
        *zoom.image_filter, zoom, {{"centre", ParamValue::point(point)}}, picture, EffectContext{});
    const Node::Kernel* kernel = composer_test::node_below<Node::Kernel>(zoomed);
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(kernel->params.at(0)[0], centre.x);
    EXPECT_EQ(kernel->params.at(0)[1], centre.y);
  }
  // A filter the renderer doesn't draw leaves the picture.
  const ImageFilterBinding unknown{"CIKaleidoscope", {}, {}};
  EXPECT_EQ(effect_renderer::apply_binding(unknown, zoom, {}, picture, EffectContext{}).shared_node(),
            picture.shared_node());
}

TEST(EffectRenderer, LutIntensityIsLimited) {
  const av::platform::testing::ScratchFolder folder("effects-lut");
  const std::filesystem::path path = folder / "invert.cube";
  // The first entry is white and the last black, so this table inverts. The temporary stream is
  // closed at the end of the statement, which puts the file on disk before the renderer reads it.
  std::ofstream(path) << "LUT_1D_SIZE 2\n1 1 1\n0 0 0\n";
  const Image picture = sized(8, 8);
  const auto with = [&](double intensity) {
    return effect_renderer::apply(
        {effect("lut", {{"path", ParamValue::string(path.string())}, {"intensity", ParamValue::number(intensity)}})},
        picture, EffectContext{});
  };
  // An intensity below 0 counts as 0, and 0 returns the picture itself with no node added.
  EXPECT_EQ(with(-0.2).shared_node(), picture.shared_node());
  EXPECT_EQ(with(0).shared_node(), picture.shared_node());
  const Image whole = with(1.5);
  ASSERT_NE(whole.as<Node::Kernel>(), nullptr);
  EXPECT_EQ(whole.as<Node::Kernel>()->inputs.size(), 1u);  // the cube alone, no mix
  const Image half = with(0.5);
  EXPECT_NE(half.shared_node(), whole.shared_node());
  EXPECT_EQ(half.extent(), picture.extent());
}

TEST(EffectRenderer, StyleReadsTheFirstEnabledEffectOfItsType) {
  // The disabled border comes first and has to be passed over; the 5 at the end would show up if a
  // later match replaced an earlier one.
  const std::vector<Effect> effects{effect("border", {{"width", ParamValue::number(9)}}, false),
                                    effect("border", {{"width", ParamValue::number(3)}}),
                                    effect("border", {{"width", ParamValue::number(5)}})};
  const auto border = effect_renderer::style("border", effects, nullptr);
  ASSERT_TRUE(border.has_value());
  EXPECT_EQ(border->at("width"), ParamValue::number(3));
  EXPECT_EQ(border->at("inside"), ParamValue::boolean(false));  // the catalogue's default
  EXPECT_FALSE(effect_renderer::style("dropShadow", effects, nullptr).has_value());
}

// Renders for real, because rounded shapes and blending can't be judged from the graph's nodes.
// Each test gets its own fixture object and so its own context, shared by the reads within that
// test.
class StyleDrawings : public testing::Test {
 protected:
  // Renders the square from (0, 0) to (size, size) anew on each call and returns one pixel as RGBA
  // bytes. Row 0 is the top of the bitmap, while image coordinates have y pointing up, so row 7 of
  // 10 shows y = 2. Keep x and y below `size`, as they are not checked; without a bitmap the
  // result is four zeros.
  std::array<std::uint8_t, 4> at(const Image& image, std::uint32_t x, std::uint32_t y, double size = 10) {
    const auto bitmap = context_->render_rgba8(image, Rect{0, 0, size, size});
    if (!bitmap.has_value()) return {};
    const std::size_t i = (std::size_t{y} * bitmap->width + x) * 4;
    return {bitmap->bytes[i], bitmap->bytes[i + 1], bitmap->bytes[i + 2], bitmap->bytes[i + 3]};
  }

  std::shared_ptr<image::Context> context_ = image::Context::create(1);
};

TEST_F(StyleDrawings, RoundedCornersBorderAndShadow) {
  const Image red = Image::color(RGBA{1, 0, 0, 1}).cropped(Rect{0, 0, 10, 10});
  EXPECT_EQ(effect_renderer::rounded_corners(red, 0).shared_node(), red.shared_node());
  // A radius beyond half the shorter side rounds with half of it: a circle.
  const Image round = effect_renderer::rounded_corners(red, 100);
  // The radius is cut to 5, and the nearest point of this corner pixel, (1, 1), is about 5.66 from
  // the centre, so the pixel lies wholly outside the circle.
  EXPECT_EQ(at(round, 0, 0)[3], 0);
  EXPECT_EQ(at(round, 5, 5), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));

  // An inside border at least half as wide as the picture covers it.
  const Image covered = effect_renderer::border(red, RGBA{0, 0, 1, 1}, false, true, 5, 0);
  EXPECT_EQ(at(covered, 5, 5), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
  // A width of 2 leaves the middle 6 x 6 pixels red, so the edge pixel is blue and the centre is
  // not.
  const Image ring = effect_renderer::border(red, RGBA{0, 0, 1, 1}, false, true, 2, 0);
  EXPECT_EQ(at(ring, 0, 5), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_EQ(at(ring, 5, 5), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(effect_renderer::border(red, RGBA{0, 0, 1, 1}, false, false, 0, 0).shared_node(), red.shared_node());

  // Opacity 2 with a colour of alpha 0.5 draws the shadow at 0.5; at 135° it falls right and down.
  const Image small = Image::color(RGBA{1, 0, 0, 1}).cropped(Rect{2, 4, 4, 4});
  // A distance of √8 at 135° moves the shadow by 2 along each axis, from x 2...6, y 4...8 to x
  // 4...8, y 2...6.
  const Image shadowed = effect_renderer::drop_shadow(small, RGBA{0, 0, 0, 0.5}, std::sqrt(8.0), 135, 0, 2);
  EXPECT_NEAR(at(shadowed, 7, 7)[3], 128, 1);  // (7, 2) in y-up space: inside the moved shadow only
  EXPECT_EQ(at(shadowed, 3, 3), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(effect_renderer::drop_shadow(small, RGBA{0, 0, 0, 1}, 4, 135, 0, 0).shared_node(), small.shared_node());
}

TEST(ColourWheelGrade, FromParameters) {
  struct Case {
    std::map<std::string, double> params;
    ColourWheelGrade expected;
  };
  // Full midtone brightness gives a gamma of 2^-0.5, about 0.707; a brighter setting lowers the
  // gamma.
  const double half_stop = std::pow(2.0, -0.5);
  const Case cases[] = {
      {{}, ColourWheelGrade{}},
      {{{"shadowsBrightness", 100}}, ColourWheelGrade{{0.15, 0.15, 0.15}, {1, 1, 1}, {1, 1, 1}}},
      {{{"highlightsBrightness", 100}}, ColourWheelGrade{{0, 0, 0}, {1.25, 1.25, 1.25}, {1, 1, 1}}},
      {{{"midtonesBrightness", 100}}, ColourWheelGrade{{0, 0, 0}, {1, 1, 1}, {half_stop, half_stop, half_stop}}},
      // A hue without an amount pushes nowhere.
      {{{"shadowsHue", 120}}, ColourWheelGrade{}},
  };
  for (const Case& c : cases) {
    // The grade asks for its parameters by key, and a key that the case leaves out reads as 0, the
    // neutral setting.
    const ColourWheelGrade grade = ColourWheelGrade::from_params([&](const std::string& key) {
      const auto found = c.params.find(key);
      return found == c.params.end() ? 0.0 : found->second;
    });
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(grade.lift[i], c.expected.lift[i], 1e-12);
      EXPECT_NEAR(grade.gain[i], c.expected.gain[i], 1e-12);
      EXPECT_NEAR(grade.gamma[i], c.expected.gamma[i], 1e-12);
    }
  }
  const Image picture = sized(4, 4);
  EXPECT_EQ(ColourWheelGrade::apply_to_image(ColourWheelGrade{}, picture).shared_node(), picture.shared_node());
  // A lift in one channel is enough to add the kernel, whereas the neutral grade above returns the
  // picture's own node.
  const Image graded = ColourWheelGrade::apply_to_image(ColourWheelGrade{{0.1, 0, 0}, {1, 1, 1}, {1, 1, 1}}, picture);
  ASSERT_NE(graded.as<Node::Kernel>(), nullptr);
  EXPECT_EQ(graded.as<Node::Kernel>()->op, image::Op::color_wheels);
}

}  // namespace
}  // namespace corvelin
