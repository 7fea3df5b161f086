/*
 * Checks the NV12 conversion against exact byte values: plain colours, reduction by a whole
 * factor, an odd edge cut off, fitting onto black and input shorter than its size claims. Source
 * pictures are built in memory as tight four-byte rows and handed over directly or through
 * `Picture::into`. Most results are then judged by single luma samples at places where a wrong
 * offset, scale or mean would change the number. Chroma values are compared for the plain colours
 * alone.
 */
#include "record/screen/nv12.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace corvelin::record::screen {
namespace {

struct Bgra {
  std::uint8_t b, g, r;
};

// A picture of one colour, or of a colour per pixel.
struct Picture {
  std::uint32_t width, height;
  std::vector<std::uint8_t> bytes;

  Picture(std::uint32_t w, std::uint32_t h, Bgra fill = {0, 0, 0})
      : width(w), height(h), bytes(std::size_t{w} * h * 4) {
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) set(x, y, fill);
  }
  void set(std::uint32_t x, std::uint32_t y, Bgra c) {
    // Widened to size_t before multiplying, so a large picture's offset can't wrap in 32 bits.
    // Pixel (1, 2) of a picture 4 wide starts at byte (2 × 4 + 1) × 4 = 36.
    std::uint8_t* p = bytes.data() + (std::size_t{y} * width + x) * 4;
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
    p[3] = 0;  // alpha is never read
  }
  DecodedFrame into(std::uint32_t w, std::uint32_t h) const {
    return bgra_into_nv12(bytes.data(), bytes.size(), std::size_t{width} * 4, width, height, w, h, 1.5);
  }
};

std::uint8_t luma_at(const DecodedFrame& f, std::uint32_t x, std::uint32_t y) {
  // Steps by the plane's own row length, not the frame's width, so padded rows would still be read
  // correctly; x and y must lie inside the frame.
  return f.planes[0].data[std::size_t{y} * f.planes[0].bytes_per_row + x];
}

TEST(Nv12, ColoursInVideoRangeWithTheBt709Matrix) {
  struct Case {
    const char* name;
    Bgra colour;
    std::array<int, 3> ycbcr;
  };
  // Colours are in b, g, r order, so red is {0, 0, 255}; results are Y, Cb, Cr. Grey: 16 + 219 ×
  // 128 ÷ 255 = 125.9, so 126. Red: 16 + 219 × 0.2126 = 62.6, so 63.
  const Case cases[] = {
      {"black", {0, 0, 0}, {16, 128, 128}},       {"white", {255, 255, 255}, {235, 128, 128}},
      {"grey", {128, 128, 128}, {126, 128, 128}}, {"red", {0, 0, 255}, {63, 102, 240}},
      {"green", {0, 255, 0}, {173, 42, 26}},      {"blue", {255, 0, 0}, {32, 240, 118}},
  };
  for (const Case& c : cases) {
    const Picture block(2, 2, c.colour);
    // A 2 × 2 block shares one chroma pair, so bytes 0 and 1 of the second plane are its whole Cb
    // and Cr.
    const DecodedFrame frame = bgra_to_nv12(block.bytes.data(), block.bytes.size(), 8, 2, 2, 1, 0.25);
    ASSERT_EQ(frame.planes.size(), 2u) << c.name;
    for (const std::uint8_t y : frame.planes[0].data) EXPECT_EQ(y, c.ycbcr[0]) << c.name;
    EXPECT_EQ(frame.planes[1].data[0], c.ycbcr[1]) << c.name;
    EXPECT_EQ(frame.planes[1].data[1], c.ycbcr[2]) << c.name;
    EXPECT_EQ(frame.time, 0.25);
    EXPECT_EQ(frame.layout, PixelLayout::video_range_420);
    EXPECT_EQ(frame.matrix, 0);
    EXPECT_EQ(frame.primaries, 0);
    EXPECT_EQ(frame.transfer, 0);
  }
}

TEST(Nv12, AHalvedScreenAveragesEachBlockBeforeConverting) {
  // Black and white pixels in a checkerboard: each 2 × 2 block's mean is grey; without the reduction the output
  // would keep black and white pixels.
  Picture checker(3840, 2160);
  for (std::uint32_t y = 0; y < checker.height; ++y)
    for (std::uint32_t x = 0; x < checker.width; ++x)
      if ((x + y) % 2 == 0) checker.set(x, y, {255, 255, 255});
  const DecodedFrame frame = checker.into(1920, 1080);
  ASSERT_EQ(frame.width, 1920u);
  ASSERT_EQ(frame.height, 1080u);
  // Two white and two black pixels give 510 ÷ 4 = 127.5, rounded to 128, which is luma 126 as for
  // plain grey.
  for (const auto& [x, y] : {std::pair{0u, 0u}, {1919u, 1079u}, {960u, 540u}}) EXPECT_EQ(luma_at(frame, x, y), 126);
}

