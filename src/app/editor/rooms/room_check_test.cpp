#include "app/editor/rooms/room_check.h"

#include <chrono>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "app/editor/rooms/side_widths.h"

namespace corvelin::app::editor {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct FitCase {
  const char* name;
  float window;
  bool agent;
  std::optional<double> library;
  bool fits;
  float needed;
};

TEST(RoomCheck, FitsWhenTheViewerKeepsItsMinimum) {
  const FitCase cases[] = {
      // 300 + 276 + 56 + 320 + max(1200-56-276-320-300 = 248 -> 300) = 1252
      {"agent shown, too narrow", 1200, true, 276.0, false, 1252},
      {"agent shown, exactly wide enough", 1252, true, 276.0, true, 1252},
      {"no agent, half a pixel short still fits", 951.5, false, 276.0, true, 952},
      {"no agent, a pixel short", 951, false, 276.0, false, 952},
      {"no agent, 0.6 short", 951.4f, false, 276.0, false, 952},
      // Before the first drag the library counts 276 and the agent its chosen 340, with no room term.
      {"unset library width", 1200, true, std::nullopt, false, 1292},
      {"NaN library width", 951.5, false, std::nan(""), true, 952},
      {"huge library width clamps to 460", 1136, false, 1e30, true, 1136},
      {"negative library width clamps to 180", 856, false, -5.0, true, 856},
  };
  for (const FitCase& c : cases) {
    RoomCheckInputs inputs;
    inputs.window_width = c.window;
    inputs.agent_shown = c.agent;
    const RoomCheck check = check_room(inputs, c.library);
    EXPECT_EQ(check.fits, c.fits) << c.name;
    EXPECT_FLOAT_EQ(check.needed, c.needed) << c.name;
  }
}

TEST(RoomCheck, FoldsOnItsOwnAndComesBackOnlyFromItsOwnFold) {
  RoomCheckInputs narrow{1200, 300.0f, true, 340};
  RoomCheckInputs wide{1252, 300.0f, true, 340};
  library_view::LibraryUi library;
  library.width = 276;

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(apply_room_check(library, narrow), RoomFold::folds);
  EXPECT_TRUE(library.folded);
  EXPECT_EQ(apply_room_check(library, narrow), RoomFold::none);
  EXPECT_EQ(apply_room_check(library, wide), RoomFold::comes_back);
  EXPECT_FALSE(library.folded);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log,
            "corvelin-app: the library folds on its own (window 1200, inspector 300, panel 300)\n"
            "corvelin-app: the library comes back on its own (window 1252, inspector 300, panel 300)\n");

  // A fold the user made stays, however wide the window gets.
  library.folded = true;
  library.folded_by_check = false;
  EXPECT_EQ(apply_room_check(library, wide), RoomFold::none);
  EXPECT_TRUE(library.folded);
}

TEST(RoomCheck, KeptOpenUntilItOnceFits) {
  RoomCheckInputs narrow{1200, 300.0f, true, 340};
  RoomCheckInputs wide{1300, 300.0f, true, 340};
  library_view::LibraryUi library;
  library.width = 276;
  library.kept_open = true;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(apply_room_check(library, narrow), RoomFold::none);
  EXPECT_FALSE(library.folded);
  EXPECT_EQ(apply_room_check(library, wide), RoomFold::none);
  EXPECT_FALSE(library.kept_open);
  EXPECT_EQ(apply_room_check(library, narrow), RoomFold::folds);
  (void)::testing::internal::GetCapturedStderr();
}

TEST(SideWidths, AgentWidthStaysWithinItsLimitsAndTheRoom) {
  EXPECT_FLOAT_EQ(agent_width(kNaN, 560), 340);
  EXPECT_FLOAT_EQ(agent_width(100, 560), 300);
  EXPECT_FLOAT_EQ(agent_width(9000, 560), 560);
  EXPECT_FLOAT_EQ(agent_width(500, agent_room(1400, 276, 300)), 448);  // 1400-56-276-320-300
  EXPECT_FLOAT_EQ(agent_width(500, agent_room(900, 276, 300)), 300);   // no room: 300 wins
  EXPECT_FLOAT_EQ(agent_room(kNaN, kNaN, kNaN), 300);
  EXPECT_TRUE(std::isfinite(library_width(std::numeric_limits<double>::infinity())));
}

