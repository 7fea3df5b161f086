/*
 * Checks the limiter from outside: settings, delay, peak ceiling, tail and broken input. One
 * helper advances the caller's limiter, so a flush can follow; the other works on a copy and
 * returns output lined up with its input. A slow model copies its settings from a real limiter's
 * accessors, so it proves the gain and delay arithmetic but not the settings, which another test
 * pins to numbers.
 */
#include "media/sound/dynamics/limiter.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "media/sound/loudness/loudness_meter.h"
#include "media/sound/testing/test_signals.h"

namespace corvelin::render::limiter {
namespace {

using testing_support::noise;
using testing_support::tones;
using testing_support::ToneSegment;

// The export pipeline's settings.
TruePeakLimiter export_limiter(std::size_t channels = 2) {
  // At 48 kHz the 5 ms look-ahead is 240 frames and the 80 ms release 3840, so the output lags by
  // 246 frames, or 492 stereo samples.
  return TruePeakLimiter::with(channels, 48000, -1.0, 0.005, 0.08);
}

std::vector<float> limited(TruePeakLimiter& limiter, std::vector<float> samples) {
  limiter.process_frames(samples, samples.size() / limiter.channels());
  return samples;
}

// What the limiter gives for the whole stream and its tail, with the leading silence dropped.
std::vector<float> limited_stream(TruePeakLimiter limiter, const std::vector<float>& samples) {
  std::vector<float> out = limited(limiter, samples);
  const std::vector<float> tail = limiter.flush();
  out.insert(out.end(), tail.begin(), tail.end());
  // The flush made the output longer by exactly the frames dropped here, so it ends as long as the
  // input and out[i] belongs to samples[i].
  out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>((limiter.lookahead() + 6) * limiter.channels()));
  return out;
}

double largest_magnitude(const std::vector<float>& samples) {
  double m = 0.0;
  for (float s : samples) m = std::max(m, static_cast<double>(std::fabs(s)));
  return m;
}

// The limiter as first described, frame by frame: a ring of the 12 newest samples per channel, the peak
// estimate, the sliding minimum, the moving average and the delay line. The real one works a piece at a time,
// skips estimates in blocks and fast-forwards settled stretches; both must give the same bits.
class FrameByFrameLimiter {
 public:
  explicit FrameByFrameLimiter(const TruePeakLimiter& l)
      : ch_(l.channels()),
        ceiling_(l.ceiling()),
        threshold_(l.threshold()),
        la_(l.lookahead()),
        release_(l.release()),
        rings_(ch_ * 24, 0.0),
        delay_(ch_ * (la_ + 6), 0.0f),
        average_(la_ + 1, 1.0),
        total_(double(la_ + 1)) {}

  void process(std::vector<float>& samples) {
    const std::span<const double, 48> c = TruePeakLimiter::coefficients();
    for (std::size_t f = 0; f < samples.size() / ch_; ++f) {
      float* frame = samples.data() + f * ch_;
      bool loud = false;
      for (std::size_t k = 0; k < ch_; ++k) {
        // Each sample is stored twice, 12 slots apart, so the newest 12 can be read in one run
        // without wrapping. Writing at 3 and 15 moves pos_ to 4, and slots 4 to 15 then hold them
        // oldest first.
        rings_[k * 24 + pos_] = rings_[k * 24 + pos_ + 12] = frame[k];
        loud = loud || std::fabs(double(frame[k])) > threshold_;
      }
      pos_ = (pos_ + 1) % 12;
      double peak = 0.0;
      if (loud || hold_ > 0) {
        hold_ = loud ? 12 : hold_ - 1;
        for (std::size_t k = 0; k < ch_; ++k) {
          const double* s = rings_.data() + k * 24 + pos_;
          // s[5] is six frames older than the newest sample, s[11]. Written this way round, the
          // comparisons are false for a not-a-number, which so leaves the peak alone.
          double p = std::fabs(s[5]) > peak ? std::fabs(s[5]) : peak;
          for (std::size_t q = 0; q < 4; ++q) {
            double y = 0.0;
            for (std::size_t t = 0; t < 12; ++t) y += c[q * 12 + t] * s[11 - t];
            if (std::fabs(y) > p) p = std::fabs(y);
          }
          peak = p;
        }
      }
      const double target = peak > ceiling_ ? ceiling_ / peak : 1.0;
      while (queue_.size() > head_ && queue_.back().second >= target) queue_.pop_back();
      // Larger and equal gains were just popped, so gains rise from head_ to the back and the
      // front is the minimum. This entry is inside the window, so the queue cannot run empty.
      queue_.emplace_back(frame_, target);
      while (queue_[head_].first <= frame_ - std::int64_t(la_) - 2) ++head_;
      // A target found at frame f belongs to the sample fed in at f − 6, which leaves at f + la_.
      // By then the la_ + 1 newest minima are all at most that target, and so is their average.
      const double minimum = queue_[head_].second;
      ++frame_;
      // The difference is taken before it is added, as in the real limiter; another grouping could
      // round differently and break the bit comparison.
      total_ += minimum - average_[index_];
      average_[index_] = minimum;
      index_ = (index_ + 1) % (la_ + 1);
      // Rounding in the running sum could push the average just over 1, which would amplify quiet
      // sound; the clamp stops that.
      const double smoothed = std::min(total_ / double(la_ + 1), 1.0);
      gain_ = smoothed < gain_ ? smoothed : gain_ + release_ * (smoothed - gain_);
      for (std::size_t k = 0; k < ch_; ++k) {
        const float old = delay_[delay_pos_ * ch_ + k];
        delay_[delay_pos_ * ch_ + k] = frame[k];
        frame[k] = float(gain_ * double(old));
      }
      delay_pos_ = (delay_pos_ + 1) % (la_ + 6);
    }
  }