TEST(Nv12, OneColumnAndRowTooManyAreLeftOutUnscaled) {
  Picture picture(1603, 1201, {255, 0, 0});
  for (std::uint32_t y = 0; y < 1201; ++y) picture.set(1602, y, {0, 0, 255});
  for (std::uint32_t x = 0; x < 1603; ++x) picture.set(x, 1200, {0, 0, 255});
  const DecodedFrame frame = picture.into(1602, 1200);
  ASSERT_EQ(frame.width, 1602u);
  ASSERT_EQ(frame.height, 1200u);
  // Blue has luma 32 and red 63, so scaling 1603 columns into 1602 would mix red into this corner
  // and raise it.
  EXPECT_EQ(luma_at(frame, 1601, 1199), 32) << "the red edge left out";
}

TEST(Nv12, OtherSizesAreFittedAndCentredOnBlack) {
  struct Case {
    const char* name;
    std::uint32_t src_w, src_h, dst_w, dst_h;
    std::uint32_t out_w, out_h;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> black, content;
  };
  // The points sit on both sides of each border. 1964 − 1890 leaves 74 rows, 37 at each end, so
  // row 36 is black and row 37 is picture. 1000 × 1000 grows to 1080 × 1080 and leaves 840
  // columns, 420 at each side.
  const Case cases[] = {
      {"37 black rows above and below",
       3024,
       1890,
       3024,
       1964,
       3024,
       1964,
       {{0, 0}, {1500, 36}, {1500, 1927}, {0, 1963}},
       {{0, 37}, {1500, 982}, {3023, 1926}}},
      {"scaled up by 1.08 with 420 black columns each side",
       1000,
       1000,
       1920,
       1080,
       1920,
       1080,
       {{0, 540}, {419, 540}, {1500, 540}, {1919, 0}},
       {{420, 0}, {960, 540}, {1499, 1079}}},
      {"an odd size is rounded down to even first", 1000, 1000, 1921, 1081, 1920, 1080, {{419, 540}}, {{420, 540}}},
  };
  for (const Case& c : cases) {
    const DecodedFrame frame = Picture(c.src_w, c.src_h, {255, 255, 255}).into(c.dst_w, c.dst_h);
    ASSERT_EQ(frame.width, c.out_w) << c.name;
    ASSERT_EQ(frame.height, c.out_h) << c.name;
    ASSERT_EQ(frame.planes[0].data.size(), std::size_t{c.out_w} * c.out_h) << c.name;
    // Chroma has half the rows, each as many bytes long as a luma row.
    ASSERT_EQ(frame.planes[1].data.size(), std::size_t{c.out_w} * c.out_h / 2) << c.name;
    for (const auto& [x, y] : c.black) EXPECT_EQ(luma_at(frame, x, y), 16) << c.name << " at " << x << ", " << y;
    for (const auto& [x, y] : c.content) EXPECT_EQ(luma_at(frame, x, y), 235) << c.name << " at " << x << ", " << y;
  }
}

TEST(Nv12, ShortInputReadsAsBlackInsteadOfPastItsEnd) {
  const Picture white(64, 64, {255, 255, 255});
  // Half the rows, and rows that claim more bytes than a row holds.
  const DecodedFrame half = bgra_to_nv12(white.bytes.data(), white.bytes.size() / 2, 256, 64, 64, 1, 0);
  // 8192 bytes at 256 a row are 32 rows. The buffer really holds all 64, so a read past the count
  // would show white at row 40.
  EXPECT_EQ(luma_at(half, 10, 10), 235);
  EXPECT_EQ(luma_at(half, 10, 40), 16);
  // 1000 bytes end inside the fourth row, in the middle of the first row of 4 × 4 blocks.
  const DecodedFrame reduced = bgra_to_nv12(white.bytes.data(), 1000, 256, 64, 64, 4, 0);
  EXPECT_EQ(reduced.width, 16u);
  const DecodedFrame fitted = bgra_into_nv12(white.bytes.data(), 100, 256, 64, 64, 100, 50, 0);
  EXPECT_EQ(fitted.width, 100u);
  const DecodedFrame none = bgra_into_nv12(nullptr, 0, 0, 0, 0, 4, 4, 0);
  EXPECT_EQ(luma_at(none, 3, 3), 16);
}

}  // namespace
}  // namespace corvelin::record::screen
