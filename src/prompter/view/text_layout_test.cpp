/*
 * Builds layouts from a small model with known fonts and checks them twice over: as numbers (tops,
 * heights, wrap widths, word places) and as pixels, by painting into a bitmap and reading bands of
 * it back. The fixture holds the model that the tests change before each build. Expected positions
 * are mostly derived from the laid-out paragraphs themselves, so they don't depend on the font's
 * exact metrics. The last test goes through `layout_for` instead, which also updates the model and
 * writes the measure file.
 */
#include "prompter/view/text_layout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "ui/paint/bitmap.h"
#include "ui/paint/painter.h"
#include "ui/testing/test_fonts.h"
#include "ui/text/text_system.h"

namespace corvelin::prompter {
namespace {

// Full width and no margin put the text at x 0, so the pixel tests can use a row's own x positions
// as bitmap columns. Base size 20 makes the 0.4 row gap 8 points.
class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so no test measures with whatever
    // fallback font the machine has.
    ASSERT_TRUE(ui::testing::register_test_fonts());
    model_.look.fontSize = 20;
    model_.look.fontMultiplier = 1;
    model_.look.margin = 0;
    model_.look.textWidth = TextWidth::full;
    model_.colours = PrompterColours{"000000", "FFFFFF", "00FF00", "DejaVu Sans", {}};
    model_.generation = 1;
  }

  TextLayout build(float width, float height) {
    return build_text_layout(model_, width, height, ui::TextSystem::shared());
  }

  PrompterModel model_;
};

TEST_F(TextLayoutTest, ChaptersStackBelowTheCueWithAGapBetween) {
  model_.chapters = {"First line", "Second line"};
  model_.look.cuePosition = 0.35;
  const TextLayout layout = build(800, 600);
  ASSERT_EQ(layout.paras.size(), 2u);
  // The top is the cue's share of the height: 0.35 × 600 = 210.
  EXPECT_FLOAT_EQ(layout.top, 210);
  const Para& first = layout.paras[0];
  const Para& second = layout.paras[1];
  EXPECT_GT(first.text_height, 0);
  EXPECT_FLOAT_EQ(first.line_height, first.text_height + 0.4f * 20);
  ASSERT_EQ(layout.chapter_tops.size(), 2u);
  EXPECT_DOUBLE_EQ(layout.chapter_tops[0], 210);
  EXPECT_DOUBLE_EQ(layout.chapter_tops[1], 210 + first.height + 32);
  EXPECT_FLOAT_EQ(second.y, first.height + 32);
  // 390 below the cue plus 210 above it make up the viewport's 600, so the content exceeds the
  // viewport by exactly the text's height without the 8 point gap under the last row.
  EXPECT_NEAR(layout.content_height, 600 * 0.65 + 210 + second.y + second.height - 0.4 * 20, 1e-3);
  EXPECT_EQ(layout.scroll_layout().viewport_height, 600);
  // Words carry the joined text's byte ranges: the second chapter starts after the "\n" between them.
  ASSERT_EQ(layout.word_map.size(), 4u);
  // "First line" is 10 bytes and the line feed one more, so "Second" starts at byte 11.
  EXPECT_EQ(layout.word_map.entries()[2].start, 11u);
  EXPECT_EQ(layout.words[2].para, 1u);
}

