/*
 * Runs synthetic bursts with a known decay time through the reverberation measure and checks the
 * percentile function on small hand-worked lists. A helper gives each signal to a new measure in
 * one push, so no state passes between cases. Expected counts follow from the signal: four tones,
 * one in each followed band, give four decays a burst. Readings of the same sound must be exactly
 * equal, however it was pushed.
 */
#include "media/dereverb/reverb_measure.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "media/dereverb/testing/decaying_bursts.h"

namespace corvelin::dereverb {
namespace {

using testing_support::decaying_bursts;
using testing_support::DecayingBursts;

ReverbReading measured(const std::vector<float>& samples, std::size_t channels = 1) {
  ReverbMeasure measure;
  measure.push_interleaved(samples, channels);
  return measure.reading();
}

TEST(ReverbMeasureTest, RecoversTheRoomsDecayFromEveryBand) {
  for (const double decay : {150.0, 300.0, 600.0}) {
    SCOPED_TRACE(decay);
    DecayingBursts bursts;
    bursts.decay_ms = decay;
    // Two decay times of gap let the ringing fall by 120 dB, well past the hiss about 74 dB below
    // each tone (1e-5 against 0.05), before the next burst starts.
    bursts.gap_s = std::max(1.2, decay / 1000 * 2);
    const ReverbReading reading = measured(decaying_bursts(bursts));
    EXPECT_EQ(reading.decays, 12u) << "one decay a band and burst";
    ASSERT_TRUE(reading.measured());
    EXPECT_NEAR(*reading.decay_ms, decay, decay * 0.03);
  }
}

TEST(ReverbMeasureTest, FewerThanFiveEstimatesMeasureNothing) {
  struct Case {
    std::size_t bursts, decays;
    bool measured;
  };
  // One burst gives 4 estimates, one short of kLeastDecays; the count is still reported although
  // no decay time is.
  for (const Case c : {Case{0, 0, false}, Case{1, 4, false}, Case{2, 8, true}}) {
    SCOPED_TRACE(c.bursts);
    DecayingBursts bursts;
    bursts.bursts = c.bursts;
    // With no bursts the lead is the whole signal, so that case still measures a second of hiss.
    bursts.lead_s = 1;
    const ReverbReading reading = measured(decaying_bursts(bursts));
    EXPECT_EQ(reading.decays, c.decays);
    EXPECT_EQ(reading.measured(), c.measured);
  }
}

TEST(ReverbMeasureTest, SilenceAndBrokenSamplesMeasureNothing) {
  EXPECT_EQ(ReverbMeasure().reading(), ReverbReading{});
  EXPECT_EQ(measured(std::vector<float>(96'000, 0.0f)), ReverbReading{});
  EXPECT_EQ(measured(std::vector<float>(500, 0.5f)), ReverbReading{}) << "shorter than a frame";

  // Not-a-number and infinite samples anywhere: a reading, never a crash, and no decay made of them.
  std::vector<float> broken(96'000, 0.0f);
  // The step is over eight frame lengths, so finite frames remain between the bad samples.
  for (std::size_t i = 0; i < broken.size(); i += 7919) broken[i] = std::numeric_limits<float>::quiet_NaN();
  broken[50'000] = std::numeric_limits<float>::infinity();
  broken[60'000] = -std::numeric_limits<float>::infinity();
  EXPECT_FALSE(measured(broken).measured());
  std::vector<float> bursts = decaying_bursts();
  // This is 0.625 s in, 75 ms after the first burst's cut-off, so it lands inside a decay.
  bursts[30'000] = std::numeric_limits<float>::quiet_NaN();
  (void)measured(bursts);
}

TEST(ReverbMeasureTest, ChannelsAreMixedToMonoAndChunksDontMatter) {
  const std::vector<float> mono = decaying_bursts();
  const ReverbReading whole = measured(mono);
  ASSERT_TRUE(whole.measured());

  // Pushed in pieces that cut frames anywhere, the reading is the same to the last bit.
  ReverbMeasure pieces;
  for (std::size_t at = 0; at < mono.size(); at += 1237)
    pieces.push_interleaved(std::span(mono).subspan(at, std::min<std::size_t>(1237, mono.size() - at)), 1);
  EXPECT_EQ(pieces.reading(), whole);

  // Frames are averaged: the same sound in both channels measures as mono, opposite ones cancel out; a ragged
  // sample at the end of a push is dropped.
  std::vector<float> same, opposite;
  for (const float x : mono) {
    same.insert(same.end(), {x, x});
    opposite.insert(opposite.end(), {x, -x});
  }
  same.push_back(1.0f);
  EXPECT_EQ(measured(same, 2), whole);
  EXPECT_EQ(measured(opposite, 2).decays, 0u);
  EXPECT_EQ(measured(mono, 0), whole) << "no channels count as one";
}

TEST(PercentileTest, InterpolatesBetweenSortedNeighbours) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<double> values;
    double p, expected;
  };
  // The values expect p at position p/100 · (n − 1) of the sorted list: p10 of five is position
  // 0.4, giving 10 + 0.4 · 10 = 14. In the last case p50 is exactly position 1, so the
  // not-a-number above it must not be blended in, even with weight zero.
  const Case cases[] = {
      {{7}, 25, 7},
      {{4, 1, 3, 2}, 0, 1},
      {{4, 1, 3, 2}, 100, 4},
      {{4, 1, 3, 2}, 50, 2.5},
      {{40, 10, 30, 20, 50}, 25, 20},
      {{40, 10, 30, 20, 50}, 10, 14},
      {{3, nan, 1}, 50, 3},  // not-a-number sorts above every number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.values) + " p" + std::to_string(c.p));
    EXPECT_EQ(percentile(c.values, c.p), c.expected);
  }
  EXPECT_TRUE(std::isnan(percentile({}, 50)));
  EXPECT_TRUE(std::isnan(percentile({1, 2}, nan)));
}

}  // namespace
}  // namespace corvelin::dereverb
