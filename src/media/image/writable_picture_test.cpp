#include "media/image/writable_picture.h"

#include <gtest/gtest.h>

#include "core/colour/rgba.h"
#include "media/image/image.h"
#include "media/image/overlaid_picture.h"
#include "media/image/testing/frame_test_support.h"

namespace corvelin::image {
namespace {

const Rect kCanvas{0, 0, 24, 16};

Image patch(const Rect& r) { return Image::color(RGBA{1, 0.5, 0, 1}).cropped(r); }

// A frame's picture is written only while the frame alone reaches it: any other holder of the picture, of the
// frame or of a node between them, or the picture shown twice in the frame, leaves it unwritten.
TEST(WritablePicture, OnlyAPictureTheFrameAloneReachesIsWritable) {
  const struct {
    const char* name;
    bool keep_frame;    // a copy of the frame held elsewhere: the frame being drawn again, or kept
    bool keep_picture;  // the picture held elsewhere: the next frame composed over the same still
    bool keep_between;  // the picture moved into place, and that moved image held elsewhere
    bool shown_twice;   // the picture also shown small over itself
    bool writable;
  } cases[] = {
      {"the frame alone", false, false, false, false, true},
      {"the frame held twice", true, false, false, false, false},
      {"the picture held by another frame", false, true, false, false, false},
      {"a node between them held elsewhere", false, false, true, false, false},
      {"the picture shown twice", false, false, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Image> picture = decoded_source(nv12_frame(48, 32, 90, 128));
    // At half its size, so that a node lies between the frame and the picture.
    std::optional<Image> placed = picture->transform(Affine{0.5, 0, 0, 0.5, 0, 0});
    Image under = *placed;
    if (c.shown_twice) under = picture->transform(Affine{0.125, 0, 0, 0.125, 2, 2}).composited_over(under);
    std::optional<Image> frame = patch({4, 4, 6, 4}).composited_over(under);
    if (!c.keep_picture) picture.reset();
    if (!c.keep_between) placed.reset();
    under = Image();
    const std::optional<Image> kept = c.keep_frame ? frame : std::nullopt;

    const std::optional<OverlaidPicture> over = overlaid_picture(*frame, kCanvas);
    ASSERT_TRUE(over);
    DecodedFrame* writable = writable_picture(*frame, 1, over->base, 1);
    EXPECT_EQ(writable != nullptr, c.writable);
    if (writable != nullptr) {
      EXPECT_EQ(writable, over->base.frame);
    }
  }
}

// A picture no image reaches any more is writable while the caller's copies alone hold it.
TEST(WritablePicture, APictureHeldByItsPlainPicturesAlone) {
  std::optional<Image> picture = decoded_source(nv12_frame(24, 16, 90, 128));
  const std::optional<PlainPicture> plain = plain_picture(*picture, kCanvas);
  ASSERT_TRUE(plain);
  EXPECT_EQ(writable_picture(*plain, 1), nullptr);
  EXPECT_EQ(writable_picture(*plain, 2), plain->frame);
  picture.reset();
  EXPECT_EQ(writable_picture(*plain, 1), plain->frame);
  EXPECT_EQ(writable_picture(PlainPicture{}, 0), nullptr);
}

}  // namespace
}  // namespace corvelin::image
