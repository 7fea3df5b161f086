// The timeline panel's bookkeeping: where the clip bar goes, the word under the playhead, the page turn
// while playing, the words view's follow of the current word and the cap on recorded paints.

#include "app/editor/timeline/timeline_panel.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/timeline_panel_state.h"
#include "app/transcript/reading_layout.h"
#include "app/transcript/words.h"

namespace corvelin::app::editor {
namespace {

// The expected places put the bar's top 31 px above the clip's (200 gives 169) and keep its left
// edge between 4 and 334 px short of the surface's right edge (1000 gives 666). At a width of 300
// that upper limit is negative, and the 4 wins.
TEST(ClipBar, StaysOnTheSurfaceAndGoesBelowAClipNearTheTop) {
  struct Case {
    const char* name;
    timeline::Box clip;
    double width;
    std::optional<BarPlace> place;
  };
  const std::vector<Case> cases = {
      {"above the clip", {100, 200, 50, 28}, 1000, BarPlace{100, 169}},
      {"reaching in from the left", {-50, 200, 100, 28}, 1000, BarPlace{4, 169}},
      {"held clear of the right edge", {900, 200, 50, 28}, 1000, BarPlace{666, 169}},
      {"a narrow surface keeps it at 4", {200, 200, 50, 28}, 300, BarPlace{4, 169}},
      {"too near the lanes' top: below", {100, 110, 50, 28}, 1000, BarPlace{100, 141}},
      {"wholly left of the surface", {-200, 200, 100, 28}, 1000, std::nullopt},
      {"starting right of it", {1001, 200, 100, 28}, 1000, std::nullopt},
  };
  // 84 is the lanes' top throughout. Above the clip at 110 the bar would start at 79, over that
  // line, so it goes 3 px under the clip instead: 110 + 28 + 3 = 141.
  for (const Case& c : cases) EXPECT_EQ(clip_bar_place(c.clip, c.width, 84), c.place) << c.name;
}

// Fills both lists in the same order, so an index found among the starts names the same word. Pass
// the starts in ascending order.
transcript::Words words_at(const std::vector<double>& starts) {
  transcript::Words words;
  for (const double at : starts) {
    transcript::Word w;
    w.start = Time::from_seconds(at);
    w.end = Time::from_seconds(at + 0.3);
    words.words.push_back(w);
    words.starts.push_back(at);
  }
  return words;
}

TEST(CurrentWord, APlayheadWithinAFrameBeforeAWordMakesItCurrent) {
  transcript::Words words = words_at({1.0, 2.0});
  words.transcribed = {TimeRange{Time::from_seconds(0.5), Time::from_seconds(1.0)}};
  const FrameRate rate{30, 1};
  const Time frame = rate.frame_duration();
  const Time word = Time::from_seconds(1.0);
  // Adding 0.999 of a frame to this playhead lands exactly on the word's start, the latest probe
  // that still has to count.
  const Time almost = word - Time{frame.flicks * 999 / 1000};

  EXPECT_EQ(current_word(words, almost, rate), (CurrentWord{0, true}));
  // A whole frame early, the probe stops a thousandth of a frame short of 1.0. No word is found,
  // and inside stays false although the kept range began at 0.5.
  EXPECT_EQ(current_word(words, word - frame, rate), (CurrentWord{std::nullopt, false}));
  // Word 1 plays outside the kept range.
  EXPECT_EQ(current_word(words, Time::from_seconds(2.5), rate), (CurrentWord{1, false}));
  // A rate without frames skips the step.
  EXPECT_EQ(current_word(words, word, FrameRate{0, 1}), std::nullopt);
  // An empty transcript still gives a result, one without an index; only the rate of 0 frames
  // gives none.
  EXPECT_EQ(current_word(transcript::Words{}, word, rate), (CurrentWord{std::nullopt, false}));
}

TEST(Paging, ThePlayheadNearAnEdgeTurnsThePage) {
  timeline::Viewport view;  // 10 s visible at 100 px/s, 102 s in all
  view.width = 1000;
  view.duration = 100;
  view.zoom = 100;
  struct Case {
    double from, playhead, start;
  };
  const std::vector<Case> cases = {
      {0, 5, 0},         // well inside
      {0, 9.5, 0.5},     // within the last tenth
      {20, 20.5, 19.5},  // within the first tenth
      {20, 3, 2},        // far behind
      {95, 101.9, 92},   // never past the end
  };
  for (const Case& c : cases) {
    view.from = c.from;
    EXPECT_NEAR(page_after(view, c.playhead), c.start, 1e-9) << c.playhead;
  }
}

TEST(WordsViewFollow, EasesAQuarterOfTheWayAndJumpsWhenNearFarOrStill) {
  struct Case {
    const char* name;
    double offset, target;
    bool reduce;
    double after;
    bool again;
  };
  const std::vector<Case> cases = {
      {"a quarter of the way", 0, 100, false, 25, true},
      {"upwards too", 100, 20, false, 80, true},
      {"under a pixel: there", 10, 10.9, false, 10.9, false},
      {"further than the view is high: there", 0, 301, false, 301, false},
      {"motion reduced: there", 0, 100, true, 100, false},
  };
  for (const Case& c : cases) {
    transcript::ReadingScroll scroll;
    scroll.offset = c.offset;
    scroll.target = c.target;
    // The view is 300 high, so a remaining way of 301 jumps. A jump also clears the target, which
    // is why its presence matches the returned value.
    EXPECT_EQ(ease_reading(scroll, 300, c.reduce), c.again) << c.name;
    EXPECT_DOUBLE_EQ(scroll.offset, c.after) << c.name;
    EXPECT_EQ(scroll.target.has_value(), c.again) << c.name;
  }
  transcript::ReadingScroll idle;
  idle.offset = 7;
  EXPECT_FALSE(ease_reading(idle, 300, false));
  EXPECT_EQ(idle.offset, 7);
}

TEST(WordsViewFollow, TheLineThatHoldsAWord) {
  transcript::ReadingLayout layout;
  // Each line is its top, first word and last word, the last included: word 14 is found, 15 is
  // not.
  layout.lines = {{4, 0, 5}, {24, 6, 9}, {54, 12, 14}};  // words 10 and 11 sit under a heading
  EXPECT_EQ(reading_line_top(layout, 0), 4);
  EXPECT_EQ(reading_line_top(layout, 7), 24);
  EXPECT_EQ(reading_line_top(layout, 14), 54);
  EXPECT_EQ(reading_line_top(layout, 10), std::nullopt);
  EXPECT_EQ(reading_line_top(layout, 15), std::nullopt);
  EXPECT_EQ(reading_line_top(transcript::ReadingLayout{}, 0), std::nullopt);
}

TEST(PaintTimes, StopGrowingAtTheCap) {
  // Starts one short of the cap, so the first time is kept and the second dropped without pushing
  // out an older one.
  std::vector<float> times(kMostPaintTimes - 1, 1.0f);
  record_paint(times, 2.0f);
  EXPECT_EQ(times.size(), kMostPaintTimes);
  EXPECT_EQ(times.back(), 2.0f);
  record_paint(times, 3.0f);
  EXPECT_EQ(times.size(), kMostPaintTimes);
  EXPECT_EQ(times.back(), 2.0f);
}

}  // namespace
}  // namespace corvelin::app::editor
