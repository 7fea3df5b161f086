#include "media/io/libav/scaler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/io/libav/format_context.h"
#include "media/io/testing/shrink_test_support.h"

namespace corvelin::av::libav {
namespace {

using testing_support::Shrink;

Frame picture(AVPixelFormat format, int width, int height) {
  Frame frame = make_frame();
  frame->format = format;
  frame->width = width;
  frame->height = height;
  EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
  return frame;
}

Frame grey_frame(int width, int height) { return picture(AV_PIX_FMT_GRAY8, width, height); }

// Reader pictures and filmstrip thumbnails shrink through the converter: pixel centre to pixel centre, so
// mirrored impulses answer mirrored, and a checkerboard comes out at the middle level.
TEST(Scaler, ShrinkingKeepsPixelCentres) {
  const auto shrunk = [](const Shrink& s, const testing_support::Pattern& pattern) {
    Frame source = grey_frame(static_cast<int>(s.source_width), static_cast<int>(s.source_height));
    for (std::uint32_t y = 0; y < s.source_height; ++y)
      for (std::uint32_t x = 0; x < s.source_width; ++x)
        source->data[0][y * static_cast<std::uint32_t>(source->linesize[0]) + x] =
            static_cast<std::uint8_t>(std::lround(255 * pattern(x, y)));
    Frame out = grey_frame(static_cast<int>(s.width), static_cast<int>(s.height));
    Scaler scaler;
    EXPECT_EQ(scaler.convert(*source, *out, false), Scaler::Outcome::done);
    std::vector<float> values;
    for (std::uint32_t y = 0; y < s.height; ++y)
      for (std::uint32_t x = 0; x < s.width; ++x)
        values.push_back(out->data[0][y * static_cast<std::uint32_t>(out->linesize[0]) + x]);
    return values;
  };
  testing_support::expect_centred_shrinks(shrunk, 124, 131, 2);
}

// A converter with threads gives the very bytes one without gives, whether it spreads the rows (pictures with
// references to their buffers) or converts on the calling thread (pictures without).
TEST(Scaler, ThreadsChangeNoByte) {
  const auto nv12 = [](int width, int height) { return picture(AV_PIX_FMT_NV12, width, height); };
  const auto planes = [](const AVFrame& frame) {
    std::vector<std::uint8_t> bytes;
    for (int p = 0; p < 2; ++p) {
      const int rows = p == 0 ? frame.height : (frame.height + 1) / 2;
      for (int y = 0; y < rows; ++y) {
        const std::uint8_t* row = frame.data[p] + static_cast<std::ptrdiff_t>(y) * frame.linesize[p];
        bytes.insert(bytes.end(), row, row + frame.width);
      }
    }
    return bytes;
  };
  Frame source = nv12(1280, 720);
  std::uint32_t state = 1;
  for (int p = 0; p < 2; ++p) {
    for (int y = 0; y < (p == 0 ? 720 : 360); ++y) {
      for (int x = 0; x < 1280; ++x) {
        state = state * 1664525u + 1013904223u;
        source->data[p][y * source->linesize[p] + x] = static_cast<std::uint8_t>(16 + (state >> 24) % 220);
      }
    }
  }
  Frame alone = nv12(1920, 1080);
  Scaler one;
  ASSERT_EQ(one.convert(*source, *alone, false), Scaler::Outcome::done);

  Scaler four(4);
  Frame spread = nv12(1920, 1080);
  ASSERT_EQ(four.convert(*source, *spread, false), Scaler::Outcome::done);
  EXPECT_EQ(planes(*spread), planes(*alone));

  // Planes without references: the same converter on the calling thread.
  Frame plain = make_frame();
  plain->format = AV_PIX_FMT_NV12;
  plain->width = 1920;
  plain->height = 1080;
  std::vector<std::uint8_t> luma(1920 * 1080);
  std::vector<std::uint8_t> chroma(1920 * 540);
  plain->data[0] = luma.data();
  plain->data[1] = chroma.data();
  plain->linesize[0] = plain->linesize[1] = 1920;
  ASSERT_EQ(four.convert(*source, *plain, false), Scaler::Outcome::done);
  EXPECT_EQ(planes(*plain), planes(*alone));
}

}  // namespace
}  // namespace corvelin::av::libav
