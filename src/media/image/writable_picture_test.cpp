#include "media/image/writable_picture.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/colour/rgba.h"
#include "media/image/filter.h"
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

// The decoded pictures only a finished frame reaches are found wherever they lie in it (a camera softened,
// scaled and masked into a bubble with a shadow, over a screen), and none that anything else still holds: the
// picture kept for the next frame, a node between them held elsewhere, the frame held twice, or a picture
// shown twice in the frame.
TEST(WritablePicture, SolePicturesAreThoseOnlyTheFrameReaches) {
  const struct {
    const char* name;
    bool keep_frame;
    bool keep_camera;
    bool keep_bubble;  // the camera's rounded bubble held elsewhere, as a later frame's part would
    bool camera_twice;
    std::size_t found;  // of the screen and the camera
  } cases[] = {
      {"the frame alone", false, false, false, false, 2},
      {"the frame held twice", true, false, false, false, 0},
      {"the camera kept for the next frame", false, true, false, false, 1},
      {"the bubble held elsewhere", false, false, true, false, 1},
      {"the camera shown twice", false, false, false, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Image> screen = decoded_source(nv12_frame(24, 16, 90, 128));
    std::optional<Image> camera = decoded_source(nv12_frame(16, 12, 200, 100));
    const DecodedFrame* screen_frame = &std::get<SourcePixels::Decoded>(screen->as<Node::Source>()->pixels.kind).frame;
    const DecodedFrame* camera_frame = &std::get<SourcePixels::Decoded>(camera->as<Node::Source>()->pixels.kind).frame;
    const Image mask = patch({12, 2, 8, 6});
    // Softened, scaled into place and masked; its shadow a blurred shape of its own.
    std::optional<Image> bubble = camera->applying_gaussian_blur(0.5)
                                      .transform(Affine{0.5, 0, 0, 0.5, 12, 2})
                                      .filter(Filter{Filter::BlendWithAlphaMask{Image{}, mask}})
                                      .cropped({12, 2, 8, 6});
    Image shadow = mask.applying_gaussian_blur(1).transform(Affine{1, 0, 0, 1, 0, -1});
    if (c.camera_twice) shadow = camera->transform(Affine{0.25, 0, 0, 0.25, 0, 0}).composited_over(shadow);
    std::optional<Image> frame = bubble->composited_over(shadow).composited_over(*screen);
    screen.reset();
    shadow = Image();
    if (!c.keep_camera) camera.reset();
    if (!c.keep_bubble) bubble.reset();
    const std::optional<Image> kept = c.keep_frame ? frame : std::nullopt;

    const std::vector<DecodedFrame*> found = sole_pictures(*frame, 1);
    ASSERT_EQ(found.size(), c.found);
    const bool camera_found = std::find(found.begin(), found.end(), camera_frame) != found.end();
    const bool screen_found = std::find(found.begin(), found.end(), screen_frame) != found.end();
    EXPECT_EQ(screen_found, c.found > 0);
    EXPECT_EQ(camera_found, c.found == 2);
  }
  EXPECT_TRUE(sole_pictures(Image(), 0).empty());
}

}  // namespace
}  // namespace corvelin::image
