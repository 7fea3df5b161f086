/*
 * Checks the speech front end against known answers: frame counts, the band a pure tone lands in,
 * values worked out beforehand, the statistics after normalisation, and silence or non-finite
 * input. The signals are synthetic and repeatable, so no sound files are needed. Results are read
 * band-major, band b and frame f at b * frames + f, so a wrong frame count in an index would
 * quietly read another band's value. Several calls share one LogMel within a test, which also
 * exercises the memory it keeps between calls.
 */
#include "media/speech/parakeet/log_mel.h"

#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

// The phase is 0 at sample 0 and the rate is fixed at 16 kHz, so a 1000 Hz tone repeats every 16
// samples and first crests at sample 4.
std::vector<float> sine(double hz, float level, std::size_t count) {
  std::vector<float> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    samples[i] = level * static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 16000.0));
  }
  return samples;
}

// The band with the most energy in one frame of band-major features.
std::size_t strongest_band(const std::vector<float>& features, std::size_t frames, std::size_t frame) {
  // The number of bands follows from the size divided by the frames. The strict comparison leaves
  // a tie with the lowest band.
  std::size_t best = 0;
  for (std::size_t b = 0; b * frames < features.size(); ++b) {
    if (features[b * frames + frame] > features[best * frames + frame]) best = b;
  }
  return best;
}

TEST(LogMelTest, OneCentredFramePerHop) {
  // The counts sit on both sides of a hop: 159 / 160 + 1 is 1 and 160 / 160 + 1 is 2. No samples
  // still give one frame.
  const std::pair<std::size_t, std::size_t> cases[] = {{0, 1},   {1, 1},       {159, 1},
                                                       {160, 2}, {16000, 101}, {480000, 3001}};
  LogMel mel(128);
  std::vector<float> out;
  for (const auto& [samples, frames] : cases) {
    EXPECT_EQ(LogMel::frame_count(samples), frames) << samples;
    mel.features(std::vector<float>(samples, 0.25f), out);
    EXPECT_EQ(out.size(), 128 * frames) << samples;
  }
}

TEST(LogMelTest, AToneIsStrongestInTheBandCentredNearest) {
  // Band centres of 128 Slaney bands up to 8 kHz: 257 Hz (band 10), 1006 Hz (42), 2514 Hz (80), 3975 Hz (99)
  // and 6922 Hz (122).
  const std::pair<double, std::size_t> cases[] = {{250, 10}, {1000, 42}, {2500, 80}, {4000, 99}, {7000, 122}};
  LogMel mel(128);
  std::vector<float> energies;
  for (const auto& [hz, band] : cases) {
    // 3200 samples make 21 frames. Frames 3, 10 and 17 are centred on samples 480, 1600 and 2720,
    // far enough from both ends that no padding enters their windows and blurs the tone.
    mel.energies(sine(hz, 0.5f, 3200), energies);
    for (std::size_t frame : {std::size_t{3}, std::size_t{10}, std::size_t{17}}) {
      EXPECT_EQ(strongest_band(energies, 21, frame), band) << hz << " Hz, frame " << frame;
    }
  }
}

