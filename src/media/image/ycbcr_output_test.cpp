#include "media/image/ycbcr_output.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "core/colour/rgba.h"
#include "media/image/readback.h"
#include "media/image/testing/frame_test_support.h"

namespace corvelin::image {
namespace {

Image opaque(double r, double g, double b) { return Image::color(RGBA{r, g, b, 1}); }

TEST(Ycbcr420Output, PlaneSizesAndOddEdges) {
  const struct {
    std::uint32_t width, height;
    std::size_t chroma_row, chroma_rows;
  } cases[] = {{6, 4, 6, 2}, {7, 5, 8, 3}, {1, 1, 2, 1}, {1920, 1080, 1920, 540}, {1921, 1081, 1922, 541}};
  const auto context = test_context();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const Rect extent{0, 0, static_cast<double>(c.width), static_cast<double>(c.height)};
    const auto frame = context->try_render_420v(opaque(1, 1, 1), extent);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->width, c.width);
    EXPECT_EQ(frame->height, c.height);
    EXPECT_EQ(frame->layout, PixelLayout::video_range_420);
    EXPECT_EQ(frame->matrix, 0);
    EXPECT_EQ(frame->time, 0);
    ASSERT_EQ(frame->planes.size(), 2u);
    EXPECT_EQ(frame->planes[0].bytes_per_row, c.width);
    EXPECT_EQ(frame->planes[0].data, std::vector<std::uint8_t>(std::size_t{c.width} * c.height, 235));
    EXPECT_EQ(frame->planes[1].bytes_per_row, c.chroma_row);
    EXPECT_EQ(frame->planes[1].data, std::vector<std::uint8_t>(c.chroma_row * c.chroma_rows, 128));
  }
}

TEST(Ycbcr420Output, PlanesRunTopDownAndAverageTheEdgeTwice) {
  // 3 × 3: white over the lowest row only (y up), red in the right-hand column.
  const Image picture = opaque(1, 0, 0).cropped({2, 0, 1, 3}).composited_over(opaque(1, 1, 1).cropped({0, 0, 3, 1}));
  const auto frame = test_context()->try_render_420v(picture, {0, 0, 3, 3});
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->planes[0].data, (std::vector<std::uint8_t>{16, 16, 63, 16, 16, 63, 235, 235, 63}));
  // Top-left block black; top-right red alone; bottom-left the white row twice over; bottom-right red.
  EXPECT_EQ(frame->planes[1].data, (std::vector<std::uint8_t>{128, 128, 102, 240, 128, 128, 102, 240}));
}

TEST(Ycbcr420Output, OutputsAreReusedBySize) {
  auto backend = std::make_unique<TestBackend>();
  TestBackend& b = *backend;
  const auto context = test_context(std::move(backend));
  const Image grey = opaque(0.5, 0.5, 0.5);
  testing::internal::CaptureStderr();
  // Outputs of several sizes are kept, as a frame drawn in parts asks for one of each part's size; past four sizes
  // the one given back least lately goes.
  for (const auto& [size, made] :
       {std::pair{8, 1}, std::pair{8, 1}, std::pair{6, 2}, std::pair{8, 2}, std::pair{6, 2}, std::pair{4, 3},
        std::pair{5, 4}, std::pair{7, 5}, std::pair{6, 5}, std::pair{8, 6}}) {
    SCOPED_TRACE(size);
    const double side = size;
    const auto frame = context->try_render_420v(grey, {0, 0, side, side});
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->planes[0].data[0], 126);
    EXPECT_EQ(b.made[TextureFormat::ycbcr420], made);
  }
  // Nothing is written for frames that succeed.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // The next frame can be submitted before this one is finished, and finished on another thread.
  Pending420v first = context->submit_420v(grey, {0, 0, 8, 8});
  Pending420v second = context->submit_420v(opaque(1, 1, 1), {0, 0, 8, 8});
  EXPECT_EQ(b.made[TextureFormat::ycbcr420], 7);
  Result<DecodedFrame, RenderError> finished = unexpected(RenderError{});
  std::thread finisher([&] { finished = context->finish_420v(std::move(first)); });
  finisher.join();
  ASSERT_TRUE(finished.has_value());
  EXPECT_EQ(finished->planes[0].data[0], 126);
  const auto white = context->finish_420v(std::move(second));
  ASSERT_TRUE(white.has_value());
  EXPECT_EQ(white->planes[0].data[0], 235);
}

