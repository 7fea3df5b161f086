/*
 * Draws small made-up frames through the shared image context and compares the bytes that come
 * back with the pixels that went in. `frame_of` builds its input from a function of x and y, with
 * y counted from the top, and stores it bottom row first. The expected pixels come from the same
 * colours by position, so a missing or doubled flip shows as a mismatch. `texels` reads a texture
 * without flipping, for output that stays a texture. The sampler's time limit is tested with a
 * made-up clock, so no test has to wait.
 */
#include "media/playback/frame_output.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "media/image/backend/backend.h"
#include "media/image/context.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace corvelin::playback {
namespace {

using Pixel = std::array<std::uint8_t, 4>;
using PixelAt = std::function<Pixel(std::uint32_t x, std::uint32_t y)>;  // y counted from the top

// An RGBA8 frame as the engine leaves it: the picture's bottom row in memory row 0.
FrameTexture frame_of(std::uint32_t width, std::uint32_t height, const PixelAt& at) {
  // The texture is made on the shared context's backend because the classes under test draw and
  // read through that same context.
  image::Backend& backend = image::Context::shared().backend();
  FrameTexture texture = backend.make_texture(width, height, image::TextureFormat::rgba8);
  std::vector<std::uint8_t> bytes(std::size_t{width} * height * 4);
  for (std::uint32_t row = 0; row < height; ++row)
    for (std::uint32_t x = 0; x < width; ++x) {
      // For a height of 3, memory row 0 gets the picture's y = 2 and memory row 2 gets y = 0.
      const Pixel p = at(x, height - 1 - row);
      std::copy(p.begin(), p.end(), bytes.begin() + static_cast<std::ptrdiff_t>((std::size_t{row} * width + x) * 4));
    }
  backend.write(*texture, bytes, std::size_t{width} * 4);
  return texture;
}

// One colour everywhere can't reveal a flip or a shifted row, so this suits only the tests that
// look at something else.
FrameTexture solid(std::uint32_t width, std::uint32_t height, Pixel p) {
  return frame_of(width, height, [p](std::uint32_t, std::uint32_t) { return p; });
}

// The texture's texels in memory order.
std::vector<std::uint8_t> texels(const FrameTexture& texture) {
  std::vector<std::uint8_t> bytes(image::texture_bytes(texture->width(), texture->height(), texture->format()));
  image::Context::shared().backend().read(*texture, bytes);
  return bytes;
}

// Makes neighbouring pixels differ even in frames wider than a byte can count: x = 1920 gives 163
// in the first channel and 7 in the third, since 7 × 251 + 163 = 1920. Alpha is 200, so that a
// reader which copies it instead of writing 255 is caught.
Pixel coded(std::uint32_t x, std::uint32_t y) {
  return {static_cast<std::uint8_t>(x % 251), static_cast<std::uint8_t>(y % 251), static_cast<std::uint8_t>(x / 251),
          200};
}

TEST(CpuFrames, ReadsAnOddWidthTopRowFirstAsOpaqueBgr) {
  CpuFrames reader;
  // The same reader goes from the wide frame to the narrow one, so its kept buffer has to follow
  // the size down: 23,052 bytes, then 36.
  for (const std::uint32_t width : {1921u, 3u}) {
    const auto bytes = reader.read(frame_of(width, 3, coded));
    ASSERT_TRUE(bytes.has_value());
    ASSERT_EQ(bytes->size(), std::size_t{width} * 3 * 4);  // rows of width × 4 bytes, no padding
    // The last column of the top row catches a wrong row length, and the bottom row catches a
    // wrong row order.
    for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{width - 1, 0u}, std::pair{width / 2, 2u}}) {
      const Pixel p = coded(x, y);
      const std::size_t at = (std::size_t{y} * width + x) * 4;
      EXPECT_EQ((Pixel{(*bytes)[at], (*bytes)[at + 1], (*bytes)[at + 2], (*bytes)[at + 3]}),
                (Pixel{p[2], p[1], p[0], 255}))
          << width << " at " << x << "," << y;
    }
  }
  // Four channels aren't enough: these hold 16 bits each, so the frame is refused.
  FrameTexture half_float = image::Context::shared().backend().make_texture(4, 4, image::TextureFormat::rgba16f);
  EXPECT_FALSE(reader.read(half_float).has_value());
  EXPECT_FALSE(reader.read(nullptr).has_value());
}