// A chirp of two tones and a little noise, against a plain double-precision computation of the same front end
// (direct DFT, librosa's Slaney filters) at a few bands and frames; the last frame is half padding.
TEST(LogMelTest, MatchesAPlainComputationOfTheSameFrontEnd) {
  // 1600 samples make 11 frames, the last centred on sample 1600, just past the end.
  std::vector<float> samples(1600);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / 16000.0;
    samples[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * t) +
                                    0.25 * std::sin(2 * std::numbers::pi * 3000 * t + 0.3) +
                                    (static_cast<double>((i * 7919) % 101) - 50) / 1000.0);
  }
  struct Case {
    std::size_t band;
    float energies[4];  // frames 0, 1, 5 and 10
    float normalised[4];
  };
  const Case cases[] = {
      {0, {-8.15143f, -13.10612f, -16.28496f, -5.36048f}, {1.34141f, 0.03282f, -0.80676f, 2.07854f}},
      {3, {-6.94035f, -11.94071f, -14.44947f, -4.85720f}, {1.47314f, 0.00172f, -0.73651f, 2.08613f}},
      {20, {-1.50555f, -1.94446f, -2.03848f, -1.55766f}, {2.08445f, -0.09133f, -0.55738f, 1.82615f}},
      {42, {-7.23805f, -10.47767f, -9.90943f, -5.92307f}, {1.50169f, -0.74454f, -0.35055f, 2.41344f}},
      {64, {-9.89441f, -9.94651f, -9.76747f, -5.68057f}, {-0.43614f, -0.47802f, -0.33411f, 2.95095f}},
      {100, {-5.24999f, -7.27160f, -7.30634f, -5.57388f}, {2.22443f, -0.41245f, -0.45777f, 1.80197f}},
      {127, {-7.08993f, -6.87997f, -6.88163f, -7.23031f}, {-1.34796f, 0.44718f, 0.43296f, -2.54824f}},
  };
  LogMel mel(128);
  std::vector<float> energies, features;
  mel.energies(samples, energies);
  mel.features(samples, features);
  // Guards the indexing below: with 11 frames a band, band 20 at frame 5 is element 225.
  ASSERT_EQ(features.size(), 128u * 11);
  const std::size_t frames[] = {0, 1, 5, 10};
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < 4; ++i) {
      const std::size_t at = c.band * 11 + frames[i];
      EXPECT_NEAR(energies[at], c.energies[i], 2e-3) << "band " << c.band << ", frame " << frames[i];
      EXPECT_NEAR(features[at], c.normalised[i], 2e-3) << "band " << c.band << ", frame " << frames[i];
    }
  }
}

TEST(LogMelTest, EveryBandIsNormalisedOverTheWindow) {
  std::vector<float> samples = sine(700, 0.3f, 8000);
  // A factor of 0.01 lowers the log energy by 2 ln 100, about 9.2, so the two halves differ widely
  // before normalisation and a mean taken over part of the sound would show.
  for (std::size_t i = 0; i < 4000; ++i) samples[i] *= 0.01f;  // a quiet half, then a loud one
  LogMel mel(128);
  std::vector<float> features;
  mel.features(samples, features);
  const std::size_t frames = LogMel::frame_count(samples.size());
  for (std::size_t b = 0; b < 128; ++b) {
    double sum = 0, squares = 0;
    for (std::size_t f = 0; f < frames; ++f) sum += features[b * frames + f];
    const double mean = sum / static_cast<double>(frames);
    for (std::size_t f = 0; f < frames; ++f) squares += std::pow(features[b * frames + f] - mean, 2);
    EXPECT_NEAR(mean, 0.0, 1e-4) << "band " << b;
    EXPECT_NEAR(std::sqrt(squares / static_cast<double>(frames - 1)), 1.0, 1e-3) << "band " << b;
  }
}

TEST(LogMelTest, SilenceAndSamplesThatAreNoNumbersGiveTheGuardThenZeros) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  LogMel mel(128);
  std::vector<float> energies, features;
  // The five samples and the empty input give a single frame, where n - 1 is 0, yet the features
  // must still be 0 and not NaN.
  for (const std::vector<float>& samples :
       {std::vector<float>(2000, 0.0f), std::vector<float>{nan, inf, -inf, 0, nan}, std::vector<float>{}}) {
    mel.energies(samples, energies);
    ASSERT_EQ(energies.size(), 128 * LogMel::frame_count(samples.size()));
    for (float e : energies) ASSERT_FLOAT_EQ(e, std::log(0x1p-24f));
    mel.features(samples, features);
    for (float x : features) ASSERT_EQ(x, 0.0f);
  }
  // One bad sample in speech counts as silence there and spoils no frame away from it.
  std::vector<float> tone = sine(1000, 0.5f, 3200);
  std::vector<float> clean;
  mel.energies(tone, clean);
  // The crest matters: near a zero crossing, replacing the sample with 0 would barely change frame
  // 10.
  tone[1604] = nan;  // a crest of the tone, in frame 10
  mel.energies(tone, energies);
  for (float x : energies) ASSERT_TRUE(std::isfinite(x));
  // Band 42 is the tone's own. Frame 3 is centred on sample 480, over a thousand samples from the
  // bad one, so its energy must match exactly, not just closely.
  EXPECT_EQ(energies[42 * 21 + 3], clean[42 * 21 + 3]);
  EXPECT_NE(energies[42 * 21 + 10], clean[42 * 21 + 10]);
}

}  // namespace
}  // namespace corvelin
