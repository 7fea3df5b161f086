#include "media/sound/dynamics/voice_dsp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "media/sound/dynamics/audio_dynamics.h"
#include "media/sound/testing/biquad_response.h"
#include "media/sound/testing/test_signals.h"

namespace corvelin::render::voice_dsp {
namespace {

using corvelin::testing_support::amplitude_of;
using corvelin::testing_support::noise;
using corvelin::testing_support::response_db;
using corvelin::testing_support::tones;

constexpr double kRate = 48000;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// RMS in dB of the second half of interleaved samples (where filters and envelopes have settled).
double settled_rms_db(const std::vector<float>& samples) {
  double power = 0;
  for (std::size_t i = samples.size() / 2; i < samples.size(); ++i) power += double(samples[i]) * samples[i];
  return 10 * std::log10(power / static_cast<double>(samples.size() - samples.size() / 2));
}

TEST(Biquad, StoresCoefficientsOverA0AndMatchesDirectFormOne) {
  EXPECT_EQ(Biquad::from({2, 4, 6}, {2, 1, 0.5}, 1).coefficients(), (BiquadCoefficients{1, 2, 3, 0.5, 0.25}));

  // The same high-pass in both forms: outputs agree to float precision.
  audio_dynamics::HighPass direct = audio_dynamics::HighPass::create(2, kRate, 120);
  Biquad transposed = Biquad::from(high_pass_design(kRate, 120), 2);
  ASSERT_EQ(transposed.coefficients(), direct.coefficients());
  std::vector<float> a = noise(4800, 2, -6), b = a;
  direct.process(a, 4800);
  transposed.process(b, 4800);
  for (std::size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 1e-6) << i;
}

TEST(EqPreset, SectionCountsAndNames) {
  struct Case {
    const char* name;
    double amount;
    std::size_t sections;
  };
  for (const Case& c : {Case{"warm", 1, 3}, Case{"clear", 1, 4}, Case{"broadcast", 1, 5}, Case{"thinMicFix", 0.3, 4},
                        Case{"broadcast", 7, 5}, Case{"broadcast", 0, 0}, Case{"broadcast", -1, 0},
                        Case{"broadcast", kNaN, 0}, Case{"Warm", 1, 0}, Case{"clear ", 1, 0}, Case{"", 1, 0}}) {
    EXPECT_EQ(EqPreset::filters(c.name, 2, c.amount, kRate).size(), c.sections) << c.name << " " << c.amount;
  }
}

// Every band at the point where its gain shows plainly: a bell at its centre, a low shelf at 0 Hz, a high
// shelf at the Nyquist frequency, the high-pass 3 dB down at its cut-off whatever the amount.
TEST(EqPreset, BandsScaleTheirGainByTheAmount) {
  struct Band {
    char kind;  // h(igh-pass), l(ow shelf), p(eaking), s (high shelf)
    double frequency, gain_db;
  };
  struct Preset {
    const char* name;
    std::vector<Band> bands;
  };
  const std::vector<Preset> presets = {
      {"warm", {{'l', 180, 3}, {'p', 3000, -1.5}, {'s', 8000, -2.5}}},
      {"clear", {{'h', 80, 0}, {'p', 250, -2.5}, {'p', 3500, 3}, {'s', 10000, 2}}},
      {"broadcast", {{'h', 70, 0}, {'p', 120, 2.5}, {'p', 450, -3}, {'p', 2800, 3.5}, {'s', 11000, 2}}},
      {"thinMicFix", {{'h', 60, 0}, {'l', 220, 5}, {'p', 2500, -3}, {'s', 9000, -2}}},
  };
  for (const Preset& preset : presets) {
    for (double amount : {1.0, 0.5, 1.5}) {
      const std::vector<Biquad> filters = EqPreset::filters(preset.name, 1, amount, kRate);
      ASSERT_EQ(filters.size(), preset.bands.size());
      for (std::size_t i = 0; i < filters.size(); ++i) {
        const Band& b = preset.bands[i];
        const double scaled = b.gain_db * std::min(amount, 1.0);
        const double at = b.kind == 'l' ? 0.0 : b.kind == 's' ? kRate / 2 : b.frequency;
        const double expected = b.kind == 'h' ? -3.0103 : scaled;
        EXPECT_NEAR(response_db(filters[i].coefficients(), at), expected, 1e-3)
            << preset.name << " band " << i << " amount " << amount;
      }
    }
  }
  // The case users read about: broadcast's presence bell at half strength.
  EXPECT_NEAR(response_db(EqPreset::filters("broadcast", 2, 0.5, kRate)[3].coefficients(), 2800), 1.75, 1e-9);
}

// A de-esser that never reduces passes the sound through its crossover: both Linkwitz-Riley cascades, summed.
std::vector<float> crossover_sum(std::vector<float> samples, std::size_t channels, double frequency) {
  Biquad low[2] = {Biquad::from(low_pass_design(kRate, frequency), channels),
                   Biquad::from(low_pass_design(kRate, frequency), channels)};
  Biquad high[2] = {Biquad::from(high_pass_design(kRate, frequency), channels),
                    Biquad::from(high_pass_design(kRate, frequency), channels)};
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double x = samples[i];
    const std::size_t c = i % channels;
    samples[i] = static_cast<float>(low[1].run(low[0].run(x, c), c) + high[1].run(high[0].run(x, c), c));
  }
  return samples;
}

std::vector<float> de_essed(std::vector<float> samples, std::size_t channels, double amount,
                            double threshold_db = -12) {
  DeEsser d = DeEsser::create(channels, kRate, 5000, threshold_db, amount);
  d.process(samples);
  return samples;
}

TEST(DeEsser, WithoutReductionIsTheFlatCrossoverSum) {
  // Loud sibilance over programme noise, which would be turned down at any amount above 0.
  std::vector<float> input = noise(9600, 2, -12);
  const std::vector<float> hiss = tones({{-6, 0.2, 7000}}, 2);
  for (std::size_t i = 0; i < input.size(); ++i) input[i] += hiss[i];
  EXPECT_EQ(de_essed(input, 2, 0), crossover_sum(input, 2, 5000));
  EXPECT_EQ(de_essed(input, 2, kNaN), crossover_sum(input, 2, 5000));
  EXPECT_NE(de_essed(input, 2, 1), crossover_sum(input, 2, 5000));

  // The sum is an all-pass: tones keep their level on either side of the crossover.
  for (double frequency : {300.0, 5000.0, 12000.0}) {
    const std::vector<float> tone = tones({{-20, 0.5, frequency}}, 1);
    EXPECT_NEAR(settled_rms_db(de_essed(tone, 1, 0)), settled_rms_db(tone), 0.01) << frequency << " Hz";
  }
}

TEST(DeEsser, TurnsDownOnlyTheUpperBandOfLoudSibilance) {
  // An 8 kHz tone is all sibilance: the reduction goes to its maximum, 12 dB × amount, on the part of the tone
  // above the crossover. The Linkwitz-Riley bands are in phase, each the square of its Butterworth section.
  const double low = amplitude_of(2 * response_db(low_pass_design(kRate, 5000).normalized(), 8000));
  const double high = amplitude_of(2 * response_db(high_pass_design(kRate, 5000).normalized(), 8000));
  ASSERT_NEAR(low + high, 1.0, 1e-9);
  const std::vector<float> hiss = tones({{-10, 0.5, 8000}}, 2);
  for (double amount : {1.0, 0.5, 2.0}) {
    const double expected = 20 * std::log10(low + high * amplitude_of(-12 * std::min(amount, 1.0)));
    EXPECT_NEAR(settled_rms_db(de_essed(hiss, 2, amount)) - settled_rms_db(hiss), expected, 0.05) << amount;
  }
  // Below the threshold (the sibilance is ~2.5 dB under the full band here) nothing is reduced.
  EXPECT_EQ(de_essed(hiss, 2, 1, 3), crossover_sum(hiss, 2, 5000));

  // Under -55 dB of full-band level nothing is reduced, however strong the sibilance.
  const std::vector<float> faint = tones({{-62, 0.5, 8000}}, 2);
  EXPECT_EQ(de_essed(faint, 2, 1), crossover_sum(faint, 2, 5000));
}

// A steady 1 kHz mono tone whose detector level (the smoothed power after the 100 Hz high-pass) is level_db.
std::vector<float> detector_tone(double level_db, double seconds) {
  return tones({{level_db + 3.0103, seconds, 1000}}, 1);
}

TEST(Leveler, RidesTowardsTheTargetWithinTheRangeAndHoldsInPauses) {
  struct Case {
    double level_db, range_db, amount, gain_db;
  };
  // Target -20 dB, gate 15 dB: the gain holds under -35 dB.
  for (const Case& c : {Case{-30, 6, 1, 6}, Case{-30, 12, 1, 10}, Case{-30, 12, 0.5, 5}, Case{-12, 6, 1, -6},
                        Case{-20, 6, 1, 0}, Case{-40, 6, 1, 0}, Case{-30, 0, 1, 0}, Case{-30, -3, 1, 0},
                        Case{-30, kNaN, 1, 0}, Case{-30, 6, kNaN, 0}, Case{-30, 6, 3, 6}}) {
    Leveler l = Leveler::with_lookahead(1, kRate, -20, c.range_db, 15, c.amount, 0);
    const std::vector<float> input = detector_tone(c.level_db, 8);
    std::vector<float> out = input;
    l.process(out);
    // One frame of delay: the last output is the frame before it times the gain.
    const double gain_db = 20 * std::log10(double(out.back()) / input[input.size() - 2]);
    EXPECT_NEAR(gain_db, c.gain_db, 0.02) << c.level_db << " dB, range " << c.range_db << ", amount " << c.amount;
    if (c.gain_db == 0 && c.level_db != -20) {
      EXPECT_EQ(out.back(), input[input.size() - 2]);
    }
  }
}

TEST(Leveler, DelaysByItsLookahead) {
  struct Case {
    double seconds;
    std::size_t frames;
  };
  for (const Case& c : {Case{0, 1}, Case{0.75, 36000}, Case{1 / kRate, 1}, Case{3.4 / kRate, 3}, Case{10 / kRate, 10},
                        Case{-1, 1}, Case{kNaN, 1}}) {
    Leveler l = Leveler::with_lookahead(2, kRate, -20, 12, 20, 0.5, c.seconds);
    EXPECT_EQ(l.delay(), c.frames) << c.seconds;
  }
  // A faint click (well under the gate, so the gain stays at 0 dB) leaves exactly the look-ahead later.
  for (std::size_t delay : {1, 10}) {
    Leveler l = Leveler::with_lookahead(2, kRate, -20, 12, 20, 1, static_cast<double>(delay) / kRate);
    std::vector<float> samples(2 * 40, 0.0f);
    samples[2 * 5] = 1e-4f, samples[2 * 5 + 1] = -1e-4f;
    l.process(samples);
    std::vector<float> expected(2 * 40, 0.0f);
    expected[2 * (5 + delay)] = 1e-4f, expected[2 * (5 + delay) + 1] = -1e-4f;
    EXPECT_EQ(samples, expected) << delay;
  }
}

TEST(Leveler, LeavesATrailingPartialFrameAlone) {
  Leveler l = Leveler::with_lookahead(2, kRate, -20, 12, 20, 1, 0);
  std::vector<float> samples = {0.1f, 0.2f, 0.3f};
  l.process(samples);
  EXPECT_EQ(samples, (std::vector<float>{0.0f, 0.0f, 0.3f}));
  DeEsser d = DeEsser::create(2, kRate, 5000, -12, 1);
  samples = {0.1f, 0.2f, 0.3f};
  d.process(samples);
  EXPECT_EQ(samples[2], 0.3f);
}

TEST(VoiceFilters, BrokenCallsStopTheProgram) {
  std::vector<float> samples(9);
  Biquad b = Biquad::from(high_pass_design(kRate, 80), 2);
  EXPECT_DEATH(b.process(samples, 5), "Biquad was given fewer samples");
  EXPECT_DEATH(DeEsser::create(0, kRate, 5000, -12, 1), "DeEsser needs at least one channel");
  EXPECT_DEATH(Leveler::with_lookahead(0, kRate, -20, 12, 20, 1, 0), "Leveler needs at least one channel");
}

}  // namespace
}  // namespace corvelin::render::voice_dsp
