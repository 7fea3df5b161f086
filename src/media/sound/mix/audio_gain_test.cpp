/*
 * Checks how planned segments become gain pieces and how those pieces are applied to samples.
 * gain_sound() builds a segment with given points, applied() runs a gain over constant stereo
 * frames, and with a fill of 1 the output is the gain curve itself. Expected curves are worked out
 * by hand from a clock that moves at the piece's speed inside it and at the plain rate outside.
 * Odd clocks and rates are tested for finishing, not for their values.
 */
#include "media/sound/mix/audio_gain.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace corvelin::render {
namespace {

// Rounds to the nearest tick, so that 1.0 / 30 and similar fractions do not lose one to
// truncation.
Time gain_seconds(double s) { return Time{static_cast<std::int64_t>(std::llround(s * Time::per_second))}; }

PlannedSegment gain_sound(double start, double duration, std::vector<GainPoint> points, double speed = 1.0) {
  PlannedSegment s = PlannedSegment::create("clip", "media", SegmentKind::FileSound, gain_seconds(start),
                                            gain_seconds(duration), Time{}, speed, false);
  s.gain_points = std::move(points);
  return s;
}

TEST(TrackGain, PiecesFollowSegmentStartsAndSkipPairsThatDoNotAdvance) {
  const std::vector<PlannedSegment> segments{
      gain_sound(5, 1, {{gain_seconds(5), 1.0}, {gain_seconds(6), 0.5}}, 2.0),
      gain_sound(0, 2,
                 {{gain_seconds(0), 0.0},
                  {gain_seconds(1), 1.0},
                  {gain_seconds(1), 0.25},
                  {gain_seconds(0.5), 0.5},
                  {gain_seconds(2), 1.0}}),
      gain_sound(3, 1, {}),
  };
  // The segment at 0 comes first although it is listed second. Of its four pairs, 1 → 1 stands
  // still and 1 → 0.5 goes back, so 0 → 1 and 0.5 → 2 remain. The segment without points adds
  // nothing.
  const TrackGain gain = TrackGain::create(segments, gain_seconds(1.0 / 30));
  EXPECT_EQ(gain.pieces, (std::vector<GainPiece>{
                             {0.0, 1.0, 1.0, 0.0f, 1.0f}, {0.5, 2.0, 1.0, 0.5f, 1.0f}, {5.0, 6.0, 2.0, 1.0f, 0.5f}}));
}

TEST(TrackGain, SpeedOfHeldFramesAndOfSpeedsThatAreNotPositive) {
  struct Case {
    double speed;
    bool held;
    double expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Case c : {Case{0.5, false, 0.5}, Case{0.0, false, 1.0}, Case{-2.0, false, 1.0}, Case{nan, false, 1.0},
                       Case{3.0, true, 1.0 / 30 / 2}}) {
    PlannedSegment s = gain_sound(0, 2, {{gain_seconds(0), 1.0}, {gain_seconds(2), 1.0}}, c.speed);
    s.freeze_frame = c.held;
    // The held case ignores its own speed of 3: one project frame of 1/30 s stretched over 2 s
    // gives 1/60.
    const TrackGain gain = TrackGain::create(std::vector{s}, Time{23'520'000});
    ASSERT_EQ(gain.pieces.size(), 1u);
    EXPECT_NEAR(gain.pieces[0].speed, c.expected, 1e-12) << c.speed;
  }
}

// Stereo frames of 1.0 after apply, channel 0 only (the channels get the same gains).
std::vector<float> applied(const TrackGain& gain, std::size_t frames, double time, double rate, float fill = 1.0f) {
  std::vector<float> samples(2 * frames, fill);
  const std::size_t offsets[] = {0, 1};
  gain.apply(samples, offsets, 2, frames, time, rate);
  std::vector<float> left;
  for (std::size_t k = 0; k < frames; ++k) {
    const float l = samples[2 * k], r = samples[2 * k + 1];
    // Not-a-number never equals itself, so a pair of them is accepted separately; the test with
    // broken clocks can produce such samples.
    EXPECT_TRUE(l == r || (std::isnan(l) && std::isnan(r))) << l << " " << r;
    left.push_back(samples[2 * k]);
  }
  return left;
}

void expect_near(const std::vector<float>& got, const std::vector<float>& want) {
  // A failed ASSERT leaves this helper and not the calling test, which is enough to keep the loop
  // from reading past the shorter vector.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << "frame " << i;
}

TEST(TrackGain, ApplySilencesOutsidePiecesAndRampsInside) {
  const TrackGain gain{{{1.0, 2.0, 1.0, 0.0f, 1.0f}, {3.0, 4.0, 1.0, 1.0f, 0.5f}}};
  // At 10 frames a second: before the first piece, into it, then across the gap to the second.
  expect_near(applied(gain, 10, 0.5, 10), {0, 0, 0, 0, 0, 0, 0.1f, 0.2f, 0.3f, 0.4f});
  // The clock reads 1.8, 1.9, 2.0 and 2.1. A piece does not include its end, so the frame at 2.0
  // is already silent.
  expect_near(applied(gain, 4, 1.8, 10), {0.8f, 0.9f, 0, 0});
  // The second ramp falls by 0.5 a second: 1 − 0.8 × 0.5 = 0.6, then 0.55.
  expect_near(applied(gain, 4, 3.8, 10), {0.6f, 0.55f, 0, 0});
  expect_near(applied(gain, 3, 9.0, 10), {0, 0, 0});
  // The clock inside a piece runs at its speed: half speed takes 0.2 s of the curve a frame.
  const TrackGain slow{{{0.0, 1.0, 0.5, 0.0f, 1.0f}}};
  expect_near(applied(slow, 7, 0.0, 10), {0, 0.2f, 0.4f, 0.6f, 0.8f, 0, 0});
  // The clock it returns went the same way: five frames at 0.2 s, two outside at 0.1 s.
  std::vector<float> seven(7, 1.0f);
  const std::size_t mono[] = {0};
  EXPECT_NEAR(slow.apply(seven, mono, 1, 7, 0.0, 10), 1.2, 1e-9);
  // Past the last piece the clock still advances: 9.0 + 3 × 0.1 = 9.3.
  EXPECT_NEAR(gain.apply(seven, mono, 1, 3, 9.0, 10), 9.3, 1e-9);
}

TEST(TrackGain, UnityStretchesAreLeftUntouched) {
  const TrackGain gain{{{0.0, 10.0, 1.0, 1.0f, 1.0f}}};
  // A fill of 0.3 has no exact binary form, so the plain equality below would notice any rounding
  // on the way.
  const std::vector<float> out = applied(gain, 64, 1.0, 48000, 0.3f);
  for (const float v : out) EXPECT_EQ(v, 0.3f);
}

TEST(TrackGain, HeldFrameAdvancesItsCurveSixtyTimesFaster) {
  // Two seconds held at 30 frames a second: one frame of source sound covers 60 / 48000 s of the curve.
  PlannedSegment s = gain_sound(0, 2, {{gain_seconds(0), 0.0}, {gain_seconds(2), 1.0}});
  s.freeze_frame = true;
  const TrackGain gain = TrackGain::create(std::vector{s}, Time{23'520'000});
  const std::vector<float> out = applied(gain, 100, 0.0, 48000);
  // Frame 10 is 10 × 60 / 48000 = 0.0125 s into a curve that rises by 0.5 a second, so its gain is
  // 0.00625.
  EXPECT_NEAR(out[10], 10 * 60.0 / 48000 * 0.5, 1e-6);
  EXPECT_NEAR(out[99], 99 * 60.0 / 48000 * 0.5, 1e-5);
}

TEST(TrackGain, PlanarAndInterleavedLayoutsGetTheSameGains) {
  // At 48000 frames a second the ramp covers frames 48 to 95, so the 150 frames have silence on
  // both sides of it.
  const TrackGain gain{{{0.001, 0.002, 1.0, 0.25f, 0.75f}}};
  const std::size_t frames = 150;
  std::vector<float> planar(2 * frames, 1.0f);
  // Planar layout: the second channel starts after all frames of the first, and neighbouring
  // samples of a channel are 1 apart.
  const std::size_t offsets[] = {0, frames};
  gain.apply(planar, offsets, 1, frames, 0.0, 48000);
  const std::vector<float> interleaved = applied(gain, frames, 0.0, 48000);
  for (std::size_t k = 0; k < frames; ++k) {
    EXPECT_EQ(planar[k], interleaved[k]);
    EXPECT_EQ(planar[frames + k], interleaved[k]);
  }
}

TEST(TrackGain, ApplyFinishesOnTimesAndRatesThatAreNotNumbers) {
  const TrackGain gain{{{0.0, 1.0, 1.0, 0.0f, 1.0f}}};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Each pair breaks the clock in another way. A rate of 0 makes the step infinite, so one frame
  // takes the clock past the piece. A negative rate runs it backwards, where run_length still
  // grants one frame a turn.
  for (const auto& [time, rate] : {std::pair{nan, 48000.0}, std::pair{0.0, 0.0}, std::pair{0.0, nan},
                                   std::pair{-inf, 48000.0}, std::pair{0.5, -48000.0}}) {
    EXPECT_EQ(applied(gain, 32, time, rate).size(), 32u);
  }
  // With no pieces at all, everything is cleared.
  EXPECT_EQ(applied(TrackGain{}, 8, 0.0, 48000), std::vector<float>(8, 0.0f));
}

TEST(PlannedSegment, FlattenedKeepsTheSpanAtUnityOrStaysSilent) {
  const PlannedSegment five = gain_sound(2, 3,
                                         {{gain_seconds(2), 0.0},
                                          {gain_seconds(2.5), 0.5},
                                          {gain_seconds(3), 2.0},
                                          {gain_seconds(4), 1.0},
                                          {gain_seconds(5), 0.0}});
  PlannedSegment flat = flattened(five);
  EXPECT_EQ(flat.gain_points, (std::vector<GainPoint>{{gain_seconds(2), 1.0}, {gain_seconds(5), 1.0}}));
  // Putting the old points back must give the original segment, which shows that flattened()
  // changed nothing else.
  flat.gain_points = five.gain_points;
  EXPECT_EQ(flat, five);
  EXPECT_TRUE(flattened(gain_sound(0, 1, {})).gain_points.empty());
}

}  // namespace
}  // namespace corvelin::render
