#include "media/image/overlaid_output.h"

#include <gtest/gtest.h>

#include "core/colour/rgba.h"
#include "media/image/image.h"
#include "media/image/readback.h"
#include "media/image/testing/frame_test_support.h"
#include "media/image/writable_picture.h"

namespace corvelin::image {
namespace {

// A picture with detail in both planes, so that a texel taken from the wrong place shows.
DecodedFrame patterned_picture(std::uint32_t w, std::uint32_t h, std::size_t stride = 0) {
  DecodedFrame frame = nv12_frame(w, h, 0, 0, stride);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      frame.planes[0].data[y * frame.planes[0].bytes_per_row + x] =
          static_cast<std::uint8_t>(16 + (x * 37 + y * 11) % 220);
    }
  }
  for (std::uint32_t y = 0; y < (h + 1) / 2; ++y) {
    for (std::uint32_t x = 0; x < 2 * ((w + 1) / 2); ++x) {
      frame.planes[1].data[y * frame.planes[1].bytes_per_row + x] =
          static_cast<std::uint8_t>(40 + (x * 29 + y * 17) % 180);
    }
  }
  return frame;
}

Image output_patch(const Rect& r, double alpha = 1) { return Image::color(RGBA{1, 0.5, 0, alpha}).cropped(r); }

// The luma and chroma bytes of a frame at texel (x, y), rows top first.
std::uint8_t luma_byte(const DecodedFrame& f, std::uint32_t x, std::uint32_t y) {
  return f.planes[0].data[y * f.planes[0].bytes_per_row + x];
}
std::pair<std::uint8_t, std::uint8_t> chroma_pair(const DecodedFrame& f, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = y / 2 * f.planes[1].bytes_per_row + x / 2 * 2;
  return {f.planes[1].data[at], f.planes[1].data[at + 1]};
}

bool in_parts(const std::vector<BlockRect>& parts, std::uint32_t x, std::uint32_t y) {
  for (const BlockRect& p : parts) {
    if (x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height) return true;
  }
  return false;
}