TEST_F(TextLayoutTest, EmptyLinesTakeARowAndLongLinesWrap) {
  model_.look.textWidth = TextWidth::narrow;
  // The second insert counts the first space: 20 letters, a space at 20, 20 letters, a space at
  // 41, then the last 20.
  model_.chapters = {"a\n\nb\n" + std::string(60, 'w').insert(20, " ").insert(41, " ")};
  // Each 20-letter word is about 330 points wide at 20 points: one a row at 600.
  const TextLayout layout = build(1200, 400);
  ASSERT_EQ(layout.paras.size(), 4u);
  const Para& empty = layout.paras[1];
  EXPECT_TRUE(empty.rows.empty());
  EXPECT_FLOAT_EQ(empty.height, empty.line_height);
  EXPECT_FLOAT_EQ(layout.paras[2].y, empty.y + empty.line_height);

  const Para& wrapped = layout.paras[3];
  EXPECT_FLOAT_EQ(layout.wrap_width, 600);
  ASSERT_EQ(wrapped.rows.size(), 3u);
  EXPECT_FLOAT_EQ(wrapped.height, 3 * wrapped.line_height);
  // The three words of the wrapped paragraph sit one row apart.
  const auto& tops = layout.word_tops;
  // "a", "b" and the three long words; the empty line has no word, so index 2 is the first wrapped
  // one. Word tops are measured from `layout.top`, as paragraph tops are.
  ASSERT_EQ(tops.size(), 5u);
  EXPECT_DOUBLE_EQ(tops[2], wrapped.y);
  EXPECT_DOUBLE_EQ(tops[3], wrapped.y + wrapped.line_height);
  EXPECT_DOUBLE_EQ(tops[4], wrapped.y + 2 * wrapped.line_height);
}

TEST_F(TextLayoutTest, WidthsAndMargins) {
  struct Case {
    TextWidth width;
    float area;
    double margin;
    float wrap;
    float text_x;
  };
  // The fractions are 0.5, 0.65, 0.8 and 1. The margin moves `text_x` by its share of the width
  // but leaves the wrap width alone: full width with a 0.1 margin still wraps at 1000, starting at
  // 100.
  const Case cases[] = {
      {TextWidth::narrow, 1000, 0, 500, 0},   {TextWidth::medium, 1000, 0, 650, 0},
      {TextWidth::wide, 1000, 0.05, 800, 50}, {TextWidth::full, 1000, 0.1, 1000, 100},
      {TextWidth::full, 0.5, 0, 1, 0},  // never narrower than a point
  };
  model_.chapters = {"x"};
  for (const Case& c : cases) {
    model_.look.textWidth = c.width;
    model_.look.margin = c.margin;
    const TextLayout layout = build(c.area, 300);
    EXPECT_FLOAT_EQ(layout.wrap_width, c.wrap) << c.area;
    EXPECT_FLOAT_EQ(layout.text_x, c.text_x) << c.area;
  }
}

TEST_F(TextLayoutTest, NoScriptFillsTheArea) {
  const TextLayout layout = build(500, 300);
  EXPECT_TRUE(layout.paras.empty());
  // With no text the content is just as high as the viewport, which leaves nothing to scroll.
  EXPECT_EQ(layout.content_height, 300);
  EXPECT_TRUE(layout.chapter_tops.empty());
}

std::uint32_t alpha(std::uint32_t pixel) { return pixel >> 24; }

// The largest alpha and the sums of red and green over a band of rows and columns.
struct Band {
  std::uint32_t max_alpha = 0;
  std::uint64_t red = 0;
  std::uint64_t green = 0;
};
// The ranges are half open and clipped to the bitmap. A band that is empty after clipping reports
// zeros, so a check for zero alpha means something only if the band covers real pixels.
Band pixel_band(const ui::Bitmap& b, int x0, int x1, int y0, int y1) {
  Band out;
  for (int y = std::max(y0, 0); y < std::min(y1, b.height); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, b.width); ++x) {
      const std::uint32_t p = b.at(x, y);
      out.max_alpha = std::max(out.max_alpha, alpha(p));
      out.red += (p >> 16) & 0xFF;
      out.green += (p >> 8) & 0xFF;
    }
  }
  return out;
}

