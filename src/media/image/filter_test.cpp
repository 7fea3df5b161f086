/*
 * Checks what the filters build by reading the nodes back rather than drawing them: op, inputs,
 * parameters, read neighbourhood and extent. The pictures are placeholder sources moved into
 * place, so the expected values follow from arithmetic on rectangles alone. The cases go from
 * generators through compositing to filters that read around a point or refuse their parameters,
 * and end with the motion-blur cascade, tested first as numbers and then as a chain of kernels.
 */
#include "media/image/filter.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "media/image/testing/geometry_test_support.h"

namespace corvelin::image {
namespace {

const double kFilterNaN = std::nan("");

Image square(double x, double y, std::uint32_t side) {
  return Image::source(SourcePixels{SourcePixels::Placeholder{}}, side, side).transform({1, 0, 0, 1, x, y});
}

// The reference leads into the image's node, so a named image must outlive it; a temporary lasts
// until the end of the EXPECT it stands in. For another kind of node the failure is recorded and
// an empty kernel comes back, static so that the reference stays valid.
const Node::Kernel& kernel_of(const Image& image) {
  const auto* k = image.as<Node::Kernel>();
  EXPECT_NE(k, nullptr);
  static const Node::Kernel none{};
  return k != nullptr ? *k : none;
}

// Alpha is 0 but blue is not, so the tests show that transparency is judged by alpha alone and
// that gradient colours are passed straight; premultiplying would turn the blue to 0.
const RGBA kClear{0, 0, 1, 0};
const RGBA kOpaque{1, 0.5, 0, 1};

TEST(Filter, GeneratorExtentsAndParameters) {
  const auto radial = [](double r0, double r1, const RGBA& c0, const RGBA& c1) {
    return Image::generate(Filter{Filter::RadialGradient{r0, r1, {10, 20}, c0, c1}});
  };
  EXPECT_EQ(radial(0, 50, kOpaque, kClear).extent(), (Rect{-40, -30, 100, 100}));
  EXPECT_EQ(radial(0, 50, kOpaque, kOpaque).extent(), kInfiniteRect);
  EXPECT_EQ(radial(7, 7, kClear, kOpaque).extent(), kInfiniteRect);  // a disc's outside is colour 1
  EXPECT_EQ(radial(7, 7, kOpaque, kClear).extent(), (Rect{3, 13, 14, 14}));
  EXPECT_EQ(radial(50, 0, kClear, kOpaque).extent(), (Rect{-40, -30, 100, 100}));     // outside is colour 0
  EXPECT_EQ(radial(kFilterNaN, 5, kOpaque, kClear).extent(), (Rect{5, 15, 10, 10}));  // a NaN radius is ignored
  EXPECT_TRUE(Image::generate(
                  Filter{Filter::RadialGradient{0, std::numeric_limits<double>::infinity(), {0, 0}, kOpaque, kClear}})
                  .is_empty_node());
  EXPECT_EQ(kernel_of(radial(0, 50, kOpaque, kClear)).params,
            (std::vector<Vec4>{{10, 20, 0, 50}, {1, 0.5f, 0, 1}, {0, 0, 1, 0}}));

  const Image rounded = Image::generate(Filter{Filter::RoundedRectangle{4, {10.5, 10.5, 20, 20}, {1, 1, 1, 0.5}}});
  // The rectangle runs from 10.5 to 30.5 on each axis and is rounded outwards to 10 and 31, while
  // the parameters keep the fractions.
  EXPECT_EQ(rounded.extent(), (Rect{10, 10, 21, 21}));
  EXPECT_EQ(kernel_of(rounded).params,
            (std::vector<Vec4>{{10.5f, 10.5f, 20, 20}, {4, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f}}));
  // A negative size runs backwards from 30 to 10, the same square as one written from 10 with size
  // 20.
  EXPECT_EQ(Image::generate(Filter{Filter::RoundedRectangle{4, {30, 30, -20, -20}, kOpaque}}).extent(),
            (Rect{10, 10, 20, 20}));
  EXPECT_TRUE(Image::generate(Filter{Filter::RoundedRectangle{4, kNullRect, kOpaque}}).is_empty_node());

  const Image linear = Image::generate(Filter{Filter::LinearGradient{{0, 1}, {2, 3}, kOpaque, kClear}});
  EXPECT_EQ(linear.extent(), kInfiniteRect);
  EXPECT_EQ(kernel_of(linear).op, Op::linear_gradient);
  EXPECT_TRUE(kernel_of(linear).inputs.empty());

  // Generators ignore the image they are applied to.
  const Filter gradient{Filter::LinearGradient{{0, 1}, {2, 3}, kOpaque, kClear}};
  const Image on_square = square(0, 0, 8).filter(gradient);
  EXPECT_EQ(on_square.extent(), kInfiniteRect);
  EXPECT_TRUE(kernel_of(on_square).inputs.empty());
}

TEST(Filter, CompositingExtents) {
  const Image a = square(0, 0, 10), b = square(5, 5, 10), mask = square(-3, 2, 4);
  const auto built = [&](Filter::Kind f) { return a.filter(Filter{std::move(f)}); };
  struct Case {
    Filter::Kind filter;
    Op op;
    std::size_t inputs;
    Rect extent;
  };
  // In the two blends the input counts only inside the mask: a and the mask share x 0 to 1 and y 2
  // to 6, and joined with b, 5 to 15 on both axes, that makes 0 to 15 by 2 to 15.
  for (const Case& c : std::vector<Case>{
           {Filter::SourceIn{b}, Op::source_in, 2, {5, 5, 5, 5}},
           {Filter::SourceOut{b}, Op::source_out, 2, {0, 0, 10, 10}},
           {Filter::BlendWithMask{b, mask}, Op::blend_with_mask, 3, {0, 2, 15, 13}},
           {Filter::BlendWithAlphaMask{b, mask}, Op::blend_with_alpha_mask, 3, {0, 2, 15, 13}},
           {Filter::Dissolve{0.5, b}, Op::dissolve, 2, {0, 0, 15, 15}},
           {Filter::Multiply{b}, Op::multiply, 2, {5, 5, 5, 5}},
           {Filter::Maximum{b}, Op::maximum, 2, {0, 0, 15, 15}},
           {Filter::ColorInvert{}, Op::color_invert, 1, {0, 0, 10, 10}},
       }) {
    const Image image = built(c.filter);
    EXPECT_EQ(kernel_of(image).op, c.op);
    EXPECT_EQ(kernel_of(image).inputs.size(), c.inputs);
    EXPECT_EQ(image.extent(), c.extent) << op_number(c.op);
  }
  // Nothing in common: no picture.
  EXPECT_TRUE(built(Filter::SourceIn{square(50, 50, 2)}).is_empty_node());
  // Dissolve keeps its time in [0, 1]; a NaN time dissolves nothing.
  EXPECT_EQ(kernel_of(built(Filter::Dissolve{1.5, b})).params[0], (Vec4{1, 0, 0, 0}));
  EXPECT_EQ(kernel_of(built(Filter::Dissolve{-2, b})).params[0], (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(kernel_of(built(Filter::Dissolve{kFilterNaN, b})).params[0], (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(kernel_of(built(Filter::ColorMatrix{{1, 2, 3, 4}, {5, 6, 7, 8}, {0, 0, 1, 0}, {0, 0, 0, 1}, {9, 9, 9, 9}}))
                .params,
            (std::vector<Vec4>{{1, 2, 3, 4}, {5, 6, 7, 8}, {0, 0, 1, 0}, {0, 0, 0, 1}, {9, 9, 9, 9}}));
}

TEST(Filter, NeighbourhoodsAndRefusals) {
  const Image a = square(0, 0, 10);
  const auto built = [&](Filter::Kind f) { return a.filter(Filter{std::move(f)}); };

  const Image grown = built(Filter::MorphologyMaximum{2.7});
  EXPECT_EQ(kernel_of(grown).params[0], (Vec4{2.7f, 0, 0, 0}));
  EXPECT_EQ(kernel_of(grown).roi, (Roi{Roi::Grow{3, 3}}));
  EXPECT_EQ(grown.extent(), (Rect{-2, -2, 14, 14}));
  // Both radii become 0, yet the kernel may still read one unit around each point.
  for (const double radius : {-1.0, kFilterNaN}) {
    const Image flat = built(Filter::MorphologyMinimum{radius});
    EXPECT_EQ(kernel_of(flat).op, Op::morphology_minimum);
    EXPECT_EQ(kernel_of(flat).params[0], (Vec4{0, 0, 0, 0}));
    EXPECT_EQ(kernel_of(flat).roi, (Roi{Roi::Grow{1, 1}}));
    EXPECT_EQ(flat.extent(), a.extent());
  }

  // Both scales are raised to a cell of one unit, and half of that rounds down to 0, so the extent
  // stays.
  for (const double scale : {0.5, kFilterNaN}) {
    const Image cells = built(Filter::Pixellate{scale, {3, 4}});
    EXPECT_EQ(kernel_of(cells).params[0], (Vec4{1, 3, 4, 0}));
    EXPECT_EQ(kernel_of(cells).roi, (Roi{Roi::Grow{1, 1}}));
    EXPECT_EQ(cells.extent(), a.extent());
  }
  EXPECT_EQ(built(Filter::Pixellate{5, {0, 0}}).extent(), (Rect{-2, -2, 14, 14}));

  // A colour cube must be at least 2 points and hold all its entries.
  const auto cube = [&](std::uint32_t n, std::size_t values) {
    return built(Filter::ColorCube{n, std::make_shared<const std::vector<float>>(values, 0.5f)});
  };
  EXPECT_TRUE(cube(1, 4).is_empty_node());
  EXPECT_TRUE(cube(3, 3 * 3 * 3 * 4 - 1).is_empty_node());
  EXPECT_TRUE(built(Filter::ColorCube{2, nullptr}).is_empty_node());
  // Dimension 2^31 is refused on its null data before n³ is computed.
  EXPECT_TRUE(built(Filter::ColorCube{0x80000000u, nullptr}).is_empty_node());
  const Image fitted = cube(3, 3 * 3 * 3 * 4);
  EXPECT_EQ(kernel_of(fitted).op, Op::color_cube);
  EXPECT_EQ(kernel_of(fitted).lut_size, 3u);
  EXPECT_NE(kernel_of(fitted).lut, nullptr);
  EXPECT_EQ(kernel_of(fitted).params, (std::vector<Vec4>{{3, 0, 0, 0}}));
  EXPECT_EQ(fitted.extent(), a.extent());
  // 32 floats are just enough for dimension 2, so it is the empty input that makes the result
  // empty.
  EXPECT_TRUE(Image()
                  .filter(Filter{Filter::ColorCube{2, std::make_shared<const std::vector<float>>(32, 0.f)}})
                  .is_empty_node());

  // Zoom blur: amount 0 keeps the extent; an amount reaches out to what zooms into view.
  EXPECT_EQ(built(Filter::ZoomBlur{0, {5, 5}}).extent(), a.extent());
  const double s = std::pow(0.98, 20);
  const Image zoomed = built(Filter::ZoomBlur{20, {0, 0}});
  EXPECT_EQ(zoomed.extent(), (Rect{0, 0, std::ceil(10 / s), std::ceil(10 / s)}));
  EXPECT_EQ(kernel_of(zoomed).params[0], (Vec4{0, 0, static_cast<float>(1 - s), 0}));
  // About a centre at the origin the second map has no offset, c(1 − s) being 0, and only scales
  // by s.
  EXPECT_EQ(kernel_of(zoomed).roi, (Roi{Roi::Samples{{{1, 1, 0, 0}, {s, s, 0, 0}}}}));

  // Sharpen reads the image and its blur; a NaN radius blurs nothing.
  const Image sharp = built(Filter::Sharpen{0.8, kFilterNaN});
  ASSERT_EQ(kernel_of(sharp).inputs.size(), 2u);
  // At radius 0 the blur gives back the input's own node, compared here by identity.
  EXPECT_EQ(kernel_of(sharp).inputs[1].shared_node(), a.shared_node());
  const Image blurred_sharp = built(Filter::Sharpen{0.8, 2});
  EXPECT_NE(kernel_of(blurred_sharp).inputs[1].as<Node::Blur>(), nullptr);
  EXPECT_EQ(kernel_of(blurred_sharp).params[0], (Vec4{0.8f, 2, 0, 0}));
  EXPECT_NE(built(Filter::GaussianBlur{2}).as<Node::Blur>(), nullptr);
}

TEST(Filter, MotionBlurCascade) {
  EXPECT_EQ(motion_blur_cascade(1), (std::vector<MotionBlurPass>{{1, 3.0 / 13}}));
  // Steps 1 and 2 add 1 + 4 = 5 of the variance 8.917. Step 4 at full weight would add 16, too
  // much, so it takes the remaining 3.917 at weight 3.917 / (4 · 16), about 0.061.
  const double v = 9 - 1.0 / 12;
  EXPECT_EQ(motion_blur_cascade(3), (std::vector<MotionBlurPass>{{1, 0.25}, {2, 0.25}, {4, (v - 5) / 64}}));
  EXPECT_EQ(motion_blur_cascade(kFilterNaN), motion_blur_cascade(0));
  EXPECT_EQ(motion_blur_cascade(0), (std::vector<MotionBlurPass>{{1, 0}}));

  // Each pass reads the one before; along x at angle 0 it grows the extent by 2 s along x only.
  const Image a = square(0, 0, 10);
  const Image blurred = a.filter(Filter{Filter::MotionBlur{3, 0}});
  const Node::Kernel& last = kernel_of(blurred);
  EXPECT_EQ(last.op, Op::motion_blur_pass);
  // The step along x and y comes first, then 1 − 2.5 × 0.061, about 0.847, then the weight itself.
  EXPECT_EQ(last.params[0], (Vec4{4, 0, static_cast<float>(1 - 2.5 * (v - 5) / 64), static_cast<float>((v - 5) / 64)}));
  // Two steps of 4 along x plus one unit make 9; along y only the one unit remains.
  EXPECT_EQ(last.roi, (Roi{Roi::Grow{9, 1}}));
  EXPECT_EQ(blurred.extent(), (Rect{-14, 0, 38, 10}));
  const Image& middle = last.inputs.at(0);
  EXPECT_EQ(kernel_of(middle).params[0], (Vec4{2, 0, 0.375f, 0.25f}));
  // Step 4 reads step 2, which reads step 1, which reads the square itself: three kernels and no
  // more.
  EXPECT_EQ(kernel_of(kernel_of(middle).inputs.at(0)).inputs.at(0).shared_node(), a.shared_node());
}

}  // namespace
}  // namespace corvelin::image
