/*
 * These tests feed AnimatedImage pictures built in memory and check what it reports, what it draws
 * and what it refuses. Most go through AnimatedImage::read, then compare the frame count, the
 * delays and a few canvas pixels collected by the pixels_at helper. The refusal cases check the
 * error text as well as the failure. The movie tests go one step further: they write the frames
 * into a scratch folder, then compare the returned facts with what the QuickTime reader and the
 * video probe find in the same file.
 */
#include "assets/normalise/animated_image.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "assets/normalise/testing/animation_fixture_test_support.h"
#include "media/io/quicktime/movie.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using testing_assets::CanvasFrame;
using testing_assets::GifFrame;
using testing_support::ScratchFolder;

TEST(AnimatedImageDelayTest, ShortOrMissingDelaysPlayATenth) {
  // Both arguments can be absent, too short or not-a-number. For {0.01, 0.05} the unclamped delay
  // is under 0.02 and the clamped one isn't, so 0.05 plays; {0.02, 0.5} shows that exactly 0.02
  // already counts as long enough.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    std::optional<double> unclamped, clamped;
    double expected;
  } cases[] = {
      {0.01, 0.01, 0.1}, {0.02, 0.5, 0.02}, {0.01, 0.05, 0.05},         {std::nullopt, std::nullopt, 0.1},
      {nan, 0.3, 0.3},   {0.0, nan, 0.1},   {std::nullopt, 0.04, 0.04},
  };
  // Exact comparison is right here, because the result is one of the inputs or the constant 0.1,
  // never a computed value.
  for (const auto& c : cases) EXPECT_EQ(AnimatedImage::delay(c.unclamped, c.clamped), c.expected);
}

// The canvas of every frame, as 0xRRGGBBAA of one pixel each.
std::vector<std::vector<std::uint32_t>> pixels_at(const AnimatedImage& image,
                                                  const std::vector<std::pair<int, int>>& points) {
  std::vector<std::vector<std::uint32_t>> out;
  image.frames([&](std::size_t, const std::optional<RgbaView>& frame) {
    std::vector<std::uint32_t> values;
    for (const auto& [x, y] : points) {
      if (!frame) {
        // A frame handed as none still fills its row, so the result keeps one row per frame and a
        // frame that couldn't be made shows up as a mismatch instead of shifting the later rows.
        values.push_back(0xDEADBEEF);
        continue;
      }
      // Rows are packed without padding, four bytes a pixel: on a canvas 4 wide, point (3,1)
      // starts at byte (1 × 4 + 3) × 4 = 28.
      const std::uint8_t* p = frame->pixels.data() + (static_cast<std::size_t>(y) * frame->width + x) * 4;
      values.push_back(std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3]);
    }
    out.push_back(values);
    return true;
  });
  return out;
}

TEST(AnimatedImageTest, GifFramesAreCompositedWithDisposalAndTransparency) {
  // A 4 by 2 screen. Frame 0 fills it red; frame 1 puts green at (1,0) with index 0 transparent elsewhere,
  // then restores its own area to transparency; frame 2 puts blue at (3,1), reaching past the screen's edge,
  // then is undone by "previous"; frame 3 has no pixels.
  const std::vector<GifFrame> frames{
      {0, 0, 4, 2, std::vector<std::uint8_t>(8, 1), 10, 1, -1},
      {0, 0, 2, 1, {0, 2}, 1, 2, 0},
      {3, 1, 2, 2, {3, 3, 3, 3}, 20, 3, -1},
      {0, 0, 0, 0, {}, 0, 0, -1},
  };
  const auto image = AnimatedImage::read(testing_assets::gif_bytes(4, 2, frames), "a.gif");
  ASSERT_TRUE(image) << image.error().to_string();
  EXPECT_EQ(image->container(), AnimatedImage::Container::gif);
  EXPECT_EQ(image->width(), 4u);
  EXPECT_EQ(image->height(), 2u);
  // The second delay of 0.01 s and the last of 0 both fall under the 0.02 s floor.
  EXPECT_EQ(image->delays(), (std::vector<double>{0.1, 0.1, 0.2, 0.1}));  // 0.01 s and 0 play a tenth
  const std::uint32_t red = 0xFF0000FF, green = 0x00FF00FF, blue = 0x0000FFFF, clear = 0;
  // Each row is the canvas as handed out, before that frame's own disposal. Green is therefore
  // visible in the second row and gone only in the third, while (3,1), outside frame 1's area,
  // keeps its red until blue covers it. The last row shows that "previous" returns to the canvas
  // after frame 1 was cleared, not to the first frame.
  EXPECT_EQ(pixels_at(*image, {{0, 0}, {1, 0}, {3, 1}}), (std::vector<std::vector<std::uint32_t>>{
                                                             {red, red, red},
                                                             {red, green, red},
                                                             {clear, clear, blue},  // after the background
                                                             {clear, clear, red},   // blue undone
                                                         }));
}

