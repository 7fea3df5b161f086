#include "prompter/styling/styling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin::prompter {
namespace {

using format::CueType;

// A run as the test writes it: the shown bytes it covers and its styles as letters (b bold, i italic,
// h highlight, c cue).
struct StyledRun {
  std::string text;
  std::string styles;
};

std::vector<StyledRun> runs_of(const Styled& s) {
  std::vector<StyledRun> runs;
  std::size_t at = 0;
  for (const Span& span : s.spans) {
    std::string styles;
    if (span.bold) styles += 'b';
    if (span.italic) styles += 'i';
    if (span.highlight) styles += 'h';
    if (span.cue) styles += 'c';
    runs.push_back({s.text.substr(at, span.length), styles});
    at += span.length;
  }
  EXPECT_EQ(at, s.text.size()) << "spans must cover the text exactly";
  return runs;
}

struct LineCase {
  std::string line;
  std::string shown;
  std::optional<int> heading;
  std::vector<StyledRun> runs;
};

TEST(Styling, MarkupIsRemovedAndKeptAsRuns) {
  const std::vector<LineCase> cases = {
      {"## Intro", "Intro", 2, {{"Intro", ""}}},
      {"#Intro", "#Intro", std::nullopt, {{"#Intro", ""}}},
      {"####### Intro", "####### Intro", std::nullopt, {{"####### Intro", ""}}},
      {"  \t# Title", "Title", 1, {{"Title", ""}}},
      {"###", "", 3, {}},
      {"#\tTab **b**", "Tab b", 1, {{"Tab ", ""}, {"b", "b"}}},
      {"Say **this** now", "Say this now", std::nullopt, {{"Say ", ""}, {"this", "b"}, {" now", ""}}},
      {"a * b * c", "a * b * c", std::nullopt, {{"a * b * c", ""}}},
      {"==key==", "key", std::nullopt, {{"key", "h"}}},
      {"==a=b==", "==a=b==", std::nullopt, {{"==a=b==", ""}}},
      {"a = b", "a = b", std::nullopt, {{"a = b", ""}}},
      {"__x__", "x", std::nullopt, {{"x", "b"}}},
      {"_x_", "x", std::nullopt, {{"x", "i"}}},
      {"**a*", "**a*", std::nullopt, {{"**a*", ""}}},
      // The first closer has white space before it; the later one closes.
      {"*a *b*", "a *b", std::nullopt, {{"a *b", "i"}}},
      // A matched pair is not scanned again inside.
      {"**a *b* c**", "a *b* c", std::nullopt, {{"a *b* c", "b"}}},
      // The italic opener passes over a closer with white space before it and takes the next star.
      {"*unmatched and **nested *deep* pair**",
       "unmatched and *nested deep pair**",
       std::nullopt,
       {{"unmatched and *", "i"}, {"nested ", ""}, {"deep", "i"}, {" pair**", ""}}},
      // Non-ASCII white space counts as white space next to a delimiter.
      {"*\u00A0x*", "*\u00A0x*", std::nullopt, {{"*\u00A0x*", ""}}},
      {"Look [cue: camera] here", "Look camera here", std::nullopt, {{"Look ", ""}, {"camera", "c"}, {" here", ""}}},
      {"[cue: wait] and **go**", "wait and go", std::nullopt, {{"wait", "c"}, {" and ", ""}, {"go", "b"}}},
      // Emphasis does not reach into a cue: the stars around it belong to two segments.
      {"*[cue: pause]*", "*pause*", std::nullopt, {{"*", ""}, {"pause", "c"}, {"*", ""}}},
      {"[cue: ]", "[cue: ]", std::nullopt, {{"[cue: ]", ""}}},
      {"# [cue: pause] Ready", "pause Ready", 1, {{"pause", "c"}, {" Ready", ""}}},
      {"# Caf\u00E9 \xF0\x9F\x8E\xAC e\u0301",
       "Caf\u00E9 \xF0\x9F\x8E\xAC e\u0301",
       1,
       {{"Caf\u00E9 \xF0\x9F\x8E\xAC e\u0301", ""}}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    const Styled s = style_line(c.line);
    EXPECT_EQ(s.text, c.shown);
    EXPECT_EQ(s.heading, c.heading);
    const std::vector<StyledRun> runs = runs_of(s);
    ASSERT_EQ(runs.size(), c.runs.size());
    for (std::size_t k = 0; k < runs.size(); ++k) {
      EXPECT_EQ(runs[k].text, c.runs[k].text) << "run " << k;
      EXPECT_EQ(runs[k].styles, c.runs[k].styles) << "run " << k;
    }
    ASSERT_EQ(s.offsets.size(), c.line.size() + 1);
    EXPECT_EQ(s.offsets.back(), s.text.size());
  }
}

TEST(Styling, CuesThatDoNotFitStayAsWritten) {
  // A bracket inside the label, and a label that the parser trimmed from text outside the label area.
  for (const std::string line : {"[cue: a [b] c]", "[cue: [x]"}) {
    SCOPED_TRACE(line);
    const Styled s = style_line(line);
    EXPECT_TRUE(s.cues.empty());
    EXPECT_EQ(s.text, line);
  }
}

TEST(Styling, CueRangesCarryTheirKindAndMergeOnlyWhenTheyTouch) {
  const Styled s = style_line("[cue: pause][cue: wait] x [cue: go left]");
  EXPECT_EQ(s.text, "pausewait x go left");
  ASSERT_EQ(s.cues.size(), 2u);
  EXPECT_EQ(s.cues[0], (CueRange{0, 9, CueType::pause}));
  EXPECT_EQ(s.cues[1], (CueRange{12, 19, CueType::custom}));
}

TEST(Styling, OffsetsPointAtTheNextShownCharacter) {
  const std::string line = "a **b** \xC3\xA9";
  const Styled s = style_line(line);
  ASSERT_EQ(s.text, "a b \xC3\xA9");
  // a, space, the hidden "**" map to b's position, b, hidden "**" to the space, space, é's two bytes, end.
  const std::vector<std::size_t> expected = {0, 1, 2, 2, 2, 3, 3, 3, 4, 6, 6};
  EXPECT_EQ(s.offsets, expected);
}

TEST(Styling, ChapterSplitsLinesAndDropsOneCarriageReturn) {
  const std::vector<Styled> lines = style_chapter("# One\r\nplain\r\r\n\nlast\n");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].text, "One");
  EXPECT_EQ(lines[0].heading, 1);
  EXPECT_EQ(lines[1].text, "plain\r");
  EXPECT_EQ(lines[2].text, "");
  EXPECT_EQ(lines[3].text, "last");
  EXPECT_EQ(lines[4].text, "");
  EXPECT_EQ(style_chapter("").size(), 1u);
}