// Paints at scroll offset 0 into a bitmap of the layout's size, so a paragraph's row in the bitmap
// is `layout.top + y`. Pixels that nothing was drawn on count as alpha 0 in the checks.
ui::Bitmap paint(const TextLayout& layout, std::optional<std::int64_t> spoken, const std::optional<Fade>& fade = {}) {
  ui::Bitmap bitmap(static_cast<int>(layout.width), static_cast<int>(layout.height));
  ui::Painter painter(bitmap.target(), 1);
  paint_text(layout, ui::Bounds{{0, 0}, {layout.width, layout.height}}, fade, spoken, 0, painter);
  return bitmap;
}

TEST_F(TextLayoutTest, SpokenWordDimsWhatWasReadAndTakesTheAccent) {
  model_.chapters = {"one two\nthree four\nfive six"};
  const TextLayout layout = build(400, 300);
  // Words are counted from 0 across all lines: one, two, three, four, then "five" as 4.
  const ui::Bitmap bitmap = paint(layout, 4);  // "five"
  auto rows = [&](std::size_t k) {
    const Para& p = layout.paras[k];
    const int top = static_cast<int>(layout.top + p.y);
    return std::pair{top, top + static_cast<int>(p.height)};
  };
  for (std::size_t k : {0u, 1u}) {
    const auto [y0, y1] = rows(k);
    const Band read = pixel_band(bitmap, 0, 400, y0, y1);
    EXPECT_GT(read.max_alpha, 60u) << k;
    // 0.45 × 255 is about 115; the limit of 118 leaves a little room for rounding.
    EXPECT_LE(read.max_alpha, 118u) << "paragraph " << k << " is dimmed to 0.45";
  }
  const auto [y0, y1] = rows(2);
  // Byte 5 of "five six" is the "s". The bands below stop 2 pixels short of the split and start 1
  // past it, to keep smoothed glyph edges of one word out of the other's band.
  const float split = layout.paras[2].rows[0].x_for_index(5);  // "six" starts here
  const Band word = pixel_band(bitmap, 0, static_cast<int>(split) - 2, y0, y1);
  EXPECT_EQ(word.red, 0u) << "the spoken word is drawn in the green accent";
  EXPECT_GT(word.green, 0u);
  const Band after = pixel_band(bitmap, static_cast<int>(split) + 1, 400, y0, y1);
  EXPECT_EQ(after.max_alpha, 255u);
  EXPECT_GT(after.red, 0u);

  // Without a spoken word (or one past the end) nothing is dimmed.
  for (std::optional<std::int64_t> none : {std::optional<std::int64_t>{}, std::optional<std::int64_t>{99}}) {
    const ui::Bitmap plain = paint(layout, none);
    const auto [p0, p1] = rows(0);
    EXPECT_EQ(pixel_band(plain, 0, 400, p0, p1).max_alpha, 255u);
  }
}

TEST_F(TextLayoutTest, SideBySideFadeDrawsNothingOutsideTheColumn) {
  // Two words of 100 wide letters, far longer than a row, so there is ink across the full width
  // and an empty band can only come from the fade.
  model_.chapters = {std::string(200, 'm').insert(100, " ")};
  const TextLayout layout = build(600, 300);
  Fade fade;
  fade.settings.mode = OverlayMode::capture;
  fade.settings.layout = OverlayLayout::sideBySide;
  fade.settings.blendWidth = 100;
  fade.column = Rect{0, 0, 300, 300};
  const ui::Bitmap bitmap = paint(layout, std::nullopt, fade);
  EXPECT_EQ(pixel_band(bitmap, 301, 600, 0, 300).max_alpha, 0u);
  // The 100 point blend ends at the column's right edge, 300, so text left of about 200 keeps full
  // alpha; 190 stays clear of the ramp.
  EXPECT_EQ(pixel_band(bitmap, 0, 190, 0, 300).max_alpha, 255u);
  const Band fading = pixel_band(bitmap, 260, 300, 0, 300);
  EXPECT_GT(fading.max_alpha, 0u);
  EXPECT_LT(fading.max_alpha, 255u);
}

