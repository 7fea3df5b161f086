#include "media/analysis/matte/matte_smoother.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace corvelin {
namespace {

using Bytes = std::vector<std::uint8_t>;

MotionPicture picture(std::uint32_t width, std::uint32_t height, std::uint8_t luma = 100) {
  const std::size_t n = std::size_t{width} * height;
  return MotionPicture{Bytes(n, luma), Bytes(n, 128), Bytes(n, 128), width, height};
}

// Runs a whole stream through a smoother, checking the lag on the way: frame e comes out when frame e + 4 is
// pushed, the rest at the end.
std::vector<Matte> smooth(std::uint32_t width, std::uint32_t height, const std::vector<Matte>& mattes,
                          const std::vector<MotionPicture>& pictures) {
  MatteSmoother smoother(width, height);
  std::vector<Matte> out;
  for (std::size_t i = 0; i < mattes.size(); ++i) {
    std::vector<Matte> ready = smoother.push(mattes[i], pictures[i]);
    EXPECT_EQ(ready.size(), i >= 4 ? 1u : 0u) << "push " << i;
    for (Matte& m : ready) out.push_back(std::move(m));
  }
  std::vector<Matte> rest = smoother.finish();
  EXPECT_EQ(rest.size(), std::min<std::size_t>(mattes.size(), 4));
  for (Matte& m : rest) out.push_back(std::move(m));
  return out;
}

std::vector<MotionPicture> still(std::size_t frames, std::uint32_t width = 2, std::uint32_t height = 1) {
  return std::vector<MotionPicture>(frames, picture(width, height));
}

TEST(MatteSmoother, ShortStreamsComeOutAtTheEnd) {
  EXPECT_TRUE(MatteSmoother(2, 2).finish().empty());

  const Matte only = {7, 0, 255, 128};
  EXPECT_EQ(smooth(2, 2, {only}, still(1)), std::vector<Matte>{only});

  // Frame 0's window holds its raw matte, the median of three of frame 1 and the raw matte of frame 2: per pixel
  // the middle of {0, 50, 100}, {100, 100, 0} and {255, 20, 20}. Still pixels keep that level.
  const std::vector<Matte> three = {{0, 100, 255}, {50, 200, 10}, {100, 0, 20}};
  const Matte median = {50, 100, 20};
  EXPECT_EQ(smooth(3, 1, three, still(3)), std::vector<Matte>(3, median));

  // Two frames: the window of two takes the upper of its middle values.
  EXPECT_EQ(smooth(2, 1, {{10, 200}, {90, 20}}, still(2)), std::vector<Matte>(2, (Matte{90, 200})));
}

// Motion at one picture pixel holds back the median of three over 3 × 3 and the window's median over 5 × 5.
// The scene changes at pixel 0 into frame 5, and pictures and mattes have the same size. A flip of the matte
// to 200 is kept where it is held back and voted out elsewhere: a flip in frame 5 alone by the median of three,
// one in frames 4 to 6 (which the medians of three keep) by the window of seven.
TEST(MatteSmoother, MotionIsGrownBeforeItHoldsTheMedianBack) {
  struct Case {
    int first_flipped, last_flipped;
    Matte kept;
  };
  for (const Case& c : {Case{5, 5, {200, 200, 0, 0, 0, 0, 0}}, Case{4, 6, {200, 200, 200, 0, 0, 0, 0}}}) {
    SCOPED_TRACE(c.first_flipped);
    std::vector<Matte> mattes(12, Matte(7, 0));
    std::vector<Matte> expected(12, Matte(7, 0));
    for (int i = c.first_flipped; i <= c.last_flipped; ++i) {
      mattes[i] = Matte(7, 200);
      expected[i] = c.kept;
    }
    std::vector<MotionPicture> pictures = still(12, 7, 1);
    for (int i = 5; i < 12; ++i) pictures[i].luma[0] = 150;
    EXPECT_EQ(smooth(7, 1, mattes, pictures), expected);
  }
}

TEST(MatteSmoother, StillPixelsFollowAStepAtAFloorRateAndLargeStepsAtOnce) {
  struct Case {
    std::uint8_t step;
    Bytes from_frame_10;  // outputs of frames 10 … 13
  };
  // A step of 32 is taken at (32 / 64)² = 0.25, then at the floor rate of 0.2: 8, 12.8, 16.64, 19.712.
  for (const Case& c : {Case{32, {8, 13, 17, 20}}, Case{64, {64, 64, 64, 64}}, Case{100, {100, 100, 100, 100}}}) {
    SCOPED_TRACE(int{c.step});
    std::vector<Matte> mattes;
    for (int i = 0; i < 20; ++i) mattes.push_back(Matte{i < 10 ? std::uint8_t{0} : c.step});
    const std::vector<Matte> out = smooth(1, 1, mattes, still(20, 1, 1));
    ASSERT_EQ(out.size(), 20u);
    for (int e = 0; e < 10; ++e) EXPECT_EQ(out[e], Matte{0}) << e;
    for (int e = 10; e < 14; ++e) EXPECT_EQ(out[e], Matte{c.from_frame_10[e - 10]}) << e;
  }
}

TEST(MatteSmoother, ASpikeInAStillSceneNeverShows) {
  const Matte steady = {0, 40, 255, 90, 200, 17};
  std::vector<Matte> mattes(12, steady);
  mattes[5][4] = 0;
  mattes[8][0] = 255;
  EXPECT_EQ(smooth(3, 2, mattes, still(12)), std::vector<Matte>(12, steady));
}

// Pictures that alternate black and white make every change 255, so every weight is 255.
TEST(MatteSmoother, WhereEverythingMovesTheRawMatteComesOut) {
  std::vector<Matte> mattes;
  std::vector<MotionPicture> pictures;
  for (int i = 0; i < 11; ++i) {
    Matte m(16);
    for (std::size_t p = 0; p < m.size(); ++p) m[p] = static_cast<std::uint8_t>((i * 37 + p * 91) % 256);
    mattes.push_back(m);
    pictures.push_back(picture(2, 2, i % 2 == 0 ? 0 : 255));
  }
  EXPECT_EQ(smooth(4, 4, mattes, pictures), mattes);
}

// Frame 5 of a still scene flips the matte; whether it survives says whether the scene was seen to move.
TEST(MatteSmoother, PicturesThatCannotBeComparedCountAsMoved) {
  const Matte background = {0, 0, 0, 0};
  const Matte flipped = {200, 200, 200, 200};
  std::vector<Matte> mattes(10, background);
  mattes[5] = flipped;

  const auto fifth = [&](std::vector<MotionPicture> pictures) { return smooth(2, 2, mattes, pictures)[5]; };
  EXPECT_EQ(fifth(still(10)), background);

  struct Case {
    const char* name;
    MotionPicture odd;
  };
  MotionPicture short_chroma = picture(2, 1);
  short_chroma.cr.pop_back();
  for (const Case& c : {Case{"smaller", picture(1, 1)}, Case{"larger", picture(4, 3)}, Case{"empty", picture(0, 0)},
                        Case{"planes of another length", short_chroma}}) {
    SCOPED_TRACE(c.name);
    std::vector<MotionPicture> pictures = still(10);
    pictures[5] = c.odd;
    EXPECT_EQ(fifth(pictures), flipped);
  }

  // Pictures with nothing in them never move, whatever they are.
  EXPECT_EQ(fifth(std::vector<MotionPicture>(10, picture(0, 0))), background);
}

// Everything moves, so each frame comes out as its raw matte, which names the frame.
TEST(MatteSmoother, ALongStreamKeepsItsOrderAndHoldsAtMostSevenFrames) {
  MatteSmoother smoother(2, 1);
  std::vector<Matte> out;
  for (int i = 0; i < 300; ++i) {
    const Matte raw = {static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i / 256)};
    std::vector<Matte> ready = smoother.push(raw, picture(2, 1, i % 2 == 0 ? 0 : 255));
    ASSERT_EQ(ready.size(), i >= 4 ? 1u : 0u);
    for (Matte& m : ready) out.push_back(std::move(m));
    EXPECT_LE(smoother.held_medians(), 7u);
    EXPECT_LE(smoother.held_changes(), 7u);
  }
  const std::vector<Matte> rest = smoother.finish();
  EXPECT_EQ(rest.size(), 4u);
  out.insert(out.end(), rest.begin(), rest.end());
  ASSERT_EQ(out.size(), 300u);
  for (int i = 0; i < 300; ++i)
    EXPECT_EQ(out[i], (Matte{static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i / 256)})) << i;
}

}  // namespace
}  // namespace corvelin
