#include "media/io/libav/scaler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "media/io/libav/format_context.h"
#include "media/io/testing/shrink_test_support.h"

namespace corvelin::av::libav {
namespace {

using testing_support::Shrink;

Frame grey_frame(int width, int height) {
  Frame frame = make_frame();
  frame->format = AV_PIX_FMT_GRAY8;
  frame->width = width;
  frame->height = height;
  EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
  return frame;
}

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

}  // namespace
}  // namespace corvelin::av::libav
