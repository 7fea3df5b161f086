#include "app/transcript/word_cuts.h"

#include <cmath>

#include <gtest/gtest.h>

#include "app/transcript/testing/transcript_fixture.h"

namespace corvelin::app::transcript {
namespace {

using namespace fixture;
using test_timeline::audio;
using test_timeline::video;

// Frame n at 30 fps.
Time frame(std::int64_t n) { return Time{n * 23'520'000}; }
TimeRange between(Time a, Time b) { return TimeRange{a, b - a}; }

std::vector<TimeRange> cuts(const Project& p, const Transcripts& t, std::size_t first, std::size_t last) {
  const Words w = Words::read(p, t);
  return word_cuts(p, w, t, WordSpan{first, last});
}

// Every range below is worked out by hand at 30 fps: a word's media range runs from its start to the next
// word's start, the edges snap down to frames, and leftovers under 0.15 s at a clip edge are swallowed.
TEST(WordCuts, RangesWorkedOutByHand) {
  const Transcripts a{{"med_a", four_words()}};
  // "hello" lies before the clips that start at 1.9 s of the recording, so its word index keeps the range
  // start off 0; "uh" is a kept word inside the lead-in.
  const Transcripts lead{{"med_a", said({{"hello", 0.5, 0.9}, {"two", 2.01, 2.4}, {"three", 3.05, 3.4}})}};
  const Transcripts lead_kept{
      {"med_a", said({{"hello", 0.5, 0.9}, {"uh", 1.95, 2.0}, {"two", 2.01, 2.4}, {"three", 3.05, 3.4}})}};
  Clip fast = mic_clip("c1", 0, 5);
  fast.speed = 2;

  const struct {
    const char* name;
    Project project;
    const Transcripts& transcripts;
    std::size_t first, last;
    std::vector<TimeRange> expected;
  } cases[] = {
      // 2.01 s floors to frame 60, the next word's 3.05 s to frame 91.
      {"one word in a long clip", on_mic({mic_clip("c1", 0, 10)}), a, 1, 1, {between(frame(60), frame(91))}},
      {"the first word reaches back to the clip start",
       on_mic({mic_clip("c1", 0, 10)}),
       a,
       0,
       0,
       {between(Time{}, frame(60))}},
      {"the last words reach to the clip end", on_mic({mic_clip("c1", 0, 10)}), a, 2, 3, {between(frame(91), sec(10))}},
      // The clip at 5 s plays from 1.9 s: a lead-in of 0.11 s before "two" is swallowed...
      {"short lead-in swallowed", on_mic({mic_clip("c1", 5, 3, 1.9)}), lead, 0, 0, {between(sec(5), frame(184))}},
      // ...unless "uh" lives in it: then the cut starts at 5.11 s floored to frame 153.
      {"short lead-in kept for a kept word",
       on_mic({mic_clip("c1", 5, 3, 1.9)}),
       lead_kept,
       1,
       1,
       {between(frame(153), frame(184))}},
      // A seamless split at 2.6 s: the cut runs on into the second clip up to the next word.
      {"seamless split",
       on_mic({mic_clip("s1", 0, 2.6), mic_clip("s2", 2.6, 7.4, 2.6)}),
       a,
       1,
       1,
       {between(frame(60), frame(91))}},
      {"split after the second clip moved",
       on_mic({mic_clip("s1", 0, 2.6), mic_clip("s2", 3, 7.4, 2.6)}),
       a,
       1,
       1,
       {between(frame(60), sec(2.6))}},
      // At speed 2 the media range 2.01-3.05 s plays from 1.005 s to 1.525 s.
      {"speed 2", on_mic({fast}), a, 1, 1, {between(frame(30), frame(45))}},
      // The second clip skips "three": "two" and "four" are separate runs, each to its own next word.
      {"non-consecutive indexes",
       on_mic({mic_clip("c1", 0, 2.9), mic_clip("c2", 2.9, 7.1, 3.5)}),
       a,
       1,
       2,
       {between(frame(60), sec(2.9)), between(frame(102), sec(10))}},
  };
  for (const auto& c : cases) EXPECT_EQ(cuts(c.project, c.transcripts, c.first, c.last), c.expected) << c.name;
}

TEST(WordCuts, SpansAndProjectsThatGiveNoCuts) {
  const Transcripts a{{"med_a", four_words()}};
  const Project p = on_mic({mic_clip("c1", 0, 10)});
  EXPECT_TRUE(cuts(p, a, 0, 4).empty());  // last position equals the number of words
  EXPECT_TRUE(cuts(p, a, 2, 1).empty());
  const Words w = Words::read(p, a);
  EXPECT_TRUE(word_cuts(p, w, Transcripts{}, WordSpan{0, 0}).empty());

  Project zero_rate = p;
  zero_rate.settings.frameRate = FrameRate{0, 1};
  EXPECT_TRUE(word_cuts(zero_rate, w, a, WordSpan{0, 0}).empty());

  // The clip that played the words is gone, or plays at a speed that is not a number.
  Project gone = p;
  gone.audioTracks[0].clips.clear();
  EXPECT_TRUE(word_cuts(gone, w, a, WordSpan{0, 3}).empty());
  Project nan = p;
  nan.audioTracks[0].clips[0].speed = std::nan("");
  EXPECT_TRUE(word_cuts(nan, w, a, WordSpan{0, 3}).empty());

  // A transcript that shrank below the words' indexes adds nothing for them.
  EXPECT_TRUE(word_cuts(p, w, Transcripts{{"med_a", said({{"one", 1.0, 1.4}})}}, WordSpan{2, 3}).empty());
}

TEST(WordCuts, LockedTrackInTheWay) {
  Project p = on_mic({mic_clip("c1", 0, 10)}, {audio("mu", "Music", RippleMode::off, {mic_clip("m1", 0, 30)}),
                                               video("v1", "Screen", RippleMode::follow, {mic_clip("v", 0, 1)})});
  const std::vector<TimeRange> ranges{test_timeline::span(4, 1), test_timeline::span(2, 1)};
  p.audioTracks[1].locked = true;
  EXPECT_EQ(locked_in_the_way(p, ranges), nullptr);  // ripple off never blocks
  p.videoTracks[0].locked = true;
  EXPECT_EQ(locked_in_the_way(p, ranges), nullptr);  // its clip ends before the earliest start, 2 s
  p.videoTracks[0].clips[0].duration = sec(2.5);
  ASSERT_NE(locked_in_the_way(p, ranges), nullptr);
  EXPECT_EQ(locked_in_the_way(p, ranges)->name, "Screen");
  EXPECT_EQ(locked_in_the_way(p, {}), nullptr);
}

}  // namespace
}  // namespace corvelin::app::transcript