 private:
  std::size_t ch_;
  double ceiling_, threshold_;
  std::size_t la_;
  double release_;
  std::vector<double> rings_;
  std::size_t pos_ = 0;
  unsigned hold_ = 0;
  std::vector<float> delay_;
  std::size_t delay_pos_ = 0;
  std::int64_t frame_ = 0;
  std::vector<std::pair<std::int64_t, double>> queue_;
  std::size_t head_ = 0;
  std::vector<double> average_;
  std::size_t index_ = 0;
  double total_;
  double gain_ = 1.0;
};

TEST(TruePeakLimiter, MatchesTheFrameByFrameDescription) {
  // Quiet, loud bursts, recovery, loud noise and a not-a-number: every path of the piecewise code.
  std::vector<float> samples = tones({{-30, 1.0}, {3.0, 0.3}, {-40, 3.0}, {0.0, 0.002}, {-12, 0.5}}, 2);
  const std::vector<float> loud = noise(48000, 2, 8.0, 4);
  samples.insert(samples.end(), loud.begin(), loud.end());
  samples[samples.size() - 5000] = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> quiet = tones({{-26, 4.0}}, 2);
  samples.insert(samples.end(), quiet.begin(), quiet.end());

  // With one channel the same interleaved samples are read as a mono stream twice as long.
  for (std::size_t channels : {1u, 2u}) {
    TruePeakLimiter limiter = export_limiter(channels);
    FrameByFrameLimiter reference(limiter);
    std::vector<float> expected = samples;
    reference.process(expected);
    const std::vector<float> out = limited(limiter, samples);
    ASSERT_EQ(out.size(), expected.size());
    for (std::size_t i = 0; i < out.size(); ++i)
      ASSERT_TRUE(out[i] == expected[i] || (std::isnan(out[i]) && std::isnan(expected[i]))) << channels << " " << i;
  }
}

TEST(TruePeakLimiter, SettingsBecomeCeilingLookaheadAndRelease) {
  const TruePeakLimiter limiter = export_limiter();
  EXPECT_NEAR(limiter.ceiling(), 0.881049, 1e-6);
  EXPECT_DOUBLE_EQ(limiter.threshold(), limiter.ceiling() * 0.5);
  EXPECT_EQ(limiter.lookahead(), 240u);
  EXPECT_DOUBLE_EQ(limiter.release(), 1.0 - std::exp(-1.0 / 3840.0));
  EXPECT_EQ(limiter.gain(), 1.0);
}

TEST(TruePeakLimiter, DelaysByTheLookaheadPlusSix) {
  // {look-ahead in seconds at 48 kHz, frames of delay}: anything rounding under 2 frames is 1.
  const struct {
    double seconds;
    std::size_t delay;
  } cases[] = {{0.005, 246}, {0.0, 7}, {1.4 / 48000, 7}, {1.5 / 48000, 8}, {0.01, 486}};
  for (const auto& c : cases) {
    TruePeakLimiter limiter = TruePeakLimiter::with(1, 48000, -1.0, c.seconds, 0.08);
    std::vector<float> impulse(1000, 0.0f);
    // 0.25 stays under the threshold of about 0.44, so the gain remains exactly 1 and equality can
    // be exact. A look-ahead of 1.4 frames rounds to 1, giving 1 + 6 = 7; 1.5 rounds to 2, giving
    // 8.
    impulse[10] = 0.25f;
    const std::vector<float> out = limited(limiter, impulse);
    for (std::size_t i = 0; i < out.size(); ++i)
      EXPECT_EQ(out[i], i == 10 + c.delay ? 0.25f : 0.0f) << c.seconds << " at " << i;
  }
}

TEST(TruePeakLimiter, SoundUnderHalfTheCeilingPassesUnchanged) {
  TruePeakLimiter limiter = export_limiter();
  // Peaks just under the threshold, on both channels.
  const std::vector<float> quiet = tones({{.dbfs = 20 * std::log10(limiter.threshold()) - 0.01, .seconds = 2}}, 2);
  const std::vector<float> out = limited_stream(limiter, quiet);
  EXPECT_EQ(out, quiet);
}

TEST(TruePeakLimiter, HoldsTheTruePeakUnderTheCeiling) {
  const std::vector<float> signals[] = {
      tones({{0.0, 3.0}}, 2),
      tones({{-30, 1.0}, {6.0, 0.5}, {-10, 1.0}, {12.0, 0.01}, {-30, 1.0}}, 2),
      noise(48000 * 10, 2, 9.0, 5),
  };
  for (const std::vector<float>& loud : signals) {
    TruePeakLimiter limiter = export_limiter();
    const std::vector<float> out = limited_stream(limiter, loud);
    // Sample peaks under 0.1 dB below the ceiling asked for, true peak under the ceiling itself.
    EXPECT_LE(largest_magnitude(out), std::pow(10.0, -1.1 / 20.0) + 1e-6);
    // The gain moves from frame to frame, so peaks between output samples are not simply the
    // input's times one gain; the meter measures them afresh on the output.
    loudness_meter::LoudnessMeter meter = loudness_meter::LoudnessMeter::create(2, 48000);
    meter.process_interleaved_frames(out, out.size() / 2);
    EXPECT_LE(meter.result().true_peak, -1.0);
  }
}

TEST(TruePeakLimiter, ALoneFullScaleSampleLeavesAtTheCeiling) {
  TruePeakLimiter limiter = export_limiter(1);
  std::vector<float> samples(2000, 0.0f);
  samples[100] = 1.0f;
  const std::vector<float> out = limited(limiter, samples);
  EXPECT_NEAR(out[346], 0.881, 0.001);
  EXPECT_LE(largest_magnitude(out), limiter.ceiling());
}

TEST(TruePeakLimiter, OutputIsBitIdenticalWhateverTheCallSizes) {
  const std::vector<float> samples = noise(48000 * 3, 2, 6.0, 9);
  TruePeakLimiter whole = export_limiter();
  const std::vector<float> expected = limited(whole, samples), expected_tail = whole.flush();
  // 1 and 7 frames are fewer than the 11 history samples kept per channel, so old and new samples
  // must mix there; 4096 is split into four pieces of 1024.
  for (std::size_t piece : {1u, 7u, 4096u}) {
    TruePeakLimiter limiter = export_limiter();
    std::vector<float> out = samples;
    for (std::size_t at = 0; at < samples.size() / 2; at += piece)
      limiter.process_frames(std::span(out).subspan(at * 2), std::min(piece, samples.size() / 2 - at));
    // Comparing bytes tells 0 from −0, which == would not.
    EXPECT_EQ(std::memcmp(out.data(), expected.data(), out.size() * sizeof(float)), 0) << piece;
    EXPECT_EQ(limiter.flush(), expected_tail);
  }
}

TEST(TruePeakLimiter, FlushReturnsTheTailStillInTheDelayLine) {
  TruePeakLimiter limiter = export_limiter();
  const std::vector<float> quiet = noise(10000, 2, -20.0, 2);
  (void)limited(limiter, quiet);
  const std::vector<float> tail = limiter.flush();
  // This must stop the test on failure: the comparison below reads as many input samples as the
  // tail has, starting 492 before the end.
  ASSERT_EQ(tail.size(), 492u);
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), quiet.end() - 492));
}

