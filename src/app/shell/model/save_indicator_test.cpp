/*
 * Checks the glyph at chosen ages, then the pulse on its own. Ages inside the pulse are left out
 * of the table, because there progress comes from the launch clock and not from the age. The
 * second test covers them by holding the age still while the clock moves, and the other way round.
 */
#include "app/shell/model/save_indicator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

namespace corvelin::app::save_indicator {
namespace {

using std::chrono::milliseconds;

TEST(SaveIndicator, PhaseAndProgressByAge) {
  struct Case {
    std::optional<int> age_ms;
    bool reduce;
    Phase phase;
    float progress;
  };
  // Rows sit on both sides of the limits: 999 ms is still morphing at 0.399 / 0.4, and 1000 ms is
  // already saved. At 3000 ms a share of 0.2 is left, which fades to 0.5.
  const std::vector<Case> cases = {
      {std::nullopt, false, Phase::idle, 0},
      {800, false, Phase::morph, 0.5f},
      {999, false, Phase::morph, 0.9975f},
      {1000, false, Phase::saved, 1},
      {2000, false, Phase::saved, 1},
      {3000, false, Phase::saved, 0.5f},
      {3499, false, Phase::saved, 0.001f},
      {3500, false, Phase::idle, 0},
      // Reduced motion: no pulse, no morph, the mark fades out by 2.5 s.
      {100, true, Phase::saved, 1},
      {2000, true, Phase::saved, 0.5f},
      {2500, true, Phase::idle, 0},
      {std::nullopt, true, Phase::idle, 0},
  };
  for (const Case& c : cases) {
    const auto age = c.age_ms ? std::optional(std::chrono::nanoseconds(milliseconds(*c.age_ms))) : std::nullopt;
    // The fixed clock of 1 s has no effect on these rows, as none reaches the pulse.
    const Glyph glyph = phase(age, c.reduce, std::chrono::seconds(1));
    EXPECT_EQ(glyph.phase, c.phase) << c.age_ms.value_or(-1) << (c.reduce ? " reduced" : "");
    EXPECT_NEAR(glyph.progress, c.progress, 1e-4) << c.age_ms.value_or(-1) << (c.reduce ? " reduced" : "");
  }
}

TEST(SaveIndicator, TheFreshPulseFollowsTheLaunchClockNotTheAge) {
  const auto fresh = std::optional(std::chrono::nanoseconds(milliseconds(300)));
  // One period is 0.8 s, so 200 ms and 1000 ms land on the same point, and 1500 ms is 0.7 s into
  // its period: 0.875.
  for (const auto& [launch_ms, progress] :
       std::vector<std::pair<int, float>>{{0, 0}, {200, 0.25f}, {1000, 0.25f}, {1500, 0.875f}}) {
    const Glyph glyph = phase(fresh, false, milliseconds(launch_ms));
    EXPECT_EQ(glyph.phase, Phase::saving);
    EXPECT_NEAR(glyph.progress, progress, 1e-4) << launch_ms;
  }
  EXPECT_EQ(phase(std::optional(std::chrono::nanoseconds(milliseconds(100))), false, milliseconds(200)).progress,
            phase(std::optional(std::chrono::nanoseconds(milliseconds(500))), false, milliseconds(200)).progress);
  EXPECT_EQ(word(Phase::saving), "saving");
  EXPECT_EQ(word(Phase::idle), "idle");
}

}  // namespace
}  // namespace corvelin::app::save_indicator
