/*
 * Checks the image builders by the nodes and extents they produce; no pixel is drawn. The first
 * tests take the builders in turn: what node results, how its extent is rounded or grown, and when
 * the very same node must come back. Expected extents are compared exactly, so they pin the
 * snapping rules as well as the arithmetic. The PushedTransform tests then build a Transform over
 * each kind of child, call pushed_transform() on it, and look at where the map ended up or that
 * the push was refused.
 */
#include "media/image/image.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/colour/rgba.h"
#include "core/model/picture_words.h"
#include "media/image/testing/geometry_test_support.h"

namespace corvelin::image {
namespace {

constexpr double kImageInf = std::numeric_limits<double>::infinity();
const double kImageNaN = std::nan("");

// A placeholder is enough here, since the tests read the node and its size and not its pixels.
Image square(std::uint32_t side) { return Image::source(SourcePixels{SourcePixels::Placeholder{}}, side, side); }

Image opaque_red() { return Image::color(RGBA{1, 0, 0, 1}); }

// Compares the node pointers, not the contents: two sources built alike are different nodes.
bool same_node(const Image& a, const Image& b) { return a.shared_node() == b.shared_node(); }

// Falls back to a static blank node when the kind is wrong, so that the failed expectation is
// reported and the test goes on instead of dereferencing null. A fatal ASSERT cannot be used in a
// function that returns a value.
const Node::Transform& transform_of(const Image& image) {
  const auto* t = image.as<Node::Transform>();
  EXPECT_NE(t, nullptr);
  static const Node::Transform none{};
  return t != nullptr ? *t : none;
}

TEST(Image, Constructors) {
  const Image empty;
  EXPECT_TRUE(empty.is_empty_node());
  EXPECT_EQ(empty.extent(), kNullRect);

  const Image source = square(100);
  EXPECT_EQ(source.extent(), (Rect{0, 0, 100, 100}));
  // A zero-sized source keeps its node, with the null extent.
  const Image flat = Image::source(SourcePixels{SourcePixels::Rgba8{}}, 0, 7);
  ASSERT_NE(flat.as<Node::Source>(), nullptr);
  EXPECT_EQ(flat.extent(), kNullRect);
  // Every source gets a cell of its own.
  EXPECT_NE(source.as<Node::Source>()->textures, square(100).as<Node::Source>()->textures);

  const Image half_red = Image::color(RGBA{1, 0.5, 0, 0.5});
  ASSERT_NE(half_red.as<Node::Color>(), nullptr);
  // Each channel is multiplied by the alpha of 0.5. These values are exact in binary, so plain
  // equality holds.
  EXPECT_EQ(half_red.as<Node::Color>()->rgba, (Vec4{0.5f, 0.25f, 0, 0.5f}));
  EXPECT_EQ(half_red.extent(), kInfiniteRect);

  // Two pixels of four floats each make the eight values the size check asks for.
  const Image bitmap = Image::bitmap_f32(2, 1, std::vector<float>(8, 0.5f));
  ASSERT_NE(bitmap.as<Node::Source>(), nullptr);
  EXPECT_EQ(bitmap.extent(), (Rect{0, 0, 2, 1}));

  // A kernel over nothing is no kernel at all.
  for (const Rect& extent : {kNullRect, Rect{0, 0, 0, 5}, Rect{0, 0, 5, 0}, Rect{0, 0, kImageNaN, 5}}) {
    // Covers the null rectangle, a zero on either side alone, and a NaN width, which ordinary
    // comparisons could let through.
    EXPECT_TRUE(Image::pixel(Op::ripple, {}, {Vec4{}}, Roi{}, extent).is_empty_node());
  }
  const Image kernel = Image::pixel(Op::ripple, {}, {Vec4{1, 2, 3, 4}}, Roi{Roi::Grow{1, 2}}, {0.5, 0, 3, 3});
  ASSERT_NE(kernel.as<Node::Kernel>(), nullptr);
  EXPECT_EQ(kernel.extent(), (Rect{0.5, 0, 3, 3}));  // exactly as given, not snapped
  EXPECT_EQ(kernel.as<Node::Kernel>()->roi, (Roi{Roi::Grow{1, 2}}));
  EXPECT_EQ(kernel.as<Node::Kernel>()->lut, nullptr);
}

TEST(ImageDeathTest, BitmapOfTheWrongSizeStops) {
  // Fifteen floats make three whole pixels and a remainder, where 2 by 2 needs sixteen.
  EXPECT_DEATH(Image::bitmap_f32(2, 2, std::vector<float>(15)), "RGBA float bitmap size");
}

TEST(Image, Cropping) {
  const Image source = square(100);
  // The right edge lies at 10.001 + 30.5 = 40.501. Snapping goes outwards to 10 and 41, hence the
  // width of 31, while the node keeps the fractions.
  const Image crop = source.cropped({10.001, 20, 30.5, 40});
  ASSERT_NE(crop.as<Node::Crop>(), nullptr);
  EXPECT_EQ(crop.as<Node::Crop>()->rect, (Rect{10.001, 20, 30.5, 40}));
  EXPECT_EQ(crop.extent(), (Rect{10, 20, 31, 40}));
  EXPECT_TRUE(same_node(crop.as<Node::Crop>()->child, source));

  // The rectangle is kept standardised and unclipped; only the extent is cut to the picture.
  const Image overhang = source.cropped({120, 50, -40, 10});
  ASSERT_NE(overhang.as<Node::Crop>(), nullptr);
  // A width of -40 from 120 spans 80 to 120. The picture ends at 100, so just 20 of those 40
  // columns are in the extent.
  EXPECT_EQ(overhang.as<Node::Crop>()->rect, (Rect{80, 50, 40, 10}));
  EXPECT_EQ(overhang.extent(), (Rect{80, 50, 20, 10}));

  // A crop holding the whole picture changes nothing and hands back the same node.
  for (const Rect& r : {Rect{0, 0, 100, 100}, Rect{-5, -5, 200, 200}, kInfiniteRect}) {
    EXPECT_TRUE(same_node(source.cropped(r), source)) << ::testing::PrintToString(r);
  }
  // Crops that cover nothing give the empty image.
  for (const Rect& r : {Rect{200, 0, 10, 10}, Rect{100, 0, 10, 10}, Rect{5, 5, 0, 10}, kNullRect,
                        Rect{-kImageInf, 0, 10, 10}, Rect{5, 5, kImageNaN, 10}}) {
    // Among these, the rectangle at x = 100 touches the picture's edge without sharing any area,
    // and the ones with an infinite origin or a NaN height must not slip through as valid.
    const Image cut = source.cropped(r);
    EXPECT_TRUE(cut.is_empty_node()) << ::testing::PrintToString(r);
    EXPECT_EQ(cut.extent(), kNullRect);
  }
  // The infinite rectangle leaves the empty image's null extent as the visible area, which has to
  // end as Empty again.
  EXPECT_TRUE(Image().cropped(kInfiniteRect).is_empty_node());

  const Image coloured = opaque_red().cropped({0.5, 0.25, 3, 3});
  ASSERT_NE(coloured.as<Node::Crop>(), nullptr);
  // The crop spans 0.5 to 3.5 across and 0.25 to 3.25 up; both round outwards to 0 and 4.
  EXPECT_EQ(coloured.extent(), (Rect{0, 0, 4, 4}));
  const Image unbounded = opaque_red().cropped(kInfiniteRect);
  // The shortcut that returns the same node asks for a finite extent, so an unbounded colour gains
  // a Crop node even when nothing is cut.
  EXPECT_NE(unbounded.as<Node::Crop>(), nullptr);
  EXPECT_EQ(unbounded.extent(), kInfiniteRect);
}

TEST(Image, Transforming) {
  const Image source = square(100);
  EXPECT_EQ(source.transform({0.5, 0, 0, 0.5, 0, 0}).extent(), (Rect{0, 0, 50, 50}));
  const Image ten = square(10);
  // The right edge at 10.001 is close enough to 10 for snapping to ignore, so a tiny shift does
  // not add a column.
  EXPECT_EQ(ten.transform({1, 0, 0, 1, 0.001, 0}).extent(), (Rect{0, 0, 10, 10}));
  // Here the edges are 0.5 and 10.5, well off whole pixels, and the picture grows to 11 on both
  // axes.
  EXPECT_EQ(ten.transform({1, 0, 0, 1, 0.5, 0.5}).extent(), (Rect{0, 0, 11, 11}));

  // Nothing to do: the same node comes back.
  EXPECT_TRUE(same_node(source.transform({}), source));
  // Negative zeros compare equal to zero, so this still counts as the identity, and the halving
  // flag does not matter when there is no map to apply.
  EXPECT_TRUE(same_node(source.transform({1, -0.0, 0, 1, 0, -0.0}, false), source));
  const Image red = opaque_red();
  EXPECT_TRUE(same_node(red.transform({3, 1, 0, 2, 5, 5}), red));
  EXPECT_TRUE(Image().transform({2, 0, 0, 2, 0, 0}).is_empty_node());

  // A singular map does change a colour (it collapses the plane), and keeps it unbounded.
  const Image collapsed = red.transform({0, 0, 0, 0, 1, 1});
  ASSERT_NE(collapsed.as<Node::Transform>(), nullptr);
  EXPECT_EQ(collapsed.extent(), kInfiniteRect);

  // A crop moves by its own area, not by its already snapped extent.
  const Image crop = source.cropped({0.5, 0, 9, 10});
  EXPECT_EQ(crop.extent(), (Rect{0, 0, 10, 10}));
  // The crop covers 0.5 to 9.5 and lands on 1 to 10, which is whole again. Starting from its
  // snapped extent would give 0.5 to 10.5 and a width of 11.
  EXPECT_EQ(crop.transform({1, 0, 0, 1, 0.5, 0}).extent(), (Rect{1, 0, 9, 10}));

  // A zero-sized source keeps its node and null extent through a transform.
  const Image flat = Image::source(SourcePixels{SourcePixels::Placeholder{}}, 0, 0).transform({2, 0, 0, 2, 0, 0});
  EXPECT_NE(flat.as<Node::Transform>(), nullptr);
  EXPECT_EQ(flat.extent(), kNullRect);

  // Nonsense maps end in an empty or an unbounded picture, never in NaN bounds.
  EXPECT_TRUE(source.transform({kImageNaN, 0, 0, 1, 0, 0}).is_empty_node());
  EXPECT_TRUE(source.transform({1, 0, 0, 1, kImageInf, 0}).is_empty_node());
  // A side of 100 times 1e307 passes the largest double and becomes infinite, which is taken as
  // unbounded.
  EXPECT_EQ(source.transform({1e307, 0, 0, 1e307, 0, 0}).extent(), kInfiniteRect);
}

TEST(Image, NestedTransformsFoldOnlyWithEqualHalving) {
  const Image source = square(100);
  const Affine scale{0.5, 0, 0, 0.5, 0, 0};
  const Affine shift{1, 0, 0, 1, 10, 0};

  for (const std::optional<bool> halving :
       {std::optional<bool>{}, std::optional<bool>{false}, std::optional<bool>{true}}) {
    const Image folded = source.transform(scale, halving).transform(shift, halving);
    const Node::Transform& t = transform_of(folded);
    // The shift is applied after the scaling, so it stays 10; in the other order it would have
    // been halved to 5.
    EXPECT_EQ(t.transform, (Affine{0.5, 0, 0, 0.5, 10, 0}));
    EXPECT_EQ(t.halving, halving);
    EXPECT_TRUE(same_node(t.child, source));
    EXPECT_EQ(folded.extent(), (Rect{10, 0, 50, 50}));
  }

  // Absent and false are different flags: two nodes.
  const Image two = source.transform(scale).transform(shift, false);
  // The outer node carries the shift alone, and the scale is still in the node below it.
  EXPECT_EQ(transform_of(two).transform, shift);
  EXPECT_EQ(transform_of(two).halving, std::optional<bool>{false});
  EXPECT_EQ(transform_of(transform_of(two).child).transform, scale);

  // A map and its inverse fold away to the picture itself.
  EXPECT_TRUE(same_node(source.transform(scale).transform({2, 0, 0, 2, 0, 0}), source));
}

TEST(Image, GaussianBlurExtentGrowth) {
  const Image source = square(10);
  // Radius 1.0 reaches the thresholds 0.16, 0.41 and 0.71 and so grows by 3; 1.2 also passes 1.18
  // and grows by 4. A radius equal to a threshold counts, as 0.16 and 2.55 show. Past the table
  // the margin is three radii rounded up: 10.1 gives 30.3, hence 31.
  const struct {
    double radius, margin;
  } cases[] = {
      {1.0, 3}, {1.2, 4}, {2.6, 8}, {3.0, 9}, {0.1, 0}, {0.16, 1}, {2.55, 8}, {2.7, 9}, {10.1, 31}, {kImageNaN, 0},
  };
  for (const auto& c : cases) {
    const Image blurred = source.applying_gaussian_blur(c.radius);
    ASSERT_NE(blurred.as<Node::Blur>(), nullptr) << c.radius;
    // The margin is added on every side, so the origin moves back by one margin and each size
    // grows by two.
    EXPECT_EQ(blurred.extent(), (Rect{-c.margin, -c.margin, 10 + 2 * c.margin, 10 + 2 * c.margin})) << c.radius;
  }
  for (const double radius : {0.0, -1.0, -kImageInf})
    EXPECT_TRUE(same_node(source.applying_gaussian_blur(radius), source));
  EXPECT_TRUE(Image().applying_gaussian_blur(5).is_empty_node());
  EXPECT_EQ(opaque_red().applying_gaussian_blur(5).extent(), kInfiniteRect);
  EXPECT_EQ(source.applying_gaussian_blur(kImageInf).extent(), kInfiniteRect);
  // Three times 1e308 overflows to infinity, so the margin and then the extent become unbounded
  // instead of turning into NaN.
  EXPECT_EQ(source.applying_gaussian_blur(1e308).extent(), kInfiniteRect);
}

TEST(Image, ClampAndIntermediate) {
  const Image source = square(10);
  const Image clamped = source.clamped_to_extent();
  ASSERT_NE(clamped.as<Node::Clamp>(), nullptr);
  EXPECT_EQ(clamped.extent(), kInfiniteRect);
  const Image held = source.inserting_intermediate();
  ASSERT_NE(held.as<Node::Intermediate>(), nullptr);
  EXPECT_EQ(held.extent(), source.extent());
  // An empty image, an unbounded one and a source of zero width: none has a finite area to clamp
  // or to draw into a texture.
  for (const Image& unchanged : {Image(), opaque_red(), Image::source(SourcePixels{}, 0, 3)}) {
    EXPECT_TRUE(same_node(unchanged.clamped_to_extent(), unchanged));
    EXPECT_TRUE(same_node(unchanged.inserting_intermediate(), unchanged));
  }
}

TEST(Image, Compositing) {
  const Image top = square(10);
  const Image bottom = square(20).transform({1, 0, 0, 1, 5, 5});
  const Image empty;
  EXPECT_TRUE(same_node(empty.composited_over(bottom), bottom));
  EXPECT_TRUE(same_node(top.composited_over(empty), top));
  const Image over = top.composited_over(bottom);
  ASSERT_NE(over.as<Node::Over>(), nullptr);
  // The top covers 0 to 10 and the shifted bottom 5 to 25, so the extent runs from 0 to 25.
  EXPECT_EQ(over.extent(), (Rect{0, 0, 25, 25}));
  EXPECT_EQ(top.composited_over(opaque_red()).extent(), kInfiniteRect);

  EXPECT_NE(top.blended_over(bottom, BlendMode::normal).as<Node::Over>(), nullptr);
  EXPECT_TRUE(same_node(empty.blended_over(bottom, BlendMode::multiply), bottom));
  EXPECT_TRUE(same_node(top.blended_over(empty, BlendMode::screen), top));
  // The numbers are written out because the kernel receives the mode as a plain number; reordering
  // the enumerators would change what it draws, and fails here.
  const struct {
    BlendMode mode;
    float number;
  } modes[] = {{BlendMode::screen, 1},    {BlendMode::add, 2},     {BlendMode::multiply, 3}, {BlendMode::overlay, 4},
               {BlendMode::softLight, 5}, {BlendMode::lighten, 6}, {BlendMode::darken, 7}};
  for (const auto& m : modes) {
    const Image blended = top.blended_over(bottom, m.mode);
    const auto* kernel = blended.as<Node::Kernel>();
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(kernel->op, Op::blend);
    EXPECT_EQ(kernel->params, (std::vector<Vec4>{{m.number, 0, 0, 0}}));
    ASSERT_EQ(kernel->inputs.size(), 2u);
    // The order matters to the kernel: the picture on top is the first input and the one beneath
    // it the second.
    EXPECT_TRUE(same_node(kernel->inputs[0], top));
    EXPECT_TRUE(same_node(kernel->inputs[1], bottom));
    EXPECT_EQ(blended.extent(), (Rect{0, 0, 25, 25}));
  }
}

TEST(Image, KernelWrappers) {
  const Image source = square(10);
  for (const double x : {0.0, -1.0}) EXPECT_TRUE(source.vantle_opacity(x).is_empty_node()) << x;
  // Values past one are treated as fully opaque, which needs no kernel at all.
  for (const double x : {1.0, 2.0}) EXPECT_TRUE(same_node(source.vantle_opacity(x), source)) << x;
  const Image faded = source.vantle_opacity(0.25);
  ASSERT_NE(faded.as<Node::Kernel>(), nullptr);
  EXPECT_EQ(faded.as<Node::Kernel>()->op, Op::opacity);
  // The scalar sits in the first lane of a single vector, with zeros behind it.
  EXPECT_EQ(faded.as<Node::Kernel>()->params, (std::vector<Vec4>{{0.25f, 0, 0, 0}}));
  EXPECT_EQ(faded.extent(), source.extent());

  const Image hsl =
      source.vantle_hsl({1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}, {17, 18, 19, 20, 21, 22, 23, 24});
  ASSERT_NE(hsl.as<Node::Kernel>(), nullptr);
  const auto& p = hsl.as<Node::Kernel>()->params;
  ASSERT_EQ(p.size(), 6u);
  // The values run from 1 to 24 so that each shows its own place. Vector 1 is the second half of
  // the hue values, and vector 4 the first half of luminance.
  EXPECT_EQ(p[1], (Vec4{5, 6, 7, 8}));
  EXPECT_EQ(p[4], (Vec4{17, 18, 19, 20}));

  const Image mask = square(4);
  const Image vignette = source.vantle_vignette(mask, -0.5);
  ASSERT_NE(vignette.as<Node::Kernel>(), nullptr);
  EXPECT_EQ(vignette.as<Node::Kernel>()->inputs.size(), 2u);
  // The mask is 4 wide and the picture 10, yet the result keeps the picture's extent.
  EXPECT_EQ(vignette.extent(), source.extent());

  const Image linear = source.engine_srgb_to_linear();
  ASSERT_NE(linear.as<Node::Intermediate>(), nullptr);
  // The conversion kernel is the child of the intermediate and not the outermost node.
  EXPECT_EQ(linear.as<Node::Intermediate>()->child.as<Node::Kernel>()->op, Op::srgb_to_linear);

  const Image ripple = Image::engine_ripple({0, 0, 8, 8}, {3, 1, 4, 2}, {1, 1, 1, 0.5}, 4, 4, 0.75);
  ASSERT_NE(ripple.as<Node::Kernel>(), nullptr);
  EXPECT_TRUE(ripple.as<Node::Kernel>()->inputs.empty());
  // The centre and the ring's alpha come first in the parameters, although they are the last
  // arguments of the call.
  EXPECT_EQ(ripple.as<Node::Kernel>()->params[0], (Vec4{4, 4, 0.75f, 0}));
  EXPECT_TRUE(Image::engine_ripple({0, 0, 0, 8}, {}, {}, 0, 0, 0).is_empty_node());
}

TEST(Image, MotionBlurCarriesTwentyFiveVectors) {
  const Image source = square(10);
  std::vector<Vec4d> samples;
  // Each sample has its own offset k, so the checks below can tell which samples were kept and
  // where.
  for (int k = 0; k < 30; ++k) samples.push_back({1, 1, double(k), 0});
  const Rect extent{-2, -2, 14, 14};

  // Thirty samples go past the limit and are cut to 24, exactly 24 fill the table, and two are the
  // fewest that still make a blur.
  const struct {
    std::size_t given, used;
  } cases[] = {{30, 24}, {24, 24}, {3, 3}, {2, 2}};
  for (const auto& c : cases) {
    const std::vector<Vec4d> given(samples.begin(), samples.begin() + std::ptrdiff_t(c.given));
    const Image blurred = source.engine_motion_blur(given, extent);
    const auto* kernel = blurred.as<Node::Kernel>();
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(kernel->op, Op::motion_blur_samples);
    ASSERT_EQ(kernel->params.size(), 25u);
    EXPECT_EQ(kernel->params[24], (Vec4{float(c.used), 0, 0, 0}));
    // The last sample used sits right where its index says: with 30 given, slot 23 holds offset 23
    // and the rest are dropped.
    EXPECT_EQ(kernel->params[c.used - 1], (Vec4{1, 1, float(c.used - 1), 0}));
    // With all 24 in use, the next slot is the count itself, so there is no unused slot to test
    // for zero.
    if (c.used < 24) {
      EXPECT_EQ(kernel->params[c.used], Vec4{});
    }
    // The region of interest lists the samples in use alone, without the zero padding of the
    // parameters.
    EXPECT_EQ(kernel->roi,
              (Roi{Roi::Samples{std::vector<Vec4d>(given.begin(), given.begin() + std::ptrdiff_t(c.used))}}));
    EXPECT_EQ(blurred.extent(), extent);
  }
  // With one sample or none there is nothing to blur: the picture cropped to the extent.
  for (const std::size_t n : {0u, 1u}) {
    const Image plain = source.engine_motion_blur({samples.begin(), samples.begin() + std::ptrdiff_t(n)}, {2, 2, 4, 4});
    ASSERT_NE(plain.as<Node::Crop>(), nullptr);
    EXPECT_EQ(plain.extent(), (Rect{2, 2, 4, 4}));
  }
}

// Shared pieces for the pushing tests. The map t doubles a point and adds 10 to x, so its inverse
// takes an output x to x / 2 - 5, which is where the -5 in later expectations comes from.
class PushedTransform : public ::testing::Test {
 protected:
  const Affine t{2, 0, 0, 2, 10, 0};
  const Image source = square(100);
  const Image other = square(50);
};

TEST_F(PushedTransform, DropsACropThatDoesNotCutTheRegion) {
  const Image crop = source.cropped({10, 10, 50, 50});
  const Image moved = crop.transform(t, false);
  // The region may stick out of the crop by rounding only.
  for (const bool only_drop_crop : {false, true}) {
    // The region sticks out by 1e-7 on each side horizontally, less than the slack of 1e-6, so the
    // crop still counts as containing it. Dropping the crop is allowed whichever way the flag is
    // set.
    const auto pushed = moved.pushed_transform({10 - 1e-7, 10, 50 + 2e-7, 50}, only_drop_crop);
    ASSERT_TRUE(pushed.has_value());
    const Node::Transform& inner = transform_of(*pushed);
    EXPECT_TRUE(same_node(inner.child, source));
    EXPECT_EQ(inner.transform, t);
    EXPECT_EQ(inner.halving, std::optional<bool>{false});
    // The extent stays that of the cropped picture, although the source now under the transform is
    // larger.
    EXPECT_EQ(pushed->extent(), moved.extent());
  }
  // This region begins a whole pixel left of the crop, which would therefore cut into it.
  EXPECT_FALSE(moved.pushed_transform({9, 10, 50, 50}, true).has_value());
  // The region must be a finite area for the crop to be dropped.
  EXPECT_FALSE(moved.pushed_transform(kInfiniteRect, true).has_value());
  // A region of zero width lies inside the crop, but is refused because it has no area.
  EXPECT_FALSE(moved.pushed_transform({20, 20, 0, 5}, true).has_value());
  // Only transforms push.
  EXPECT_FALSE(crop.pushed_transform({20, 20, 5, 5}, false).has_value());
}

TEST_F(PushedTransform, MovesBelowCompositesAndClips) {
  const Image over = source.composited_over(other).transform(t);
  const auto pushed_over = over.pushed_transform({0, 0, 10, 10}, false);
  ASSERT_TRUE(pushed_over.has_value());
  const auto* o = pushed_over->as<Node::Over>();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(transform_of(o->top).transform, t);
  EXPECT_TRUE(same_node(transform_of(o->bottom).child, other));
  EXPECT_EQ(pushed_over->extent(), over.extent());
  // The child is a composite and not a crop, so with the flag set there is nothing to remove.
  EXPECT_FALSE(over.pushed_transform({0, 0, 10, 10}, true).has_value());

  // The inverse of t takes an output x to x / 2 - 5, and p then subtracts another 5, giving x / 2
  // - 10. Composing them the other way round would give -7.5.
  const Affine p{1, 0, 0, 1, -5, 0};
  // No builder makes a Clip, so the node is put together by hand with the extent it should have.
  const Image clip(Node{Node::Clip{p, {0, 0, 20, 20}, source}}, source.extent());
  const auto pushed_clip = clip.transform(t).pushed_transform({0, 0, 10, 10}, false);
  ASSERT_TRUE(pushed_clip.has_value());
  const auto* c = pushed_clip->as<Node::Clip>();
  ASSERT_NE(c, nullptr);
  // The output point is first taken back through t, then through the clip's own map.
  EXPECT_EQ(c->map, (Affine{0.5, 0, 0, 0.5, -10, 0}));
  EXPECT_EQ(c->rect, (Rect{0, 0, 20, 20}));
  EXPECT_EQ(transform_of(c->child).transform, t);
}

TEST_F(PushedTransform, CropsOfCompositesAndPointWiseKernels) {
  // The regions used below reach from 0 to 100, beyond this cut, so the crop cannot just be
  // dropped and has to be carried along in the rewritten tree.
  const Rect cut{5, 5, 30, 30};
  const Image over = source.composited_over(other).cropped(cut).transform(t);
  const auto pushed_over = over.pushed_transform({0, 0, 100, 100}, false);
  ASSERT_TRUE(pushed_over.has_value());
  const auto* o = pushed_over->as<Node::Over>();
  ASSERT_NE(o, nullptr);
  const Node::Transform& top = transform_of(o->top);
  ASSERT_NE(top.child.as<Node::Crop>(), nullptr);
  // The order from the outside in is now transform, crop, source: the crop is applied in the
  // child's own space before the map.
  EXPECT_EQ(top.child.as<Node::Crop>()->rect, cut);
  EXPECT_TRUE(same_node(top.child.as<Node::Crop>()->child, source));

  // One kernel with an input and one generator, the two kinds for which a crop above the kernel
  // turns into a Clip.
  for (const Image& kernel : {source.vantle_opacity(0.5), Image::engine_ripple({0, 0, 60, 60}, {}, {}, 0, 0, 1)}) {
    const Image moved = kernel.cropped(cut).transform(t);
    const auto pushed = moved.pushed_transform({0, 0, 100, 100}, false);
    ASSERT_TRUE(pushed.has_value());
    const auto* c = pushed->as<Node::Clip>();
    ASSERT_NE(c, nullptr);
    // The rectangle stays in the child's space, so the map has to bring the output point back
    // there before the test.
    EXPECT_EQ(c->map, inverted(t));
    EXPECT_EQ(c->rect, cut);
    EXPECT_TRUE(same_node(transform_of(c->child).child, kernel));
    EXPECT_EQ(pushed->extent(), moved.extent());
  }
  // A crop of a kernel that reads around its point stays where it is.
  const Image spread =
      Image::pixel(Op::morphology_maximum, {source}, {Vec4{2, 0, 0, 0}}, Roi{Roi::Grow{3, 3}}, {-2, -2, 104, 104});
  // Its region of interest grows by 3 pixels, so it is not point-wise and the transform has to
  // stay outside.
  EXPECT_FALSE(spread.cropped(cut).transform(t).pushed_transform({0, 0, 100, 100}, false).has_value());
}

TEST_F(PushedTransform, PointWiseKernelsPassItToTheirInputs) {
  const Image blended = source.blended_over(other, BlendMode::screen);
  const auto pushed = blended.transform(t, true).pushed_transform({0, 0, 10, 10}, false);
  ASSERT_TRUE(pushed.has_value());
  const auto* k = pushed->as<Node::Kernel>();
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->op, Op::blend);
  EXPECT_EQ(k->params, blended.as<Node::Kernel>()->params);
  ASSERT_EQ(k->inputs.size(), 2u);
  // The halving choice travels with the map to each input, so minification is handled as the
  // caller asked.
  EXPECT_EQ(transform_of(k->inputs[0]).halving, std::optional<bool>{true});
  EXPECT_TRUE(same_node(transform_of(k->inputs[1]).child, other));

