/*
 * Checks caption grouping and timing as readable strings, then the text clip built from a group.
 * The timing cases sit on or just past each limit at 30 fps, so a changed comparison or rounding
 * direction shows up as a different string. The clip cases vary the word count and layout while
 * the word limit stays at 12.
 */
#include "api/ops/timeline/caption_planning.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using test_timeline::sec;

// The clip and media ids are fixed, because planning reads only the text and the times.
SpokenWord word(std::string text, double start, double end) {
  return SpokenWord{std::move(text), sec(start), sec(end), "c1", "med_a", std::nullopt, std::nullopt};
}

// Moves the start by an exact number of time units, finer than the decimal seconds `word` is
// given; the end stays put.
SpokenWord later(SpokenWord w, Time by) {
  w.start = w.start + by;
  return w;
}

// "start-end: words | ..." in seconds (three decimals).
std::string shown(const std::vector<PlannedCaptionGroup>& captions) {
  std::string out;
  for (const PlannedCaptionGroup& c : captions) {
    if (!out.empty()) out += " | ";
    out += test_timeline::seconds_of(c.start) + "-" + test_timeline::seconds_of(c.end) + ":";
    for (const SpokenWord& w : c.words) out += " " + w.text;
  }
  return out;
}

TEST(CaptionPlanning, GroupsAndTimesOneLineCaptions) {
  const double pause = 0.35;
  struct Case {
    std::string what;
    std::vector<SpokenWord> words;
    std::string captions;
  };
  // The expected ends can be worked by hand. In the last case "c" ends 1.81 s after "a" starts,
  // over the 1.8 s limit, so it stands alone; its end plus the tail is 2.01 s, or 60.3 frames,
  // which rounds up to frame 61 at 2.033333 s.
  const std::vector<Case> cases = {
      {"no words", {}, ""},
      // To the end plus the 0.2 s tail, on the 30 fps grid.
      {"one word", {word("hi", 1.01, 1.3)}, "1-1.5: hi"},
      {"three words a caption",
       {word("a", 0, 0.2), word("b", 0.25, 0.45), word("c", 0.5, 0.7), word("d", 0.75, 0.95), word("e", 1, 1.2),
        word("f", 1.25, 1.45)},
       "0-0.733333: a b c | 0.733333-1.666667: d e f"},
      {"a sentence ends a caption before the limit",
       {word("Go", 0, 0.2), word("now.", 0.25, 0.45), word("Are", 0.5, 0.7), word("you", 0.75, 0.95),
        word("there?", 1, 1.2)},
       "0-0.5: Go now. | 0.5-1.4: Are you there?"},
      {"a pause of exactly 0.35 s keeps words together", {word("a", 0, 0.2), word("b", 0.2 + pause, 0.8)}, "0-1: a b"},
      {"a pause one flick longer splits them",
       {word("a", 0, 0.2), later(word("b", 0.2 + pause, 0.8), Time{1})},
       "0-0.4: a | 0.533333-1: b"},
      {"a word heard on two speech tracks is captioned once",
       {word("so", 0, 0.3), word("so", 0.01, 0.31), word("so", 0.4, 0.6)},
       "0-0.8: so so"},
      {"a caption cut to nothing by the next one in its frame is left out",
       {word("Yes.", 0, 0.01), word("b", 0.02, 0.3)},
       "0-0.5: b"},
      {"1.8 s is the longest caption",
       {word("a", 0, 0.5), word("b", 0.6, 1.3), word("c", 1.4, 1.81)},
       "0-1.4: a b | 1.4-2.033333: c"},
  };
  // The pause, length and tail come from the real one-line timing, so these cases also pin its
  // values.
  const caption_planning::CaptionTiming one_line = caption_planning::timing(false);
  for (const Case& c : cases) {
    EXPECT_EQ(shown(caption_planning::captions(c.words, 3, one_line.pause, one_line.longest, one_line.tail, 30, 1)),
              c.captions)
        << c.what;
  }
  // Two-line captions wait 0.7 s and keep a 0.3 s tail.
  EXPECT_EQ(shown(caption_planning::captions_in_style({word("a", 0, 0.2), word("b", 0.8, 1)}, true, 12, 30, 1)),
            "0-1.3: a b");
  // A zero numerator returns before the frame length is divided by it.
  EXPECT_EQ(shown(caption_planning::captions_in_style({word("a", 0, 0.2)}, false, 3, 0, 1)), "");
}

TEST(CaptionPlanning, CaptionClipsWrapTwoLinePresetsAndTimeTheirWords) {
  struct Case {
    std::size_t words;
    bool two_line;
    std::string text;
  };
  // Each row is laid out with a limit of 12, so six words to a line; nine words split five and
  // four, and five stay on one line even in a two-line preset.
  const std::vector<Case> cases = {
      {12, true, "w1 w2 w3 w4 w5 w6\nw7 w8 w9 w10 w11 w12"},
      {9, true, "w1 w2 w3 w4 w5\nw6 w7 w8 w9"},
      {5, true, "w1 w2 w3 w4 w5"},
      {5, false, "w1 w2 w3 w4 w5"},
  };
  for (const Case& c : cases) {
    PlannedCaptionGroup caption{sec(2), sec(6), {}};
    for (std::size_t i = 0; i < c.words; ++i) {
      // Words start every 0.3 s from 1.9 s, which puts the first one 0.1 s ahead of the caption's
      // start at 2 s.
      caption.words.push_back(
          word("w" + std::to_string(i + 1), 1.9 + 0.3 * static_cast<double>(i), 2.1 + 0.3 * static_cast<double>(i)));
    }
    const Clip clip = caption_planning::caption_clip(caption, "caption", c.two_line, 12);
    const TextContent& text = std::get<TextContent>(clip.content.value);
    EXPECT_EQ(text.text, c.text) << c.words;
    EXPECT_EQ(text.preset, "caption");
    EXPECT_EQ(text.style, TextStyle{});
    EXPECT_EQ(text.animationIn, std::nullopt);
    ASSERT_TRUE(text.words);
    ASSERT_EQ(text.words->size(), c.words);
    // The first word began before the caption: its start is raised to 0.
    EXPECT_EQ(text.words->front().start, Time{0});
    // It ends at 2.1 s on the timeline, 0.1 s into the clip.
    EXPECT_EQ(text.words->front().end, sec(0.1));
    EXPECT_EQ(clip.start, sec(2));
    EXPECT_EQ(clip.duration, sec(4));
    EXPECT_EQ(clip.tags, std::vector<std::string>{"captions"});
    // The name is joined with spaces in both layouts; every row has enough words to fill these six
    // characters.
    EXPECT_EQ(clip.name->substr(0, 6), "w1 w2 ");
    EXPECT_FALSE(clip.id.empty());
  }
}

}  // namespace
}  // namespace corvelin
