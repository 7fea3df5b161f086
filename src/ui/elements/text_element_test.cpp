/*
 * Checks how text breaks into lines, is cut, sizes its box and paints. Breaking and cutting are
 * checked straight on `text_lines` and `ellipsized`, box sizes through a layout tree without
 * painting, and colours, weight and alignment on rendered bitmaps. Expected widths are measured
 * with the fixture's own font and cache, so the cases follow the font instead of fixed pixel
 * numbers.
 */
#include "ui/elements/text_element.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/testing/checkout.h"
#include "ui/element_tree/element_state.h"
#include "ui/layout/layout_tree.h"
#include "ui/testing/golden.h"
#include "ui/testing/test_fonts.h"
#include "ui/text/text_system.h"
#include "ui/window/render_image.h"

namespace corvelin::ui {
namespace {

const std::string kGoldens = checkout::testdata().string() + "/ui/golden";

struct TextElementTest : ::testing::Test {
  void SetUp() override {
    // The fonts must be registered before `TextFont::of` is dereferenced below, as it gives
    // nothing when the system has no font. A failed assertion here ends SetUp, and gtest then
    // skips the test's body.
    ASSERT_TRUE(testing::register_test_fonts());
    TextStyle style;
    style.family = "DejaVu Sans";
    style.size = 12.5f;
    font = *TextFont::of(style, TextSystem::shared());
  }

  // Shapes the text as a single line without wrapping, which gives the natural width the cases
  // derive their room from.
  float width(const std::string& text) { return cache.line(text, font.size, runs(text)).width(); }
  // One run over the whole text, its length in bytes.
  std::vector<FontRun> runs(const std::string& text) { return {{text.size(), font.font}}; }
  std::vector<std::string> lines(const std::string& text, std::optional<float> room, bool words_only = false) {
    std::vector<std::string> out;
    for (const ShapedLine& line : *text_lines(cache, text, font, room, words_only)) {
      // A wrapped line can still hold the space or line break it ended on. Trimming them lets the
      // cases list only what is seen: "one two " counts as "one two".
      std::string shown(line.text());
      while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\n')) shown.pop_back();
      out.push_back(shown);
    }
    return out;
  }