TEST(BeforeAfter, ShowsBeforeLeftOfTheSplit) {
  constexpr Pixel kBefore{10, 20, 30, 255};
  constexpr Pixel kAfter{200, 100, 50, 255};
  struct Case {
    double split;
    std::uint32_t width;
    std::uint32_t before_width;
    // How many columns, counted from the left, must show `before`; 0.25 of 8 columns gives 2.
    std::uint32_t before_columns;
  };
  const Case cases[] = {
      {0, 8, 8, 0},    {1, 8, 8, 8},  {0.5, 1919, 1919, 960},  // 959.5 rounds away from zero
      {0.25, 8, 8, 2}, {-3, 8, 8, 0}, {7, 8, 8, 8},           {std::numeric_limits<double>::quiet_NaN(), 8, 8, 0},
      {0.5, 8, 9, 0},  // a before frame of another size is not shown
  };
  // One drawer serves all the cases, so columns left over from the previous split would show in
  // the next. Each output is checked before the next draw, which may reuse its texture.
  BeforeAfter split;
  for (const Case& c : cases) {
    const FrameTexture out = split.draw(solid(c.before_width, 2, kBefore), solid(c.width, 2, kAfter), c.split);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->width(), c.width);
    const std::vector<std::uint8_t> bytes = texels(out);
    for (std::uint32_t row = 0; row < 2; ++row)
      for (const std::uint32_t x : {0u, c.before_columns - 1, c.before_columns, c.width - 1}) {
        // A split of 1 gives column 8 of 8, which lies past the row and is skipped too.
        if (x >= c.width) continue;  // also skips the wrapped column before 0
        const std::size_t at = (std::size_t{row} * c.width + x) * 4;
        const Pixel p{bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
        EXPECT_EQ(p, x < c.before_columns ? kBefore : kAfter) << "split " << c.split << " column " << x;
      }
  }
  EXPECT_EQ(split.draw(nullptr, nullptr, 0.5), nullptr);
  const FrameTexture after = solid(4, 4, kAfter);
  // Compares the textures' addresses, not their pixels. Both results live until the comparison
  // ends, so equal addresses can't come from one texture being freed and another taking its place.
  EXPECT_EQ(split.draw(nullptr, after, 0.5), split.draw(after, after, 0.5)) << "the output is kept for one size";
}

TEST(SurfaceFrames, DrawsOpaqueBgraTopRowFirst) {
  // Premultiplied pixels: transparent black, half-covered red, and an opaque colour coded by place.
  const PixelAt at = [](std::uint32_t x, std::uint32_t y) -> Pixel {
    if (x == 0) return {0, 0, 0, 0};
    // Expected as 0, 0, 128, 255 in BGRA: the colour stays as premultiplied and only alpha
    // changes. Dividing by alpha would give a red of 255 instead.
    if (x == 1) return {128, 0, 0, 128};
    return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(10 * y), 7, 255};
  };
  for (const auto& [width, height] : {std::pair{5u, 3u}, std::pair{16u, 2u}}) {  // padded rows and not
    std::optional<SurfaceFrames> surfaces = SurfaceFrames::create(width, height);
    ASSERT_TRUE(surfaces.has_value());
    const av::libav::Frame picture = surfaces->draw(frame_of(width, height, at));
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, static_cast<int>(width));
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x) {
        // Rows are stepped by the picture's own line size, which may be larger than width × 4.
        const std::uint8_t* p = picture->data[0] + y * static_cast<std::size_t>(picture->linesize[0]) + x * 4;
        const Pixel rgba = at(x, y);
        EXPECT_EQ((Pixel{p[0], p[1], p[2], p[3]}), (Pixel{rgba[2], rgba[1], rgba[0], 255}))
            << width << "x" << height << " at " << x << "," << y;
      }
  }
}

TEST(SurfaceFrames, ScalesAFrameOfAnotherSizeTopRowFirst) {
  // Each surface pixel reads the middle of a 2 × 2 block of one colour: the top half's or the bottom half's.
  constexpr Pixel kTop{200, 100, 50, 255};
  // Half-covered, so the scaling path has to force alpha to opaque as well.
  constexpr Pixel kBottom{0, 64, 0, 128};
  std::optional<SurfaceFrames> surfaces = SurfaceFrames::create(4, 2);
  ASSERT_TRUE(surfaces.has_value());
  const av::libav::Frame picture =
      surfaces->draw(frame_of(8, 4, [&](std::uint32_t, std::uint32_t y) { return y < 2 ? kTop : kBottom; }));
  ASSERT_TRUE(picture);
  for (std::uint32_t y = 0; y < 2; ++y)
    for (std::uint32_t x = 0; x < 4; ++x) {
      const std::uint8_t* p = picture->data[0] + y * static_cast<std::size_t>(picture->linesize[0]) + x * 4;
      const Pixel rgba = y == 0 ? kTop : kBottom;
      EXPECT_EQ((Pixel{p[0], p[1], p[2], p[3]}), (Pixel{rgba[2], rgba[1], rgba[0], 255})) << "at " << x << "," << y;
    }
}