TEST(Styling, LongAndOddLinesStayBounded) {
  // Every five stars make one bold star: "**", a star, "**".
  const std::string long_line(20000, '*');
  const Styled stars = style_line(long_line);
  EXPECT_EQ(stars.text.size(), 4000u);
  std::string spaced;
  for (int k = 0; k < 5000; ++k) spaced += "*a ";
  EXPECT_EQ(style_line(spaced).text, spaced);
  std::string pairs;
  for (int k = 0; k < 5000; ++k) pairs += "**x** ";
  const Styled bold = style_line(pairs);
  EXPECT_EQ(bold.text.size(), 5000u * 2);
  const Styled broken = style_line("\xFF\xFE **a\xC3**");
  EXPECT_EQ(broken.offsets.size(), 10u);
}

TEST(Styling, SizesAndColours) {
  const std::vector<std::pair<int, double>> sizes = {{-3, 1.5}, {0, 1.5}, {1, 1.5}, {2, 1.25}, {3, 1.07},
                                                     {4, 1.03}, {5, 1.0}, {6, 1.0}, {9, 1.0}};
  for (const auto& [level, multiple] : sizes) EXPECT_DOUBLE_EQ(heading_size_multiple(level), multiple) << level;

  const std::vector<std::pair<CueType, Rgb>> colours = {
      {CueType::pause, {0.851, 0.627, 0.357}},  {CueType::camera, {0.890, 0.067, 0.131}},
      {CueType::action, {0.890, 0.275, 0.067}}, {CueType::speed, {0.890, 0.497, 0.067}},
      {CueType::custom, {0.890, 0.695, 0.067}},
  };
  for (const auto& [kind, rgb] : colours) {
    const Rgb got = cue_color(kind);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], rgb[c], 0.0015) << static_cast<int>(kind) << " channel " << c;
  }

  const std::vector<std::pair<std::string, Rgb>> cue_texts = {
      {"#00FF00#", {0, 1, 0}}, {"0F0", {1, 0, 0}},    {"##80ff00", {128 / 255.0, 1, 0}},
      {"", {1, 0, 0}},         {"GG0000", {1, 0, 0}}, {"00 FF00", {1, 0, 0}},
      {"0000ff", {0, 0, 1}},
  };
  for (const auto& [text, rgb] : cue_texts) {
    PrompterLook look;
    look.cueColorHex = text;
    EXPECT_EQ(cue_rgb(look), rgb) << text;
  }
}

}  // namespace
}  // namespace corvelin::prompter
