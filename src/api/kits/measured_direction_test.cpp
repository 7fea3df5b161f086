// Measuring how fixture timelines are spoken and cut, and the direction written from the numbers.
#include "api/kits/measured_direction.h"

#include <gtest/gtest.h>

#include "core/model/testing/test_timeline.h"

namespace corvelin::kits {
namespace {

using namespace test_timeline;

// Keeps the triples (text, start, end) in the order written, so each case must list its words in
// timeline order: measure sorts nothing.
std::vector<HeardWord> words(std::initializer_list<std::tuple<const char*, double, double>> list) {
  std::vector<HeardWord> out;
  for (const auto& [text, start, end] : list) out.push_back(HeardWord{text, start, end});
  return out;
}

// A project of `runtime` seconds: one screen clip that long.
Project lasting(double runtime, std::vector<Track> more = {}) {
  // The lone clip goes ahead of the caller's tracks. It has no neighbour on its cut track, so it
  // gives the project a length without adding a cut.
  more.insert(more.begin(), video("scr", "Screen", RippleMode::cut, {media_clip("s0", 0, runtime)}));
  return timeline(std::move(more));
}

// A pause is the gap from the latest end heard so far to the next start, and 0.3 s itself counts.
// The second case needs some tolerance: 2.3 - 2 in doubles falls just below 0.3, while 1.3 - 1
// falls just above it.
TEST(MeasuredDirection, PausesCountFromTheLatestEndAtThreeTenths) {
  struct Case {
    std::string name;
    std::vector<HeardWord> heard;
    std::uint64_t pauses;
    std::optional<double> longest;
  } cases[] = {
      {"0.30 s counts", words({{"a", 0, 1}, {"b", 1.3, 2}}), 1, 0.3},
      {"0.30 s in inexact doubles", words({{"a", 0, 2}, {"b", 2.3, 3}}), 1, 0.3},
      {"0.29 s does not", words({{"a", 0, 1}, {"b", 1.29, 2}}), 0, std::nullopt},
      // "c" starts 0.5 s after "b" ends but inside the long "a": no pause.
      {"from the longer word's end", words({{"a", 0, 5}, {"b", 1, 2}, {"c", 2.5, 3}}), 0, std::nullopt},
      {"two pauses", words({{"a", 0, 1}, {"b", 1.5, 2}, {"c", 3, 3.5}}), 2, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Measures m = measure(lasting(10), c.heard, 0);
    EXPECT_EQ(m.pause_count, c.pauses);
    // Asserted, not merely expected: the block below dereferences longest_pause, so a mismatch has
    // to end the test here.
    ASSERT_EQ(m.longest_pause.has_value(), c.longest.has_value());
    if (c.longest) {
      EXPECT_NEAR(*m.longest_pause, *c.longest, 1e-9);
    }
  }
  const Measures two = measure(lasting(10), words({{"a", 0, 1}, {"b", 1.5, 2}, {"c", 3, 3.5}}), 0);
  // The gaps are 1 to 1.5 and 2 to 3, so the average is (0.5 + 1.0) / 2.
  EXPECT_NEAR(*two.average_pause, 0.75, 1e-9);
}

// The limit is exclusive: 0.04 s apart either way is a cut, 0.05 s is not. Cuts at the same moment
// on two cut tracks count once, and a follow track adds none.
TEST(MeasuredDirection, CutsWithinFiveHundredthsOnCutTracksCountOncePerTenth) {
  // The first clip fills 0 to 2 s, so second_start - 2 is the gap, negative for an overlap.
  auto cam = [](double second_start) {
    return video("cam", "Camera", RippleMode::cut, {media_clip("c1", 0, 2), media_clip("c2", second_start, 2)});
  };
  struct Case {
    std::string name;
    std::vector<Track> tracks;
    std::uint64_t cuts;
  } cases[] = {
      {"0.04 s gap", {cam(2.04)}, 1},
      {"0.04 s overlap", {cam(1.96)}, 1},
      {"0.05 s gap", {cam(2.05)}, 0},
      {"same cut on two tracks",
       {cam(2), video("scr", "Screen", RippleMode::cut, {media_clip("s1", 0, 2), media_clip("s2", 2, 2)})},
       1},
      {"follow track", {video("b", "B-roll", RippleMode::follow, {media_clip("b1", 0, 2), media_clip("b2", 2, 2)})}, 0},
      {"disabled neighbour left out",
       {[] {
         Track t = video("cam", "Camera", RippleMode::cut,
                         {media_clip("c1", 0, 2), media_clip("c2", 2, 1), media_clip("c3", 3, 1)});
         // Without c2, c1 ends at 2 s and c3 starts at 3 s, too far apart for a cut. Were c2 still
         // counted, there would be two, at 2 s and 3 s.
         t.clips[1].enabled = false;
         return t;
       }()},
       0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Measures m = measure(timeline(c.tracks), {}, 0);
    EXPECT_EQ(m.cut_count, c.cuts);
  }
}

TEST(MeasuredDirection, GraphicsBrollAndMusic) {
  Track text = video("t", "Text", RippleMode::follow, {text_clip("t1", 0, 1), text_clip("t2", 2, 1)});
  text.clips[1].enabled = false;
  Track graphics = video("g", "Graphics", RippleMode::follow, {text_clip("g1", 3, 1), text_clip("g2", 5, 1)});
  graphics.clips[1].tags = {"captions"};
  // This name differs from "Text" only in its case, and its clip must not count. With t2 disabled
  // and g2 tagged as captions, t1 and g1 remain: 2 graphics in 16 s, one per 8 s.
  Track lower = video("l", "text", RippleMode::follow, {text_clip("l1", 0, 1)});
  Track broll = video("b", "B-roll", RippleMode::follow, {media_clip("b1", 0, 5), media_clip("b2", 5, 3)});
  Track music = audio("m", "Music", RippleMode::follow, {media_clip("m1", 0, 6), media_clip("m2", 6, 2)});
  music.clips[0].audio = AudioProperties{};
  music.clips[0].audio->gainDB = -20;  // the second clip has no audio properties: 0 dB
  Track muted = audio("m2", "Music", RippleMode::follow, {media_clip("mm", 0, 10)});
  // A muted track must stay out of the average. Counting its 10 s at 6 dB would give (-120 + 0 +
  // 60) / 18, about -3.3 dB, instead of -15.
  muted.muted = true;
  muted.clips[0].audio = AudioProperties{};
  muted.clips[0].audio->gainDB = 6;
  const Measures m = measure(lasting(16, {text, graphics, lower, broll, music, muted}), {}, 0);
  EXPECT_EQ(m.graphic_count, 2u);
  EXPECT_DOUBLE_EQ(*m.seconds_per_graphic, 8);
  EXPECT_DOUBLE_EQ(m.broll_share, 0.5);  // [0,5] and [5,8] touch: 8 s of 16
  EXPECT_DOUBLE_EQ(*m.music_gain, -15);  // (6 × -20 + 2 × 0) / 8

  // The B-roll runs for 8 s against a 4 s screen clip, and the share must still stay within its
  // range of 0 to 1.
  const Measures over = measure(lasting(4, {broll}), {}, 0);
  EXPECT_DOUBLE_EQ(over.broll_share, 1);
}

TEST(MeasuredDirection, CoveredMergesOverlapsAndTouches) {
  EXPECT_DOUBLE_EQ(covered({}), 0);
  // Given out of order on purpose: callers need not sort the intervals.
  EXPECT_DOUBLE_EQ(covered({{5, 8}, {0, 5}}), 8);
  // [1,2] lies inside [0,4] and adds nothing, so the total is 4 + 1.
  EXPECT_DOUBLE_EQ(covered({{0, 4}, {1, 2}, {6, 7}}), 5);
}

TEST(MeasuredDirection, TheDirectionPutsTheNumbersInWords) {
  // 1,230 words over a 520.4 s span in a 600 s project with 42 cuts and a pause of 0.5 s.
  Measures m;
  m.runtime = 600;
  m.word_count = 1230;
  m.speaking_span = 520.4;
  // This comes to about 141.8 and is written as 142; the span of 520.4 s is written as 8:40.
  m.words_a_minute = 1230 * 60 / 520.4;
  m.cut_count = 42;
  m.cuts_a_minute = 4.2;
  m.pause_count = 3;
  m.average_pause = 0.45;
  m.longest_pause = 4.0;
  m.filler_count = 6;
  m.fillers_a_minute = 0.6;
  m.broll_share = 0.255;
  m.music_gain = -17.5;
  const KitDirection d = measured_direction(m);
  EXPECT_EQ(d.get("Pace"),
            "Measured: about 142 words a minute while speaking (1230 words in 8:40 of talk, 10:00 of runtime).");
  // One entry holds both sentences, pauses before cuts, split by a line break. The average of 0.45
  // is rounded to 0.5, and the whole number 4.0 loses its decimal.
  EXPECT_EQ(d.get("Cuts"),
            "Measured: pauses kept between words average 0.5 s, the longest 4 s (3 pauses of 0.3 s or more).\n"
            "Measured: 4.2 cuts a minute (42 cuts in the take).");
  EXPECT_EQ(d.get("Fillers"), "Measured: 0.6 fillers a minute left in (6 of um, uh, er, erm, ah, hmm, mm).");
  EXPECT_EQ(d.get("Graphics"), "Measured: no titles, cards or callouts.");
  EXPECT_EQ(d.get("B-roll"), "Measured: B-roll covers 26% of the runtime.");
  EXPECT_EQ(d.get("Music"), "Measured: music under the voice at -17.5 dB (its clip gain).");
}

TEST(MeasuredDirection, FallbacksWithoutWordsOrRuntime) {
  // Without words the pace sentence gives the lack of a transcript as its reason, the pause
  // sentence is dropped and Fillers stays empty, so that nothing is claimed about speech nobody
  // has transcribed.
  const KitDirection none = measured_direction(measure(timeline({}), {}, 2));
  EXPECT_EQ(none.get("Pace"), "Measured: no transcript yet, so no speaking rate.");
  EXPECT_EQ(none.get("Cuts"), "Measured: no cuts.");
  EXPECT_EQ(none.get("Fillers"), "");
  EXPECT_EQ(none.get("Graphics"), "Measured: no titles, cards or callouts.");
  EXPECT_EQ(none.get("B-roll"), "Measured: B-roll covers 0% of the runtime.");
  EXPECT_EQ(none.get("Music"), "Measured: no music.");

  // One word with a length, fillers with punctuation and case, over a runtime of 0.
  const Measures one = measure(timeline({}), words({{"Um,", 1, 1.5}}), 0);
  // One word over its own 0.5 s: 1 × 60 / 0.5.
  EXPECT_DOUBLE_EQ(*one.words_a_minute, 120);
  EXPECT_EQ(one.filler_count, 1u);
  const KitDirection d = measured_direction(one);
  EXPECT_EQ(d.get("Cuts"), "Measured: no pause of 0.3 s or more is kept.\nMeasured: no cuts.");
  // With a runtime of 0 there is nothing to divide by, so the rate reads 0 although the count is
  // 1.
  EXPECT_EQ(d.get("Fillers"), "Measured: 0 fillers a minute left in (1 of um, uh, er, erm, ah, hmm, mm).");

  // Both words start and end at 2 s, so the speaking span is 0 and the rate must be absent, not
  // infinite.
  EXPECT_FALSE(measure(timeline({}), words({{"a", 2, 2}, {"b", 2, 2}}), 0).words_a_minute);
}

// Only "UH…" and "hmm!" count, which makes 2 in 60 s. "umm" is not in the list, "human" merely
// contains "um", "mm-hmm" is not one listed word, and "ér" must not pass for "er".
TEST(MeasuredDirection, FillersAreWholeWordsOfLettersOnly) {
  const Measures m = measure(
      lasting(60),
      words({{"UH…", 0, 1}, {"hmm!", 1, 2}, {"umm", 2, 3}, {"human", 3, 4}, {"mm-hmm", 4, 5}, {"ér", 5, 6}}), 0);
  EXPECT_EQ(m.filler_count, 2u);
  EXPECT_DOUBLE_EQ(*m.fillers_a_minute, 2);
}

}  // namespace
}  // namespace corvelin::kits
