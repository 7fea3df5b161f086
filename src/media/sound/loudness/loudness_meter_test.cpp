/*
 * Checks a loudness meter by feeding it synthetic tones and noise and comparing its figures with
 * libebur128, with the ffmpeg program when it is installed, with filter coefficients and with sums
 * worked out by hand. Samples go from the signal helpers through metered(), which fills one new
 * meter in a single call, and the filled meter is then asked for its blocks, peak or result.
 * reference_meter() and ffmpeg_figures() turn the same samples into a Reference. Outside sources
 * are compared within tolerances, while the meter is mostly compared with itself exactly, so even
 * a change in the order of its additions can show up here.
 */
#include "media/sound/loudness/loudness_meter.h"

#include <ebur128.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/sound/testing/test_signals.h"

namespace corvelin::loudness_meter {
namespace {

using testing_support::amplitude_of;
using testing_support::noise;
using testing_support::tones;
using testing_support::ToneSegment;

constexpr double minus_infinity = -std::numeric_limits<double>::infinity();

// Feeds a new meter the whole signal in one call. The frame count is a whole-number division, so
// samples that do not fill a last frame are not counted, and channels must not be 0.
LoudnessMeter metered(const std::vector<float>& samples, std::size_t channels, double rate = 48000.0) {
  LoudnessMeter meter = LoudnessMeter::create(channels, rate);
  meter.process_interleaved_frames(samples, samples.size() / channels);
  return meter;
}

// Loudness in LUFS, range in LU and peak in decibels. ffmpeg_figures() fills the fields by
// position, so their order matters.
struct Reference {
  double integrated, range, true_peak_db;
};

// libebur128's figures for the same samples: the oracle our meter is checked against.
Reference reference_meter(const std::vector<float>& samples, std::size_t channels, double rate = 48000.0) {
  ebur128_state* st = ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
                                   EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
  // The library counts frames, not samples: 960 stereo samples are 480 frames.
  ebur128_add_frames_float(st, samples.data(), samples.size() / channels);
  Reference r{};
  ebur128_loudness_global(st, &r.integrated);
  ebur128_loudness_range(st, &r.range);
  // The library reports a linear amplitude for each channel, so the largest is picked first and
  // turned into decibels once. Silence leaves 0 here, whose logarithm gives −∞.
  double peak = 0.0;
  for (unsigned c = 0; c < channels; ++c) {
    double p = 0.0;
    ebur128_true_peak(st, c, &p);
    peak = std::max(peak, p);
  }
  r.true_peak_db = 20.0 * std::log10(peak);
  // Destroying the state frees it, so every figure has to be in r by now.
  ebur128_destroy(&st);
  return r;
}

TEST(LoudnessMeter, KWeightingAt48kHzIsTheStandardsTable) {
  const LoudnessMeter meter = LoudnessMeter::create(2, 48000.0);
  const std::span<const dsp::BiquadSection> s = meter.filter().sections();
  ASSERT_EQ(s.size(), 2u);
  // A section holds the three numerator coefficients and then the last two of the denominator,
  // whose first is taken as 1. bilinear() returns the same order, so both tests can compare index
  // by index.
  const dsp::BiquadSection shelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
                                 0.73248077421585};
  const dsp::BiquadSection high_pass{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(s[0][i], shelf[i], 1e-13) << i;
    EXPECT_NEAR(s[1][i], high_pass[i], 1e-13) << i;
  }
}

// The analog prototype b(s)/a(s), in s normalised to the pre-warped corner, through s = (1 − z⁻¹)/(1 + z⁻¹).
dsp::BiquadSection bilinear(std::array<double, 3> b, std::array<double, 3> a, double corner_hz, double rate) {
  // Pre-warping: the bilinear transform bends the frequency axis, and this tangent makes the
  // digital filter's corner land exactly on corner_hz.
  const double w = std::tan(std::numbers::pi * corner_hz / rate);
  // b2 s² + b1 s + b0 with s = u / w: multiply through by w² (1 + z⁻¹)².
  const auto expand = [w](std::array<double, 3> p) {
    // The input runs from the constant term up to s², the output from z⁰ to z⁻². For example {0,
    // 0, 1}, a plain s², becomes {1, −2, 1} whatever w is, which is the high-pass numerator before
    // scaling.
    return std::array<double, 3>{p[2] + p[1] * w + p[0] * w * w, 2.0 * (p[0] * w * w - p[2]),
                                 p[2] - p[1] * w + p[0] * w * w};
  };
  const std::array<double, 3> num = expand(b), den = expand(a);
  // Dividing by den[0] makes the leading denominator coefficient 1, which is why it can be left
  // out of the section.
  return {num[0] / den[0], num[1] / den[0], num[2] / den[0], den[1] / den[0], den[2] / den[0]};
}

TEST(LoudnessMeter, KWeightingAt44100HzIsTheBilinearDesignOfTheSamePrototype) {
  const double rate = 44100.0;
  const double shelf_hz = 1681.974450955533, shelf_q = 0.7071752369554196;
  const double vh = 1.5848647011308556, vb = 1.2587209302325617;
  // The constant terms are both 1, so low frequencies pass unchanged, while the s² terms have the
  // ratio vh, a lift of about 4 dB at high frequencies.
  const dsp::BiquadSection shelf = bilinear({1.0, vb / shelf_q, vh}, {1.0, 1.0 / shelf_q, 1.0}, shelf_hz, rate);
  const double high_hz = 38.13547087602444, high_q = 0.5003270373238773;
  const dsp::BiquadSection high = bilinear({0.0, 0.0, 1.0}, {1.0, 1.0 / high_q, 1.0}, high_hz, rate);

  const LoudnessMeter meter = LoudnessMeter::create(1, rate);
  const std::span<const dsp::BiquadSection> s = meter.filter().sections();
  // A block is 100 ms: 44100 × 0.1 = 4410 frames.
  EXPECT_EQ(meter.block_len(), 4410u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(s[0][i], shelf[i], 1e-12) << i;
  // The high-pass keeps its numerator at 1, −2, 1 as the standard tabulates it.
  EXPECT_EQ((std::array<double, 3>{s[1][0], s[1][1], s[1][2]}), (std::array<double, 3>{1.0, -2.0, 1.0}));
  // Only the denominator is compared with the design, because bilinear() divides the numerator by
  // den[0] and the meter's high-pass leaves it undivided.
  EXPECT_NEAR(s[1][3], high[3], 1e-12);
  EXPECT_NEAR(s[1][4], high[4], 1e-12);
}

// Row q of the table holds the 12 taps of phase q, so tap k sits at q × 12 + k.
TEST(LoudnessMeter, PolyphaseTableIsAWindowedSincSplitIntoPhases) {
  const std::vector<double> table = polyphase(4, 12);
  ASSERT_EQ(table.size(), 48u);
  double total = 0.0;
  for (std::size_t q = 0; q < 4; ++q) {
    double phase = 0.0;
    for (std::size_t k = 0; k < 12; ++k) {
      phase += table[q * 12 + k];
      // The prototype is symmetric, so phase 3 − q is phase q reversed.
      EXPECT_NEAR(table[q * 12 + k], table[(3 - q) * 12 + (11 - k)], 1e-15);
    }
    // A phase that sums to 1 passes a constant signal at its own level. Single phases come only
    // close to that, while the sum over all four is held to 4 within rounding.
    EXPECT_NEAR(phase, 1.0, 0.01) << q;
    total += phase;
  }
  EXPECT_NEAR(total, 4.0, 1e-12);
  const std::span<const double, 48> shared = TruePeak::coefficients();
  EXPECT_TRUE(std::equal(shared.begin(), shared.end(), table.begin()));
  // Two calls must return the same storage, so the meters share one table.
  EXPECT_EQ(TruePeak::coefficients().data(), shared.data());
}

TEST(LoudnessMeter, OneKilohertzSineReadsTheReferenceLevels) {
  // −20 dBFS on one channel of two is −23 LUFS; on both, −20 LUFS.
  const LoudnessMeter one = metered(tones({{.dbfs = -20, .seconds = 10, .on = 1}}, 2), 2);
  // A sine's mean power is 3 dB below its peak, so −20 dBFS gives −23. The second channel below
  // doubles the summed power, which adds 3 dB and gives −20.
  EXPECT_NEAR(one.integrated(), -23.0, 0.05);
  const LoudnessMeter both = metered(tones({{.dbfs = -20, .seconds = 10}}, 2), 2);
  EXPECT_NEAR(both.integrated(), -20.0, 0.05);
}

struct OracleCase {
  const char* name;
  std::vector<ToneSegment> segments;
  std::optional<double> integrated, range, true_peak;  // the documents' expected figures, where they give one
};

// A −6 dBFS sine for the true-peak cases, faded in so its onset does not ring above its peak.
ToneSegment sine_at_minus_6(double frequency, double degrees) {
  // Phases are written in degrees in the table of cases and turned into radians here: 45 becomes π
  // / 4.
  return {.dbfs = -6, .seconds = 5, .frequency = frequency, .phase = degrees * std::numbers::pi / 180, .fade_in = 0.01};
}

// EBU Tech 3341 and 3342 test signals, stereo at 48 kHz.
const OracleCase oracle_cases[] = {
    {"3341 case 1", {{-23, 20}}, -23.0, {}, {}},
    {"3341 case 2", {{-33, 20}}, -33.0, {}, {}},
    {"3341 case 3", {{-36, 10}, {-23, 60}, {-36, 10}}, -23.0, {}, {}},
    {"3341 case 4", {{-72, 10}, {-36, 10}, {-23, 60}, {-36, 10}, {-72, 10}}, -23.0, {}, {}},
    {"3341 case 5", {{-26, 20}, {-20, 20.1}, {-26, 20}}, -23.0, {}, {}},
    {"3341 quarter rate, 0 degrees", {sine_at_minus_6(12000, 0)}, {}, {}, -6.0},
    {"3341 quarter rate, 45 degrees", {sine_at_minus_6(12000, 45)}, {}, {}, -6.0},
    {"3341 sixth rate, 60 degrees", {sine_at_minus_6(8000, 60)}, {}, {}, -6.0},
    {"3341 eighth rate, 67.5 degrees", {sine_at_minus_6(6000, 67.5)}, {}, {}, -6.0},
    {"3342 case 1", {{-20, 20}, {-30, 20}}, {}, 10.0, {}},
    {"3342 case 2", {{-20, 20}, {-15, 20}}, {}, 5.0, {}},
    {"3342 case 3", {{-40, 20}, {-20, 20}}, {}, 20.0, {}},
    {"3342 case 4", {{-50, 20}, {-35, 20}, {-20, 20}, {-35, 20}, {-50, 20}}, {}, 15.0, {}},
};

// Every signal is compared with libebur128 on all three figures, and also with the documents'
// figure where one is given. Case 5 shows the averaging of power: 40 s at −26 and 20.1 s at −20
// give a mean of about −23.0, not the −24 that averaging the decibels would give.
TEST(LoudnessMeter, EbuTestSignalsAgreeWithTheReferenceMeter) {
  for (const OracleCase& c : oracle_cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> samples = tones(c.segments, 2);
    const LoudnessResult got = metered(samples, 2).result();
    const Reference want = reference_meter(samples, 2);
    EXPECT_NEAR(got.integrated, want.integrated, 0.1);
    EXPECT_NEAR(got.range, want.range, 1.0);
    EXPECT_NEAR(got.true_peak, want.true_peak_db, 0.3);
    if (c.integrated) {
      EXPECT_NEAR(got.integrated, *c.integrated, 0.1);
    }
    if (c.range) {
      EXPECT_NEAR(got.range, *c.range, 1.0);
    }
    if (c.true_peak) {
      EXPECT_NEAR(got.true_peak, *c.true_peak, 0.3);
    }
  }
}

TEST(LoudnessMeter, ProgrammeNoiseAgreesWithTheReferenceMeter) {
  for (double rate : {44100.0, 48000.0}) {
    // Forty seconds at either rate, so the frame count follows the rate and there are many 3 s
    // windows for the range to rank.
    const std::vector<float> samples = noise(static_cast<std::size_t>(rate * 40), 2, -3.0);
    const LoudnessResult got = metered(samples, 2, rate).result();
    const Reference want = reference_meter(samples, 2, rate);
    EXPECT_NEAR(got.integrated, want.integrated, 0.1) << rate;
    EXPECT_NEAR(got.range, want.range, 1.0) << rate;
    EXPECT_NEAR(got.true_peak, want.true_peak_db, 0.3) << rate;
  }
}

TEST(LoudnessMeter, QuarterRateSineAt45DegreesHasATruePeakAboveItsSamples) {
  // At a quarter of the rate and 45 degrees, every sample of this full-scale sine is ±0.707,
  // although the wave itself reaches 1. The expected 0.993 is what the interpolation finds between
  // the samples.
  const LoudnessMeter meter = metered(tones({{0.0, 1.0, 12000.0, std::numbers::pi / 4}}, 1), 1);
  EXPECT_NEAR(meter.peak(), 0.993, 0.003);
}

TEST(LoudnessMeter, TruePeakIsTheLargestInterpolatedValueWhereverItFalls) {
  // A loud start, quiet noise, then a quarter-rate sine whose samples stay well under the first peak while its
  // interpolated peak comes close to it: the quiet stretches need no interpolating, the sine does. Then the sine
  // 3.5 dB louder, which raises the peak.
  std::vector<float> samples = noise(9600, 2, -6.0, 3);
  for (const std::vector<float>& more :
       {noise(48000, 2, -30.0, 4), tones({{-6.5, 0.1, 12000.0, std::numbers::pi / 4}}, 2), noise(48000, 2, -30.0, 5),
        tones({{-3.0, 0.1, 12000.0, std::numbers::pi / 4}}, 2)})
    samples.insert(samples.end(), more.begin(), more.end());
  // The plain way to the answer: interpolates at every frame of both channels and skips nothing,
  // so it shows whether the meter's skipping of quiet stretches ever loses a peak.
  const auto largest = [](const std::vector<float>& interleaved) {
    double peak = 0.0;
    for (std::size_t c = 0; c < 2; ++c) {
      // Zeros in front stand for the silence before the stream, as the first frames need a full
      // history to interpolate from. Frame i therefore sits at x[i + TruePeak::history].
      std::vector<double> x(TruePeak::history, 0.0);
      for (std::size_t i = c; i < interleaved.size(); i += 2) x.push_back(interleaved[i]);
      std::vector<double> peaks(x.size() - TruePeak::history);
      TruePeak::interpolated_peaks(x.data(), peaks.size(), peaks.data());
      for (std::size_t i = 0; i < peaks.size(); ++i)
        peak = std::max({peak, peaks[i], std::fabs(x[i + TruePeak::history])});
    }
    return peak;
  };
  // Cuts off the last sine: 0.1 s × 48000 frames × 2 channels = 9600 samples.
  const std::vector<float> first(samples.begin(), samples.end() - 9600);
  // Exact on purpose: a skipped stretch must be one that could not have changed the maximum.
  EXPECT_EQ(metered(first, 2).peak(), largest(first));
  EXPECT_EQ(metered(samples, 2).peak(), largest(samples));
  // Makes sure the last sine really raises the peak; otherwise the comparison of the full signal
  // would prove nothing beyond the first.
  EXPECT_GT(largest(samples), largest(first));

  // Without the true peak the loudness is the same and the peak stays 0.
  LoudnessMeter loudness_only = LoudnessMeter::create(2, 48000.0, false);
  loudness_only.process_interleaved_frames(samples, samples.size() / 2);
  EXPECT_EQ(loudness_only.blocks(), metered(samples, 2).blocks());
  EXPECT_EQ(loudness_only.peak(), 0.0);
}

TEST(LoudnessMeter, SixChannelsWeighTheSurroundsAndSkipTheEffectsChannel) {
  // {channels, channel fed, its weight}; other counts weigh every channel 1.
  const struct {
    std::size_t channels, fed;
    double weight;
  } cases[] = {
      {6, 0, 1.0}, {6, 2, 1.0}, {6, 3, 0.0}, {6, 4, 1.41}, {6, 5, 1.41}, {5, 3, 1.0}, {5, 4, 1.0}, {8, 4, 1.0},
  };
  // One channel of weight 1 is the yardstick. A block sums the weighted powers of its channels, so
  // with a single channel fed it must be the weight times the mono block.
  const LoudnessMeter mono = metered(tones({{-20, 1}}, 1), 1);
  for (const auto& c : cases) {
    // The mask has one bit for each channel: feeding channel 4 sets 1 << 4 = 16.
    const std::vector<float> one_channel = tones({{.dbfs = -20, .seconds = 1, .on = 1u << c.fed}}, c.channels);
    const LoudnessMeter meter = metered(one_channel, c.channels);
    ASSERT_EQ(meter.blocks().size(), mono.blocks().size());
    for (std::size_t b = 0; b < mono.blocks().size(); ++b)
      EXPECT_DOUBLE_EQ(meter.blocks()[b], c.weight * mono.blocks()[b]) << c.channels << " channels, fed " << c.fed;
  }
}

TEST(LoudnessMeter, FiguresDoNotDependOnHowTheStreamIsCut) {
  // 7.46 s: whole blocks, a trailing partial block, and peaks near full scale.
  const std::vector<float> samples = noise(358080, 2, -1.0, 7);
  const std::size_t frames = samples.size() / 2;
  const LoudnessMeter whole = metered(samples, 2);
  // 358080 frames / 4800 in a block = 74.6, so 74 blocks are complete and the rest stays pending.
  ASSERT_EQ(whole.blocks().size(), 74u);

  // The sizes cover single frames, a size that does not divide a block, cuts one frame before and
  // after a block's edge, an uneven mix, and calls that span many blocks.
  for (const std::vector<std::size_t>& sizes :
       {std::vector<std::size_t>{1}, {7}, {4799, 4801}, {1, 1023, 8192, 3}, {100000}}) {
    LoudnessMeter pieces = LoudnessMeter::create(2, 48000.0);
    std::size_t at = 0;
    for (std::size_t i = 0; at < frames; ++i) {
      // Goes round the list of sizes and shortens the last call to what is left.
      const std::size_t n = std::min(sizes[i % sizes.size()], frames - at);
      // The span reaches to the end of the signal, far past n frames; the count decides how much
      // is read.
      pieces.process_interleaved_frames(std::span(samples).subspan(at * 2), n);
      at += n;
      if (i % 50 == 0) (void)pieces.result();  // reading in the middle changes nothing
    }
    // Exact equality means that sums and filter state must carry over between calls without being
    // rounded or restarted at a cut.
    EXPECT_EQ(pieces.blocks(), whole.blocks()) << sizes[0];
    EXPECT_EQ(pieces.peak(), whole.peak());
    EXPECT_EQ(pieces.result(), whole.result());
  }
}

TEST(LoudnessMeter, PlanarBuffersFeedTheShortestLength) {
  const std::vector<float> samples = noise(4800, 2, -6.0, 3);
  // The left buffer is 20 samples longer, and its tail stays 0. If the meter read it, zeros would
  // be mixed into the left channel and the comparison below would fail.
  std::vector<float> left(500), right(480);
  LoudnessMeter planar = LoudnessMeter::create(2, 48000.0), interleaved = LoudnessMeter::create(2, 48000.0);
  for (std::size_t call = 0; call < 10; ++call) {
    for (std::size_t i = 0; i < 480; ++i) {
      left[i] = samples[(call * 480 + i) * 2];
      right[i] = samples[(call * 480 + i) * 2 + 1];
    }
    const std::span<const float> buffers[] = {left, right};
    planar.process_planar(buffers);
    interleaved.process_interleaved_frames(std::span(samples).subspan(call * 960), 480);
  }
  // Ten calls of 480 frames make 4800, exactly one block. Taking 500 frames a call would also give
  // one block, so it is the equality of the values that settles the length.
  EXPECT_EQ(planar.blocks().size(), 1u);
  EXPECT_EQ(planar.blocks(), interleaved.blocks());
  EXPECT_EQ(planar.peak(), interleaved.peak());
}

TEST(LoudnessMeter, TooLittleSoundGivesTheDefinedEmptyFigures) {
  // {what is fed, integrated is finite, range is not 0}
  const struct {
    const char* name;
    std::vector<ToneSegment> segments;
    bool integrated, range;
  } cases[] = {
      {"nothing", {}, false, false},
      {"silence", {{minus_infinity, 30}}, false, false},
      {"399 ms", {{-20, 0.399}}, false, false},
      {"400 ms", {{-20, 0.4}}, true, false},
      {"2.99 s of two levels", {{-20, 1.5}, {-30, 1.49}}, true, false},
      {"5 s of two levels", {{-20, 2.5}, {-30, 2.5}}, true, true},
  };
  // Integrated loudness needs a 400 ms window of four blocks: 399 ms completes three and gives −∞.
  // The range needs a 3 s window of thirty: 2.99 s completes 29 and gives 0, while 5 s gives 50 −
  // 30 + 1 = 21 windows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LoudnessResult r = metered(tones(c.segments, 2), 2).result();
    EXPECT_EQ(std::isfinite(r.integrated), c.integrated) << r.integrated;
    if (!c.integrated) {
      EXPECT_EQ(r.integrated, minus_infinity);
    }
    EXPECT_EQ(r.range != 0.0, c.range) << r.range;
  }
  EXPECT_EQ(metered(tones({{minus_infinity, 30}}, 2), 2).result().true_peak, minus_infinity);
}

TEST(LoudnessMeter, ATrailingPartialBlockCountsForNothing) {
  // One second fills ten blocks, and the much louder 60 ms after it fill only part of an eleventh.
  // Counting that part would raise the loudness, so the equality below would fail.
  const std::vector<float> loud_tail = tones({{-30, 1.0}, {-3, 0.06}}, 2);
  const LoudnessMeter meter = metered(loud_tail, 2);
  EXPECT_EQ(meter.blocks().size(), 10u);
  EXPECT_EQ(meter.integrated(), metered(tones({{-30, 1.0}}, 2), 2).integrated());
}

TEST(LoudnessMeter, TheRelativeGateKeepsQuietPassagesOut) {
  // The mean over all 70 s is about −28.4, which puts the relative gate 10 lower at −38.4. The −45
  // passage falls below it and drops out, though it is well above the absolute gate of −70.
  const LoudnessMeter meter = metered(tones({{-20, 10}, {-45, 60}}, 2), 2);
  EXPECT_NEAR(meter.integrated(), -20.0, 0.1);
}

TEST(LoudnessMeter, RangeTakesNearestRanksWithHalvesAwayFromZero) {
  // 35 blocks rising 1 dB each give six distinct short-term values; with n = 6 the low rank is round(0.5) = 1.
  std::vector<ToneSegment> rising;
  for (int b = 0; b < 35; ++b) rising.push_back({-40.0 + b, 0.1});
  const LoudnessMeter meter = metered(tones(rising, 2), 2);
  // Thirty blocks make a 3 s window, and 35 blocks hold 35 − 30 + 1 = 6 of them.
  std::vector<double> short_term = LoudnessMeter::windows(meter.blocks(), 30);
  ASSERT_EQ(short_term.size(), 6u);
  // Turns mean power into loudness, so that the differences below are in LU like the meter's
  // range.
  for (double& z : short_term) z = -0.691 + 10.0 * std::log10(z);
  std::sort(short_term.begin(), short_term.end());
  // The two lowest values must lie clearly apart, or taking rank 0 instead of rank 1 would go
  // unnoticed.
  EXPECT_GT(short_term[1] - short_term[0], 0.5);
  // The high rank is round(0.95 × 5) = round(4.75) = 5, the largest value.
  EXPECT_DOUBLE_EQ(meter.loudness_range(), short_term[5] - short_term[1]);
}

TEST(LoudnessMeter, WindowsClampTheReportedMeansButNotTheRunningSum) {
  const struct {
    std::vector<double> values;
    std::size_t n;
    std::vector<double> means;
  } cases[] = {
      {{1, 2, 3}, 4, {}},
      {{1, 2, 3}, 3, {2}},
      {{1, 2, 3, 4}, 2, {1.5, 2.5, 3.5}},
      // The run's sum goes to −1 and back: a clamped sum would give 2.5, not 2, for the last mean.
      {{2, -4, 3, 1}, 2, {-1, 0, 2}},
  };
  // In the last case the sums of two are −2, −1 and 4. The second mean, −0.5, is reported as 0,
  // while the sum itself goes on from −1 to reach 4 and the mean 2. All the values are exact in
  // binary, so plain equality works.
  for (const auto& c : cases) EXPECT_EQ(LoudnessMeter::windows(c.values, c.n), c.means);
}

TEST(LoudnessMeter, BrokenSamplesLeaveTheFiguresOfTheSoundBefore) {
  std::vector<float> samples = tones({{-23, 10}}, 2);
  const LoudnessResult before = metered(samples, 2).result();
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    std::vector<float> broken = samples;
    // The broken value goes to the left channel and a 0 to the right, which keeps the frames
    // aligned. It lands on the first frame after 100 whole blocks, so the blocks before it are
    // unaffected.
    broken.push_back(bad);
    broken.push_back(0.0f);
    const std::vector<float> after = tones({{-10, 10}}, 2);
    // Leaves out the first frame of the second tone, whose place the broken frame has taken, so
    // the length and the block edges stay the same.
    broken.insert(broken.end(), after.begin() + 2, after.end());
    const LoudnessResult r = metered(broken, 2).result();
    if (std::isnan(bad)) {
      // The not-a-number poisons every later block, which the gates then leave out.
      EXPECT_NEAR(r.integrated, before.integrated, 0.01);
      // The peak recovers where the filter does not: interpolation looks back over a limited
      // history, so the later −10 dBFS tone is measured again.
      EXPECT_NEAR(r.true_peak, -10.0, 0.1);
    } else {
      EXPECT_EQ(r.true_peak, std::numeric_limits<double>::infinity());
    }
  }
}

