/*
 * Checks the animation state at chosen moments against values worked out by hand. Most cases run
 * through one table on a 10 s clip with 1 s animations, so the entrance fills 0 to 1 s and the
 * exit 9 to 10 s. A second test uses a clip too short for both animations at full length.
 */
#include "media/text/text_animation.h"

#include <gtest/gtest.h>

namespace corvelin::text {
namespace {

ResolvedText animated(std::optional<TextAnimation> in, std::optional<TextAnimation> out, double seconds) {
  ResolvedText text;
  text.animation_in = in;
  text.animation_out = out;
  text.animation_duration = Time::from_seconds(seconds);
  return text;
}

TextAnimationState at(double t, double total, const ResolvedText& text) {
  return TextAnimationState::at(Time::from_seconds(t), Time::from_seconds(total), text);
}

TEST(TextAnimationState, EachKindInAndOut) {
  const TextAnimationState rest;
  struct Case {
    const char* what;
    std::optional<TextAnimation> in, out;
    double t;
    double opacity, scale, rise, reveal;
  };
  const Case cases[] = {
      {"fade in, half way", TextAnimation::Fade, std::nullopt, 0.5, 0.5, 1, 0, 1},
      {"fade out, a quarter left", std::nullopt, TextAnimation::Fade, 9.75, 0.0625, 1, 0, 1},
      {"pop in at the start", TextAnimation::Pop, std::nullopt, 0, 0, 1 - 2.70158 + 1.70158, 0, 1},
      {"pop in, a quarter", TextAnimation::Pop, std::nullopt, 0.25, 1, 1 + 2.70158 * -0.421875 + 1.70158 * 0.5625, 0,
       1},
      {"slide up in, half way", TextAnimation::SlideUp, std::nullopt, 0.5, 0.875, 1, 0.06 * 0.125, 1},
      {"slide up out, half left", std::nullopt, TextAnimation::SlideUp, 9.5, 0.875, 1, -0.06 * 0.125, 1},
      {"typewriter in and out", TextAnimation::Typewriter, TextAnimation::Typewriter, 0.3, 1, 1, 0, 0.3},
      {"before the start", TextAnimation::Fade, std::nullopt, -1, 0, 1, 0, 1},
      {"in the middle", TextAnimation::Pop, TextAnimation::Pop, 5, 1, 1, 0, 1},
  };
  // With these lengths, 9.75 s gives q = (10 - 9.75) / 1 = 0.25 and -1 s gives a `p` clamped to 0.
  for (const auto& c : cases) {
    const auto state = at(c.t, 10, animated(c.in, c.out, 1));
    EXPECT_NEAR(state.opacity, c.opacity, 1e-9) << c.what;
    EXPECT_NEAR(state.scale, c.scale, 1e-9) << c.what;
    EXPECT_NEAR(state.rise, c.rise, 1e-9) << c.what;
    EXPECT_NEAR(state.reveal, c.reveal, 1e-9) << c.what;
  }
  // Exact equality holds here because neither call changes the default state: one has no animation
  // to apply, the other returns early on a zero duration.
  EXPECT_EQ(at(0, 10, animated(std::nullopt, std::nullopt, 1)), rest);
  EXPECT_EQ(at(0, 10, animated(TextAnimation::Fade, std::nullopt, 0)), rest) << "no duration";
}

TEST(TextAnimationState, AShortClipHalvesTheAnimations) {
  // A 1 s clip with 0.8 s animations: each takes 0.5 s, so the middle is at rest and the ends meet.
  const auto text = animated(TextAnimation::Typewriter, TextAnimation::Fade, 0.8);
  // The entrance runs at 0.25 / 0.5 = 0.5, and the exit has not begun.
  EXPECT_NEAR(at(0.25, 1, text).reveal, 0.5, 1e-9);
  EXPECT_NEAR(at(0.5, 1, text).opacity, 1, 1e-9);
  // q = (1 - 0.75) / 0.5 = 0.5, where the fade's easing gives one half.
  EXPECT_NEAR(at(0.75, 1, text).opacity, 0.5, 1e-9);
  // The time left is -1 s, which is clamped to q = 0 and keeps the text hidden.
  EXPECT_NEAR(at(2, 1, text).opacity, 0, 1e-9) << "past the end";
}

}  // namespace
}  // namespace corvelin::text
