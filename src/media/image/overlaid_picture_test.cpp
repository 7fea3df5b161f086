/*
 * Checks how a frame is split into a plain picture and the images laid over it, and how it is put
 * together again. A table of frames over one canvas gives the blocks overlaid_picture must find,
 * or none where it must refuse. A second test uses a canvas of odd size away from the origin and
 * maps parts back to engine space with part_extent. The last swaps the picture through laid_over
 * and follows the resulting nodes down.
 */
#include "media/image/overlaid_picture.h"

#include <gtest/gtest.h>

#include "core/colour/rgba.h"
#include "media/image/image.h"
#include "media/image/testing/frame_test_support.h"

namespace corvelin::image {
namespace {

Image overlaid_video(std::uint32_t w, std::uint32_t h) { return decoded_source(nv12_frame(w, h, 90, 140)); }

Image overlaid_black(double w, double h) { return Image::color(RGBA{0, 0, 0, 1}).cropped({0, 0, w, h}); }

// The rectangle is in engine space, y up, while expected parts count rows from the top: on a
// canvas 8 high, {2, 2, 4, 2} ends at y 4, so its rows are 8 − 4 = 4 up to 8 − 2 = 6, giving the
// part {2, 4, 4, 2}.
Image overlaid_patch(const Rect& r, double alpha = 1) { return Image::color(RGBA{1, 0.5, 0, alpha}).cropped(r); }

// The frames an export's composer makes over a 16 × 8 canvas (y up, so plane row 0 is engine y 7 … 8): the
// parts of the planes each layer over the picture can show in, out to whole 2 × 2 blocks, overlapping parts
// merged; and the frames that are not a picture with things laid over it.
TEST(OverlaidPicture, TheImagesOverAPlainPictureShowInWholeBlocksOfThePlanes) {
  const Rect canvas{0, 0, 16, 8};
  // Itself a source-over node, yet it must be taken whole as the plain picture: the walk stops
  // here, and the video is not counted among the images laid over.
  const Image picture = overlaid_video(16, 8).composited_over(overlaid_black(16, 8));
  const Image scaled = overlaid_video(8, 4).transform({2, 0, 0, 2, 0, 0}).composited_over(overlaid_black(16, 8));
  const struct {
    const char* name;
    Image image;
    std::vector<BlockRect> parts;  // none: not a picture with anything over it
    // Counts layers, not parts: one off the canvas still counts though it adds no part, and merged
    // layers count separately.
    std::size_t over = 0;
  } cases[] = {
      {"a patch on even texels", overlaid_patch({2, 2, 4, 2}).composited_over(picture), {{2, 4, 4, 2}}, 1},
      {"a patch on odd texels, out to whole blocks",
       overlaid_patch({3, 3, 3, 3}).composited_over(picture),
       {{2, 2, 4, 4}},
       1},
      {"a translucent patch", overlaid_patch({8, 0, 8, 2}, 0.5).composited_over(picture), {{8, 6, 8, 2}}, 1},
      {"a part of a texel reaches the whole texel",
       Image::pixel(Op::read, {overlaid_patch({0, 0, 16, 8})}, {}, Roi{}, {4.25, 5.5, 1.5, 1}).composited_over(picture),
       {{4, 0, 2, 4}},
       1},
      {"over a picture scaled to the canvas", overlaid_patch({2, 2, 4, 2}).composited_over(scaled), {{2, 4, 4, 2}}, 1},
      {"two apart",
       overlaid_patch({0, 6, 2, 2}).composited_over(overlaid_patch({12, 0, 4, 2}).composited_over(picture)),
       {{0, 0, 2, 2}, {12, 6, 4, 2}},
       2},
      {"two that meet, merged",
       overlaid_patch({1, 1, 4, 2}).composited_over(overlaid_patch({4, 2, 4, 4}).composited_over(picture)),
       {{0, 2, 8, 6}},
       2},
      {"one inside another, merged into it",
       overlaid_patch({10, 0, 6, 8})
           .composited_over(
               overlaid_patch({0, 6, 2, 2}).composited_over(overlaid_patch({12, 6, 4, 2}).composited_over(picture))),
       {{0, 0, 2, 2}, {10, 0, 6, 8}},
       3},
      {"reaching past the canvas", overlaid_patch({-4, -4, 8, 8}).composited_over(picture), {{0, 4, 4, 4}}, 1},
      {"unbounded", Image::color(RGBA{0, 0, 0, 0.25}).composited_over(picture), {{0, 0, 16, 8}}, 1},
      {"one off the canvas beside one on it",
       overlaid_patch({20, 0, 4, 4}).composited_over(overlaid_patch({2, 2, 4, 2}).composited_over(picture)),
       {{2, 4, 4, 2}},
       2},
      {"only off the canvas", overlaid_patch({20, 0, 4, 4}).composited_over(picture), {}, 0},
      {"the picture alone", picture, {}, 0},
      {"under an image covering it", overlaid_black(16, 8).composited_over(picture), {{0, 0, 16, 8}}, 1},
      {"the picture faded",
       overlaid_patch({2, 2, 4, 2}).composited_over(overlaid_video(16, 8).vantle_opacity(0.5)),
       {},
       0},
      {"an effect over the whole frame",
       overlaid_patch({2, 2, 4, 2}).composited_over(picture).kernel(Op::scale_rgb, {Vec4{0.5f}}),
       {},
       0},
      {"a picture smaller than the canvas", overlaid_patch({2, 2, 4, 2}).composited_over(overlaid_video(14, 8)), {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<OverlaidPicture> found = overlaid_picture(c.image, canvas);
    // A picture that is found has at least one part, so an empty list can only stand for a
    // refusal; the checks below would have nothing to read.
    if (c.parts.empty()) {
      EXPECT_FALSE(found);
      continue;
    }
    ASSERT_TRUE(found);
    // Order matters here. Layers are taken topmost first, and a merged part goes to the end: in
    // "one inside another" {10, 0, 6, 8} comes first, is taken out when the lowest patch meets it,
    // and lands after {0, 0, 2, 2}.
    EXPECT_EQ(found->parts, c.parts);
    EXPECT_EQ(found->over.size(), c.over);
    EXPECT_EQ(found->width, 16u);
    EXPECT_EQ(found->height, 8u);
    ASSERT_NE(found->base.frame, nullptr);
  }
}

TEST(OverlaidPicture, PartsAtAnOddEdgeEndThereAndMapBackToTheirTexels) {
  // 15 × 9: the last column and row are half a block.
  const Rect canvas{10, 20, 15, 9};
  // Moved to the canvas's own origin, since it must cover the canvas to count as the plain
  // picture.
  const Image picture = overlaid_video(15, 9).transform({1, 0, 0, 1, 10, 20});
  const std::optional<OverlaidPicture> found =
      overlaid_picture(overlaid_patch({23, 20, 2, 1}).composited_over(picture), canvas);
  ASSERT_TRUE(found);
  ASSERT_EQ(found->parts.size(), 1u);
  const BlockRect& part = found->parts[0];
  // Columns 23 − 10 = 13 to 15 widen to 12 … 15, stopping at the odd width; the row is 29 − 21 = 8
  // to 9, already even at its start and cut off at the height.
  EXPECT_EQ(part, (BlockRect{12, 8, 3, 1}));
  // The part's own output is placed where its texels lie in the whole output.
  EXPECT_EQ(part_extent(canvas, *found, part), (Rect{22, 20, 3, 1}));
  // A part in the top rows lies highest in engine space: 9 − 0 − 2 = 7 units remain below it, so y
  // is 20 + 7.
  EXPECT_EQ(part_extent(canvas, *found, BlockRect{0, 0, 4, 2}), (Rect{10, 27, 4, 2}));
  EXPECT_DOUBLE_EQ(found->drawn_share(), 3.0 / 135.0);

  // An output whose size is not whole texels of engine space has no parts to draw.
  EXPECT_FALSE(overlaid_picture(overlaid_patch({2, 2, 4, 2}).composited_over(overlaid_video(16, 8)), {0, 0, 16, 7.6}));
  EXPECT_FALSE(overlaid_picture(overlaid_patch({2, 2, 4, 2}).composited_over(overlaid_video(16, 8)), {0, 0, 0, 8}));
}

TEST(OverlaidPicture, LaidOverAnotherPictureKeepsTheLayersInTheirOrder) {
  const Image top = overlaid_patch({0, 0, 4, 4}, 0.5);
  const Image middle = overlaid_patch({2, 2, 4, 4});
  const std::optional<OverlaidPicture> found =
      overlaid_picture(top.composited_over(middle.composited_over(overlaid_video(16, 8))), {0, 0, 16, 8});
  ASSERT_TRUE(found);
  // The two patches overlap and so share one merged part, but both stay in the list of layers.
  ASSERT_EQ(found->over.size(), 2u);
  // Nodes are compared by identity, which shows that the very same image is kept and not just one
  // that looks alike.
  EXPECT_EQ(found->over[0].shared_node(), top.shared_node());
  EXPECT_EQ(found->over[1].shared_node(), middle.shared_node());

  const Image other = overlaid_video(16, 8);
  // The list is topmost first, so it is laid back to front: the middle patch goes on `other`, then
  // the top one on that.
  const Image frame = laid_over(*found, other);
  const auto* outer = frame.as<Node::Over>();
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->top.shared_node(), top.shared_node());
  const auto* inner = outer->bottom.as<Node::Over>();
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->top.shared_node(), middle.shared_node());
  EXPECT_EQ(inner->bottom.shared_node(), other.shared_node());
}

}  // namespace
}  // namespace corvelin::image