TEST(AnimatedImageTest, WebPAndApngFramesAndDelays) {
  // Half, full and zero alpha, so that straight colour, opaque colour and full transparency each
  // pass through both containers.
  const std::vector<CanvasFrame> frames{{testing_assets::solid_rgba(6, 4, 0xFF000080), 100},
                                        {testing_assets::solid_rgba(6, 4, 0x00FF00FF), 250},
                                        {testing_assets::solid_rgba(6, 4, 0x0000FF00), 10}};
  for (const auto& [bytes, container] :
       {std::pair{testing_assets::webp_bytes(6, 4, frames), AnimatedImage::Container::webp},
        std::pair{testing_assets::apng_bytes(6, 4, frames), AnimatedImage::Container::apng}}) {
    const auto image = AnimatedImage::read(bytes, "a");
    ASSERT_TRUE(image) << image.error().to_string();
    EXPECT_EQ(image->container(), container);
    EXPECT_EQ(image->width(), 6u);
    EXPECT_EQ(image->height(), 4u);
    ASSERT_EQ(image->count(), 3u);
    EXPECT_NEAR(image->delays()[0], 0.1, 1e-9);
    EXPECT_NEAR(image->delays()[1], 0.25, 1e-9);
    EXPECT_NEAR(image->delays()[2], 0.1, 1e-9);  // 10 ms is too short
    const auto seen = pixels_at(*image, {{2, 2}});
    ASSERT_EQ(seen.size(), 3u);
    // Premultiplied, half-transparent red would read 0x80000080 instead.
    EXPECT_EQ(seen[0][0], 0xFF000080u);  // straight, not premultiplied
    EXPECT_EQ(seen[1][0], 0x00FF00FFu);
    // Only the alpha is compared, because the colour under a fully transparent pixel can't be
    // seen.
    EXPECT_EQ(seen[2][0] & 0xFF, 0u);
  }
}

TEST(AnimatedImageTest, RefusedPictures) {
  // Two whole frames, cut at two places below: after 10 bytes, which leaves 4 of the screen
  // descriptor's 7 bytes, and 6 bytes before the end.
  const std::string gif = testing_assets::gif_bytes(4, 2, {{0, 0, 4, 2, {}, 10, 0, -1}, {0, 0, 4, 2, {}, 10, 0, -1}});
  const struct {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"plain text, no picture", "can't read x"},
      {"", "can't read x"},
      {gif.substr(0, 10), "can't read x"},                       // cut inside the screen descriptor
      {testing_assets::gif_bytes(4, 2, {}), "x has no frames"},  // a screen without images
      {testing_assets::gif_bytes(20'000, 2, {{0, 0, 1, 1, {}, 10, 0, -1}}), "can't read x"},       // too wide
      {testing_assets::gif_bytes(16'384, 16'385, {{0, 0, 1, 1, {}, 10, 0, -1}}), "can't read x"},  // too tall
      // A frame far larger than its screen: every one of its pixels would be decoded.
      {testing_assets::gif_bytes(2, 2, {{0, 0, 20'000, 1, std::vector<std::uint8_t>(20'000, 1), 10, 0, -1}}),
       "can't read x"},
      {testing_assets::webp_bytes(4, 2, {}), "can't read x"},
      {std::string("\x89PNG\r\n\x1a\n", 8) + "truncated", "can't read x"},
  };
  for (const auto& c : cases) {
    const auto image = AnimatedImage::read(c.bytes, "x");
    ASSERT_FALSE(image) << c.expected;
    // The whole error is compared, so a picture refused for another reason than the expected one
    // fails too.
    EXPECT_EQ(image.error(), AssetError::normalise(c.expected));
  }
  // Too many frames in all: 10,001, or 2^34 decoded pixels.
  std::vector<GifFrame> many(10'001, GifFrame{0, 0, 1, 1, {0}, 10, 0, -1});
  EXPECT_FALSE(AnimatedImage::read(testing_assets::gif_bytes(1, 1, many), "x"));
  // Each frame is one pixel, but the canvas counts: 8192 × 8192 is 2^26 pixels, so 256 frames
  // reach 2^34 and 260 go past it. The side and the canvas alone stay within their limits.
  std::vector<GifFrame> large(260, GifFrame{0, 0, 1, 1, {0}, 10, 0, -1});
  EXPECT_FALSE(AnimatedImage::read(testing_assets::gif_bytes(8192, 8192, large), "x"));

  // A GIF cut inside its second frame keeps the frames before the cut.
  const auto cut = AnimatedImage::read(gif.substr(0, gif.size() - 6), "x");
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->count(), 1u);
}

