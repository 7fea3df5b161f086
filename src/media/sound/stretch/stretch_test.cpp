/*
 * Checks the stretcher from outside, by feeding generated sound through `run` and looking at the
 * output's length, pitch, level and timing. `run` splits the input into blocks and spaces out the
 * pulls, so the same sound can take different paths through the buffers. Other tests call `pull`
 * with no input fed, or ask for the spectrum of input that is held but not yet stretched.
 */
#include "media/sound/stretch/stretch.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "media/sound/testing/test_signals.h"

namespace corvelin::av::audio::stretch {
namespace {

std::vector<float> sine(std::size_t frames, std::size_t channels, double hz, double amplitude = 0.5) {
  std::vector<float> out(frames * channels);
  for (std::size_t i = 0; i < frames; ++i) {
    const auto v =
        static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / 48000));
    for (std::size_t c = 0; c < channels; ++c) out[i * channels + c] = v;
  }
  return out;
}

// Feeds `input` in blocks of `feed` frames, pulling `pull_every` blocks apart, and pulls to the end.
std::vector<float> run(Stretch& s, const std::vector<float>& input, std::size_t feed, std::size_t pull_every = 1) {
  std::vector<float> out;
  const std::size_t ch = s.channels();
  std::size_t blocks = 0;
  // `at` counts samples, not frames, so blocks step by whole frames; the last block may be
  // shorter.
  for (std::size_t at = 0; at < input.size(); at += feed * ch) {
    const std::size_t n = std::min(feed * ch, input.size() - at);
    s.append(std::span(input).subspan(at, n));
    if (++blocks % pull_every == 0) {
      const std::vector<float> got = s.pull();
      out.insert(out.end(), got.begin(), got.end());
    }
  }
  // With all input fed, an empty result means the output is finished and not that more is needed,
  // so the loop can end there.
  for (std::vector<float> got = s.pull(); !got.empty(); got = s.pull()) out.insert(out.end(), got.begin(), got.end());
  return out;
}

TEST(Stretch, GivesExactlyTheOutputFramesWhateverTheFeedAndPullSizes) {
  const std::vector<float> input = sine(48000, 2, 440);
  struct Case {
    std::uint64_t out;
    std::size_t feed;
    std::size_t pull_every;
  };
  // The cases double the length, shorten it to 38400 and cut it down to a single frame. Feeding
  // one frame at a time makes most pulls come back empty, while 48000 at once lets one pull run
  // every synthesis frame.
  for (const Case c : {Case{96000, 48000, 1}, Case{96000, 1, 1}, Case{96000, 777, 5}, Case{96000, 8192, 1},
                       Case{38400, 333, 1}, Case{60000, 4096, 3}, Case{1, 1000, 1}}) {
    Stretch s(2, 48000, c.out);
    const std::vector<float> out = run(s, input, c.feed, c.pull_every);
    EXPECT_EQ(out.size(), 2 * c.out) << c.out << " fed by " << c.feed;
    EXPECT_EQ(s.emitted(), c.out);
    // Nothing may follow once the full length is out, though the last windows reach past it.
    EXPECT_TRUE(s.pull().empty());
  }
}

TEST(Stretch, RatioCountsNoFramesAsOneAndNoOutputGivesNothing) {
  struct Case {
    std::uint64_t in, out;
    double ratio;
  };
  // Each zero length counts as one: 4 in and 0 out give 4 / 1, and 0 in and 4 out give 1 / 4.
  for (const Case c : {Case{0, 0, 1}, Case{1, 0, 1}, Case{0, 1, 1}, Case{1, 1, 1}, Case{4, 0, 4}, Case{0, 4, 0.25}}) {
    EXPECT_DOUBLE_EQ(Stretch(1, c.in, c.out).ratio(), c.ratio) << c.in << " " << c.out;
  }
  // A length of zero affects the ratio as if it were one, but still gives no frames.
  Stretch none(2, 4800, 0);
  EXPECT_TRUE(run(none, sine(4800, 2, 440), 1000).empty());
  Stretch empty_in(1, 0, 3000);
  // With no input to wait for, the first pull gives all 3000 frames without any append.
  EXPECT_EQ(empty_in.pull(), std::vector<float>(3000, 0.0f));
}

