#include "assets/files/peaks/peak_accumulator.h"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TEST(PeakAccumulatorTest, LargestMagnitudeOverChannelsPerBucketAcrossCalls) {
  PeakAccumulator peaks(3);
  const std::vector<float> left{0.1f, -0.7f, 0.2f, 0.3f}, right{0.0f, 0.1f, -2.0f, 0.0f, 9.0f};
  const std::vector<std::span<const float>> first{left, right};
  peaks.add_planes(first);  // four frames: the shorter list decides
  const std::vector<float> more{std::numeric_limits<float>::quiet_NaN(), -0.4f, 0.05f};
  const std::vector<std::span<const float>> second{more, more};
  peaks.add_planes(second);
  // Frames 0-2 (clamped at 1), 3-5, and the leftover frame 6.
  EXPECT_EQ(std::move(peaks).finish(), (std::vector<float>{1.0f, 0.4f, 0.05f}));
  EXPECT_TRUE(PeakAccumulator(480).finish().empty());
}

std::vector<float> peaks_of(const std::vector<std::vector<float>>& calls_of_mono, std::uint32_t per_peak = 480) {
  PeakAccumulator peaks(per_peak);
  for (const auto& samples : calls_of_mono) {
    const std::vector<std::span<const float>> planes{samples};
    peaks.add_planes(planes);
  }
  return std::move(peaks).finish();
}

TEST(PeaksTest, CountsAndBucketsAtTheConvertersRate) {
  EXPECT_EQ(peaks_of({std::vector<float>(72'000, 0.25f)}).size(), 150u);  // 1.5 s
  // 1.501 s: the last peak covers 48 frames, and only those frames.
  std::vector<float> longer(72'048, 0.1f);
  longer.back() = -0.6f;
  const auto last = peaks_of({longer});
  ASSERT_EQ(last.size(), 151u);
  EXPECT_FLOAT_EQ(last[149], 0.1f);
  EXPECT_FLOAT_EQ(last[150], 0.6f);
  // Buckets run across calls: one peak at frame 480, then a partial one of 120.
  std::vector<float> first(300, 0.2f), second(300, 0.2f);
  second[250] = 0.9f;
  EXPECT_EQ(peaks_of({first, second}), (std::vector<float>{0.2f, 0.9f}));
}

TEST(PeaksTest, ChannelsAndClipping) {
  std::vector<float> left(480, 0), right(500, 0);
  left[10] = 0.3f;
  right[20] = -0.8f;
  right[490] = 1.0f;  // beyond the shorter channel: never taken
  PeakAccumulator stereo(480);
  const std::vector<std::span<const float>> planes{left, right};
  stereo.add_planes(planes);
  EXPECT_EQ(std::move(stereo).finish(), (std::vector<float>{0.8f}));
  EXPECT_EQ(peaks_of({std::vector<float>(480, 1.7f)}), (std::vector<float>{1.0f}));
}

}  // namespace
}  // namespace corvelin