TEST(AnimatedImageMovieTest, DelaysBecomeTimeStampsAndTheFrameRate) {
  ScratchFolder folder("animated-movie");
  const std::vector<GifFrame> frames{{0, 0, 101, 75, {}, 10, 0, -1},
                                     {0, 0, 101, 75, std::vector<std::uint8_t>(101 * 75, 2), 10, 0, -1},
                                     {0, 0, 101, 75, std::vector<std::uint8_t>(101 * 75, 3), 20, 0, -1}};
  const auto image = AnimatedImage::read(testing_assets::gif_bytes(101, 75, frames), "a.gif");
  ASSERT_TRUE(image);
  const fs::path movie = folder / "normalised.mov";
  const auto facts = image->write_hevc_with_alpha(movie);
  ASSERT_TRUE(facts) << facts.error().to_string();
  // The delays add up to 0.1 + 0.1 + 0.2 = 0.4 s, and three frames over 0.4 s give the rate of
  // 7.5.
  EXPECT_NEAR(facts->duration, 0.4, 1e-9);
  EXPECT_NEAR(facts->frame_rate.value_or(0), 7.5, 1e-9);
  // Odd sides are rounded up to even ones: 101 by 75 becomes 102 by 76.
  EXPECT_EQ(facts->width, 102);
  EXPECT_EQ(facts->height, 76);
  EXPECT_TRUE(facts->has_alpha);
  EXPECT_TRUE(facts->has_video);
  EXPECT_FALSE(facts->has_audio);

  const auto read = av::quicktime::Movie::read(movie);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->tracks.size(), 1u);
  const auto& track = read->tracks[0];
  EXPECT_EQ(track.media_timescale, 6000u);
  // At 6000 units a second, 0.1 s is 600. The last frame starts at 1200 and lasts 0.2 s, another
  // 1200 units, which gives the duration of 2400.
  EXPECT_EQ(track.samples.times, (std::vector<std::int64_t>{0, 600, 1200}));
  EXPECT_EQ(track.media_duration, 2400u);
  EXPECT_EQ(track.width, 102);

  // The probe reads it back as a movie with alpha.
  const auto probed = media_probe::platform::video(movie);
  ASSERT_TRUE(probed) << probed.error().to_string();
  EXPECT_TRUE(probed->has_alpha);
  // The asset normaliser uses a movie as it is only when the probe names no codec, so a codec here
  // would send this movie to ffmpeg.
  EXPECT_FALSE(probed->codec);
}

// With one frame there is no later time stamp to measure against, so the 0.5 s has to come from
// the frame's own delay.
TEST(AnimatedImageMovieTest, OneFrameIsStillAMovie) {
  ScratchFolder folder("animated-one");
  const auto image = AnimatedImage::read(testing_assets::gif_bytes(3, 3, {{0, 0, 3, 3, {}, 50, 0, -1}}), "a.gif");
  ASSERT_TRUE(image);
  const auto facts = image->write_hevc_with_alpha(folder / "one.mov");
  ASSERT_TRUE(facts) << facts.error().to_string();
  EXPECT_NEAR(facts->duration, 0.5, 1e-9);
  EXPECT_EQ(facts->width, 4);
  EXPECT_EQ(av::quicktime::Movie::read(folder / "one.mov").value().tracks.at(0).samples.times.size(), 1u);
}

}  // namespace
}  // namespace corvelin
