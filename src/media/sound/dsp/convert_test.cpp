/*
 * Tests the resampler's parameters, alignment, edge handling, channel limit and frequency
 * response, and the channel mapping. Expected positions follow from x = phase + ratio × n, as the
 * input and output bases stay at 0. The response test runs the same sine through libswresample and
 * compares levels, not samples, so the two need not line up in time.
 */
#include "media/sound/dsp/convert.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace corvelin::av::audio {
namespace {

TEST(Resampler, FilterParametersFollowTheRatePair) {
  struct Case {
    double from, to;
    int half_width;
    double phase;
    std::int64_t first_input;
    double cutoff;
  };
  // The expected cutoff is 0.9 × min(to / from, 1): 0.45 for 96000 to 48000 and 0.6 for 48000 to
  // 32000. The latter ratio is 1.5, not whole, so its half width stays 16.
  for (const Case& c : {Case{44100, 48000, 16, -1.0, 15, 0.9}, Case{96000, 48000, 15, 1.0, 17, 0.45},
                        Case{48000, 16000, 15, 2.0, 18, 0.3}, Case{32000, 48000, 16, 0.0, 16, 0.9},
                        Case{48000, 48000, 16, 1.0, 17, 0.9}, Case{48000, 32000, 16, 1.0, 17, 0.6}}) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    const auto resampler = Resampler::create(c.from, c.to);
    EXPECT_EQ(resampler.half_width(), c.half_width);
    EXPECT_EQ(resampler.phase(), c.phase);
    EXPECT_EQ(resampler.first_input(), c.first_input);
    EXPECT_EQ(resampler.table().size(), static_cast<std::size_t>(c.half_width * 512 + 2));
    EXPECT_NEAR(resampler.table()[0], c.cutoff, 1e-12);  // the window is 1 at the centre
    EXPECT_EQ(resampler.table().back(), 0.0);
  }
  const auto custom = Resampler::with_filter(8, 48000, 24000, 0.8, 5.0);
  EXPECT_EQ(custom.table().size(), 8u * 512 + 2);
  // The requested 0.8 is halved because the output rate is half the input rate.
  EXPECT_NEAR(custom.table()[0], 0.4, 1e-12);
  EXPECT_EQ(custom.phase(), 0.0);
  EXPECT_EQ(custom.first_input(), 0);
}

TEST(Resampler, EqualRatesCentreOutputFrameNOnInputNPlusOne) {
  auto resampler = Resampler::create(48000, 48000);
  // The default for this pair is 17. Frame 20 sits at x = 21 and its taps start at frame 6, so
  // part of the filter would otherwise read silence and the check with ones would fall short.
  resampler.set_first_input(0);
  std::vector<float> impulse(64, 0.0f);
  impulse[21] = 1.0f;
  float at[3];
  // These frames sit at x = 20, 21 and 22, that is, before, on and after the impulse.
  for (int n = 19; n <= 21; ++n) resampler.frame(n, impulse, 0, 1, std::span<float>(&at[n - 19], 1));
  EXPECT_GT(at[1], 0.8f);  // n = 20 sits on the impulse
  EXPECT_LT(std::abs(at[0]), at[1]);
  EXPECT_LT(std::abs(at[2]), at[1]);
  std::vector<float> ones(64, 1.0f);
  float out = 0;
  resampler.frame(20, ones, 0, 1, std::span<float>(&out, 1));
  EXPECT_NEAR(out, 1.0f, 1e-6f);
}

TEST(Resampler, AbsentTapsAreSilenceThatKeepsItsWeight) {
  const auto resampler = Resampler::create(44100, 48000);  // frames before 15 don't count
  std::vector<float> ones(200, 1.0f);
  float out = 1;
  resampler.frame(0, ones, 0, 1, std::span<float>(&out, 1));  // taps -16 ... 15 around x = -1
  // Exact zero is right: the one counted frame in reach, 15, is 16 frames from the centre, where
  // the table is zero.
  EXPECT_EQ(out, 0.0f);
  resampler.frame(17, ones, 0, 1, std::span<float>(&out, 1));  // x = 14.6, next to the first counted frame
  // The left taps end at frame 14 and are silent, while the right ones start at 15 and count, so
  // roughly half the weight remains.
  EXPECT_GT(out, 0.3f);
  EXPECT_LT(out, 0.7f);
  // A window shorter than the taps: missing frames at its end count as silence too.
  resampler.frame(60, std::span<const float>(ones).first(55), 0, 1, std::span<float>(&out, 1));
  // Here x = 54.125 and the window ends at frame 54. The right taps, 55 to 70, are missing, but
  // the strong tap at 54 is kept, so the result lies higher than a plain half may suggest.
  EXPECT_GT(out, 0.3f);
  EXPECT_LT(out, 0.95f);
  // The same frame with its taps all present returns to 1, which ties the loss above to the short
  // window.
  resampler.frame(60, ones, 0, 1, std::span<float>(&out, 1));
  EXPECT_NEAR(out, 1.0f, 1e-6f);
}

TEST(Resampler, ComputesAtMostEightChannels) {
  auto resampler = Resampler::create(48000, 48000);
  resampler.set_first_input(0);
  std::vector<float> input;
  for (int f = 0; f < 64; ++f)
    for (int ch = 0; ch < 10; ++ch) input.push_back(static_cast<float>(ch));
  // The -1 marks values that frame() must not write.
  std::vector<float> out(10, -1.0f);
  resampler.frame(30, input, 0, 10, out);
  for (int ch = 0; ch < 8; ++ch) EXPECT_NEAR(out[static_cast<std::size_t>(ch)], ch, 1e-5) << ch;
  EXPECT_EQ(out[8], -1.0f);
  EXPECT_EQ(out[9], -1.0f);
}

