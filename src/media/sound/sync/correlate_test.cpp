#include "media/sound/sync/correlate.h"

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::sound_sync {
namespace {

std::vector<float> gaussian_noise(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<float> value(0, 0.2f);
  std::vector<float> samples(count);
  for (float& s : samples) s = value(random);
  return samples;
}

// The signal delayed by a fractional number of samples, through a Hann-windowed sinc of 64 samples a side.
std::vector<float> delayed(const std::vector<float>& x, double delay) {
  std::vector<float> out(x.size());
  for (std::size_t n = 0; n < x.size(); ++n) {
    const double at = static_cast<double>(n) - delay;
    const auto centre = static_cast<std::int64_t>(std::floor(at));
    double sum = 0;
    for (std::int64_t i = centre - 63; i <= centre + 64; ++i) {
      if (i < 0 || i >= static_cast<std::int64_t>(x.size())) continue;
      const double t = at - static_cast<double>(i);
      const double sinc = t == 0 ? 1 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
      sum += sinc * (0.5 + 0.5 * std::cos(std::numbers::pi * t / 65)) * x[static_cast<std::size_t>(i)];
    }
    out[n] = static_cast<float>(sum);
  }
  return out;
}

TEST(Correlate, FindsTheLagBetweenSamplesOnlyStrictlyInsideTheWindow) {
  const std::vector<float> y = gaussian_noise(4'000, 1);
  const std::vector<float> x = delayed(y, 10.5);  // x[n + 10.5] = y[n]
  const auto inside = correlate(x, y, {-50, 50}, LagWindow{-1'000, 1'000}, 8'000, 100, 3'500);
  ASSERT_TRUE(inside.has_value());
  EXPECT_NEAR(inside->lag, 10.5, 0.2);
  EXPECT_GT(inside->score, 15);
  // With the peak on an edge of the window the lag is that whole sample.
  const auto upper = correlate(x, y, {-50, 10}, std::nullopt, 8'000, 100, 3'500);
  ASSERT_TRUE(upper.has_value());
  EXPECT_EQ(upper->lag, 10.0);
  const auto lower = correlate(x, y, {11, 50}, std::nullopt, 8'000, 100, 3'500);
  ASSERT_TRUE(lower.has_value());
  EXPECT_EQ(lower->lag, 11.0);
  // A whole-sample delay the other way, with a noise window of its own.
  const std::vector<float> early(y.begin() + 25, y.end());  // early[n] = y[n + 25]
  const auto back = correlate(early, y, {-100, 100}, LagWindow{-1'000, 1'000}, 8'000, 100, 3'500);
  ASSERT_TRUE(back.has_value());
  EXPECT_NEAR(back->lag, -25, 0.05);
}

TEST(Correlate, GivesNothingWithoutAPeakOrAWindow) {
  const std::vector<float> y = gaussian_noise(1'000, 2);
  const std::vector<float> silence(1'000, 0.0f);
  EXPECT_FALSE(correlate(y, silence, {-100, 100}, std::nullopt, 8'000, 100, 3'500));  // a zero peak is no peak
  EXPECT_FALSE(correlate(y, {}, {-100, 100}, std::nullopt, 8'000, 100, 3'500));
  EXPECT_FALSE(correlate({}, y, {-100, 100}, std::nullopt, 8'000, 100, 3'500));
  EXPECT_FALSE(correlate(y, y, {5, 4}, std::nullopt, 8'000, 100, 3'500));
  // 2000 samples make a transform of 2048, whose lags reach ±1023: a window beyond them is empty.
  EXPECT_FALSE(correlate(y, y, {1'024, 5'000}, std::nullopt, 8'000, 100, 3'500));
  EXPECT_TRUE(correlate(y, y, {1'000, 5'000}, std::nullopt, 8'000, 100, 3'500));
  // A band with no bin in it leaves nothing to peak.
  EXPECT_FALSE(correlate(y, y, {-10, 10}, std::nullopt, 8'000, 3'000, 100));
}

TEST(Decimate, QuartersTheLengthAndKeepsOnlyTheLowBand) {
  EXPECT_TRUE(decimate(std::vector<float>(3, 1.0f)).empty());
  EXPECT_EQ(decimate(std::vector<float>(7, 1.0f)).size(), 1u);
  // A constant passes whole wherever the filter sees no padding.
  const std::vector<float> ones = decimate(std::vector<float>(400, 1.0f));
  ASSERT_EQ(ones.size(), 100u);
  for (std::size_t n = 0; n + 9 <= 100; ++n) EXPECT_NEAR(ones[n], 1.0f, 1e-5) << n;
  EXPECT_LT(ones.back(), 0.6f);

  struct Case {
    double frequency;
    double low, high;  // bounds of the output's level against the input's
  };
  for (const Case& c : std::vector<Case>{{200, 0.97, 1.03}, {600, 0.93, 0.97}, {1'500, 0, 0.01}, {3'000, 0, 0.01}}) {
    std::vector<float> tone(8'000);
    for (std::size_t i = 0; i < tone.size(); ++i)
      tone[i] = static_cast<float>(std::sin(2 * std::numbers::pi * c.frequency * static_cast<double>(i) / 8'000));
    const std::vector<float> out = decimate(tone);
    double power = 0;
    for (std::size_t n = 100; n < 1'900; ++n) power += out[n] * out[n];
    const double level = std::sqrt(power / 1'800 * 2);
    EXPECT_GE(level, c.low) << c.frequency;
    EXPECT_LE(level, c.high) << c.frequency;
  }
}

TEST(Fit, TheilSenLineThroughWindowOffsets) {
  EXPECT_FALSE(fit({}));
  struct Case {
    const char* what;
    std::vector<SyncPoint> points;
    SyncLine line;
  };
  const std::vector<Case> cases = {
      {"one point", {{10, 1.5}}, {1.5, 0, 0}},
      {"all at one time: the first offset", {{10, 1.5}, {10, 2.5}}, {1.5, 0, 0}},
      {"a line", {{0, 1}, {10, 1.1}, {20, 1.2}}, {1, 0.01, 20}},
      {"an outlier does not move it", {{0, 1}, {10, 1.1}, {20, 1.2}, {30, 1.3}, {40, 9}}, {1, 0.01, 40}},
      {"even counts take the mean of the middle two", {{0, 0}, {1, 1}, {2, 4}, {3, 9}}, {-1, 3, 3}},
  };
  for (const Case& c : cases) {
    const auto got = fit(c.points);
    ASSERT_TRUE(got.has_value()) << c.what;
    EXPECT_NEAR(got->intercept, c.line.intercept, 1e-9) << c.what;
    EXPECT_NEAR(got->slope, c.line.slope, 1e-9) << c.what;
    EXPECT_DOUBLE_EQ(got->span, c.line.span) << c.what;
  }
}

}  // namespace
}  // namespace corvelin::sound_sync
