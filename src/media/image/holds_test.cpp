/*
 * Checks holds() on trees made through the image builders, first with a table that puts the wanted
 * node under different kinds of parent, then with a heavily shared tree. Identity is what counts,
 * so an equal picture with a node of its own must not match.
 */
#include "media/image/holds.h"

#include <gtest/gtest.h>

#include "core/colour/rgba.h"
#include "media/image/image.h"
#include "media/image/testing/frame_test_support.h"

namespace corvelin::image {
namespace {

TEST(Holds, FindsThePartThroughEveryKindOfNodeAndNothingElse) {
  const Image part = grey_source(8, 8);
  const Image twin = grey_source(8, 8);  // the same pixels, another node
  const Image other = Image::color(RGBA{1, 0, 0, 1});
  const struct {
    const char* name;
    Image image;
    bool holds;
  } cases[] = {
      {"itself", part, true},
      {"an equal picture is not it", twin, false},
      {"cropped", part.cropped({0, 0, 4, 4}), true},
      {"moved", part.transform({1, 0, 0, 1, 2, 3}), true},
      {"clamped", part.clamped_to_extent(), true},
      {"blurred", part.applying_gaussian_blur(2), true},
      {"kept apart", part.inserting_intermediate(), true},
      {"a kernel's first input", part.kernel(Op::scale_rgb, {Vec4{0.5f}}), true},
      {"a kernel's later input", Image::pixel(Op::read, {other, part}, {}, Roi{}, {0, 0, 8, 8}), true},
      {"over it", other.composited_over(part), true},
      {"under it", part.composited_over(other), true},
      {"deep inside",
       other.composited_over(part.cropped({0, 0, 4, 4}).kernel(Op::scale_rgb, {Vec4{0.5f}}))
           .transform({2, 0, 0, 2, 0, 0}),
       true},
      {"built of others", other.composited_over(twin).cropped({0, 0, 4, 4}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(holds(c.image, part), c.holds) << c.name;
}

// A tree that reuses one node on both sides at every level has far more paths than nodes: it is answered by
// looking at each node once.
TEST(Holds, SharedSubtreesAreLookedAtOnce) {
  const Image part = Image::color(RGBA{0, 1, 0, 1});
  Image image = grey_source(4, 4);
  // Both inputs of each composite are the previous image, so 64 rounds give 2^64 paths down to the
  // grey source; a walk that did not remember its nodes would not end in practice.
  for (int i = 0; i < 64; ++i) image = image.composited_over(image).cropped({0, 0, 4, 4});
  // A negative answer needs the whole tree walked, so this is the costly case.
  EXPECT_FALSE(holds(image, part));
  EXPECT_TRUE(holds(part.composited_over(image), part));
}

}  // namespace
}  // namespace corvelin::image
