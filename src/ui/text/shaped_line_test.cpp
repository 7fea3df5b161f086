/*
 * Checks lines shaped by the text system: carets against byte offsets, fonts per run, and
 * malformed or empty input. The fixture's line() shapes at 12.5 pixels, and widths are compared
 * with those of other lines shaped the same way, so no font measurements are written down here.
 */
#include "ui/text/shaped_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/testing/test_fonts.h"
#include "ui/text/text_system.h"

namespace corvelin::ui {
namespace {

struct ShapedLineTest : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(testing::register_test_fonts()); }

  FontId font(const std::string& family) {
    FontRequest request;
    request.family = family;
    return *system.font_id(request);
  }
  ShapedLine line(const std::string& text, std::vector<FontRun> runs) { return system.layout_line(text, 12.5f, runs); }
  ShapedLine line(const std::string& text) { return line(text, {{text.size(), sans}}); }

  // Must stay above the two font ids: their initialisers call font(), which reads it.
  TextSystem& system = TextSystem::shared();
  FontId sans = font("DejaVu Sans");
  FontId mono = font("DejaVu Sans Mono");
};

TEST_F(ShapedLineTest, IndexAndXRoundTripOverCombiningMarksAndEmoji) {
  // a | e + combining acute | thumbs up + skin tone | b
  const std::string text =
      "ae\xCC\x81\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"
      "b";
  const ShapedLine shaped = line(text);
  // In bytes: a is 0, e with its accent 1 to 3, the thumb 4 to 7 and its skin tone 8 to 11, b is
  // 12, and 13 is the end.
  const std::vector<std::size_t> boundaries{0, 1, 4, 12, 13};

  float last = -1;
  for (const std::size_t i : boundaries) {
    const float x = shaped.x_for_index(i);
    EXPECT_GT(x, last) << i;
    EXPECT_EQ(shaped.index_for_x(x), i);
    last = x;
  }
  EXPECT_FLOAT_EQ(shaped.x_for_index(13), shaped.width());
  // Inside a cluster the caret goes to its end; past the line, to the line's ends.
  EXPECT_EQ(shaped.x_for_index(2), shaped.x_for_index(4));
  EXPECT_EQ(shaped.x_for_index(9), shaped.x_for_index(12));
  EXPECT_EQ(shaped.index_for_x(-50), 0u);
  EXPECT_EQ(shaped.index_for_x(1e6f), text.size());
  EXPECT_EQ(shaped.x_for_index(99), shaped.width());
  // The longest start that fits.
  EXPECT_EQ(shaped.end_within(shaped.x_for_index(4) + 0.5f), 4u);
  // Just short of the emoji's end the whole cluster is left out, back to 4.
  EXPECT_EQ(shaped.end_within(shaped.x_for_index(12) - 0.5f), 4u);
  EXPECT_EQ(shaped.end_within(-1), 0u);
}

TEST_F(ShapedLineTest, RunsKeepTheirFontsAndNeighboursInOneFontMerge) {
  const ShapedLine mixed = line("abcd", {{2, sans}, {2, mono}});
  ASSERT_EQ(mixed.runs().size(), 2u);
  EXPECT_EQ(mixed.runs()[0].font, sans);
  EXPECT_EQ(mixed.runs()[1].font, mono);
  // Glyph positions count from the line's origin, not the run's.
  EXPECT_NEAR(mixed.runs()[1].glyphs.front().position.x, line("ab").width(), 0.01);
  EXPECT_NEAR(mixed.x_for_index(2), line("ab").width(), 0.01);

  const ShapedLine merged = line("abcd", {{2, sans}, {2, sans}});
  ASSERT_EQ(merged.runs().size(), 1u);
  EXPECT_EQ(merged.runs()[0].glyphs.size(), 4u);
  EXPECT_FLOAT_EQ(merged.width(), line("abcd").width());
}

TEST_F(ShapedLineTest, BadInputShapesSafely) {
  // The run covers the 3 bytes given; the bad byte becomes 3 bytes, so the line has 1 + 3 + 1 = 5.
  const ShapedLine replaced = line(
      "a\xFF"
      "b",
      {{3, sans}});
  EXPECT_EQ(replaced.text(),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(replaced.length(), 5u);

  const ShapedLine empty = line("");
  EXPECT_EQ(empty.width(), 0);
  EXPECT_NEAR(empty.ascent() + empty.descent(), line("Hg").ascent() + line("Hg").descent(), 0.01);
  EXPECT_GT(empty.ascent(), 0);

  // Runs past the text, runs naming no font, no runs, sizes that are no size.
  EXPECT_FLOAT_EQ(line("abc", {{99, sans}}).width(), line("abc").width());
  // The unknown font's run is skipped without moving the start, so the next run covers all three
  // letters.
  EXPECT_FLOAT_EQ(line("abc", {{1, FontId{999'999}}, {2, sans}}).width(), line("abc").width());
  EXPECT_GT(system.layout_line("abc", 12.5f, {}).width(), 0);
  // Each of these becomes size 0, which scales every position and width to 0.
  for (const float size : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
    const std::vector<FontRun> runs{{3, sans}};
    EXPECT_EQ(system.layout_line("abc", size, runs).width(), 0);
  }
}

}  // namespace
}  // namespace corvelin::ui
