#include "app/record/stage_layout.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace corvelin::app::record {
namespace {

using namespace std::chrono_literals;

TEST(StageLayout, StageFitsTheColumnAt16By9) {
  struct Case {
    float width, height;
    std::size_t lines;
    float stage_width, stage_height;
  };
  const Case cases[] = {
      {1400, 900, 0, 1344, 756},        // the width limit is below the height limit (1354.7)
      {1400, 700, 2, 878.22f, 494.0f},  // two permission lines take 68 px of the height
      {100, 100, 0, 160, 90},           // never under the minimum
      {0, 0, 0, 160, 90},
      {10000, 10000, 0, 9944, 5593.5f},
      {std::numeric_limits<float>::quiet_NaN(), 900, 0, 160, 90},
  };
  for (const Case& c : cases) {
    const StageSize s = rec_stage_size(c.width, c.height, c.lines);
    EXPECT_NEAR(s.width, c.stage_width, 0.01f) << c.width << "x" << c.height;
    EXPECT_NEAR(s.height, c.stage_height, 0.01f) << c.width << "x" << c.height;
  }
}

TEST(StageLayout, BubbleDigitAndBandSizes) {
  const Bubble b = stage_bubble(1280, 720);
  EXPECT_NEAR(b.side, 281.6f, 0.001f);
  EXPECT_NEAR(b.right, 51.2f, 0.001f);
  EXPECT_NEAR(b.bottom, 43.2f, 0.001f);
  EXPECT_FLOAT_EQ(count_digit_size(100), 60);
  EXPECT_FLOAT_EQ(count_digit_size(800), 150);
  EXPECT_FLOAT_EQ(band_font_size(260), 12);
  EXPECT_FLOAT_EQ(band_font_size(400), 18);
  EXPECT_FLOAT_EQ(band_font_size(500), 21);
}

TEST(StageLayout, CountDownDigitFromTheClock) {
  const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
  EXPECT_EQ(count_digit(t0, t0 + 400ms), 3u);
  EXPECT_EQ(count_digit(t0, t0 + 2s), 1u);
  EXPECT_EQ(count_digit(t0, t0 + 3s), std::nullopt);
  EXPECT_EQ(count_digit(std::nullopt, t0), std::nullopt);
  EXPECT_EQ(count_digit(t0 + 10s, t0), 3u);  // a start in the future still reads 3
}

TEST(StageLayout, FormatLine) {
  const std::pair<std::uint32_t, std::uint32_t> screen{2560, 1440};
  const CameraFormat ntsc{1280, 720, 30000, 1001};
  EXPECT_EQ(format_line(true, screen, true, ntsc), "2560×1440");
  EXPECT_EQ(format_line(true, std::nullopt, true, ntsc), std::nullopt);  // a screen of unknown size: no chip
  EXPECT_EQ(format_line(false, std::nullopt, true, ntsc), "1280×720 · 30");
  EXPECT_EQ(format_line(false, std::nullopt, true, CameraFormat{640, 480, 0, 0}), "640×480 · 0");
  EXPECT_EQ(format_line(false, std::nullopt, false, ntsc), std::nullopt);
}

TEST(StageLayout, PrompterWords) {
  const std::string three = "One two\n---\nthree";
  EXPECT_EQ(prompter_words(three, std::nullopt, 2), "One two");     // no state reported yet
  EXPECT_EQ(prompter_words("a b c d", ReadingAt{10, 0}, 60), "d");  // past the end: the last word
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += "w" + std::to_string(i) + " ";
  EXPECT_EQ(prompter_words(hundred, ReadingAt{std::nullopt, 1.0}, 60), "w99");
  EXPECT_EQ(prompter_words(hundred, ReadingAt{-3, 0.5}, 2), "w50 w51");  // a negative word index: by progress
  EXPECT_EQ(prompter_words(hundred, ReadingAt{std::nullopt, std::nan("")}, 1), "w0");
  EXPECT_EQ(prompter_words("--- \n ---", std::nullopt, 60), std::nullopt);
  EXPECT_EQ(prompter_words("", std::nullopt, 60), std::nullopt);
}

TEST(StageLayout, ChapterSharesAndBars) {
  // A chapter of spaces only weighs one word, as the empty one does.
  const std::vector<double> blank = chapter_shares({"", "   ", "a b"});
  EXPECT_NEAR(blank[1], 0.25, 1e-9);

  std::string thirty;
  for (int i = 0; i < 30; ++i) thirty += "w ";
  const std::vector<double> spec = chapter_shares({"", "a b c d e f g h i j", thirty});
  EXPECT_NEAR(spec[0], 1.0 / 41, 1e-9);
  EXPECT_NEAR(spec[1], 10.0 / 41, 1e-9);
  EXPECT_NEAR(spec[2], 30.0 / 41, 1e-9);

  const std::vector<double> two{0.25, 0.75};
  EXPECT_DOUBLE_EQ(chapter_fill(two, 0, 1, 0.5), 1.0);
  EXPECT_NEAR(chapter_fill(two, 1, 1, 0.5), 1.0 / 3, 1e-9);
  EXPECT_DOUBLE_EQ(chapter_fill(two, 1, 0, 0.9), 0.0);  // after the current chapter
  EXPECT_DOUBLE_EQ(chapter_fill(two, 0, 0, 7), 1.0);    // progress outside 0..1 is held in
  EXPECT_DOUBLE_EQ(chapter_fill(two, 0, 0, std::nan("")), 0.0);
}

}  // namespace
}  // namespace corvelin::app::record
