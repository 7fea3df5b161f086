/*
 * Checks shaping, break classes, line search and line measures with DejaVu Sans. Most cases go
 * through shape(), which builds a text and its Typeset in one heap object; the two-font case calls
 * Typeset::create() directly. Widths are compared with others measured from the same font, so no
 * advance is written down as a number.
 */
#include "media/text/typeset.h"

#include <gtest/gtest.h>

#include <string>

#include "media/text/testing/test_fonts.h"

namespace corvelin::text {
namespace {

// DejaVu Sans at its units per em, so that advances are in font units.
const Font& sans(double size = 2048) {
  // Static fonts keep their addresses valid across tests. Any size other than 2048 selects the
  // 1024 one.
  static const Font at_2048 = *Font::from_data(test_fonts::dejavu_sans(), std::nullopt, {}, 2048);
  static const Font at_1024 = *Font::from_data(test_fonts::dejavu_sans(), std::nullopt, {}, 1024);
  return size == 2048 ? at_2048 : at_1024;
}

// The typeset holds the address of text, so this object must not be moved once filled; shape()
// hands it out by pointer for that reason.
struct Shaped {
  std::string source;
  Utf16Text text;
  Typeset typeset;
};

std::unique_ptr<Shaped> shape(std::string source, std::optional<double> spacing = std::nullopt) {
  // Typeset has no public default constructor, so one without fonts fills the member. It is
  // replaced below, before anything reads the temporary text it points at.
  auto s = std::unique_ptr<Shaped>(new Shaped{std::move(source), {}, Typeset::create(Utf16Text{}, {}, {}, {})});
  s->text = Utf16Text::create(s->source);
  const Font* fonts[] = {&sans()};
  // The text must already be in its final place here. The index vector is a temporary, which is
  // enough because create() keeps no view of it.
  s->typeset = Typeset::create(s->text, fonts, std::vector<std::uint8_t>(s->text.len, 0), spacing);
  return s;
}

TEST(Typeset, BreakClassesBeforeEveryUnit) {
  struct Case {
    std::string text;
    std::vector<std::uint8_t> breaks;
  };
  // Each list has one entry per unit plus one for the end of the text. In "ab cd" the 2 at index 3
  // permits a break before c; in "a\r\nb" the 0 at index 2 keeps the pair together and the 3 after
  // it forces a break.
  const Case cases[] = {
      {"", {3}},
      {"ab cd", {0, 0, 1, 2, 0, 3}},
      {"a\r\nb", {0, 1, 0, 3, 3}},
      {"a\nb", {0, 1, 3, 3}},
      {"a\xF0\x9F\x98\x80"
       "b",
       {0, 2, 0, 2, 3}},  // the emoji's second unit holds 0
  };
  for (const auto& c : cases) {
    const auto s = shape(c.text);
    EXPECT_EQ(s->typeset.breaks(), c.breaks) << c.text;
  }
}

TEST(Typeset, ClustersOfControlsWhiteSpaceAndMarks) {
  // In units: e at 0, the mark at 1, space at 2, line feed at 3, emoji at 4 and 5.
  const auto s = shape("e\xCC\x81 \n\xF0\x9F\x98\x80");  // e + combining acute, space, line feed, emoji
  const auto& c = s->typeset.clusters();
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0].start, 0u);
  EXPECT_EQ(c[0].end, 2u) << "the mark joins its base";
  EXPECT_FALSE(c[0].whitespace || c[0].control);
  EXPECT_TRUE(c[1].whitespace && !c[1].control);
  EXPECT_GT(c[1].advance, 0);
  EXPECT_TRUE(c[2].control && c[2].whitespace);
  EXPECT_TRUE(c[2].glyphs.empty());
  EXPECT_EQ(c[2].advance, 0);
  EXPECT_EQ(c[3].start, 4u);
  EXPECT_EQ(c[3].end, 6u);
  // The 1 stands for the line feed, which has no glyphs but still counts.
  EXPECT_EQ(s->typeset.line(0, 6).glyph_count, c[0].glyphs.size() + c[1].glyphs.size() + 1 + c[3].glyphs.size());
}

