/*
 * Draws small images through a context on a test backend and checks the pixels, the retries and
 * the work done. The backend injects faults and counts runs, writes and textures made, so a test
 * can tell a cached result from a repeated one. Several tests keep a reference to the backend
 * before its ownership moves into the context, which is valid only while that context lives.
 * Redraws are followed through the text captured from standard error and the context's generation.
 */
#include "media/image/readback.h"

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "core/colour/rgba.h"
#include "media/image/testing/frame_test_support.h"

namespace corvelin::image {
namespace {

const double kReadbackNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Readback, OutputSizesRoundHalvesAway) {
  // 2.5 giving 3 tells rounding away from zero from rounding to even, which would give 2. 1e12
  // does not fit 32 bits and is held at the largest value.
  const struct {
    double size;
    std::uint32_t texels;
  } cases[] = {{0.4, 0}, {0.5, 1}, {1.5, 2}, {2.5, 3}, {-3, 0}, {kReadbackNaN, 0}, {1e12, 4294967295u}};
  for (const auto& c : cases) {
    // The other side is 1, so each check covers one axis alone.
    EXPECT_EQ(output_size({0, 0, c.size, 1}).first, c.texels) << c.size;
    EXPECT_EQ(output_size({0, 0, 1, c.size}).second, c.texels) << c.size;
  }
}

TEST(Readback, BitmapsComeTopRowFirst) {
  // Texel (x, y) of the source, rows top first: red x / 4, green 1 on the top row only.
  const Image source = float_source(3, 2, [](auto x, auto y) { return Vec4{x / 4.0f, y == 0 ? 1.0f : 0, 0, 1}; });
  const auto bitmap = test_context()->render_rgba8(source, {0, 0, 3, 2});
  ASSERT_TRUE(bitmap.has_value());
  EXPECT_EQ(bitmap->width, 3u);
  EXPECT_EQ(bitmap->height, 2u);
  // Red is 255 * x / 4 rounded: 0, 63.75 to 64 and 127.5 to 128. Green is 255 in the first three
  // texels only, so swapped rows would show.
  EXPECT_EQ(bitmap->bytes, (std::vector<std::uint8_t>{0, 255, 0, 255, 64, 255, 0, 255, 128, 255, 0, 255,  //
                                                      0, 0,   0, 255, 64, 0,   0, 255, 128, 0,   0, 255}));
}

TEST(Readback, ExtentsThatRoundToNothingDrawNothingAndPrepareNothing) {
  const Image image = grey_source(4, 4).vantle_opacity(0.5);
  // Each extent loses a side in another way: below a half, NaN and negative.
  for (const Rect& extent : {Rect{0, 0, 0.4, 5}, Rect{0, 0, 5, kReadbackNaN}, Rect{0, 0, -2, 3}}) {
    auto backend = std::make_unique<TestBackend>();
    TestBackend& b = *backend;
    const auto context = test_context(std::move(backend));
    const auto bitmap = context->render_rgba8(image, extent);
    ASSERT_TRUE(bitmap.has_value());
    EXPECT_TRUE(bitmap->bytes.empty());
    EXPECT_EQ(context->prepare(image, extent, TextureFormat::rgba8), 0u);
    EXPECT_EQ(b.runs, 0);
    // Not even an output texture is made, by the read or by the prepare.
    EXPECT_TRUE(b.made.empty());
  }
  // Too wide to draw: preparing it leaves no error behind for the frames being drawn.
  auto backend = std::make_unique<TestBackend>();
  TestBackend& b = *backend;
  const auto context = test_context(std::move(backend));
  // 9000 is past the largest side of 8192, so prepare returns before it asks the backend for a
  // texture, and the error mark stays at 0.
  EXPECT_EQ(context->prepare(image, {0, 0, 9000, 1}, TextureFormat::rgba8), 0u);
  EXPECT_EQ(b.errors().mark(), 0u);
}

TEST(Readback, FailedFramesAreDrawnOnceMore) {
  const std::string redraw = "ci: a frame failed on the GPU ({}); drawing it again\n";
  // Two flags: number 0 for the only chunk and number 1 for the read-back. The read-back's flag is
  // lowered in every case, so only 0 is listed.
  const std::string dropped = "ci: 1 of 2 command buffers didn't finish on the GPU (dropped or cut short): [0]";
  const std::string lost = "ci: the GPU device was lost: Destroyed: the device went away";
  const struct {
    const char* name;
    // Applied once the context exists and before the first draw.
    std::function<void(TestBackend&)> fault;
    bool serial;  // every pass a chunk of its own
    // The first attempt's failure text, looked for inside the redraw message.
    std::string first;
    std::optional<std::string> twice;  // none: the redraw succeeds
  } cases[] = {
      {"the second chunk dropped once", [](TestBackend& b) { b.fail_runs = [](int call) { return call == 1; }; }, true,
       "ci: 1 of 3 command buffers didn't finish on the GPU (dropped or cut short): [1]", std::nullopt},
      {"dropped every time", [](TestBackend& b) { b.fail_runs = [](int) { return true; }; }, false, dropped,
       "ci: the GPU failed the frame twice: " + dropped + "; then " + dropped},
      {"the device lost", [](TestBackend& b) { b.errors().record_loss("Destroyed: the device went away"); }, false,
       lost, "ci: the GPU failed the frame twice: " + lost + "; then " + lost},
      {"errors while running", [](TestBackend& b) { b.error_in_run = "out of memory"; }, false,
       "ci: CPU: out of memory",
       "ci: the GPU failed the frame twice: ci: CPU: out of memory; then ci: CPU: out of memory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With "serial" the frame has two chunks and so three flags. Runs are counted from 0 across
    // both attempts, so failing call 1 drops the first attempt's second chunk, and the redraw's
    // calls come after it and pass.
    const ScopedEnv profile("CORVELIN_CI_PROFILE", c.serial ? "serial" : "none");
    auto backend = std::make_unique<TestBackend>();
    TestBackend& b = *backend;
    const auto context = test_context(std::move(backend));
    c.fault(b);
    const Image image = grey_source(4, 4).vantle_opacity(0.5);
    testing::internal::CaptureStderr();
    const auto bitmap = context->render_rgba8(image, {0, 0, 4, 4});
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find(fmt::format(fmt::runtime(redraw), c.first)), std::string::npos) << written;
    // The first and last places are the same, so the message was written once and there was no
    // third attempt.
    EXPECT_EQ(written.find("drawing it again"), written.rfind("drawing it again"));
    // Raised once, before the redraw; a second failure does not raise it again.
    EXPECT_EQ(context->generation(), 1u);
    if (c.twice) {
      ASSERT_FALSE(bitmap.has_value());
      EXPECT_EQ(bitmap.error().text, *c.twice);
    } else {
      ASSERT_TRUE(bitmap.has_value());
      // 4 × 4 texels of 4 bytes.
      EXPECT_EQ(bitmap->bytes.size(), 64u);
      // The first texel's alpha: half opacity is 127.5, rounded to 128.
      EXPECT_EQ(bitmap->bytes[3], 128);
      // The redraw uploaded the source again.
      EXPECT_EQ(b.writes, 2);
    }
  }
}

TEST(Readback, PicturesLargerThanATextureFailTwice) {
  const auto context = test_context();
  testing::internal::CaptureStderr();
  // Sides of 1e6 fit 32 bits, so this extent is not treated as empty: the output is asked for,
  // cannot be made, and fails the redraw in the same way.
  const auto bitmap = context->render_rgba8(Image::color(RGBA{1, 0, 0, 1}), {0, 0, 1e6, 1e6});
  testing::internal::GetCapturedStderr();
  ASSERT_FALSE(bitmap.has_value());
  // Searching backwards from position 0 can only match at the start, so this tests for a prefix;
  // the second failure's text may follow.
  EXPECT_EQ(bitmap.error().text.rfind("ci: the GPU failed the frame twice: ci: CPU: cannot make a 1000000x1000000 "
                                      "texture: each side must be 1 to 8192 texels",
                                      0),
            0u)
      << bitmap.error().text;
}

TEST(Readback, ErrorsBeforeTheFrameNeverFailIt) {
  auto backend = std::make_unique<TestBackend>();
  TestBackend& b = *backend;
  const auto context = test_context(std::move(backend));
  testing::internal::CaptureStderr();
  // Recorded before read takes its mark, so it lies outside the range that check looks at.
  b.errors().record("an earlier frame's error");
  const Image image = grey_source(4, 4);
  EXPECT_TRUE(context->render_rgba8(image, {0, 0, 4, 4}).has_value());
  EXPECT_TRUE(context->render_rgba8(image, {0, 0, 4, 4}).has_value());
  // The line comes from recording the error itself. Nothing follows it, so neither read was drawn
  // again.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ci: CPU error: an earlier frame's error\n");
  EXPECT_EQ(context->generation(), 0u);
  // The second read found the source uploaded by the first.
  EXPECT_EQ(b.writes, 1);
}

TEST(Readback, NotANumberBecomesZeroInBytes) {
  const auto bitmap = test_context()->render_rgba8(grey_source(2, 2).vantle_opacity(kReadbackNaN), {0, 0, 2, 2});
  ASSERT_TRUE(bitmap.has_value());
  // 2 × 2 texels of 4 bytes, alpha included.
  EXPECT_EQ(bitmap->bytes, std::vector<std::uint8_t>(16, 0));
}

TEST(Readback, PrepareMakesTheFusedProgramsOnce) {
  const Image image = grey_source(4, 4).vantle_opacity(0.5).composited_over(Image::color(RGBA{0, 0, 1, 1}));
  const Rect extent{0, 0, 4, 4};
  // A context that does not fuse has no fused programs to make, so prepare returns at once.
  EXPECT_EQ(test_context(false)->prepare(image, extent, TextureFormat::rgba8), 0u);

  auto backend = std::make_unique<TestBackend>();
  TestBackend& b = *backend;
  const auto context = test_context(std::move(backend));
  EXPECT_EQ(context->prepare(image, extent, TextureFormat::rgba8), 1u);
  // The first call made the program, so the second finds it and counts nothing.
  EXPECT_EQ(context->prepare(image, extent, TextureFormat::rgba8), 0u);
  // Programs are kept per output format, so the same image needs another one here.
  EXPECT_EQ(context->prepare(image, extent, TextureFormat::rgba16f), 1u);
  // A dry run uploads nothing and fills no source's cell.
  EXPECT_EQ(b.writes, 0);
  // Preparing compiles the frame but does not submit it.
  EXPECT_EQ(b.runs, 0);
}

TEST(Readback, PreparedFramesShareOneOutputOfEachSizeAndFormat) {
  const Image image = grey_source(4, 4).vantle_opacity(0.5).composited_over(Image::color(RGBA{0, 0, 1, 1}));
  auto backend = std::make_unique<TestBackend>();
  TestBackend& b = *backend;
  const auto context = test_context(std::move(backend));
  // Counts the textures of one format that a single prepare makes. The backend's counts add up
  // over the whole test, so the difference is taken.
  const auto outputs_made = [&](TextureFormat format, const Rect& extent) {
    const int before = b.made[format];
    context->prepare(image, extent, format);
    return b.made[format] - before;
  };
  // The first of a size and format makes its output; the same again, placed elsewhere, makes none; another
  // size or format makes a new one. Pooled textures for the passes come and go in the pool as before.
  const int first = outputs_made(TextureFormat::rgba8, {0, 0, 4, 4});
  // A lower bound, because textures for the passes can have the same format as the output.
  EXPECT_GE(first, 1);
  EXPECT_EQ(outputs_made(TextureFormat::rgba8, {0, 0, 4, 4}), 0);
  // Only the origin differs. It is applied when the shared texture is placed and plays no part in
  // choosing it.
  EXPECT_EQ(outputs_made(TextureFormat::rgba8, {7, 3, 4, 4}), 0);
  // One texel wider: exactly the new output is made, while the pool already holds what the passes
  // need.
  EXPECT_EQ(outputs_made(TextureFormat::rgba8, {0, 0, 5, 4}), 1);
  EXPECT_GE(outputs_made(TextureFormat::rgba16f, {0, 0, 5, 4}), 1);
  // Drawing after a prepare is untouched by the shared output.
  const auto drawn = context->render_rgba8(image, {0, 0, 4, 4});
  // A context that has prepared nothing gives the bytes to compare with.
  const auto fresh = test_context()->render_rgba8(image, {0, 0, 4, 4});
  ASSERT_TRUE(drawn && fresh);
  EXPECT_EQ(drawn->bytes, fresh->bytes);
}

}  // namespace
}  // namespace corvelin::image
