/*
 * Works out by hand what frame levels, the floor and the moved starts must be for synthetic sound,
 * and compares the code with that. The snapping tests lay a square wave over digital silence, so a
 * frame is loud, silent or a known mix of both. Three tests walk a table of cases under
 * SCOPED_TRACE, which puts the case's description into a failure message. The last one goes
 * through the media's timeline, where the window's offset and exact word times come in.
 */
#include "media/speech/onset_snapping.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

// At this rate a hop is 160 samples and a frame 320, which the sample counts in the cases rely on.
constexpr double kSnapRate = 16000;

// `seconds` of digital silence with a full-scale square wave at 0.5 over each (start, end) second range.
std::vector<float> silence_with_speech(double seconds, const std::vector<std::pair<double, double>>& speech) {
  std::vector<float> samples(static_cast<std::size_t>(seconds * kSnapRate), 0.0f);
  // Ranges must end within `seconds`, since the samples are written by index without a bounds
  // check. The sign alternates but each square is 0.25, so a frame wholly inside a range measures
  // about -6.02 dB.
  for (const auto& [from, to] : speech)
    for (auto i = static_cast<std::size_t>(from * kSnapRate); i < static_cast<std::size_t>(to * kSnapRate); ++i)
      samples[i] = i % 2 == 0 ? 0.5f : -0.5f;
  return samples;
}