TEST(Typeset, SpacingPerUnitAndKerningOffOnlyAtZero) {
  const auto width = [](const std::string& text, std::optional<double> spacing) {
    const auto s = shape(text, spacing);
    return s->typeset.line(0, s->text.len).width;
  };
  const double kerned = width("AV", std::nullopt);
  const double unkerned = width("AV", 0.0);
  EXPECT_LT(kerned, unkerned) << "DejaVu Sans kerns A and V";
  // Two units at 1e-9 add 2e-9. Had kerning been dropped, the width would differ by the whole
  // kerning amount instead.
  EXPECT_DOUBLE_EQ(width("AV", 1e-9), kerned + 2e-9) << "any other spacing keeps kerning";
  // The emoji is one cluster of two units: spacing counts units, not characters.
  EXPECT_DOUBLE_EQ(width("\xF0\x9F\x98\x80", 10), width("\xF0\x9F\x98\x80", std::nullopt) + 20);
}

TEST(Typeset, SuggestsLineBreaks) {
  const auto measure = [](const std::string& text) {
    const auto s = shape(text);
    return s->typeset.line(0, s->text.len).width;
  };
  struct Case {
    const char* label;
    std::string text;
    std::size_t start;
    double width;
    std::size_t expected;
  };
  // Expected counts include the white space ending the line: "aaa bbb" has 7 units but gives 8, as
  // the next space takes no width. The exact fit holds because measuring and searching add the
  // same advances in the same order.
  const Case cases[] = {
      {"everything fits", "aaa bbb ccc", 0, 1e9, 11},
      {"exactly as wide fits", "aaa bbb ccc", 0, measure("aaa bbb"), 8},
      {"a hair narrower", "aaa bbb ccc", 0, measure("aaa bbb") - 0.01, 4},
      {"from a later start", "aaa bbb ccc", 4, measure("bbb"), 4},
      {"trailing spaces never break", "aaa     bbb", 0, measure("aaa") + 0.01, 8},
      {"over-long word breaks between clusters", "aaaaaa bb", 0, measure("aaa") + 0.01, 3},
      {"first cluster too wide", "aaa", 0, 1, 1},
      {"line feed ends the line", "aa\nbb", 0, 1e9, 3},
      {"at the end", "aa", 2, 1e9, 0},
  };
  for (const auto& c : cases) {
    const auto s = shape(c.text);
    EXPECT_EQ(s->typeset.suggest_line_break(c.start, c.width), c.expected) << c.label;
  }
}

TEST(Typeset, LineMeasuresOverTwoFonts) {
  const std::string source = "ab ab";
  const auto text = Utf16Text::create(source);
  const Font* fonts[] = {&sans(1024), &sans(2048)};
  // The larger font takes "ab " and the smaller one the second "ab", so the fonts change at unit
  // 3, where the lines below are cut.
  const std::uint8_t font_of_unit[] = {1, 1, 1, 0, 0};
  const auto t = Typeset::create(text, fonts, font_of_unit, std::nullopt);
  const auto small = t.font_metrics()[0], large = t.font_metrics()[1];
  EXPECT_NEAR(large.ascent, 2 * small.ascent, 1e-3);

  const auto first = t.line(0, 3);
  EXPECT_EQ(first.clusters.size(), 3u);
  EXPECT_EQ(first.ascent, large.ascent);
  EXPECT_EQ(first.descent, large.descent);
  EXPECT_EQ(first.trailing_whitespace, first.clusters[2].advance);
  EXPECT_GT(first.trailing_whitespace, 0);
  EXPECT_EQ(t.line(3, 5).ascent, small.ascent);
  // A line of mixed sizes takes the greatest ascent among its fonts, here from its first half.
  EXPECT_EQ(t.line(0, 5).ascent, large.ascent);
  EXPECT_NEAR(t.line(0, 2).width, 2 * t.line(3, 5).width, 1e-6) << "the same letters at twice the size";
  // No cluster starts at the end of the text, so the measures keep their zero defaults.
  const auto empty = t.line(5, 5);
  EXPECT_EQ(empty.glyph_count, 0u);
  EXPECT_EQ(empty.ascent, 0);
}

}  // namespace
}  // namespace corvelin::text
