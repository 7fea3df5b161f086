/*
 * Checks card layout and drawing by recomputing the expected geometry from u, one hundredth of the
 * frame width, and from the metrics of the fonts found. The fixture selects the test font
 * configuration before each test, `card` builds props to which a test adds the rows it needs, and
 * `kinds` shows which texts came out and in what order. Some tests also draw the layout on a
 * canvas and read its pixels.
 */
#include "media/render/section_card/section_card_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/section_card/section_card_props.h"
#include "media/text/canvas.h"
#include "media/text/card_fonts.h"
#include "media/text/testing/test_font_config.h"

namespace corvelin::section_card {
namespace {

using Kind = SectionCardTextKind;

struct Frame {
  double width, height;
};
constexpr Frame kFrames[] = {{1920, 1080}, {1080, 1920}};

// The cursor is switched off here, so a test that expects one must turn it on.
SectionCardProps card(std::string title) {
  auto props = SectionCardProps::defaults();
  props.title = std::move(title);
  props.cursor = false;
  return props;
}

double ascent_plus_descent(const text::Font& font) {
  const auto m = font.metrics();
  return double(m.ascent) + double(m.descent);
}

std::vector<Kind> kinds(const SectionCardLayout& layout) {
  std::vector<Kind> out;
  for (const auto& t : layout.texts) out.push_back(t.kind);
  return out;
}

class SectionCardLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { text::test_fonts::use_test_font_config(); }
};

TEST_F(SectionCardLayoutTest, ATitleAloneIsCentred) {
  for (const auto [w, h] : kFrames) {
    const double u = w / 100, z = 9.4 * u;
    const auto layout = SectionCardLayout::create(card("  Opening  "), w, h);
    ASSERT_EQ(kinds(layout), std::vector<Kind>{Kind::title}) << w;
    const auto& title = layout.texts[0];
    EXPECT_EQ(title.text, "OPENING");
    const auto font = text::card_fonts::title(z);
    ASSERT_TRUE(font);
    EXPECT_EQ(title.line.font.postscript_name, font->postscript_name);
    const double ascent = font->metrics().ascent;
    // At 1920 × 1080 the block is one line of 0.95 × 180.48 = 171.456 pixels, so it starts at
    // 454.272; the baseline then follows from centring the font in that band.
    EXPECT_NEAR(title.y, (h - 0.95 * z) / 2 + (0.95 * z - ascent_plus_descent(*font)) / 2 + ascent, 1e-9) << w;
    EXPECT_NEAR(title.x + title.line.width / 2, w / 2, 1e-9);
    EXPECT_TRUE(layout.rects.empty());
    EXPECT_FALSE(layout.cursor);
    EXPECT_EQ(layout.width, w);
    EXPECT_EQ(layout.height, h);
  }
}

TEST_F(SectionCardLayoutTest, HeadRowAndDots) {
  for (const auto [w, h] : kFrames) {
    const double u = w / 100;
    auto props = card("Title");
    props.number = "03";
    props.kicker = "chapter";
    props.total = 5;
    const auto layout = SectionCardLayout::create(props, w, h);
    ASSERT_EQ(kinds(layout), (std::vector<Kind>{Kind::number, Kind::kicker, Kind::title})) << w;
    EXPECT_EQ(layout.texts[0].text, "03");
    // The kicker is extended with number and total: "03" reads as 3 here, while the badge keeps
    // the text as written.
    EXPECT_EQ(layout.texts[1].text, "CHAPTER 3 OF 5");
    ASSERT_EQ(layout.rects.size(), 6u) << "the badge, then five dots";
    const auto& badge = layout.rects[0];
    EXPECT_EQ(badge.colour, props.colors.accent);
    EXPECT_NEAR(badge.height, 2.7 * u, 1e-9);
    EXPECT_NEAR(badge.width, layout.texts[0].line.width + 2 * u, 1e-9);
    EXPECT_NEAR(layout.texts[0].x, badge.x + u, 1e-9);
    // Badge and kicker are centred together, 1.4u apart.
    const double head = badge.width + 1.4 * u + layout.texts[1].line.width;
    EXPECT_NEAR(badge.x, (w - head) / 2, 1e-9);
    EXPECT_NEAR(layout.texts[1].x, badge.x + badge.width + 1.4 * u, 1e-9);
    // Index 0 is the badge, so rects[i] is the i-th dot and the first three are lit.
    for (std::size_t i = 1; i <= 5; ++i) {
      const auto& dot = layout.rects[i];
      EXPECT_NEAR(dot.width, 5 * u, 1e-9);
      EXPECT_NEAR(dot.height, 0.35 * u, 1e-9);
      EXPECT_EQ(dot.colour, i <= 3 ? props.colors.accent : (RGBA{1, 1, 1, 0.28})) << i;
    }
    // Five 5u dots and four 0.6u gaps span 27.4u, which puts the first at 36.3u.
    EXPECT_NEAR(layout.rects[1].x, (w - (25 * u + 4 * 0.6 * u)) / 2, 1e-9);
    EXPECT_NEAR(layout.rects[2].x - layout.rects[1].x, 5.6 * u, 1e-9);
  }
  // A fixed pixel value beside the relative ones: 5u = 5 × 19.2 = 96. Index 1 skips the badge.
  EXPECT_NEAR(SectionCardLayout::create(
                  [] {
                    auto p = card("T");
                    p.number = "3";
                    p.total = 5;
                    return p;
                  }(),
                  1920, 1080)
                  .rects[1]
                  .width,
              96, 1e-9)
      << "96-pixel dots at 1920";
}

TEST_F(SectionCardLayoutTest, HeadRowWithBadgeOrKickerAlone) {
  const double w = 1920, u = 19.2;
  auto badge_only = card("");
  badge_only.number = " 4 ";
  auto layout = SectionCardLayout::create(badge_only, w, 1080);
  ASSERT_EQ(kinds(layout), std::vector<Kind>{Kind::number});
  ASSERT_EQ(layout.rects.size(), 1u);
  EXPECT_EQ(layout.texts[0].text, "4");
  EXPECT_NEAR(layout.rects[0].x + layout.rects[0].width / 2, w / 2, 1e-9);
  // The row is as high as the badge, 2.7 × 19.2 = 51.84, so its top is at 514.08.
  EXPECT_NEAR(layout.rects[0].y, (1080 - 2.7 * u) / 2, 1e-9) << "one row, centred";
  EXPECT_NEAR(layout.rects[0].radius, u / 2, 1e-9);

  auto kicker_only = card("");
  // Upper-casing turns the one ß into two letters, so the text shaped must be the longer one.
  kicker_only.kicker = "straße";
  layout = SectionCardLayout::create(kicker_only, w, 1080);
  ASSERT_EQ(kinds(layout), std::vector<Kind>{Kind::kicker});
  EXPECT_TRUE(layout.rects.empty());
  EXPECT_EQ(layout.texts[0].text, "STRASSE");
  EXPECT_NEAR(layout.texts[0].x + layout.texts[0].line.width / 2, w / 2, 1e-9);
  EXPECT_EQ(layout.texts[0].line.colour, (RGBA{0.8509803921568627, 0.8627450980392157, 0.8823529411764706, 1}));
}

TEST_F(SectionCardLayoutTest, CountForm) {
  const double w = 1920, u = 19.2;
  auto props = card("");
  props.number = "3";
  // A total of 12 gives the two-part bar with a count, where a total of 5 gives separate dots.
  props.total = 12;
  const auto layout = SectionCardLayout::create(props, w, 1080);
  ASSERT_EQ(kinds(layout), (std::vector<Kind>{Kind::number, Kind::count}));
  ASSERT_EQ(layout.rects.size(), 3u);
  const auto &first = layout.rects[1], &second = layout.rects[2];
  EXPECT_NEAR(first.width, 7.5 * u, 1e-9);
  EXPECT_NEAR(second.width, 22.5 * u, 1e-9);
  EXPECT_EQ(first.colour, props.colors.accent);
  EXPECT_EQ(second.colour, (RGBA{1, 1, 1, 0.28}));
  const auto& count = layout.texts[1];
  EXPECT_EQ(count.text, "3 / 12");
  EXPECT_NEAR(second.x, first.x + first.width + 0.6 * u, 1e-9);
  EXPECT_NEAR(count.x, second.x + second.width + 0.6 * u, 1e-9);
  // Two gaps: one between the bar's parts, one before the count.
  EXPECT_NEAR(first.x, (w - (30 * u + 2 * 0.6 * u + count.line.width)) / 2, 1e-9);
  // `count.y` is a baseline, not a middle, so the check allows one text height of distance.
  EXPECT_NEAR(first.y + first.height / 2, count.y - 0.0, 1.5 * u) << "bar and count share the row";
}

TEST_F(SectionCardLayoutTest, BadgeTextFollowsTheAccent) {
  struct Case {
    RGBA accent;
    bool background;
  };
  // The weighted brightness values are 1, about 0.849, 0.208 and 0.387; those above 0.6 take the
  // background colour as text, the others white.
  for (const Case c : {Case{{1, 1, 1, 1}, true}, Case{{0.9, 0.9, 0.2, 1}, true}, Case{{0.1, 0.2, 0.6, 1}, false},
                       Case{{0.89, 0.27, 0.07, 1}, false}}) {
    auto props = card("");
    props.number = "7";
    props.colors.accent = c.accent;
    const auto layout = SectionCardLayout::create(props, 1920, 1080);
    ASSERT_EQ(layout.texts.size(), 1u);
    EXPECT_EQ(layout.texts[0].line.colour, (c.background ? props.colors.background : RGBA{1, 1, 1, 1})) << c.accent.r;
  }
}

TEST_F(SectionCardLayoutTest, CursorAfterTheLastTitleLine) {
  // The line feed forces two lines whatever the font's widths.
  auto props = card("Two\nlines");
  props.cursor = true;
  const double z = 9.4 * 19.2;
  const auto layout = SectionCardLayout::create(props, 1920, 1080);
  ASSERT_TRUE(layout.cursor);
  ASSERT_EQ(layout.texts.size(), 2u);
  const auto& last = layout.texts[1];
  const double cap = last.line.font.metrics().cap_height;
  EXPECT_GT(cap, 0);
  EXPECT_NEAR(layout.cursor->x, last.x + last.line.width + 0.07 * z, 1e-9);
  EXPECT_NEAR(layout.cursor->y, last.y - cap, 1e-9);
  EXPECT_NEAR(layout.cursor->width, 0.1 * z, 1e-9);
  EXPECT_NEAR(layout.cursor->height, cap, 1e-9);
  EXPECT_NEAR(last.y - layout.texts[0].y, 0.95 * z, 1e-9);
}

TEST_F(SectionCardLayoutTest, EmptyCardAndBlankTitleLines) {
  auto empty = card(" \n ");
  // Asking for a cursor isn't enough: without a title line there is nothing for it to follow.
  empty.cursor = true;
  const auto layout = SectionCardLayout::create(empty, 320, 180);
  EXPECT_TRUE(layout.texts.empty());
  EXPECT_TRUE(layout.rects.empty());
  EXPECT_FALSE(layout.cursor);
  auto canvas = text::Canvas::create(320, 180);
  layout.draw(canvas);
  EXPECT_TRUE(std::all_of(canvas.pixels.begin(), canvas.pixels.end(), [](float v) { return v == 0; }));

  // Blank lines disappear and leave no empty band between the two that remain.
  const auto blank = SectionCardLayout::create(card("First\n\n   \nSecond"), 1920, 1080);
  ASSERT_EQ(blank.texts.size(), 2u);
  EXPECT_EQ(blank.texts[0].text, "FIRST");
  EXPECT_EQ(blank.texts[1].text, "SECOND");
}

TEST_F(SectionCardLayoutTest, BalancedWrappingKeepsTheCount) {
  const double u = 19.2, z = 9.4 * u;
  const auto font = text::card_fonts::title(z);
  ASSERT_TRUE(font);
  // Greedy breaking fills the first line as far as 84u, 1612.8 pixels, allows and leaves the rest
  // for the second; the balanced search narrows the width to bring the two closer.
  const std::string title = "ONE ROUGH TAKE TO A FINISHED CUT";
  const auto greedy = SectionCardLayout::wrap(title, *font, 0.01 * z, 84 * u, false);
  const auto balanced = SectionCardLayout::wrap(title, *font, 0.01 * z, 84 * u, true);
  ASSERT_EQ(greedy.size(), 2u);
  ASSERT_EQ(balanced.size(), 2u) << "never a line more";
  // Each width includes the letter space after the last character; it is equal on both lines and
  // cancels out in the gaps.
  const auto width = [&](const std::string& line) { return SectionCardLayout::line(line, *font, {}, 0.01 * z).width; };
  const double greedy_gap = std::abs(width(greedy[0]) - width(greedy[1]));
  const double balanced_gap = std::abs(width(balanced[0]) - width(balanced[1]));
  EXPECT_LT(balanced_gap, greedy_gap);
  EXPECT_LE(std::max(width(balanced[0]), width(balanced[1])), 84 * u);
  EXPECT_EQ(SectionCardLayout::wrap("  one  \n\n two ", *font, 0, 84 * u, true),
            (std::vector<std::string>{"one", "two"}));
}

TEST_F(SectionCardLayoutTest, SubtitleInkIsCentredDespiteItsTracking) {
  const double w = 1920, h = 1080;
  auto props = card("");
  props.subtitle = "lower third";
  props.colors.accent = {0, 1, 0, 1};
  const auto layout = SectionCardLayout::create(props, w, h);
  ASSERT_EQ(kinds(layout), std::vector<Kind>{Kind::subtitle});
  EXPECT_EQ(layout.texts[0].text, "LOWER THIRD");
  auto canvas = text::Canvas::create(std::uint32_t(w), std::uint32_t(h));
  layout.draw(canvas);
  // Both start outside the canvas on the wrong side, so a canvas without ink leaves `right` below
  // `left` and fails the assertion after the loop.
  long left = long(w), right = -1;
  for (std::size_t i = 0; i < canvas.pixels.size() / 4; ++i) {
    // Four floats per pixel, the fourth being alpha; any coverage above zero counts as ink.
    if (canvas.pixels[i * 4 + 3] <= 0) continue;
    const long x = long(i % std::size_t(w));
    left = std::min(left, x);
    right = std::max(right, x);
  }
  ASSERT_GE(right, left);
  // The side bearings of "L" and "D" differ by a pixel or two; the tracking alone would be 0.34 × 1.7u ≈ 11 pixels.
  EXPECT_NEAR((left + right + 1) / 2.0, w / 2, 3);
}

TEST_F(SectionCardLayoutTest, AnyFrameSizeLaysOut) {
  auto props = card("A title long enough to wrap at a narrow width");
  props.number = "12";
  props.kicker = "Part";
  props.subtitle = "Subtitle";
  props.total = 999;
  // Zero, tiny, very tall, very wide and NaN sizes must all lay out without crashing or looping
  // for ever; the props fill every row so that each helper runs.
  for (const auto [w, h] : {Frame{0, 0}, Frame{1, 1}, Frame{3, 4000}, Frame{1e7, 10}, Frame{std::nan(""), 5}}) {
    const auto layout = SectionCardLayout::create(props, w, h);
    // Negated so that NaN is skipped along with zero: converting NaN to an unsigned integer is
    // undefined.
    if (!(w > 0)) continue;
    // Capping the canvas at 64 keeps the 10,000,000-wide frame cheap, while the layout keeps its
    // full size.
    auto canvas = text::Canvas::create(std::uint32_t(std::min(w, 64.0)), std::uint32_t(std::min(h, 64.0)));
    layout.draw(canvas);  // clipped to the canvas
  }
  SUCCEED();
}

TEST_F(SectionCardLayoutTest, DrawFillsRectsThenTexts) {
  auto props = card("");
  props.number = "9";
  props.colors.accent = {0, 0, 1, 1};
  const auto layout = SectionCardLayout::create(props, 400, 200);
  ASSERT_EQ(layout.rects.size(), 1u);
  auto canvas = text::Canvas::create(400, 200);
  layout.draw(canvas);
  // At width 400, u is 4: the badge's text starts 4 pixels in and its corner radius is 2, so a
  // point 2 pixels from the left at half height hits neither a glyph nor a corner.
  const auto& badge = layout.rects[0];
  // A pixel inside the badge near its left edge is the accent, upward coordinates turned into rows from the top.
  const std::size_t row = std::size_t(badge.y + badge.height / 2), column = std::size_t(badge.x + 2);
  const float* p = &canvas.pixels[(row * 400 + column) * 4];
  EXPECT_FLOAT_EQ(p[2], 1);
  EXPECT_FLOAT_EQ(p[3], 1);
}

}  // namespace
}  // namespace corvelin::section_card