TEST_F(TextLayoutTest, SizesThatAreNoNumbersDrawNothingAndHugeOnesEnd) {
  // The 20000 letters without a space force breaks inside a word, the costly case for wrapping at
  // extreme sizes.
  model_.chapters = {"# Heading\nsome words here\n" + std::string(20000, 'x')};
  for (double size :
       {std::numeric_limits<double>::quiet_NaN(), 0.0, -12.0, 1e12, std::numeric_limits<double>::infinity()}) {
    model_.look.fontSize = size;
    const auto start = std::chrono::steady_clock::now();
    const TextLayout layout = build(640, 360);
    const ui::Bitmap bitmap = paint(layout, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << size;
    // `!(size > 0)` also catches NaN, which `size <= 0` would let through. 1e12 is finite and
    // positive, so for it only the time limit is checked.
    if (!(size > 0) || !std::isfinite(size)) {
      EXPECT_EQ(pixel_band(bitmap, 0, 640, 0, 360).max_alpha, 0u) << size;
    }
  }
}

// Gives nullopt when the file can't be opened, which lets the tests tell a missing file from an
// empty one.
std::optional<std::string> read_file_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(TextLayoutTest, MeasureFileIsWrittenOncePerGeneration) {
  const auto folder = std::filesystem::temp_directory_path() / "prompter_measure_test";
  // Clears what an interrupted earlier run may have left, since a stale file would look like a
  // fresh write.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const auto path = folder / "measure.json";
  std::optional<std::uint64_t> measured;

  // A copy, because `layout_for` changes the model it gets. It shares generation 1 with `model_`,
  // so the write further down also proves that an empty script doesn't mark the generation as
  // measured.
  PrompterModel empty = model_;
  layout_for(empty, 1000, 600, ui::TextSystem::shared(), path, measured);
  EXPECT_FALSE(read_file_text(path)) << "an empty script writes nothing";

  model_.chapters = {"Hello there"};
  model_.look.fontSize = 32;
  model_.look.fontMultiplier = 1.5;
  const auto layout = layout_for(model_, 1000, 600, ui::TextSystem::shared(), path, measured);
  EXPECT_TRUE(model_.layout_known);
  EXPECT_EQ(model_.word_map.size(), 2u);
  const auto text = read_file_text(path);
  ASSERT_TRUE(text);
  // `rfind` with position 0 is a prefix test. The text stops before the content height, which
  // depends on font metrics; the font size is 32 × 1.5 = 48.
  EXPECT_EQ(text->rfind("{\"width\":1000,\"height\":600,\"fontSize\":48,\"textX\":0,\"wrapWidth\":1000,"
                        "\"contentHeight\":",
                        0),
            0u)
      << *text;
  EXPECT_NE(text->find(fmt::format("\"chapterTops\":[{:.3f}],\"paragraphs\":[[0.000,", layout->top)), std::string::npos)
      << *text;
  EXPECT_NE(text->find("],\"wordTops\":[0.000,0.000]}\n"), std::string::npos) << *text;
  EXPECT_EQ(text->find(' ', text->find("wordTops")), std::string::npos);

  std::filesystem::remove(path);
  // The new height needs a new layout, but measuring goes by generation alone, so the removed file
  // stays away.
  layout_for(model_, 1000, 400, ui::TextSystem::shared(), path, measured);
  EXPECT_FALSE(read_file_text(path)) << "the same generation is measured once";
  ++model_.generation;
  layout_for(model_, 1000, 400, ui::TextSystem::shared(), path, measured);
  EXPECT_TRUE(read_file_text(path));

  // A folder that does not exist is no failure of the layout.
  std::optional<std::uint64_t> other;
  ++model_.generation;
  layout_for(model_, 1000, 400, ui::TextSystem::shared(), folder / "missing" / "m.json", other);
  // The generation counts as measured even when the write failed, so the write isn't tried again
  // on every layout.
  EXPECT_EQ(other, model_.generation);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace corvelin::prompter