TEST(Stretch, NeedsInputBeforeGivingAnyAndIgnoresInputPastItsLength) {
  Stretch waiting(2, 48000, 60000);
  // The first window needs 1152 input frames, and none have been fed.
  EXPECT_TRUE(waiting.pull().empty());
  EXPECT_EQ(waiting.emitted(), 0u);

  const std::vector<float> input = sine(10000, 1, 300);
  std::vector<float> longer = input;
  // The 20000 frames added past the declared length are loud, so any that leaked into the last
  // windows would change the output.
  longer.resize(30000, 0.9f);
  Stretch exact(1, 10000, 12500), extra(1, 10000, 12500);
  EXPECT_EQ(run(exact, input, 2048), run(extra, longer, 2048));
}

TEST(Stretch, SilenceStaysSilent) {
  Stretch s(2, 20000, 25000);
  // 40000 samples in two channels are the 20000 frames declared.
  for (const float v : run(s, std::vector<float>(40000, 0.0f), 4096)) EXPECT_EQ(v, 0.0f);
}

TEST(Stretch, KeepsTheFrequencyOfASineAndItsLevel) {
  for (const double factor : {0.8, 1.25, 2.0}) {
    const std::vector<float> input = sine(48000, 1, 1000);
    const auto out_frames = static_cast<std::uint64_t>(48000 * factor);
    Stretch s(1, 48000, out_frames);
    const std::vector<float> out = run(s, input, 4096);
    // The 8192 frames around the middle keep clear of the fades at both ends. They also set the
    // tolerance below, one bin of about 5.9 Hz.
    const std::span middle = std::span(out).subspan(out.size() / 2 - 4096, 8192);
    EXPECT_NEAR(testing_support::peak_frequency(middle), 1000.0, 48000.0 / 8192.0) << factor;
    double peak = 0;
    for (const float v : middle) peak = std::max(peak, std::abs(static_cast<double>(v)));
    // Overlapping windows whose phases disagreed would partly cancel, so the peak level checks how
    // well they join as well as the scale.
    EXPECT_NEAR(peak, 0.5, 0.05) << factor;
  }
}

TEST(Stretch, OutputFrameIsCentredOnItsInputFrameWithoutLatency) {
  // A short tone burst around input frame 12000, stretched to twice the length, centres on output frame 24000.
  std::vector<float> input(24000, 0.0f);
  // The half-sine envelope over 2000 frames is symmetric about frame 12000 and starts and ends at
  // zero, so the centre of energy is known.
  for (std::size_t i = 11000; i < 13000; ++i) {
    const double t = static_cast<double>(i - 11000) / 2000.0;
    input[i] = static_cast<float>(std::sin(std::numbers::pi * t) * std::sin(2 * std::numbers::pi * 2000 * i / 48000.0));
  }
  Stretch s(1, 24000, 48000);
  const std::vector<float> out = run(s, input, 1024);
  double weighted = 0, total = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Squaring makes the average follow the burst's energy; the signed samples of a tone would
    // largely cancel.
    const double e = static_cast<double>(out[i]) * out[i];
    weighted += e * static_cast<double>(i);
    total += e;
  }
  // A delay of half a window, 1024 frames, would fall well outside this tolerance.
  EXPECT_NEAR(weighted / total, 24000.0, 300.0);
}

TEST(Stretch, SpectrumOfHeldInput) {
  Stretch s(2, 4096, 4096);
  std::vector<float> input(2 * 4096, 0.0f);
  for (std::size_t i = 0; i < 4096; ++i) input[2 * i + 1] = -1.0f;  // channel 1 a negative constant
  s.append(input);
  const vocoder::Spectrum right = s.spectrum(0, 1);
  ASSERT_EQ(right.magnitudes.size(), 1025u);
  EXPECT_NEAR(right.magnitudes[0], 2.0 * 1024.0, 1e-2);  // twice the window's sum
  // A negative constant gives a negative real value in bin 0, whose phase is pi.
  EXPECT_DOUBLE_EQ(right.phases[0], std::numbers::pi);
  const vocoder::Spectrum left = s.spectrum(0, 0);
  // Channel 0 was left silent, so anything here would have come from channel 1.
  for (const double m : left.magnitudes) EXPECT_EQ(m, 0.0);
  // Frames before the start of the sound count as silence.
  EXPECT_NEAR(s.spectrum(-2048, 1).magnitudes[0], 0.0, 1e-9);
}

}  // namespace
}  // namespace corvelin::av::audio::stretch