TEST(SurfaceFrames, RefusesSizesItCannotHold) {
  EXPECT_FALSE(SurfaceFrames::create(0, 4).has_value());
  EXPECT_FALSE(SurfaceFrames::create(4, 0).has_value());
  // At 4 bytes a pixel this would be 40,000,000,000 bytes, a count that doesn't fit in 32 bits
  // either.
  EXPECT_FALSE(SurfaceFrames::create(100'000, 100'000).has_value());
  std::optional<SurfaceFrames> one = SurfaceFrames::create(1, 1);
  ASSERT_TRUE(one.has_value());
  EXPECT_FALSE(one->draw(nullptr));
}

TEST(FrameSampler, ShrinksTheFrameTopRowFirst) {
  FrameSampler sampler(FrameSampler::kScopesWidth, FrameSampler::kScopesHeight);
  // The upper half red, the lower half blue, at twice the sampler's size: every sample falls inside one half.
  const FrameTexture frame = frame_of(960, 540, [](std::uint32_t, std::uint32_t y) -> Pixel {
    return y < 270 ? Pixel{255, 0, 0, 255} : Pixel{0, 0, 255, 128};
  });
  const auto bytes = sampler.read(frame);
  ASSERT_TRUE(bytes.has_value());
  ASSERT_EQ(bytes->size(), 518'400u);
  const auto pixel = [&](std::size_t x, std::size_t y) {
    const std::size_t at = (y * 480 + x) * 4;
    return Pixel{(*bytes)[at], (*bytes)[at + 1], (*bytes)[at + 2], (*bytes)[at + 3]};
  };
  EXPECT_EQ(pixel(0, 0), (Pixel{255, 0, 0, 255}));
  // Rows 134 and 135 are the two sides of the colour edge: row 134 reads frame rows 268 and 269,
  // both red, and row 135 reads 270 and 271, both blue.
  EXPECT_EQ(pixel(479, 134), (Pixel{255, 0, 0, 255}));
  // The alpha of 128 comes through unchanged, unlike in the surface's pictures and the saved ones,
  // and the channels stay in RGBA order.
  EXPECT_EQ(pixel(3, 135), (Pixel{0, 0, 255, 128}));
  EXPECT_EQ(pixel(479, 269), (Pixel{0, 0, 255, 128}));

  FrameSampler tiny(0, 0);  // sides are kept at 1 at least
  const auto one = tiny.read(frame);
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->size(), 4u);
}

TEST(FrameSampler, FailsWhenBusyAndAfterTakingTooLong) {
  using namespace std::chrono_literals;
  const FrameTexture frame = solid(8, 8, {1, 2, 3, 255});
  std::chrono::steady_clock::time_point now{};
  std::chrono::steady_clock::duration step = 0s;
  std::function<void()> during_read;
  FrameSampler sampler(4, 4, [&] {
    // Runs the hook from inside a read, at its first look at the clock. The hook is emptied before
    // it is called, so a clock call made by the nested read can't start it again.
    if (during_read) std::exchange(during_read, nullptr)();
    // Two successive clock calls lie exactly `step` apart, which sets how long a read seems to
    // take.
    return now += step;
  });

  // The outer optional tells whether the nested read ran at all, the inner one whether it gave any
  // pixels.
  std::optional<std::optional<std::vector<std::uint8_t>>> inner;
  during_read = [&] { inner = sampler.read(frame); };
  EXPECT_TRUE(sampler.read(frame).has_value());
  ASSERT_TRUE(inner.has_value());
  EXPECT_FALSE(inner->has_value()) << "a read while one is in progress fails at once";

  step = 2s;  // exactly the limit
  EXPECT_TRUE(sampler.read(frame).has_value());
  // One nanosecond over the limit is enough to fail, while exactly 2 s still passed.
  step = 2s + 1ns;
  EXPECT_FALSE(sampler.read(frame).has_value());
  step = 0s;
  // Also shows that the failed read gave up its claim on the sampler; otherwise this one would be
  // turned away as busy.
  const auto after = sampler.read(frame);
  ASSERT_TRUE(after.has_value()) << "the replaced buffer reads again";
  EXPECT_EQ((Pixel{(*after)[0], (*after)[1], (*after)[2], (*after)[3]}), (Pixel{1, 2, 3, 255}));
}

}  // namespace
}  // namespace corvelin::playback