  const Image motion = source.engine_motion_blur({{1, 1, 0, 0}, {1, 1, 2, 0}}, {0, 0, 102, 100});
  // The samples of a motion blur read at other points, so this kernel does not pass the map on.
  EXPECT_FALSE(motion.transform(t).pushed_transform({0, 0, 10, 10}, false).has_value());
  // A source has no inputs and is not a generator, so there is nothing below it to take the map.
  EXPECT_FALSE(source.transform(t).pushed_transform({0, 0, 10, 10}, false).has_value());
}

TEST_F(PushedTransform, GeneratorsTakeTheInverseMapInVectors26And27) {
  const Image ripple = Image::engine_ripple({0, 0, 60, 60}, {1, 2, 3, 4}, {1, 1, 1, 1}, 30, 30, 0.5);
  const Image moved = ripple.transform(t);
  const auto pushed = moved.pushed_transform({0, 0, 10, 10}, false);
  ASSERT_TRUE(pushed.has_value());
  const auto* k = pushed->as<Node::Kernel>();
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->op, Op::ripple);
  EXPECT_TRUE(k->inputs.empty());
  // The ripple's three vectors are padded with zeros up to the two that hold the map.
  ASSERT_EQ(k->params.size(), 28u);
  EXPECT_EQ(k->params[0], ripple.as<Node::Kernel>()->params[0]);
  EXPECT_EQ(k->params[25], Vec4{});
  EXPECT_EQ(k->params[26], (Vec4{0.5f, 0, 0, 0.5f}));
  // The translation is the -5 of the inverse, and the 1 in the third lane says that a map is
  // present.
  EXPECT_EQ(k->params[27], (Vec4{-5, 0, 1, 0}));
  EXPECT_EQ(pushed->extent(), moved.extent());

  // A generator that already carries a map gets the new inverse in front of it.
  const Image twice = Image(pushed->shared_node(), pushed->extent()).transform({1, 0, 0, 1, 0, 4});
  const auto again = twice.pushed_transform({0, 0, 10, 10}, false);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->as<Node::Kernel>()->params[26], (Vec4{0.5f, 0, 0, 0.5f}));
  // The new shift is undone first: y becomes y - 4, and the carried map halves that to y / 2 - 2.
  // The x part is untouched and keeps its -5.
  EXPECT_EQ(again->as<Node::Kernel>()->params[27], (Vec4{-5, -2, 1, 0}));

  // The determinant is 1 × 4 - 2 × 2 = 0, so there is no inverse to hand to the generator.
  EXPECT_FALSE(ripple.transform({1, 2, 2, 4, 0, 0}).pushed_transform({0, 0, 10, 10}, false).has_value());
}

}  // namespace
}  // namespace corvelin::image
