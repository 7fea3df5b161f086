/*
 * Runs PixelScaler on flat grey pictures and checks both the pixels and what travels with them:
 * colour tags, side data, pts and time. Buffer addresses show whether a picture was passed through
 * and whether the pool reuses its memory. The tests at the end take pools directly, for their
 * strides, formats and refusals.
 */
#include "media/io/frames/pixel_scaler.h"

#include <gtest/gtest.h>

#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
}

#include "media/io/frames/pixel_pool.h"

namespace corvelin::video_io {
namespace {

using av::platform::PixelBuffer;
using av::platform::SharedPixelBuffer;

// A mid-grey BT.709 picture with a piece of side data standing for the source's attachments.
SharedPixelBuffer grey(AVPixelFormat format, int width, int height) {
  // Every byte is 128, so after scaling the value depends on the range conversion alone and not on
  // where the sample is taken.
  av::libav::Frame frame = av::libav::make_frame();
  frame->format = format;
  frame->width = width;
  frame->height = height;
  EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
  for (int p = 0; p < 4 && frame->data[p] != nullptr; ++p) {
    // Halved without rounding up, as the heights used here are even. BGRA has one plane with all
    // the rows.
    const int rows = p == 0 || format == AV_PIX_FMT_BGRA ? height : height / 2;
    for (int y = 0; y < rows; ++y) std::fill_n(frame->data[p] + y * frame->linesize[p], frame->linesize[p], 128);
  }
  frame->color_range = AVCOL_RANGE_MPEG;
  frame->colorspace = AVCOL_SPC_BT709;
  frame->color_primaries = AVCOL_PRI_BT709;
  frame->color_trc = AVCOL_TRC_BT709;
  // The pts and the time in seconds are unrelated values, so a result that derived one from the
  // other would fail.
  frame->pts = 42;
  EXPECT_NE(av_frame_new_side_data(frame.get(), AV_FRAME_DATA_CONTENT_LIGHT_LEVEL, 4), nullptr);
  return std::make_shared<const PixelBuffer>(std::move(frame), 2.5);
}

TEST(PixelScaler, PassesThroughPicturesOfItsSize) {
  // The layout differs from the source's on purpose: a picture of the right size comes back as the
  // same object without being converted.
  auto scaler = PixelScaler::create(64, 36, PixelLayout::bgra);
  ASSERT_TRUE(scaler);
  const SharedPixelBuffer source = grey(AV_PIX_FMT_NV12, 64, 36);
  auto scaled = (*scaler)->scale(source);
  ASSERT_TRUE(scaled);
  EXPECT_EQ(scaled->get(), source.get());
}

TEST(PixelScaler, ScalesIntoPoolFramesOfItsSizeAndLayoutWithTheSourceTags) {
  struct Case {
    AVPixelFormat source;
    PixelLayout layout;
    AVPixelFormat format;
    AVColorRange range;
  };
  // The grey moves with the range. Video-range 128 becomes (128 - 16) * 255 / 219, about 130, in
  // full range, and BGRA's 128 becomes 16 + 128 * 219 / 255, about 126, as video-range luma. The
  // tolerance of 6 leaves room for rounding.
  for (const Case& c : {Case{AV_PIX_FMT_NV12, PixelLayout::bgra, AV_PIX_FMT_BGRA, AVCOL_RANGE_UNSPECIFIED},
                        Case{AV_PIX_FMT_BGRA, PixelLayout::video_range_420, AV_PIX_FMT_NV12, AVCOL_RANGE_MPEG},
                        Case{AV_PIX_FMT_NV12, PixelLayout::full_range_420, AV_PIX_FMT_NV12, AVCOL_RANGE_JPEG}}) {
    auto scaler = PixelScaler::create(32, 18, c.layout);
    ASSERT_TRUE(scaler);
    auto scaled = (*scaler)->scale(grey(c.source, 128, 72));
    ASSERT_TRUE(scaled) << debug_text(scaled.error());
    const AVFrame& out = (*scaled)->frame();
    EXPECT_EQ(out.width, 32);
    EXPECT_EQ(out.height, 18);
    EXPECT_EQ(out.format, c.format);
    // The sources are all tagged AVCOL_RANGE_MPEG, so the first and third cases show that the
    // pool's range wins over the copied one.
    EXPECT_EQ(out.color_range, c.range);
    EXPECT_EQ(out.colorspace, AVCOL_SPC_BT709);
    EXPECT_EQ(out.color_trc, AVCOL_TRC_BT709);
    EXPECT_EQ(out.pts, 42);
    EXPECT_NE(av_frame_get_side_data(&out, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL), nullptr);
    EXPECT_DOUBLE_EQ((*scaled)->seconds(), 2.5);
    // Grey stays grey whatever the conversion.
    EXPECT_NEAR(out.data[0][out.linesize[0] * 9 + 16 * (c.format == AV_PIX_FMT_BGRA ? 4 : 1)],
                c.range == AVCOL_RANGE_MPEG || c.source == AV_PIX_FMT_BGRA ? 126 : 130, 6);
  }
}

TEST(PixelScaler, ReusesTheBytesOfFramesItsHoldersLetGo) {
  auto scaler = PixelScaler::create(32, 18, PixelLayout::bgra);
  ASSERT_TRUE(scaler);
  const SharedPixelBuffer source = grey(AV_PIX_FMT_NV12, 64, 36);
  const std::uint8_t* first = nullptr;
  const std::uint8_t* second = nullptr;
  {
    // Two results are held together, so the pool has to make two buffers, and both go back when
    // the block ends.
    auto scaled = (*scaler)->scale(source);
    auto held = (*scaler)->scale(source);
    ASSERT_TRUE(scaled && held);
    first = (*scaled)->frame().data[0];
    second = (*held)->frame().data[0];
    EXPECT_NE(first, second);  // both held at once: two buffers
  }
  // Both buffers are free by now, so this frame must lie in one of them. Either will do, since the
  // order in which the pool hands them out is not fixed here.
  auto again = (*scaler)->scale(source);
  ASSERT_TRUE(again);
  const std::uint8_t* reused = (*again)->frame().data[0];
  EXPECT_TRUE(reused == first || reused == second);
  // A frame outliving its scaler and pool keeps its bytes (the sanitizer build reads them).
  scaler = PixelScaler::create(16, 16, PixelLayout::bgra);
  // The assignment has destroyed the first scaler and its hold on the pool, while the frame in
  // `again` still refers to a buffer from it.
  ASSERT_TRUE(scaler);
  EXPECT_NEAR((*again)->frame().data[0][0], 126, 6);
}

TEST(PixelScaler, RefusesSizesNoPoolCanHold) {
  struct Case {
    std::int64_t width;
    std::int64_t height;
    const char* message;
  };
  // A width of 1 << 32 would turn into 0 if it were cut to 32 bits, and the message must show it
  // whole. Each side of 100000x100000 fits an int, but the picture as a whole is more than
  // libavutil accepts.
  for (const Case& c :
       {Case{std::int64_t{1} << 32, 1080, "Couldn't make a 4294967296x1080 frame pool"},
        Case{1920, 0, "Couldn't make a 1920x0 frame pool"}, Case{-4, 4, "Couldn't make a -4x4 frame pool"},
        Case{100000, 100000, "Couldn't make a 100000x100000 frame pool"}}) {
    auto scaler = PixelScaler::create(c.width, c.height, PixelLayout::bgra);
    ASSERT_FALSE(scaler);
    EXPECT_EQ(scaler.error(), MediaError::failed(c.message));
  }
}

TEST(PixelPool, FramesHaveThePoolsSizeLayoutAndAlignedRows) {
  for (PixelLayout layout : {PixelLayout::bgra, PixelLayout::video_range_420, PixelLayout::full_range_420}) {
    // 1918 is no multiple of 64, so the strides have to be rounded up: to 1920 for the 4:2:0
    // planes and from 7672 to 7680 for BGRA.
    const auto pool = encode::make_pool(1918, 1080, layout);
    ASSERT_TRUE(pool);
    av::libav::Frame frame = pool->frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 1918);
    EXPECT_EQ(frame->height, 1080);
    EXPECT_EQ(frame->format, layout == PixelLayout::bgra ? AV_PIX_FMT_BGRA : AV_PIX_FMT_NV12);
    for (int p = 0; p < (layout == PixelLayout::bgra ? 1 : 2); ++p) {
      EXPECT_EQ(frame->linesize[p] % 64, 0);
      EXPECT_GE(frame->linesize[p], layout == PixelLayout::bgra ? 1918 * 4 : 1918);
    }
  }
}

TEST(PixelPool, PoolsInAnEncodersFormatGiveVideoRangeFrames) {
  // A pool made from a pixel format has no layout, yet its frames must still be tagged video
  // range.
  const auto pool = encode::make_pool(1918, 1080, AV_PIX_FMT_YUV422P10LE);
  ASSERT_TRUE(pool);
  EXPECT_FALSE(pool->layout());
  av::libav::Frame frame = pool->frame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->format, AV_PIX_FMT_YUV422P10LE);
  EXPECT_EQ(frame->color_range, AVCOL_RANGE_MPEG);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(frame->linesize[p] % 64, 0);
  // Chroma is half as wide, but each 10-bit sample takes two bytes: 959 * 2 = 1918.
  EXPECT_GE(frame->linesize[1], 1918);
  // AV_PIX_FMT_NB is the count of formats and not a format, so it has no descriptor. The next line
  // has a known format and fails on its width.
  EXPECT_FALSE(encode::make_pool(64, 48, AV_PIX_FMT_NB));
  EXPECT_FALSE(encode::make_pool(0, 48, AV_PIX_FMT_NV12));
}

}  // namespace
}  // namespace corvelin::video_io
