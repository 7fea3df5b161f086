/*
 * Runs one table of named tree pairs through same_picture without drawing anything. The builders
 * run inside the loop, and each pair is compared in both orders, then the first tree with itself.
 */
#include "media/image/same_picture.h"

#include <functional>

#include <gtest/gtest.h>

#include "core/colour/rgba.h"
#include "media/image/image.h"

namespace corvelin::image {
namespace {

// Each case builds two trees the way a viewer composes two frames: apart, from the same or other leaves.
TEST(SamePicture, TellsEqualTreesFromOnesThatMayDiffer) {
  // Made once and captured by reference: a second source would count as different even with the
  // same placeholder and size, so the cases expecting true need this one.
  const Image still = Image::source(SourcePixels{SourcePixels::Placeholder{}}, 4, 4);
  const Rect canvas{0, 0, 1920, 1080};
  const auto black = [&] { return Image::color(RGBA{0, 0, 0, 1}).cropped(canvas); };
  // With x = 5 the 4 × 4 still covers 8 × 8 from (5, 10), inside the canvas. Moving it to 6
  // changes only the transform, so the difference has to be found beneath the kernel and the
  // layering.
  const auto placed = [&](const Image& leaf, double x) {
    return leaf.transform(Affine{2, 0, 0, 2, x, 10}).composited_over(black()).kernel(Op::scale_rgb, {Vec4{0.5f}});
  };
  struct Case {
    const char* name;
    std::function<Image()> a;
    std::function<Image()> b;
    bool same;
  };
  const Case cases[] = {
      {"a black canvas, composed twice", black, black, true},
      {"the same still placed alike", [&] { return placed(still, 5); }, [&] { return placed(still, 5); }, true},
      {"the same still moved", [&] { return placed(still, 5); }, [&] { return placed(still, 6); }, false},
      {"a new source of equal size", [&] { return placed(still, 5); },
       [&] { return placed(Image::source(SourcePixels{SourcePixels::Placeholder{}}, 4, 4), 5); }, false},
      {"another colour", black,
       [&] {
         // Blue alone differs, by 0.01: colours are compared exactly, with no tolerance.
         return Image::color(RGBA{0, 0, 0.01, 1}).cropped(canvas);
       },
       false},
      {"another crop", black,
       [&] {
         return Image::color(RGBA{0, 0, 0, 1}).cropped({0, 0, 1280, 720});
       },
       false},
      {"a fade's level changed", [&] { return black().kernel(Op::scale_rgb, {Vec4{0.5f}}); },
       [&] { return black().kernel(Op::scale_rgb, {Vec4{0.25f}}); }, false},
      {"drawn through an intermediate", black, [&] { return black().inserting_intermediate(); }, false},
      {"blurred alike", [&] { return still.applying_gaussian_blur(3); },
       [&] { return still.applying_gaussian_blur(3); }, true},
      {"blurred more", [&] { return still.applying_gaussian_blur(3); }, [&] { return still.applying_gaussian_blur(4); },
       false},
      {"layered the other way round", [&] { return still.composited_over(black()); },
       [&] { return black().composited_over(still); }, false},
      {"empty and a picture", [] { return Image(); }, black, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Image a = c.a();
    const Image b = c.b();
    EXPECT_EQ(same_picture(a, b), c.same);
    // The answer must not depend on which tree's kind leads the dispatch.
    EXPECT_EQ(same_picture(b, a), c.same);
    // Here the shared node answers before any parameter is read.
    EXPECT_TRUE(same_picture(a, a));
  }
}

}  // namespace
}  // namespace corvelin::image
