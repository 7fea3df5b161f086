/*
 * Pins the window shapes, the exact wording of the placement line and the debug switch. The line
 * is compared as whole text, so a change of spacing or number format fails here.
 */
#include "prompter/window/placement_text.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace corvelin::prompter {
namespace {

TEST(PlacementText, ShapesByMode) {
  EXPECT_EQ(shape_for(PlaceMode::floating), (WindowShape{false, true, Frame{0, 0, 480, 270}}));
  EXPECT_EQ(shape_for(PlaceMode::external), (WindowShape{true, true, std::nullopt}));
}

TEST(PlacementText, DebugLine) {
  const Placement asked{Frame{100, 50, 800, 450}, PlaceMode::floating};
  // The width read back is 800.5 against the 800 that was set, so the last part can only come from
  // `now`.
  EXPECT_EQ(placement_line(asked, Frame{100, 50, 800, 450}, 1080, Frame{100, 50, 800.5, 450}),
            "corvelin-prompter: placed Floating at Placement { mode: Floating, frame: Frame { x: 100.0, y: 50.0, "
            "width: 800.0, height: 450.0 } } (window Frame { x: 100.0, y: 50.0, width: 800.0, height: 450.0 }, "
            "primary height 1080.0); now Some(Frame { x: 100.0, y: 50.0, width: 800.5, height: 450.0 })\n");
  // A negative x, as on a display left of the primary one.
  const Placement external{Frame{-1920, 0, 1920, 1080}, PlaceMode::external};
  const std::string line = placement_line(external, external.frame, 0, std::nullopt);
  // rfind from position 0 can match only at the start, which makes this a prefix check.
  EXPECT_EQ(
      line.rfind("corvelin-prompter: placed External at Placement { mode: External, frame: Frame { x: -1920.0,", 0), 0u)
      << line;
  EXPECT_NE(line.find("primary height 0.0); now None\n"), std::string::npos) << line;
}

TEST(PlacementText, DebugSwitchIsPresenceOfTheVariable) {
  ::unsetenv("CORVELIN_PROMPTER_DEBUG");
  EXPECT_FALSE(placement_debug_enabled());
  ::setenv("CORVELIN_PROMPTER_DEBUG", "", 1);
  // For an empty value getenv returns a pointer to an empty string, not null.
  EXPECT_TRUE(placement_debug_enabled());
  ::unsetenv("CORVELIN_PROMPTER_DEBUG");
}

}  // namespace
}  // namespace corvelin::prompter
