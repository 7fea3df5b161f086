#include "media/sound/sync/sound_sync_resampler.h"

#include <cmath>
#include <numbers>
#include <numeric>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::sound_sync {
namespace {

std::vector<float> uniform_noise(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-0.5f, 0.5f);
  std::vector<float> samples(count);
  for (float& s : samples) s = value(random);
  return samples;
}

// The resampler's output evaluated straight from its definition, in double: output j sits at source position
// j × rate / 8000, with silence outside the source.
std::vector<double> direct(const std::vector<float>& source, std::uint32_t rate, std::size_t count) {
  const std::uint64_t g = std::gcd<std::uint64_t, std::uint64_t>(8000, rate);
  const std::uint64_t up = 8000 / g, down = rate / g;
  const double r = std::max(rate / 8000.0, 1.0);
  const double fc = 0.45 / r;
  const auto half = static_cast<std::int64_t>(std::ceil(4 * r));
  std::vector<double> out(count);
  for (std::size_t j = 0; j < count; ++j) {
    const std::uint64_t position = j * down;
    const auto i = static_cast<std::int64_t>(position / up);
    const double p = static_cast<double>(position % up) / static_cast<double>(up);
    double sum = 0, weights = 0;
    for (std::int64_t k = -half; k <= half; ++k) {
      const double x = static_cast<double>(k) - p;
      const double s = x == 0 ? 2 * fc : std::sin(2 * std::numbers::pi * fc * x) / (std::numbers::pi * x);
      const double tap = s * (0.5 + 0.5 * std::cos(std::numbers::pi * x / static_cast<double>(half + 1)));
      weights += tap;
      const std::int64_t at = i + k;
      if (at >= 0 && at < static_cast<std::int64_t>(source.size())) sum += tap * source[static_cast<std::size_t>(at)];
    }
    out[j] = sum / weights;
  }
  return out;
}

std::vector<float> resample(std::uint32_t rate, std::optional<std::uint64_t> expected,
                            const std::vector<std::pair<std::int64_t, std::vector<float>>>& chunks) {
  auto resampler = SoundSyncResampler::create(rate, expected);
  EXPECT_TRUE(resampler.has_value());
  if (!resampler) return {};
  for (const auto& [position, samples] : chunks) resampler->place(samples, position);
  return resampler->finish();
}

TEST(SoundSyncResampler, MatchesTheFilterEvaluatedDirectly) {
  for (const std::uint32_t rate : {48'000u, 44'100u, 8'000u, 6'000u}) {
    const std::vector<float> source = uniform_noise(rate * 3 / 2, rate);  // 1.5 s
    const auto count = static_cast<std::size_t>(std::ceil(source.size() * 8000.0 / rate));
    // Placed in uneven chunks, one after another.
    std::vector<std::pair<std::int64_t, std::vector<float>>> chunks;
    for (std::size_t at = 0; at < source.size(); at += 1'234)
      chunks.push_back(
          {static_cast<std::int64_t>(at),
           std::vector<float>(source.begin() + static_cast<std::ptrdiff_t>(at),
                              source.begin() + static_cast<std::ptrdiff_t>(std::min(at + 1'234, source.size())))});
    const std::vector<float> got = resample(rate, 100'000, chunks);
    ASSERT_EQ(got.size(), count) << rate;
    const std::vector<double> want = direct(source, rate, count);
    for (std::size_t j = 0; j < count; ++j) ASSERT_NEAR(got[j], want[j], 2e-6) << rate << " Hz, output " << j;
  }
}

TEST(SoundSyncResampler, PlacesChunksByTimeTrimmingOverlapsAndFillingGaps) {
  const std::vector<float> a = uniform_noise(1'000, 1), b = uniform_noise(500, 2), c = uniform_noise(300, 3);
  // b starts 100 samples inside a: its first 100 are dropped. c comes after a gap of 600 samples, and a chunk
  // wholly inside what was placed changes nothing.
  const std::vector<float> got =
      resample(48'000, std::nullopt, {{0, a}, {900, b}, {200, uniform_noise(100, 4)}, {2'000, c}});
  std::vector<float> joined = a;
  joined.insert(joined.end(), b.begin() + 100, b.end());
  joined.resize(2'000, 0.0f);
  joined.insert(joined.end(), c.begin(), c.end());
  EXPECT_EQ(got, resample(48'000, std::nullopt, {{0, joined}}));
  EXPECT_EQ(got.size(), 384u);  // ceil(2300 / 6)

  // Before the start counts as overlap too.
  EXPECT_EQ(resample(48'000, std::nullopt, {{-100, a}}),
            resample(48'000, std::nullopt, {{0, std::vector<float>(a.begin() + 100, a.end())}}));
}

TEST(SoundSyncResampler, FinishMakesWhatTheInputCoversUpToTheExpectedLength) {
  const std::vector<float> second = uniform_noise(48'000, 5);
  struct Case {
    std::optional<std::uint64_t> expected;
    std::size_t length;
  };
  for (const Case& c : std::vector<Case>{{8'000, 8'000}, {9'000, 8'000}, {5'000, 5'000}, {0, 0}, {std::nullopt, 8'000}})
    EXPECT_EQ(resample(48'000, c.expected, {{0, second}}).size(), c.length);
  EXPECT_TRUE(resample(48'000, 10, {}).empty());
  // A time far beyond the expected length costs nothing: the gap is not held.
  const std::vector<float> far = resample(48'000, 100, {{0, uniform_noise(60, 6)}, {std::int64_t{1} << 40, second}});
  ASSERT_EQ(far.size(), 100u);
  // A claimed length of days reserves nothing ahead of the sound.
  EXPECT_EQ(resample(44'100, std::uint64_t{1} << 40, {{0, second}}).size(), 8'708u);  // ceil(48000 × 80 / 441)
}

}  // namespace
}  // namespace corvelin::sound_sync
