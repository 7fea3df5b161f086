/*
 * Builds small uniform frames by hand and checks the motion picture made from them, then checks
 * the blur on its own with planes that aren't uniform. Since scaling and blurring leave a uniform
 * plane as it is, any other value in the first tests comes from the range conversion, a wrong
 * chroma split or a read of the padding.
 */
#include "media/analysis/matte/motion_picture.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include "media/io/frames/pixel_buffer.h"

namespace corvelin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A uniform frame whose row padding holds 255s, so that a read of the padding shows in the picture.
av::platform::PixelBuffer frame(AVPixelFormat format, AVColorRange range, int width, int height, std::uint8_t luma,
                                std::uint8_t cb, std::uint8_t cr) {
  av::libav::Frame f = av::libav::make_frame();
  f->format = format;
  f->width = width;
  f->height = height;
  f->color_range = range;
  // Rows aligned to 64 bytes are longer than the 22 or 8 pixels drawn, which makes room for the
  // padding.
  EXPECT_GE(av_frame_get_buffer(f.get(), 64), 0);
  for (int p = 0; p < 4 && f->data[p] != nullptr; ++p) {
    const int rows = p == 0 ? height : (height + 1) / 2;
    for (int y = 0; y < rows; ++y) {
      std::uint8_t* row = f->data[p] + y * f->linesize[p];
      for (int x = 0; x < f->linesize[p]; ++x) {
        std::uint8_t value = 255;
        if (p == 0 && x < width) value = luma;
        // An NV12 chroma row holds a Cb and Cr pair for every two pixels, rounded up, so even
        // bytes are Cb and odd ones Cr.
        if (p == 1 && x < 2 * ((width + 1) / 2)) value = x % 2 == 0 ? cb : cr;
        row[x] = value;
      }
    }
  }
  return av::platform::PixelBuffer(std::move(f), 0);
}

TEST(MotionPicture, LumaIsFullRangeAndChromaIsSplitUnchanged) {
  struct Case {
    AVColorRange range;
    std::uint8_t luma;
    std::uint8_t expected_luma;
  };
  for (const Case& c :
       {Case{AVCOL_RANGE_MPEG, 16, 0}, Case{AVCOL_RANGE_MPEG, 0, 0}, Case{AVCOL_RANGE_MPEG, 126, 128},
        Case{AVCOL_RANGE_MPEG, 235, 255}, Case{AVCOL_RANGE_MPEG, 250, 255}, Case{AVCOL_RANGE_UNSPECIFIED, 16, 0},
        Case{AVCOL_RANGE_JPEG, 16, 16}, Case{AVCOL_RANGE_JPEG, 250, 250}}) {
    SCOPED_TRACE(testing::Message() << "range " << c.range << ", luma " << int{c.luma});
    // Neither side divides evenly into 5 × 3, and the odd height gives 7 chroma rows, so the
    // rounding up is exercised too.
    const MotionPicture p = MotionPicture::of(frame(AV_PIX_FMT_NV12, c.range, 22, 13, c.luma, 60, 200), 5, 3);
    EXPECT_EQ(p.width, 5u);
    EXPECT_EQ(p.height, 3u);
    EXPECT_EQ(p.luma, Bytes(15, c.expected_luma));
    EXPECT_EQ(p.cb, Bytes(15, 60));
    EXPECT_EQ(p.cr, Bytes(15, 200));
  }
}

TEST(MotionPicture, FramesItCannotReadGiveAPictureThatNeverChanges) {
  const MotionPicture bgra = MotionPicture::of(frame(AV_PIX_FMT_BGRA, AVCOL_RANGE_JPEG, 8, 8, 90, 30, 40), 4, 2);
  EXPECT_EQ(bgra.luma, Bytes(8, 0));
  EXPECT_EQ(bgra.cb, Bytes(8, 128));
  EXPECT_EQ(bgra.cr, Bytes(8, 128));

  // This is 4:2:0 with 8 bits as well, but its chroma lies in two separate planes, so it's treated
  // like BGRA.
  const MotionPicture yuv420p = MotionPicture::of(frame(AV_PIX_FMT_YUV420P, AVCOL_RANGE_JPEG, 8, 8, 90, 30, 40), 4, 2);
  EXPECT_EQ(yuv420p, bgra);

  const MotionPicture empty = MotionPicture::of(frame(AV_PIX_FMT_NV12, AVCOL_RANGE_JPEG, 8, 8, 90, 30, 40), 0, 3);
  EXPECT_TRUE(empty.luma.empty());
  EXPECT_TRUE(empty.cb.empty());
  EXPECT_TRUE(empty.cr.empty());
}

// The ramp's left end is (0 + 0 + 90) / 3 = 30 and its right end (90 + 180 + 180) / 3 = 150. In
// the second case 4 * 255 / 9 gives 113, 2 * 255 / 9 = 56.7 gives 57 and 255 / 9 gives 28, so
// means are rounded to the nearest level.
TEST(MotionPicture, BlurRepeatsTheEdges) {
  // A ramp across: each end sees its own value twice.
  EXPECT_EQ(MotionPicture::blurred(Bytes{0, 90, 180, 0, 90, 180}, 3, 2), (Bytes{30, 90, 150, 30, 90, 150}));
  // A bright corner counts four times in its own mean, twice beside it and once on the diagonal.
  EXPECT_EQ(MotionPicture::blurred(Bytes{255, 0, 0, 0, 0, 0, 0, 0, 0}, 3, 3), (Bytes{113, 57, 0, 57, 28, 0, 0, 0, 0}));
  EXPECT_TRUE(MotionPicture::blurred(Bytes{}, 0, 0).empty());
}

}  // namespace
}  // namespace corvelin