// Drawn in its parts, a frame is the whole frame's drawing inside every part, bit for bit, and the picture's own
// bytes everywhere else; its planes are packed whatever the picture's rows are.
TEST(OverlaidOutput, ThePartsAreTheWholeFramesDrawingAndTheRestIsThePicture) {
  const struct {
    const char* name;
    std::uint32_t width, height;
    std::vector<Rect> patches;  // laid over the picture, the first lowest
  } cases[] = {
      {"one opaque patch", 24, 16, {{5, 3, 6, 5}}},
      {"two apart, one translucent", 24, 16, {{0, 0, 4, 4}, {15, 9, 6, 5}}},
      {"two that meet", 24, 16, {{3, 3, 8, 6}, {9, 7, 6, 6}}},
      {"at the odd edges", 23, 15, {{19, 0, 4, 3}, {0, 12, 3, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Rect canvas{0, 0, double(c.width), double(c.height)};
    const Image picture = decoded_source(patterned_picture(c.width, c.height, c.width + 5));
    Image frame = picture;
    double alpha = 1;
    for (const Rect& r : c.patches) {
      frame = output_patch(r, alpha).composited_over(frame);
      alpha = 0.5;
    }
    const auto context = test_context();
    const std::optional<OverlaidPicture> over = overlaid_picture(frame, canvas);
    ASSERT_TRUE(over);
    const auto whole = context->try_render_420v(frame, canvas);
    ASSERT_TRUE(whole);
    const auto parts = finish_420v_over(*context, submit_420v_over(*context, frame, canvas, *over, over->base));
    ASSERT_TRUE(parts) << parts.error().text;
    EXPECT_EQ(parts->width, c.width);
    EXPECT_EQ(parts->height, c.height);
    EXPECT_EQ(parts->layout, PixelLayout::video_range_420);
    EXPECT_EQ(parts->matrix, 0);
    EXPECT_EQ(parts->planes[0].bytes_per_row, c.width);
    EXPECT_EQ(parts->planes[1].bytes_per_row, whole->planes[1].bytes_per_row);
    EXPECT_EQ(parts->planes[1].data.size(), whole->planes[1].data.size());
    const DecodedFrame& base = *over->base.frame;
    int drawn = 0;
    for (std::uint32_t y = 0; y < c.height; ++y) {
      for (std::uint32_t x = 0; x < c.width; ++x) {
        const DecodedFrame& expected = in_parts(over->parts, x, y) ? *whole : base;
        drawn += in_parts(over->parts, x, y) ? 1 : 0;
        ASSERT_EQ(luma_byte(*parts, x, y), luma_byte(expected, x, y)) << x << ", " << y;
        ASSERT_EQ(chroma_pair(*parts, x, y), chroma_pair(expected, x, y)) << x << ", " << y;
      }
    }
    EXPECT_GT(drawn, 0);

    // Made in the picture's own planes instead, the output is the same, with the picture's rows kept.
    Image own_frame = decoded_source(patterned_picture(c.width, c.height, c.width + 5));
    alpha = 1;
    for (const Rect& r : c.patches) {
      own_frame = output_patch(r, alpha).composited_over(own_frame);
      alpha = 0.5;
    }
    const std::optional<OverlaidPicture> own_over = overlaid_picture(own_frame, canvas);
    ASSERT_TRUE(own_over);
    PendingOverlaid pending = submit_420v_over(*context, own_frame, canvas, *own_over, own_over->base);
    DecodedFrame* own = writable_picture(own_frame, 1, pending.base, 2);
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(finish_420v_in_place(*context, std::move(pending), *own));
    EXPECT_EQ(own->planes[0].bytes_per_row, c.width + 5);
    for (std::uint32_t y = 0; y < c.height; ++y) {
      for (std::uint32_t x = 0; x < c.width; ++x) {
        ASSERT_EQ(luma_byte(*own, x, y), luma_byte(*parts, x, y)) << x << ", " << y;
        ASSERT_EQ(chroma_pair(*own, x, y), chroma_pair(*parts, x, y)) << x << ", " << y;
      }
    }
  }
}

// A part that fails fails the frame, and every part's output goes back to the context all the same.
TEST(OverlaidOutput, APartThatFailsFailsTheFrame) {
  auto backend = std::make_unique<TestBackend>();
  TestBackend& b = *backend;
  const auto context = test_context(std::move(backend));
  const Rect canvas{0, 0, 24, 16};
  const Image frame =
      output_patch({0, 0, 4, 4})
          .composited_over(output_patch({15, 9, 6, 5}).composited_over(decoded_source(patterned_picture(24, 16))));
  const std::optional<OverlaidPicture> over = overlaid_picture(frame, canvas);
  ASSERT_TRUE(over);
  ASSERT_EQ(over->parts.size(), 2u);
  b.fail_runs = [](int call) { return call == 1; };
  testing::internal::CaptureStderr();
  const auto failed = finish_420v_over(*context, submit_420v_over(*context, frame, canvas, *over, over->base));
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(failed);

  // In the picture's own planes, a part that fails leaves the picture as it was.
  const DecodedFrame before = *over->base.frame;
  b.fail_runs = [](int call) { return call == 3; };
  testing::internal::CaptureStderr();
  PendingOverlaid pending = submit_420v_over(*context, frame, canvas, *over, over->base);
  EXPECT_FALSE(finish_420v_in_place(*context, std::move(pending), const_cast<DecodedFrame&>(*over->base.frame)));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(*over->base.frame, before);

  // A base of another size than the output is no picture to start from.
  b.fail_runs = [](int) { return false; };
  const Image other = decoded_source(patterned_picture(12, 8));
  const std::optional<PlainPicture> small = plain_picture(other, {0, 0, 12, 8});
  ASSERT_TRUE(small);
  EXPECT_FALSE(finish_420v_over(*context, submit_420v_over(*context, frame, canvas, *over, *small)));
}

// A kept blur laid over the picture is drawn once for a run of frames drawn in parts, as it is for whole ones:
// its part holds the whole blur, so every frame asks for it over the same area.
TEST(OverlaidOutput, AKeptBlurInAPartIsDrawnOnce) {
  auto backend = std::make_unique<TestBackend>();
  TestBackend& b = *backend;
  const auto context = test_context(std::move(backend));
  const Rect canvas{0, 0, 64, 32};
  const Image shadow = output_patch({38, 10, 12, 8}).applying_kept_gaussian_blur(3).cropped(canvas);
  std::vector<int> draws;
  for (int n = 0; n < 3; ++n) {
    // A new picture each frame, and a caption that moves.
    const Image frame = output_patch({2.0 + 2 * n, 2, 12, 4})
                            .composited_over(shadow.composited_over(decoded_source(patterned_picture(64, 32))));
    const std::optional<OverlaidPicture> over = overlaid_picture(frame, canvas);
    ASSERT_TRUE(over);
    ASSERT_EQ(over->parts.size(), 2u);
    const int before = b.drawn;
    ASSERT_TRUE(finish_420v_over(*context, submit_420v_over(*context, frame, canvas, *over, over->base)));
    draws.push_back(b.drawn - before);
  }
  // The first frame draws the blur's passes; the later ones read what it drew.
  EXPECT_GT(draws[0], draws[1]);
  EXPECT_EQ(draws[1], draws[2]);
}

}  // namespace
}  // namespace corvelin::image