TEST(Ycbcr420Output, PlanesGivenBackAreReadIntoAgain) {
  // The processor copies each plane out itself; the test backend reads the whole and has it split.
  const std::shared_ptr<Context> contexts[] = {test_context(), test_context(std::make_unique<TestBackend>())};
  const Image picture = opaque(1, 0, 0).cropped({2, 0, 3, 5}).composited_over(opaque(0.2, 0.6, 1));
  for (const auto& context : contexts) {
    for (const auto& [w, h] : {std::pair{7.0, 5.0}, std::pair{8.0, 6.0}}) {
      SCOPED_TRACE(w);
      const auto fresh = context->try_render_420v(picture, {0, 0, w, h});
      ASSERT_TRUE(fresh.has_value());
      // Given back scribbled over and retimed, as an encoder leaves it: the next frame of its size is read
      // into the same planes and equals a fresh one in every byte and tag.
      DecodedFrame used = *fresh;
      for (Plane& plane : used.planes) std::fill(plane.data.begin(), plane.data.end(), std::uint8_t{7});
      used.time = 3;
      used.primaries = used.transfer = 1;
      const std::uint8_t* luma = used.planes[0].data.data();
      const std::uint8_t* chroma = used.planes[1].data.data();
      context->reuse_420v(std::move(used));
      const auto again = context->try_render_420v(picture, {0, 0, w, h});
      ASSERT_TRUE(again.has_value());
      EXPECT_EQ(*again, *fresh);
      EXPECT_EQ(again->planes[0].data.data(), luma);
      EXPECT_EQ(again->planes[1].data.data(), chroma);
      // Planes of another size are not read into, and planes given back later of another size leave them kept.
      DecodedFrame other = *context->try_render_420v(picture, {0, 0, w + 2, h});
      const std::uint8_t* other_luma = other.planes[0].data.data();
      auto same_again = context->try_render_420v(picture, {0, 0, w, h});
      ASSERT_TRUE(same_again.has_value());
      const std::uint8_t* same_luma = same_again->planes[0].data.data();
      context->reuse_420v(std::move(*same_again));
      context->reuse_420v(std::move(other));
      const auto unshared = context->try_render_420v(picture, {0, 0, w, h});
      ASSERT_TRUE(unshared.has_value());
      EXPECT_EQ(*unshared, *fresh);
      EXPECT_EQ(unshared->planes[0].data.data(), same_luma);
      EXPECT_NE(unshared->planes[0].data.data(), other_luma);
    }
  }
}

// The output and the planes kept for a later frame are the context's to let go of as its pool is: held until the
// pool is trimmed, and the next frame of their size made afresh after it.
TEST(Ycbcr420Output, KeptOutputsAndPlanesAreHeldUntilThePoolIsTrimmed) {
  auto backend = std::make_unique<TestBackend>();
  TestBackend& b = *backend;
  const auto context = test_context(std::move(backend));
  const Image grey = opaque(0.5, 0.5, 0.5);
  auto frame = context->try_render_420v(grey, {0, 0, 8, 8});
  ASSERT_TRUE(frame.has_value());
  context->reuse_420v(std::move(*frame));
  const Context::Held held = context->pool_held();
  // The output of 8 × 8 and the planes given back, 96 bytes each, besides what the drawing pooled.
  EXPECT_GE(held.textures, 2u);
  EXPECT_GE(held.bytes, 2u * 96);
  EXPECT_EQ(context->trim_pool(), held.bytes);
  EXPECT_EQ(context->pool_held().textures, 0u);
  EXPECT_EQ(context->pool_held().bytes, 0u);
  ASSERT_TRUE(context->try_render_420v(grey, {0, 0, 8, 8}).has_value());
  EXPECT_EQ(b.made[TextureFormat::ycbcr420], 2);
}

TEST(Ycbcr420Output, AFrameThatFailsTwiceGivesItsTexts) {
  auto backend = std::make_unique<TestBackend>();
  TestBackend& b = *backend;
  const auto context = test_context(std::move(backend));
  b.fail_runs = [](int call) { return call < 2; };
  testing::internal::CaptureStderr();
  const auto failed = context->try_render_420v(opaque(1, 1, 1), {0, 0, 4, 4});
  const std::string dropped = "ci: 1 of 2 command buffers didn't finish on the GPU (dropped or cut short): [0]";
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ci: a frame failed on the GPU (" + dropped + "); drawing it again\n");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().text, "ci: the GPU failed the frame twice: " + dropped + "; then " + dropped);
  EXPECT_EQ(context->generation(), 2u);
  // A failed frame's output is not kept for the next one.
  EXPECT_TRUE(context->try_render_420v(opaque(1, 1, 1), {0, 0, 4, 4}).has_value());
  EXPECT_EQ(b.made[TextureFormat::ycbcr420], 3);

  // Planes of nothing, or of more than a texture holds, cannot be made: the frame fails like any other.
  testing::internal::CaptureStderr();
  const Rect extents[] = {{0, 0, 0.4, 4}, {0, 0, 4, std::nan("")}, {0, 0, 9000, 2}, {0, 0, 1e7, 1e7}};
  for (const Rect& extent : extents) {
    const auto nothing = context->try_render_420v(opaque(1, 1, 1), extent);
    ASSERT_FALSE(nothing.has_value());
    const std::string& text = nothing.error().text;
    EXPECT_EQ(text.rfind("ci: the GPU failed the frame twice: ci: CPU: cannot make a", 0), 0u) << text;
  }
  testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace corvelin::image