  LineCache cache{TextSystem::shared()};
  TextFont font;
};

// With no width only the text's own breaks count, and the empty line between two of them is kept.
// At width 0 with `words_only` a word stays whole however little room there is, while without it
// "abcdefghij" splits after the five letters that fit. Empty text still gives one empty line.
TEST_F(TextElementTest, LinesWrapBetweenWordsThenInsideThem) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string text;
    std::optional<float> width;
    bool words_only;
    Lines expected;
  };
  // Keeps rounding from pushing out a word measured to fit exactly, yet is too little to let
  // another letter in.
  const float slack = 0.1f;
  const std::vector<Case> cases{
      {"one two three", std::nullopt, false, {"one two three"}},
      {"one two three", width("one two three"), false, {"one two three"}},
      {"one two three", width("one two") + slack, false, {"one two", "three"}},
      {"one two three", width("three") + slack, false, {"one", "two", "three"}},
      {"one two three", 0, true, {"one", "two", "three"}},
      {"abcdefghij", width("abcde") + slack, false, {"abcde", "fghij"}},
      {"abcdefghij", width("abcde") + slack, true, {"abcdefghij"}},
      {"one\ntwo", std::nullopt, false, {"one", "two"}},
      {"one\n\ntwo", 500, false, {"one", "", "two"}},
      {"", 100, false, {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(lines(c.text, c.width, c.words_only), c.expected) << c.text;
}

TEST_F(TextElementTest, LinesThatDoNotFitEndInAnEllipsis) {
  const std::string text = "Export settings";
  // The mark is "…" in UTF-8. Its width is part of the room each cut needs: "Export s…" fits only
  // where "Export s" and the mark fit together.
  const float mark = width("\xE2\x80\xA6");
  struct Case {
    float width;
    std::string shown;
  };
  const std::vector<Case> cases{
      {width(text) + 5, text},
      {width(text), text},
      {width("Export s") + mark + 0.1f, "Export s\xE2\x80\xA6"},
      {width("Export ") + mark + 0.1f, "Export\xE2\x80\xA6"},  // no space before the mark
      {width("E") + mark - 0.1f, "\xE2\x80\xA6"},
      {0, "\xE2\x80\xA6"},
      {-5, "\xE2\x80\xA6"},
  };
  const ShapedLine whole = cache.line(text, font.size, runs(text));
  for (const Case& c : cases) {
    const ShapedLine shown = ellipsized(cache, whole, font, c.width);
    EXPECT_EQ(shown.text(), c.shown) << c.width;
    // In the narrowest cases the mark stands alone even where it is wider than the room (0 and
    // -5), so the width is checked only where the mark itself fits.
    if (c.width > mark) {
      EXPECT_LE(shown.width(), c.width + 0.01f) << c.width;
    }
  }
}

TEST_F(TextElementTest, TextSizesItsBoxByItsLines) {
  const float line = font.line_height;
  // Comes to 12.5 × 2384 / 2048, about 14.55; a box of two lines is then about 29.1 high.
  EXPECT_NEAR(line, 12.5f * (1901 + 483) / 2048.0f, 0.001);
  struct Case {
    std::function<Text()> text;
    float box_width;
    Size<float> expected;
  };
  // Wrapped text takes the width of its longest line, not of the room it was given. Truncated text
  // still asks for its full width on one line, even in a box of 20; the cut belongs to painting.
  // An empty text keeps one line's height.
  const std::vector<Case> cases{
      {[] { return text("one two three"); }, 400, {width("one two three"), line}},
      {[] { return text("one two three"); }, width("one two") + 1, {width("one two"), 2 * line}},
      {[] { return text("one two three").truncate(); }, 20, {width("one two three"), line}},
      {[] { return text("one two three").line_height(30); }, 400, {width("one two three"), 30}},
      {[] { return text(""); }, 400, {0, line}},
  };
  for (const Case& c : cases) {
    // A fresh tree for each case keeps the numbering the same: the root is node 0 and the text
    // node 1, which is read below.
    LayoutTree tree;
    ElementStates states;
    TextStyle style;
    style.family = "DejaVu Sans";
    style.size = 12.5f;
    ElementContext cx(tree, states, style);
    // Without `items_start` the column would stretch the text to the box's width, and the text's
    // own width would not show.
    AnyElement root(div().flex_col().items_start().w(c.box_width).child(c.text()));
    tree.compute(root.request_layout(cx, kNoNode), {1000, 1000});
    const Bounds bounds = tree.bounds(1);
    EXPECT_NEAR(bounds.size.width, c.expected.width, 0.01) << c.box_width;
    EXPECT_NEAR(bounds.size.height, c.expected.height, 0.01) << c.box_width;
  }
}

// Runs: a bolder stretch is shaped in the bold face (so the text is wider and wraps by it), a coloured
// one paints only its own characters, and a background sits behind its characters on each line.
TEST_F(TextElementTest, RunsSetStretchesApartInWeightColourAndBackground) {
  const std::string words = "plain BOLD red";
  // Byte offsets with the end excluded: "BOLD" takes bytes 6 to 9 and "red" bytes 11 to 13.
  const TextRange bold{6, 10};
  const TextRange red{11, 14};
  const auto view = [&](std::vector<TextRun> runs) {
    // The runs are captured by value because the builder is used after `view` has returned;
    // `words` lives as long as the test, so a reference is enough.
    return [&words, runs] {
      Text inner = text(words).runs(runs);
      return AnyElement(div()
                            .size_full()
                            .bg(rgb(0x000000))
                            .padding(4)
                            .font_family("DejaVu Sans")
                            .text_colour(rgb(0xFFFFFF))
                            .text_size(20)
                            .line_height(px(24))
                            .child(div().child(std::move(inner))));
    };
  };
  const std::vector<TextRun> styled{
      {.range = bold, .weight = 700.0f},
      {.range = red, .colour = rgb(0xFF0000), .background = rgb(0x0000FF)},
  };
  const Bitmap plain = render_to_image(view({}), {300, 40}, 1);
  const Bitmap picture = render_to_image(view(styled), {300, 40}, 1);

  // The red word sits on its blue box, in red; the rest stays white on black.
  const auto channels = [](std::uint32_t pixel) {
    // Pixels are 0xAARRGGBB words, so 0xFFFF0000 gives {255, 0, 0}.
    return std::array<int, 3>{int((pixel >> 16) & 0xFF), int((pixel >> 8) & 0xFF), int(pixel & 0xFF)};
  };
  int red_pixels = 0, blue_pixels = 0, white_pixels = 0, red_left_of_blue = 0;
  // Starts past the last column, so that if no blue were found the scan below would cover the
  // whole picture.
  int first_blue_x = picture.width;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const auto [r, g, b] = channels(picture.at(x, y));
      // The comma keeps both steps under the `if`. The thresholds take only nearly pure colours,
      // since smoothed glyph edges blend with what lies behind them.
      if (b > 200 && r < 40 && g < 40) first_blue_x = std::min(first_blue_x, x), ++blue_pixels;
      if (r > 200 && g < 60 && b < 60) ++red_pixels;
      if (r > 200 && g > 200 && b > 200) ++white_pixels;
    }
  // The blue box starts where the red run does, so the columns before it hold only the plain and
  // bold words. Red there would mean the run's colour had spread to its neighbours.
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < first_blue_x; ++x) {
      const auto [r, g, b] = channels(picture.at(x, y));
      if (r > 200 && g < 60) ++red_left_of_blue;
    }
  EXPECT_GT(blue_pixels, 100);
  EXPECT_GT(red_pixels, 20);
  EXPECT_GT(white_pixels, 20);
  EXPECT_EQ(red_left_of_blue, 0) << "only the run's own characters are red";

  // The bold stretch pushes the red word to the right of where it stood unstyled.
  int plain_right = 0, styled_right = 0;
  for (int y = 0; y < plain.height; ++y)
    for (int x = 0; x < plain.width; ++x) {
      // White and red glyphs both have a strong red channel and the blue box has none, so this
      // finds the right edge of the last word, not of its background. Both pictures have the same
      // size, so one pair of loops serves them.
      if (channels(plain.at(x, y))[0] > 128) plain_right = std::max(plain_right, x);
      if (channels(picture.at(x, y))[0] > 128) styled_right = std::max(styled_right, x);
    }
  // The margin of two pixels keeps a difference in edge smoothing from passing for a shift.
  EXPECT_GT(styled_right, plain_right + 2);
}

TEST_F(TextElementTest, PaintsWrappedCutAlignedAndUnderlinedText) {
  const auto view = [] {
    return AnyElement(div()
                          .size_full()
                          .bg(rgb(0x111111))
                          .flex_col()
                          .gap(4)
                          .padding(6)
                          .font_family("DejaVu Sans")
                          .text_colour(rgb(0xEDEDED))
                          .text_size(12.5)
                          .child(text("Plain text at twelve and a half"))
                          .child(text("Bold").font_weight(700))
                          .child(text("A line cut with an ellipsis at the end").truncate().w(150))
                          .child(text("Wrapped over several lines and underlined").w(150).underline())
                          .child(text("mono 0123").font_family("DejaVu Sans Mono").text_colour(rgb(0xF0562A)))
                          .child(text("centred").text_center().w(150).bg(rgb(0x222222)))
                          .child(text("right").text_right().w(150).opacity(0.5f)));
  };
  // Each scale has its own golden picture, "text_elements_x1" and "text_elements_x2", as glyphs
  // drawn at double scale are not enlarged copies of the small ones.
  for (const float scale : {1.0f, 2.0f}) {
    const Bitmap picture = render_to_image(view, {240, 170}, scale);
    const auto check = testing::check_golden(picture, kGoldens, "text_elements_x" + std::to_string(int(scale)));
    EXPECT_TRUE(check.matched) << check.message;
  }
}

}  // namespace
}  // namespace corvelin::ui
