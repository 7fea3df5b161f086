#include "assets/normalise/peaks/peak_accumulator.h"

#include <limits>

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

}  // namespace
}  // namespace corvelin