TEST(TruePeakLimiter, BrokenSamplesNeitherStopNorWedgeIt) {
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    TruePeakLimiter limiter = export_limiter();
    std::vector<float> samples = tones({{-6, 1.0}}, 2);
    // The −6 dB tone already exceeds the threshold here, so estimates are running. A not-a-number
    // drops out of the peak, while infinity pulls the target gain to 0.
    samples[1000] = bad;
    const std::vector<float> after = tones({{-20, 3.0}}, 2);
    samples.insert(samples.end(), after.begin(), after.end());
    // Three seconds are 144000 frames, 37.5 times the release's 3840, so the remaining reduction
    // is far below the tolerance.
    const std::vector<float> out = limited_stream(limiter, samples);
    // Three seconds later the gain is back at 1.
    for (std::size_t i = out.size() - 2000; i < out.size(); ++i) ASSERT_NEAR(out[i], samples[i], 1e-4) << bad;
  }
}

TEST(TruePeakLimiterDeathTest, BrokenCallsStopTheProgram) {
  EXPECT_DEATH(TruePeakLimiter::with(0, 48000, -1, 0.005, 0.08), "TruePeakLimiter needs at least one channel");
  TruePeakLimiter limiter = export_limiter();
  // Nine samples hold only four whole stereo frames, since 9 / 2 rounds down to 4, so asking for
  // five is one too many.
  std::vector<float> samples(9);
  EXPECT_DEATH(limiter.process_frames(samples, 5), "fewer samples");
}

}  // namespace
}  // namespace corvelin::render::limiter
