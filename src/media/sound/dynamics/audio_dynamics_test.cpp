#include "media/sound/dynamics/audio_dynamics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "media/sound/dsp/dynamics_units.h"
#include "media/sound/testing/biquad_response.h"
#include "media/sound/testing/test_signals.h"

namespace corvelin::render::audio_dynamics {
namespace {

using testing_support::amplitude_of;
using testing_support::response_db;
using testing_support::tones;

constexpr double kRate = 48000;

Compressor compressor(double makeup_db = 0) {
  return Compressor{.detector_coefficient = step_coefficient(kRate, 0.01),
                    .channels = 2,
                    .threshold_db = -14,
                    .ratio = 3,
                    .knee_db = 6,
                    .makeup_db = makeup_db,
                    .attack_coefficient = step_coefficient(kRate, 0.01),
                    .release_coefficient = step_coefficient(kRate, 0.2)};
}

Expander expander(double range_db) {
  return Expander{.detector_coefficient = step_coefficient(kRate, 0.01),
                  .channels = 2,
                  .threshold_db = -40,
                  .range_db = range_db,
                  .closing_coefficient = step_coefficient(kRate, 0.15),
                  .opening_coefficient = step_coefficient(kRate, 0.002)};
}

// Feeds `seconds` of a steady stereo level (a constant sample, so the detector settles on exactly that power)
// and returns the gain the processor applies at the end, in dB.
template <class P>
double settled_gain_db(P& processor, double level_db, double seconds = 4) {
  const auto a = static_cast<float>(amplitude_of(level_db));
  std::vector<float> samples(static_cast<std::size_t>(seconds * kRate) * 2, a);
  processor.process(samples, samples.size() / 2);
  return 20 * std::log10(samples.back() / a);
}

TEST(Compressor, SettlesOnTheKneeAndTheRatioLine) {
  struct Case {
    double level_db, makeup_db, gain_db;
  };
  // Threshold -14 dB, ratio 3, knee 6 dB: the knee runs from -17 to -11 dB.
  for (const Case& c : {Case{-20, 0, 0}, Case{-17, 0, 0}, Case{-14, 0, -0.5}, Case{-12.5, 0, -1.125},
                        Case{-11, 0, -2.0}, Case{-8, 0, -4.0}, Case{-8, 2, -2.0}}) {
    Compressor k = compressor(c.makeup_db);
    EXPECT_NEAR(settled_gain_db(k, c.level_db), c.gain_db, 1e-4) << c.level_db << " dB";
  }
}

TEST(Expander, SettlesThreeToOneBelowTheThresholdDownToTheRange) {
  struct Case {
    double level_db, range_db, gain_db;
  };
  for (const Case& c : {Case{-35, 10, 0}, Case{-40, 10, 0}, Case{-43, 10, -6}, Case{-48, 10, -10}, Case{-41, 30, -2},
                        Case{-70, 30, -30}}) {
    Expander e = expander(c.range_db);
    EXPECT_NEAR(settled_gain_db(e, c.level_db, 6), c.gain_db, 1e-4) << c.level_db << " dB, range " << c.range_db;
  }
}

// Each smoother moves with one coefficient while the target is below it and with the other while above: with
// the second set to 0 the gain stays where the first took it.
TEST(Dynamics, SmoothingPicksTheCoefficientByDirection) {
  Compressor k = compressor();
  k.release_coefficient = 0;
  EXPECT_NEAR(settled_gain_db(k, -8), -4.0, 1e-4);
  EXPECT_NEAR(settled_gain_db(k, -30), -4.0, 1e-4);

  Expander e = expander(10);
  e.opening_coefficient = 0;
  EXPECT_NEAR(settled_gain_db(e, -43, 6), -6.0, 1e-4);
  EXPECT_NEAR(settled_gain_db(e, -20), -6.0, 1e-4);
}

TEST(Expander, RangeNotAboveZeroLeavesTheSoundAlone) {
  const std::vector<float> input = testing_support::noise(4800, 2, -50);
  for (double range : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN()}) {
    Expander e = expander(range);
    std::vector<float> samples = input;
    e.process(samples, 4800);
    EXPECT_EQ(samples, input) << range;
  }
}

TEST(HighPass, DesignsBelowNyquistAndFiltersAsDesigned) {
  EXPECT_EQ(HighPass::create(2, kRate, 30000).coefficients(), HighPass::create(2, kRate, 21600).coefficients());
  EXPECT_NE(HighPass::create(2, kRate, 21000).coefficients(), HighPass::create(2, kRate, 21600).coefficients());

  // A steady tone comes out at the designed response: -3 dB at the cut-off, about 12 dB an octave below it.
  const HighPass design = HighPass::create(2, kRate, 80);
  EXPECT_NEAR(response_db(design.coefficients(), 80), -3.0103, 1e-3);
  for (double frequency : {20.0, 80.0, 1000.0}) {
    HighPass h = design;
    std::vector<float> samples = tones({{-6, 2, frequency}}, 2);
    h.process(samples, samples.size() / 2);
    // The second second, where the filter has settled, as RMS against the tone's.
    double power = 0;
    for (std::size_t i = samples.size() / 2; i < samples.size(); ++i) power += double(samples[i]) * samples[i];
    const double rms_db = 10 * std::log10(power / static_cast<double>(samples.size() / 2) * 2) + 6;
    EXPECT_NEAR(rms_db, response_db(design.coefficients(), frequency), 0.01) << frequency << " Hz";
  }

  std::vector<float> untouched = {0.5f, -0.5f};
  HighPass::create(0, kRate, 80).process(untouched, 1);
  EXPECT_EQ(untouched, (std::vector<float>{0.5f, -0.5f}));
}

TEST(Dynamics, ShortBuffersStopTheProgram) {
  std::vector<float> samples(9);
  Compressor k = compressor();
  EXPECT_DEATH(k.process(samples, 5), "Compressor was given fewer samples");
  Expander e = expander(10);
  EXPECT_DEATH(e.process(samples, 5), "Expander was given fewer samples");
  HighPass h = HighPass::create(2, kRate, 80);
  EXPECT_DEATH(h.process(samples, 5), "HighPass was given fewer samples");
}

}  // namespace
}  // namespace corvelin::render::audio_dynamics