// EXPECT_DEATH runs its statement in a child process and matches the text against what that prints
// to standard error, so the meter here lives on after each call.
TEST(LoudnessMeterDeathTest, BrokenCallsStopTheProgram) {
  EXPECT_DEATH(LoudnessMeter::create(0, 48000.0), "LoudnessMeter needs at least one channel");
  LoudnessMeter meter = LoudnessMeter::create(2, 48000.0);
  const std::vector<float> samples(9);
  // Five stereo frames need ten samples and there are nine.
  EXPECT_DEATH(meter.process_interleaved_frames(samples, 5), "fewer samples");
  const std::span<const float> one[] = {samples};
  EXPECT_DEATH(meter.process_planar(one), "one buffer per channel");
}

// The figures of ffmpeg's ebur128 filter for raw stereo samples, when ffmpeg is installed.
std::optional<Reference> ffmpeg_figures(const std::vector<float>& samples) {
  // Without ffmpeg there is nothing to compare with, and the caller skips instead of failing.
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) return std::nullopt;
  // Named per process: other checkouts may run this test at the same time in the same temporary folder.
  const std::filesystem::path raw =
      std::filesystem::path(::testing::TempDir()) / ("loudness_meter_test_" + std::to_string(::getpid()) + ".f32");
  // The stream is a temporary that closes at the end of this statement, so the samples are written
  // out before ffmpeg opens the file.
  std::ofstream(raw, std::ios::binary)
      .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
  const std::string command = "ffmpeg -nostdin -hide_banner -nostats -f f32le -ar 48000 -ac 2 -i '" + raw.string() +
                              "' -af ebur128=peak=true -f null - 2>&1";
  std::string output;
  // If the pipe cannot be opened, the output stays empty and the figures become not-a-number,
  // which fails the comparisons instead of passing them.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    pclose(pipe);
  }
  // pclose has waited for ffmpeg to end, so nothing reads the file any more.
  std::filesystem::remove(raw);
  // The summary at the end: "I: -23.0 LUFS", "LRA: 10.0 LU", "Peak: -6.0 dBFS".
  const auto figure = [&output](const char* label) {
    std::smatch m;
    const std::regex pattern(std::string(label) + R"(:\s+(-?[0-9.]+|-inf))");
    // The filter also prints running figures under the same labels, so the search goes on through
    // all matches and keeps the last, which is the summary's. A label that is never found gives
    // not-a-number.
    double last = std::numeric_limits<double>::quiet_NaN();
    for (auto it = output.cbegin(); std::regex_search(it, output.cend(), m, pattern); it = m[0].second)
      last = m[1] == "-inf" ? minus_infinity : std::stod(m[1]);
    return last;
  };
  return Reference{figure("I"), figure("LRA"), figure("Peak")};
}

TEST(LoudnessMeter, AgreesWithFfmpegsFilter) {
  const std::vector<float> signals[] = {
      tones({{-36, 10}, {-23, 20}, {-36, 10}}, 2),
      tones({{-20, 20}, {-30, 20}}, 2),
      noise(48000 * 20, 2, -2.0, 11),
  };
  for (const std::vector<float>& samples : signals) {
    const std::optional<Reference> want = ffmpeg_figures(samples);
    // The skip returns from the whole test, not just from this signal.
    if (!want) GTEST_SKIP() << "ffmpeg is not installed";
    const LoudnessResult got = metered(samples, 2).result();
    // ffmpeg prints one decimal.
    EXPECT_NEAR(got.integrated, want->integrated, 0.1 + 0.05);
    // The tolerance of 1 LU is wide enough to need no extra 0.05 for the rounding of the printed
    // figure.
    EXPECT_NEAR(got.range, want->range, 1.0);
    EXPECT_NEAR(got.true_peak, want->true_peak_db, 0.3 + 0.05);
  }
}

}  // namespace
}  // namespace corvelin::loudness_meter