TEST(OnsetSnapping, FrameLevels) {
  struct Case {
    std::string what;
    std::vector<float> samples;
    double rate;
    std::vector<double> levels;
  };
  // Widened before multiplying, as levels() does: a product rounded to float would be off by more
  // than the 1e-9 dB allowed below.
  const double square = static_cast<double>(0.1f) * static_cast<double>(0.1f);
  const double tone = 10 * std::log10(square + 1e-12);  // samples of 0.1: -20 dB
  const double empty = 10 * std::log10(1e-12);          // silence: -120 dB
  // Past one frame the count is (length - 320) / 160 + 1 in whole numbers: 639 samples give 319 /
  // 160 + 1 = 2, the same as 480. At 99 Hz the hop of 0.99 samples floors to 0, which leaves no
  // frames.
  const std::vector<Case> cases = {
      {"no samples still make a frame", {}, kSnapRate, {-120}},
      {"under 20 ms is one frame", std::vector<float>(100, 0.1f), kSnapRate, {tone}},
      {"a short sound's frame is the mean of what there is",
       [] {
         std::vector<float> s(100, 0.0f);
         std::fill(s.begin() + 50, s.end(), 0.1f);
         return s;
       }(),
       kSnapRate,
       {10 * std::log10(square / 2 + 1e-12)}},
      {"exactly one frame", std::vector<float>(320, 0.1f), kSnapRate, {tone}},
      {"a frame every 10 ms over 20 ms", std::vector<float>(480, 0.1f), kSnapRate, {tone, tone}},
      {"a partial hop makes no frame", std::vector<float>(639, 0.1f), kSnapRate, {tone, tone}},
      {"silence", std::vector<float>(320, 0.0f), kSnapRate, {empty}},
      {"below 100 Hz there are no frames", std::vector<float>(320, 0.1f), 99, {}},
      {"a rate that is not a number has no frames",
       std::vector<float>(320, 0.1f),
       std::numeric_limits<double>::quiet_NaN(),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<double> levels = OnsetSnapping::levels(c.samples, c.rate);
    // Has to be an ASSERT: the loop below indexes the expected levels by the size of the actual
    // ones.
    ASSERT_EQ(levels.size(), c.levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) EXPECT_NEAR(levels[i], c.levels[i], 1e-9);
  }
}

TEST(OnsetSnapping, TheFloorComesFromTheWindowsQuietestFrames) {
  std::vector<float> noise(16000);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = i % 2 == 0 ? 0.01f : -0.01f;  // -40 dB throughout
  std::vector<float> not_numbers(16000, std::numeric_limits<float>::quiet_NaN());
  std::vector<float> half_not_numbers = silence_with_speech(1, {{0.5, 1.0}});
  // The negative sign matters under total order, where such a value sorts below all numbers and a
  // positive one above them. Either way the floor is -50: fmax drops a percentile that is not a
  // number, and a silent one is raised.
  for (std::size_t i = 8000; i < 16000; ++i) half_not_numbers[i] = -std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::string what;
    std::vector<float> samples;
    double rate;
    double floor;
  };
  // One second makes 99 frames, and 99 / 50 = 1 picks the second lowest level. Speech up to 0.97 s
  // leaves just frames 97 and 98 wholly silent, enough to give -120 + 12 = -108, raised to -50.
  // Speech throughout puts the floor near 5.98 dB, above the speech itself.
  const std::vector<Case> cases = {
      {"digital silence", std::vector<float>(16000, 0.0f), kSnapRate, -50},
      {"uniform noise at -40 dB", noise, kSnapRate, -28},
      {"mostly speech with a quiet percent", silence_with_speech(1, {{0.0, 0.97}}), kSnapRate, -50},
      {"speech throughout", silence_with_speech(1, {{0.0, 1.0}}), kSnapRate, 10 * std::log10(0.25) + 12},
      {"samples that are not numbers", not_numbers, kSnapRate, -50},
      {"half of them not numbers", half_not_numbers, kSnapRate, -50},
      {"a rate without frames", noise, 50, -50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A word starting in the quiet part, where there is one: nothing is loud enough to move it to.
    std::vector<OnsetSpan> spans = {{0.995, 1.0}};
    // The start rounds to a frame past the end and is clamped to frame 98, at 0.98 s. If that
    // level is not a number, it fails the loudness comparison and then ends the search at once.
    const OnsetSnap snapped = OnsetSnapping::snap(spans, c.samples, c.rate);
    EXPECT_NEAR(snapped.floor, c.floor, 1e-6);
    EXPECT_EQ(snapped.moved, 0u);
    EXPECT_EQ(spans, (std::vector<OnsetSpan>{{0.995, 1.0}}));
  }
}

// Speech from 1.0 s to 1.6 s and from 2.5 s on, silence elsewhere. The frame starting at 0.99 s already reaches
// the speech, so that is where words in the silence before it move to.
TEST(OnsetSnapping, StartsInSilenceMoveToTheNextOnset) {
  const std::vector<float> sound = silence_with_speech(3, {{1.0, 1.6}, {2.5, 3.0}});
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string what;
    std::vector<OnsetSpan> spans;
    std::vector<OnsetSpan> snapped;
    std::size_t moved;
  };
  // The search limit is the smaller of start + 0.8 and the next start - 0.01. For 0.25 it is 1.05,
  // so 0.99 is reached; for 0.1 it is 0.9, so it is not. With the next word at 1.0 the limit is
  // 0.99 itself, which is already excluded. A moved end becomes at least the new start + 0.01.
  const std::vector<Case> cases = {
      {"a word starting in sound keeps its times", {{1.2, 1.4}}, {{1.2, 1.4}}, 0},
      {"0.3 s before the onset: the start moves, the end stays", {{0.7, 1.3}}, {{0.99, 1.3}}, 1},
      {"an end closer than 10 ms to the new start moves with it", {{0.9, 0.95}}, {{0.99, 1.0}}, 1},
      {"within the reach of 0.8 s", {{0.25, 0.3}}, {{0.99, 1.0}}, 1},
      {"an onset more than 0.8 s away is not used", {{0.1, 0.2}}, {{0.1, 0.2}}, 0},
      {"the next word 0.2 s later bounds the search", {{0.7, 0.8}, {0.9, 1.3}}, {{0.7, 0.8}, {0.99, 1.3}}, 1},
      {"a search stops 10 ms before the next start", {{0.5, 0.6}, {1.0, 1.2}}, {{0.5, 0.6}, {1.0, 1.2}}, 0},
      {"a next word after the onset leaves room", {{0.7, 0.8}, {1.2, 1.4}}, {{0.99, 1.0}, {1.2, 1.4}}, 1},
      {"every word in silence moves on its own",
       {{0.5, 0.6}, {1.7, 1.8}, {2.0, 2.4}},
       {{0.99, 1.0}, {1.7, 1.8}, {2.49, 2.5}},
       2},
      {"a start past the end looks at the last frame", {{4.0, 4.2}}, {{4.0, 4.2}}, 0},
      {"a start before the window looks at the first frame", {{-0.1, 0.0}}, {{-0.1, 0.0}}, 0},
      {"times that are not finite stay",
       {{nan, 1.0}, {inf, 1.0}, {0.7, 0.8}},
       {{nan, 1.0}, {inf, 1.0}, {0.99, 1.0}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<OnsetSpan> spans = c.spans;
    const OnsetSnap snapped = OnsetSnapping::snap(spans, sound, kSnapRate);
    EXPECT_EQ(snapped.moved, c.moved);
    // Exact comparison works because fmax returns the constant itself here.
    EXPECT_EQ(snapped.floor, -50);
    ASSERT_EQ(spans.size(), c.snapped.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
      SCOPED_TRACE(i);
      // A value that is not a number never equals itself, so it needs its own check; an infinite
      // start passes the comparison below.
      if (std::isnan(c.snapped[i].start)) {
        EXPECT_TRUE(std::isnan(spans[i].start));
      } else {
        EXPECT_DOUBLE_EQ(spans[i].start, c.snapped[i].start);
      }
      EXPECT_DOUBLE_EQ(spans[i].end, c.snapped[i].end);
    }
  }
}

TEST(OnsetSnapping, WordsOnTheMediasTimeline) {
  // The window starts at 10 s; its speech at 11 s.
  const std::vector<float> sound = silence_with_speech(2, {{1.0, 1.6}});
  // The extra flicks push a time off the grid that from_seconds() rounds to, so a word that was
  // needlessly converted and back would show.
  const auto at = [](double seconds, std::int64_t flicks) { return Time{Time::from_seconds(seconds).flicks + flicks}; };
  std::vector<TranscriptWord> words = {
      {"early", at(10.7, 1), at(11.3, 1), 0.5, std::nullopt},        // off the grid, in silence
      {"in", at(11.2, 3), at(11.4, 7), std::nullopt, std::nullopt},  // off the grid, in speech
  };
  std::vector<TranscriptWord> expected = words;
  expected[0].start = Time::from_seconds(10.99);
  // The snap leaves this end alone, but a moved word has both times rewritten, so the end loses
  // its extra flick too.
  expected[0].end = Time::from_seconds(11.3);

  std::vector<TranscriptWord> snapped = words;
  EXPECT_EQ(OnsetSnapping::snap_words(snapped, sound, kSnapRate, 10), (OnsetSnap{1, -50}));
  EXPECT_EQ(snapped, expected);

  // Nothing moves without a place on the timeline, without frames or without words.
  for (const auto& [base, rate] : {std::pair{std::numeric_limits<double>::quiet_NaN(), kSnapRate}, {10.0, 50.0}}) {
    // With a base that is not a number all span times are too, and the word loop must treat them
    // as unchanged instead of writing them back.
    std::vector<TranscriptWord> kept = words;
    OnsetSnapping::snap_words(kept, sound, rate, base);
    EXPECT_EQ(kept, words);
  }
  std::vector<TranscriptWord> none;
  EXPECT_EQ(OnsetSnapping::snap_words(none, sound, kSnapRate, 10).moved, 0u);
}

}  // namespace
}  // namespace corvelin