// Resamples a whole mono block and returns the RMS of its middle half.
double resampled_rms(const Resampler& resampler, const std::vector<float>& input, std::size_t frames) {
  double sum = 0;
  std::size_t counted = 0;
  // The first and last quarters are left out because taps reaching past the ends of the input
  // would lower the level there.
  for (std::size_t n = frames / 4; n < frames * 3 / 4; ++n, ++counted) {
    float out = 0;
    resampler.frame(static_cast<std::int64_t>(n), input, 0, 1, std::span<float>(&out, 1));
    sum += static_cast<double>(out) * out;
  }
  return std::sqrt(sum / static_cast<double>(counted));
}

// The reference level from libswresample, measured over the middle half of the frames it returned.
// The single convert call does not drain the frames still held inside, so the bounds come from got
// and not from the ideal length.
double swresample_rms(int from, int to, const std::vector<float>& input) {
  SwrContext* swr = nullptr;
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_FLT, to, &mono, AV_SAMPLE_FMT_FLT, from, 0, nullptr);
  // 32 taps match the 16 on each side of the built-in filter. Options must be set before swr_init
  // to take effect.
  av_opt_set_int(swr, "filter_size", 32, 0);
  swr_init(swr);
  std::vector<float> out(input.size() * static_cast<std::size_t>(to) / static_cast<std::size_t>(from) + 256);
  const std::uint8_t* in_planes[] = {reinterpret_cast<const std::uint8_t*>(input.data())};
  std::uint8_t* out_planes[] = {reinterpret_cast<std::uint8_t*>(out.data())};
  const int got = swr_convert(swr, out_planes, static_cast<int>(out.size()), in_planes, static_cast<int>(input.size()));
  swr_free(&swr);
  double sum = 0;
  const int from_frame = got / 4, to_frame = got * 3 / 4;
  for (int n = from_frame; n < to_frame; ++n)
    sum += static_cast<double>(out[static_cast<std::size_t>(n)]) * out[static_cast<std::size_t>(n)];
  return std::sqrt(sum / (to_frame - from_frame));
}

std::vector<float> sine(double frequency, int rate, std::size_t frames) {
  std::vector<float> samples(frames);
  for (std::size_t i = 0; i < frames; ++i)
    samples[i] = static_cast<float>(std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
  return samples;
}

TEST(Resampler, FrequencyResponseMatchesSwresample) {
  struct Case {
    int from, to;
    double frequency;
    bool passband;
  };
  // The last two cases lie above half the output rate, 12000 over 8000 and 36000 over 24000, so
  // the filter has to remove them or they would fold back as audible tones.
  for (const Case& c : {Case{44100, 48000, 1000, true}, Case{44100, 48000, 15000, true}, Case{48000, 16000, 1000, true},
                        Case{48000, 16000, 12000, false}, Case{96000, 48000, 36000, false}}) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " at " << c.frequency << " Hz");
    // A fifth of a second: 8820 input frames at 44100, which become 9600 at 48000.
    const std::size_t frames = static_cast<std::size_t>(c.from) / 5;
    const auto input = sine(c.frequency, c.from, frames);
    const double ours = resampled_rms(Resampler::create(c.from, c.to), input,
                                      frames * static_cast<std::size_t>(c.to) / static_cast<std::size_t>(c.from));
    const double theirs = swresample_rms(c.from, c.to, input);
    // A full-scale sine has an RMS of 1/√2, so the factor √2 puts it at 0 dB.
    const double ours_db = 20 * std::log10(ours * std::sqrt(2.0));
    const double theirs_db = 20 * std::log10(theirs * std::sqrt(2.0));
    if (c.passband) {
      EXPECT_NEAR(ours_db, 0.0, 0.05);
      EXPECT_NEAR(ours_db, theirs_db, 0.1);
    } else {
      EXPECT_LT(ours_db, -70.0);
    }
  }
}

TEST(MapChannels, FoldsFansAndTruncates) {
  struct Case {
    std::vector<float> samples;
    std::uint32_t from, to;
    std::vector<float> expected;
  };
  const float r = 0.70710677f;
  // The cases include a `from` of 0, which copies, and 7 stereo samples, whose odd last one is
  // dropped.
  const Case cases[] = {
      {{1, 2, 3}, 3, 3, {1, 2, 3}},
      {{1, 2, 3}, 0, 2, {1, 2, 3}},
      {{0.5f, -1}, 1, 2, {0.5f, 0.5f, -1, -1}},
      {{1, 1, 0.5f, -0.5f}, 2, 1, {2 * r, 0}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 6, 1, {1, 7}},
      {{1, 2, 3, 4, 5, 6}, 3, 2, {1, 2, 4, 5}},
      {{1, 2, 3, 4}, 2, 4, {1, 2, 0, 0, 3, 4, 0, 0}},
      {{1, 2, 3, 4, 5, 6, 7}, 2, 1, {3 * r, 7 * r, 11 * r}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    const auto mapped = map_channels(c.samples, c.from, c.to);
    // This must stop the test on a mismatch, since the loop below indexes both vectors by the
    // mapped size.
    ASSERT_EQ(mapped.size(), c.expected.size());
    for (std::size_t i = 0; i < mapped.size(); ++i) EXPECT_FLOAT_EQ(mapped[i], c.expected[i]) << i;
  }
  EXPECT_FLOAT_EQ(map_channels(std::vector<float>{1, 1}, 2, 1)[0], 1.4142135f);  // no clamp
}

}  // namespace
}  // namespace corvelin::av::audio