TEST(SideWidths, EdgeDragsKeepTheirLimits) {
  // The library's edge: the shell's left edge at 56, so the pointer's distance from it, within 180..460.
  EXPECT_EQ(library_dragged(56 + 300, 56), 300);
  EXPECT_EQ(library_dragged(60, 56), 180);
  EXPECT_EQ(library_dragged(5000, 56), 460);
  EXPECT_EQ(library_dragged(kNaN, 56), std::nullopt);
  // The agent's inner edge: the right edge of a panel on the left, the left edge of one on the right.
  EXPECT_EQ(agent_dragged(456, 56, 396, true, 560), 400);
  EXPECT_EQ(agent_dragged(940, 940, 1340, false, 560), 400);
  EXPECT_EQ(agent_dragged(100, 940, 1340, false, 420), 420);   // never wider than the room
  EXPECT_EQ(agent_dragged(1300, 940, 1340, false, 200), 300);  // a room under 300: 300 wins
  EXPECT_EQ(agent_dragged(kNaN, 940, 1340, false, 560), std::nullopt);
}

TEST(SideWidths, TheAgentPanelComesInFromTheWindowsEdge) {
  using std::chrono::milliseconds;
  EXPECT_FLOAT_EQ(agent_entrance(std::nullopt, false).slide, 0);
  EXPECT_FLOAT_EQ(agent_entrance(std::nullopt, false).opacity, 1);
  EXPECT_FLOAT_EQ(agent_entrance(milliseconds(0), false).slide, 32);
  EXPECT_FLOAT_EQ(agent_entrance(milliseconds(0), false).opacity, 0);
  EXPECT_FLOAT_EQ(agent_entrance(milliseconds(160), false).slide, 32 * 0.125f);
  EXPECT_FLOAT_EQ(agent_entrance(milliseconds(160), false).opacity, 1 - 0.125f);
  EXPECT_FLOAT_EQ(agent_entrance(milliseconds(400), false).slide, 0);
  // Under reduced motion it only fades, linearly, over 0.12 s.
  EXPECT_FLOAT_EQ(agent_entrance(milliseconds(60), true).slide, 0);
  EXPECT_FLOAT_EQ(agent_entrance(milliseconds(60), true).opacity, 0.5f);
}

TEST(SideWidths, ShellsSlideEasedOutOrJumpUnderReducedMotion) {
  using std::chrono::milliseconds;
  struct Case {
    std::optional<std::chrono::nanoseconds> at;
    bool reduced;
    bool opening;
    float width;
    float opacity;
    bool running;
  };
  const float half = 1 - 0.125f;  // ease_out_cubic(0.5)
  const Case cases[] = {
      {std::nullopt, false, true, 276, 1, false},
      {milliseconds(0), false, true, 0, 1, true},
      {milliseconds(160), false, true, 276 * half, 1, true},
      {milliseconds(320), false, true, 276, 1, false},
      {milliseconds(60), true, true, 276, 0.5f, true},  // reduced: the width jumps, the panel fades in
      {milliseconds(60), true, false, 276, 1, true},    // folding under reduced motion does not fade
      {milliseconds(120), true, true, 276, 1, false},
  };
  for (const Case& c : cases) {
    const ShellSlide slide = shell_slide(0, 276, c.at, c.reduced, c.opening);
    EXPECT_FLOAT_EQ(slide.width, c.width);
    EXPECT_FLOAT_EQ(slide.opacity, c.opacity);
    EXPECT_EQ(slide.running, c.running);
  }
  // A start that is not a number (a shown panel's width from a settings file) never reaches the layout.
  EXPECT_FLOAT_EQ(shell_slide(kNaN, 340, milliseconds(100), false, true).width, 340);
}

}  // namespace
}  // namespace corvelin::app::editor
