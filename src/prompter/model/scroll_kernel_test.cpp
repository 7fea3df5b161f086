#include "prompter/model/scroll_kernel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "prompter/model/word_map.h"

namespace corvelin::prompter {
namespace {

const VoiceScrollTuning kTuning;

double kernel_step(VoiceScrollState& state, std::optional<double> target, double dt, double max_y = 5000,
                   double unit = 400) {
  return voice_scroll_kernel::step(state, target.has_value(), kTuning, target.value_or(0), dt, max_y, unit);
}

TEST(VoiceScrollKernel, TheSpringSettlesNearTheTargetAndWakesBeyondTheLeaveDistance) {
  VoiceScrollState moving{.y = 100, .velocity = 50, .phase = ScrollPhase::spring};
  EXPECT_EQ(kernel_step(moving, 103, 0.016), 100);
  EXPECT_TRUE(moving.settled);
  EXPECT_EQ(moving.phase, ScrollPhase::settled);
  EXPECT_EQ(moving.velocity, 0);

  VoiceScrollState settled{.y = 100, .settled = true, .phase = ScrollPhase::settled};
  EXPECT_EQ(kernel_step(settled, 110, 0.016), 100);  // within the leave distance: stays
  EXPECT_TRUE(settled.settled);
  // 15 points away it springs: v = dt × 15 × 8², y moves by dt × v.
  EXPECT_NEAR(kernel_step(settled, 115, 0.016), 100 + 0.016 * 0.016 * 15 * 64, 1e-9);
  EXPECT_FALSE(settled.settled);
  EXPECT_EQ(settled.phase, ScrollPhase::spring);
}

TEST(VoiceScrollKernel, FarTargetsEaseWithSmoothstepAndNearerOnesSpring) {
  // With a 400-point view the catch-up distance is 1000 points.
  VoiceScrollState far;
  const double smooth = 1001 * 0.4 * 0.4 * (3 - 2 * 0.4);  // h = 0.1 / 0.25
  EXPECT_NEAR(kernel_step(far, 1001, 0.1), smooth, 1e-9);
  EXPECT_TRUE(far.easing);
  EXPECT_EQ(far.phase, ScrollPhase::easing);
  EXPECT_NEAR(far.velocity, smooth / 0.1, 1e-9);
  EXPECT_NEAR(kernel_step(far, 1001, 0.1), 1001 * 0.8 * 0.8 * (3 - 2 * 0.8), 1e-9);
  EXPECT_EQ(kernel_step(far, 1001, 0.1), 1001);  // h reaches 1: the ease ends on the target
  EXPECT_FALSE(far.easing);
  EXPECT_EQ(far.velocity, 0);

  VoiceScrollState near;
  EXPECT_EQ(kernel_step(near, 1000, 0.1), 0.1 * 900);  // the spring's speed limit
  EXPECT_FALSE(near.easing);
  EXPECT_EQ(near.phase, ScrollPhase::spring);
}

TEST(VoiceScrollKernel, StalledFramesOnlyClampAndALostTargetGlidesToAStop) {
  for (const double dt : {0.6, 0.5, 0.0, -0.1, std::nan("")}) {
    VoiceScrollState state{.y = 300, .velocity = 600, .phase = ScrollPhase::spring};
    EXPECT_EQ(kernel_step(state, 900, dt, 200), 200) << dt;
    EXPECT_EQ(state.velocity, 600) << dt;
  }

  VoiceScrollState gliding{.y = 0, .velocity = 600};
  const double k = std::exp(-0.1 / 0.45);
  EXPECT_NEAR(kernel_step(gliding, std::nullopt, 0.1), 0.45 * 600 * (1 - k), 1e-9);
  EXPECT_NEAR(gliding.velocity, 600 * k, 1e-9);
  EXPECT_EQ(gliding.phase, ScrollPhase::coasting);
  int steps = 1;
  while (gliding.velocity != 0 && steps < 1000) {
    kernel_step(gliding, std::nullopt, 0.1);
    ++steps;
  }
  EXPECT_LT(steps, 1000);
  EXPECT_NEAR(gliding.y, 0.45 * 600, 1);  // the whole glide: tau × v
  kernel_step(gliding, std::nullopt, 0.1);
  EXPECT_EQ(gliding.phase, ScrollPhase::idle);
}

TEST(PrompterWordMap, RelativeNeverDecreasingYsAndTheirLookups) {
  const auto map = PrompterWordMap::create({{0, 3, 100, 44}, {4, 7, 90, 44}, {8, 12, 130, 44}});
  ASSERT_EQ(map.size(), 3u);
  EXPECT_EQ(map.entries()[0].y, 0);
  EXPECT_EQ(map.entries()[1].y, 0);
  EXPECT_EQ(map.entries()[2].y, 30);
  EXPECT_EQ(map.pre_scrolled_y(1), 30);  // the next word starts a lower line
  EXPECT_EQ(map.pre_scrolled_y(2), 30);  // the last word: its own
  EXPECT_EQ(map.pre_scrolled_y(3), std::nullopt);
  EXPECT_EQ(map.word_at(-5), 1u);
  EXPECT_EQ(map.word_at(29.9), 1u);
  EXPECT_EQ(map.word_at(30), 2u);
  EXPECT_TRUE(PrompterWordMap::create({}).empty());
  EXPECT_EQ(PrompterWordMap().word_at(10), 0u);
}

}  // namespace
}  // namespace corvelin::prompter
