#include "app/prompter/voice_controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace corvelin::app::prompter {
namespace {

TEST(VoiceControlsModel, StepsLandOnTheGridWithinZeroAndOne) {
  struct Case {
    double value;
    int step;
    double expected;
  };
  const Case cases[] = {
      {0.97, +1, 1.0}, {1.0, +1, 1.0},   {0.30, -1, 0.25}, {0.0, -1, 0.0},
      {0.5, +1, 0.55}, {0.12, -1, 0.05}, {0.45, +1, 0.5},  {std::nan(""), +1, 0.0},
  };
  for (const Case& c : cases) EXPECT_EQ(voice_step(c.value, c.step), c.expected) << c.value << " " << c.step;
}

TEST(VoiceControlsModel, TheMedianIsTheMiddleOfAStableSortThatToleratesNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<double> latencies;
    std::optional<double> median;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{0.3}, 0.3},
      {{0.4, 0.1, 0.3}, 0.3},
      {{0.4, 0.1, 0.3, 0.2}, 0.3},  // index length / 2 of the sorted copy
  };
  for (const Case& c : cases) EXPECT_EQ(latency_median(c.latencies), c.median);
  // NaN counts as equal to everything: the answer is one of the values and nothing breaks.
  const std::optional<double> with_nan = latency_median({0.5, nan, 0.1, 0.2, nan});
  ASSERT_TRUE(with_nan.has_value());
}

}  // namespace
}  // namespace corvelin::app::prompter
