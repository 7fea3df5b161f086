/*
 * Resolves small pieces of text content and compares the outcome with literal values, covering
 * defaults, presets, overrides, animation names and timed words. Several of those values belong to
 * the built-in title presets, so an edit to a preset's size, weight, position or colour has to be
 * matched here. The word tests check text and ranges together, because the ranges are only
 * meaningful as positions in the resolved text.
 */
#include "media/text/resolved_text.h"

#include <gtest/gtest.h>

#include "core/kit/title_presets.h"

namespace corvelin::text {
namespace {

// Written out rather than read from the caption preset, so that a change of the preset's colour
// makes a test fail.
const RGBA kCaptionHighlight{240 / 255.0, 86 / 255.0, 42 / 255.0, 1};

// Content with nothing but text: no preset, no words and no style of its own, so tests add just
// what they are about.
TextContent content_of(std::string text) {
  TextContent content;
  content.text = std::move(text);
  return content;
}

// Flicks, 705,600,000 to the second; the cast drops a fraction. Half a second is exactly
// 352,800,000.
Time seconds(double s) { return Time{std::int64_t(s * 705'600'000)}; }

TEST(ResolvedText, NoPresetGivesTheDefaults) {
  const auto resolved = ResolvedText::create(content_of("Hello"));
  EXPECT_EQ(resolved.text, "Hello");
  EXPECT_EQ(resolved.style, TextStyle::defaults());
  EXPECT_EQ(resolved.style.font, "SF Pro Display");
  EXPECT_FALSE(resolved.position);
  EXPECT_EQ(resolved.first_line_scale, 1.0);
  EXPECT_EQ(resolved.animation_duration, Time{282'240'000});
  // The highlight is filled in even without a preset, with the caption preset's colour.
  EXPECT_EQ(resolved.highlight_color, kCaptionHighlight);
  EXPECT_FALSE(resolved.animation_in);
  EXPECT_FALSE(resolved.words);
}

TEST(ResolvedText, PresetsAndOverrides) {
  TextContent version = content_of("v1.46.0");
  version.preset = "version";
  // The one style value set by the clip. Weight and shadow, checked below, must still come from
  // the preset.
  version.style.size = 120;
  auto resolved = ResolvedText::create(version);
  EXPECT_EQ(resolved.style.size, 120);
  EXPECT_EQ(resolved.style.weight, 900);
  EXPECT_TRUE(resolved.style.shadow);
  EXPECT_EQ(resolved.animation_in, TextAnimation::Pop);
  EXPECT_EQ(resolved.animation_out, TextAnimation::Fade);
  EXPECT_EQ(resolved.position, (Point{0.5, 0.5}));
  EXPECT_EQ(resolved.highlight_color, kCaptionHighlight) << "the caption preset's, as version sets none";

  TextContent caption = content_of("hi");
  caption.preset = "CAPTION";
  caption.style.strokeColor = RGBA{0, 0, 0, 0};
  // Matched after lower-casing, as "typing", and preferred over whatever the preset names.
  caption.animationIn = "Typing";
  caption.animationDuration = seconds(1);
  resolved = ResolvedText::create(caption);
  EXPECT_EQ(resolved.style.font, "Tilt Warp") << "found in any letter case";
  EXPECT_FALSE(resolved.style.stroke_color) << "an alpha-0 colour drops the preset's outline";
  EXPECT_EQ(resolved.animation_in, TextAnimation::Typewriter);
  EXPECT_EQ(resolved.animation_duration, seconds(1));
  EXPECT_EQ(resolved.position, (Point{0.5, 0.88}));

  TextContent header = content_of("tip 1\ncursor docs");
  // The preset asks for upper case, and the line break must survive it, as the first line has a
  // scale and colour of its own.
  header.preset = "sectionHeader";
  resolved = ResolvedText::create(header);
  EXPECT_EQ(resolved.text, "TIP 1\nCURSOR DOCS");
  EXPECT_EQ(resolved.first_line_scale, 0.55);
  EXPECT_TRUE(resolved.first_line_color);
  EXPECT_EQ(text_content_style(header), resolved.style);

  TextContent unknown = content_of("x");
  // An unknown preset must not fail: the whole result has to equal that of content naming none.
  unknown.preset = "no such preset";
  EXPECT_EQ(ResolvedText::create(unknown), ResolvedText::create(content_of("x")));
}

TEST(ResolvedText, AnimationNames) {
  struct Case {
    std::optional<std::string> name;
    std::optional<TextAnimation> animation;
  };
  // Letter case is ignored but punctuation isn't, so "slide-up" finds nothing. An empty name and
  // an absent one both mean no animation.
  const Case cases[] = {
      {"SlideUpIn", TextAnimation::SlideUp},
      {"DISSOLVE", TextAnimation::Fade},
      {"scale", TextAnimation::Pop},
      {"typewriter", TextAnimation::Typewriter},
      {"slide-up", std::nullopt},
      {"", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(text_animation_named(c.name), c.animation) << c.name.value_or("(none)");
  EXPECT_EQ(text_animation_word(TextAnimation::SlideUp), "SlideUp");
}

TEST(ResolvedText, TimedWordsAndTheirRanges) {
  // The words touch at 2 s, where one ends and the next begins.
  const std::vector<TimedWord> words{{"hello", seconds(1), seconds(2)}, {"world", seconds(2), seconds(3)}};
  struct Case {
    const char* text;
    const char* resolved;
  };
  // In the first case "Hello" differs from the timed "hello", so the words replace the text. In
  // the second the tokens match, so the line break stays and only the two spaces after it go.
  for (const auto c : {Case{"Hello world", "hello world"}, Case{"hello\n  world", "hello\nworld"}}) {
    TextContent content = content_of(c.text);
    content.words = words;
    EXPECT_EQ(ResolvedText::create(content).text, c.resolved) << c.text;
  }
  TextContent content = content_of("hello world");
  content.words = words;
  const auto resolved = ResolvedText::create(content);
  // Half a second before the first word starts there is no range; at exactly 1 s there is, as a
  // start time belongs to its word.
  EXPECT_FALSE(resolved.utf16_range_of_word(seconds(0.5)));
  EXPECT_EQ(resolved.utf16_range_of_word(seconds(1)), (Utf16Range{0, 5}));
  // "world" begins after five letters and a space, at 6.
  EXPECT_EQ(resolved.utf16_range_of_word(seconds(99)), (Utf16Range{6, 5})) << "stays on the last word";
  content.words = std::vector<TimedWord>{};
  EXPECT_FALSE(ResolvedText::create(content).words) << "an empty list is no words";

  // Upper-casing lengthens: "straße" is measured as STRASSE, 7 units.
  TextContent upper = content_of(
      "stra\xC3\x9F"
      "e \xF0\x9F\x98\x80");
  upper.style.uppercase = true;
  // The literals are split before "e" because a hex escape takes in every hex digit that follows,
  // and "e" is one.
  upper.words = std::vector<TimedWord>{{"stra\xC3\x9F"
                                        "e",
                                        seconds(0), seconds(1)},
                                       {"\xF0\x9F\x98\x80", seconds(1), seconds(2)}};
  const auto shouted = ResolvedText::create(upper);
  EXPECT_EQ(shouted.text, "STRASSE \xF0\x9F\x98\x80");
  EXPECT_EQ(shouted.utf16_range_of_word(seconds(0)), (Utf16Range{0, 7}));
  // "STRASSE" is 7 units and the space 1, so the emoji starts at 8 and takes a surrogate pair.
  // Counting the unchanged "straße" would give 7.
  EXPECT_EQ(shouted.utf16_range_of_word(seconds(1)), (Utf16Range{8, 2}));
}

}  // namespace
}  // namespace corvelin::text
