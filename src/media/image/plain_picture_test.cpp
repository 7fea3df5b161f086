/*
 * Checks when plain_picture finds a single picture filling the output, and what it hands back.
 * Small helpers build tagged two-plane frames, wrap them as images and lay them over black on a 16
 * × 8 canvas. The first test runs a table of compositions and compares only whether there is an
 * answer. The second looks inside the answer, then tries a short plane and an empty output.
 */
#include "media/image/plain_picture.h"

#include <gtest/gtest.h>

#include "core/colour/rgba.h"
#include "media/image/image.h"
#include "media/image/testing/frame_test_support.h"

namespace corvelin::image {
namespace {

Affine plain_scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

// The tags are set after the planes are filled, so two frames of one size differ only in layout
// and matrix, and a refusal can be put down to the tag.
DecodedFrame tagged(std::uint32_t w, std::uint32_t h, PixelLayout layout, std::uint8_t matrix) {
  DecodedFrame frame = nv12_frame(w, h, 90, 140, 32);
  frame.layout = layout;
  frame.matrix = matrix;
  return frame;
}

Image plain_video(std::uint32_t w, std::uint32_t h, std::uint8_t matrix = kUnknownColourTag) {
  return decoded_source(tagged(w, h, PixelLayout::video_range_420, matrix));
}

Image plain_black() { return Image::color(RGBA{0, 0, 0, 1}).cropped({0, 0, 16, 8}); }

// The frames an export's composer makes: a picture over black, possibly scaled to the canvas and with other
// layers under it; and every way a frame can differ from its one picture.
TEST(PlainPicture, OnlyOnePlainPictureOverTheWholeOutputIsOne) {
  const Rect canvas{0, 0, 16, 8};
  DecodedFrame packed = nv12_frame(16, 8);
  packed.layout = PixelLayout::bgra;
  // One complete plane of 8 rows of 64 bytes: the refusal comes from the layout, which is tested
  // before the planes are measured.
  packed.planes = {Plane{std::vector<std::uint8_t>(16 * 8 * 4, 255), 16 * 4}};
  // The canvas is carried back through each map and must end as the source's own rectangle.
  // Magnified by 2, 16 × 8 becomes 8 × 4 and matches an 8 × 4 picture; zoomed by 1.25 it becomes
  // 12.8 × 6.4, which is not 16 × 8. Only the top of a composite is followed, so a smaller picture
  // over a plain one gives none.
  const struct {
    const char* name;
    Image image;
    bool plain;
  } cases[] = {
      {"the picture alone", plain_video(16, 8), true},
      {"over black", plain_video(16, 8).composited_over(plain_black()), true},
      {"tagged BT.709", plain_video(16, 8, 0).composited_over(plain_black()), true},
      {"magnified to the canvas", plain_video(8, 4).transform(plain_scale(2, 2)).composited_over(plain_black()), true},
      {"minified to the canvas", plain_video(32, 16).transform(plain_scale(0.5, 0.5)).composited_over(plain_black()),
       true},
      {"over another picture it hides",
       plain_video(8, 4).transform(plain_scale(2, 2)).composited_over(plain_video(16, 8)), true},
      {"in a crop that keeps the canvas", plain_video(16, 8).cropped({-1, -1, 20, 20}), true},
      {"under another picture", plain_black().composited_over(plain_video(16, 8)), false},
      {"a smaller picture over a plain one", plain_video(8, 8).composited_over(plain_video(16, 8)), false},
      {"cropped into", plain_video(16, 8).cropped({0, 0, 16, 6}).composited_over(plain_black()), false},
      {"cropped before it is scaled", plain_video(8, 4).cropped({0, 0, 8, 3}).transform(plain_scale(2, 2)), false},
      {"moved off the canvas's corner", plain_video(16, 8).transform({1, 0, 0, 1, 1, 0}).composited_over(plain_black()),
       false},
      {"zoomed past the canvas", plain_video(16, 8).transform(plain_scale(1.25, 1.25)), false},
      {"stretched along one side only", plain_video(16, 4).transform(plain_scale(1, 2)).composited_over(plain_black()),
       true},
      {"mirrored", plain_video(16, 8).transform({-1, 0, 0, 1, 16, 0}), false},
      {"rotated", plain_video(8, 16).transform({0, 1, -1, 0, 16, 0}), false},
      {"an effect", plain_video(16, 8).kernel(Op::scale_rgb, {Vec4{0.5f}}), false},
      {"faded", plain_video(16, 8).vantle_opacity(0.5).composited_over(plain_black()), false},
      {"blurred", plain_video(16, 8).applying_gaussian_blur(2).cropped(canvas), false},
      {"edges repeated", plain_video(16, 8).clamped_to_extent().cropped(canvas), false},
      {"a picture smaller than the canvas", plain_video(14, 8).composited_over(plain_black()), false},
      {"full range", decoded_source(tagged(16, 8, PixelLayout::full_range_420, kUnknownColourTag)), false},
      {"read with BT.601", plain_video(16, 8, 1), false},
      {"read with BT.2020", plain_video(16, 8, 2), false},
      {"packed pixels", decoded_source(packed), false},
      {"float pixels", grey_source(16, 8), false},
      {"black alone", plain_black(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(plain_picture(c.image, canvas).has_value(), c.plain) << c.name;
}

TEST(PlainPicture, ThePictureIsTheSourcesOwnFrameAndStaysWithItsNode) {
  const Image source = plain_video(8, 4);
  std::optional<PlainPicture> plain;
  {
    // The composite dies with this block, so the checks below see what the answer holds without
    // it.
    const Image frame = source.transform(plain_scale(2, 2)).composited_over(plain_black());
    plain = plain_picture(frame, {0, 0, 16, 8});
  }
  // Stops the test here if there is no answer, as the lines below dereference it.
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->source, source.shared_node());
  // Compares addresses, not contents: a copy of the frame would fail.
  EXPECT_EQ(plain->frame, &std::get<SourcePixels::Decoded>(source.as<Node::Source>()->pixels.kind).frame);
  EXPECT_EQ(plain->frame->width, 8u);
  EXPECT_EQ(plain->frame->planes[0].data[0], 90);

  // Planes shorter than their rows say are no picture to hand on.
  DecodedFrame short_rows = nv12_frame(16, 8);
  // The second plane of a 16 × 8 frame needs 4 rows of at least 16 bytes, so 10 bytes do not hold
  // even one.
  short_rows.planes[1].data.resize(10);
  EXPECT_FALSE(plain_picture(decoded_source(short_rows), {0, 0, 16, 8}));
  // An output of no width is refused before any node is visited, though the picture itself is
  // plain.
  EXPECT_FALSE(plain_picture(plain_video(16, 8), {0, 0, 0, 8}));
}

}  // namespace
}  // namespace corvelin::image
