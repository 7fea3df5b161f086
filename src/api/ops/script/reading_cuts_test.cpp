#include "api/ops/script/reading_cuts.h"

#include <gtest/gtest.h>

#include "api/testing/production_fixture.h"

namespace corvelin {
namespace {

using namespace test_timeline;
namespace pf = production_fixture;

// Clip "a" plays take time 0 to 20 s at 10 s on the timeline, at 30 fps; the take's words are two readings'
// worth: ch1.l1 on words 0 to 2 (from 2 s), ch1.l2 on words 5 and 6 (from 8 s), and nothing Script-like between.
class ReadingCutsTest : public testing::Test {
 protected:
  void SetUp() override {
    project_ = timeline({audio("a1", "Mic", RippleMode::cut, {media_clip("a", 10, 20)})});
    const ProductionScript script = pf::script("s1", "Intro", {{"one two three", "four five"}});
    text_ = pf::text(pf::take("t1", "s1", "med_a", 1), script,
                     pf::words({{"one", 2, 2.5},
                                {"two", 2.5, 3},
                                {"three", 3, 3.5},
                                {"um", 5, 5.5},
                                {"so", 6, 6.5},
                                {"four", 8, 8.5},
                                {"five", 8.5, 9}}),
                     {0, 1, 2, -1, -1, 3, 4},
                     {pf::reading("ch1.l1", 0, 2, 2, 3.5, 3), pf::reading("ch1.l2", 5, 6, 8, 9, 2)});
    project_.production = Production{{script}, {text_->take}};
  }

  ScriptToolsTakeCut stretch(double start, double duration) const {
    return ScriptToolsTakeCut{text_, sec(start), sec(duration), 0, 0, false};
  }

  Project project_;
  SharedTakeText text_;
};

TEST_F(ReadingCutsTest, AReadingTakesWhatFollowsItUpToTheNextReading) {
  // The first reading starts at the take's start although the speaker began 2 s in, and takes "um so".
  const ScriptToolsTakeCut first = script_tools::cut(text_->readings[0], text_);
  EXPECT_EQ(first.start, sec(0));
  EXPECT_EQ(first.duration, sec(8));
  EXPECT_EQ(first.first_word, 0);
  EXPECT_EQ(first.last_word, 4);
  EXPECT_TRUE(first.has_words);
  // The last reading runs to a day of take time; only what the clip plays becomes a timeline range.
  const ScriptToolsTakeCut last = script_tools::cut(text_->readings[1], text_);
  EXPECT_EQ(last.start, sec(8));
  EXPECT_EQ(last.start + last.duration, sec(86'400));
  EXPECT_EQ(last.last_word, 6);
  EXPECT_EQ(script_tools::timeline_cuts(last, project_), (std::vector<TimeRange>{span(18, 12)}));
}

TEST_F(ReadingCutsTest, AReadingRightBeforeTheNextOneStillHasWords) {
  auto tight = std::make_shared<ScriptToolsTakeText>(*text_);
  tight->readings = {pf::reading("ch1.l1", 1, 2, 2.5, 3.5, 2), pf::reading("ch1.l2", 3, 6, 5, 9, 2)};
  const ScriptToolsTakeCut c = script_tools::cut(tight->readings[0], tight);
  EXPECT_EQ(c.start, sec(2.5));
  EXPECT_EQ(c.duration, sec(2.5));
  EXPECT_EQ(c.last_word, 2);
  EXPECT_TRUE(c.has_words);
  // Without words the cut keeps its times but claims none.
  auto silent = std::make_shared<ScriptToolsTakeText>(*text_);
  silent->words.clear();
  const ScriptToolsTakeCut wordless = script_tools::cut(silent->readings[1], silent);
  EXPECT_EQ(wordless.last_word, 0);
  EXPECT_FALSE(wordless.has_words);
}

TEST_F(ReadingCutsTest, EdgesSnapToTheClipWithinAFrameAndToTheFrameGridInside) {
  const double frame = 1.0 / 30;
  struct Case {
    double start;  // take time
    double duration;
    std::vector<TimeRange> ranges;
  };
  const std::vector<Case> cases = {
      // Half a frame after the clip's start: from the clip's start; the end, deep inside, floored.
      {frame / 2, 5, {span(10, 5)}},
      // Two and a half frames in: from the frame boundary before, to the end floored as well.
      {2.5 * frame, 5, {TimeRange{Time{302 * std::int64_t{23'520'000}}, Time{150 * std::int64_t{23'520'000}}}}},
      // A piece ending half a frame before the clip's end goes to the clip's end.
      {15, 5 - frame / 2, {span(25, 5)}},
      // Shorter than a frame, deep inside the clip and inside one frame interval: nothing.
      {5 + frame / 4, frame / 2, {}},
      // Outside every clip: nothing.
      {30, 5, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(script_tools::timeline_cuts(stretch(c.start, c.duration), project_), c.ranges) << c.start;
}

}  // namespace
}  // namespace corvelin
