/*
 * Checks the motion of the side panels at chosen instants, so no case waits on a real clock. The
 * library case drives a LibraryUi through clicks and reads the width back between them, each click
 * being given the width shown at that moment. The agent case calls agent_entrance and shell_slide
 * directly with an elapsed time.
 */
#include "app/editor/rooms/side_widths.h"

#include <gtest/gtest.h>

#include <chrono>

namespace corvelin::app::editor {
namespace {

using namespace std::chrono_literals;
using library_tabs::Tab;

TEST(LibraryShellWidth, AFoldStartedMidwayStartsFromTheWidthShown) {
  const library_view::Instant t0 = library_view::Instant{} + 100s;
  library_view::LibraryUi ui = library_view::LibraryUi::create(false, Tab::Media, 400.0);
  EXPECT_FLOAT_EQ(library_width_now(ui, t0, false), 400);
  (void)ui.click(Tab::Media, library_width_now(ui, t0, false), t0, false);  // folds from 400
  // Only the bounds are checked here, which leaves the fold's curve free to change.
  const float halfway = library_width_now(ui, t0 + 160ms, false);
  EXPECT_GT(halfway, 0);
  EXPECT_LT(halfway, 400);
  EXPECT_EQ(ui.click(Tab::Media, halfway, t0 + 160ms, false), library_view::RailClick::Opened);
  // Read at the instant of the second click, so a jump on reversing the fold would show here.
  EXPECT_FLOAT_EQ(library_width_now(ui, t0 + 160ms, false), halfway);
  EXPECT_FLOAT_EQ(library_width_now(ui, t0 + 1s, false), 400);
  // Under reduced motion the width is the target at once.
  (void)ui.click(Tab::Media, library_width_now(ui, t0 + 2s, true), t0 + 2s, true);
  EXPECT_EQ(library_width_now(ui, t0 + 2s, true), 0);
}

TEST(AgentShellMotion, HalfwayThroughTheAnimations) {
  // Halfway through an ease-out cubic is 1 - 0.5^3 = 0.875 of the way.
  struct Case {
    const char* name;
    bool reduced;
    std::chrono::nanoseconds at;
    float slide, entrance_opacity, width, opening_opacity, closing_opacity;
  };
  // Moving at 160 of 320 ms: the slide has 32 * (1 - 0.875) = 4 px left and the width is 400 *
  // 0.875 = 350. Reduced at 60 of 120 ms: opacity 0.5.
  const Case cases[] = {
      {"moving", false, 160ms, 4, 0.875f, 350, 1, 1},
      {"reduced motion: only the opacity", true, 60ms, 0, 0.5f, 400, 0.5f, 1},
      {"done", false, 320ms, 0, 1, 400, 1, 1},
  };
  for (const Case& c : cases) {
    const Entrance entrance = agent_entrance(c.at, c.reduced);
    EXPECT_FLOAT_EQ(entrance.slide, c.slide) << c.name;
    EXPECT_FLOAT_EQ(entrance.opacity, c.entrance_opacity) << c.name;
    const ShellSlide opening = shell_slide(0, 400, c.at, c.reduced, true);
    EXPECT_FLOAT_EQ(opening.width, c.width) << c.name;
    EXPECT_FLOAT_EQ(opening.opacity, c.opening_opacity) << c.name;
    // The comparison is strict: at exactly 320 ms no further frame is asked for.
    EXPECT_EQ(opening.running, c.at < (c.reduced ? 120ms : 320ms)) << c.name;
    EXPECT_FLOAT_EQ(shell_slide(0, 400, c.at, c.reduced, false).opacity, c.closing_opacity) << c.name;
  }
  // No animation: in place and opaque.
  EXPECT_FLOAT_EQ(agent_entrance(std::nullopt, false).slide, 0);
  EXPECT_FALSE(shell_slide(0, 400, std::nullopt, false, true).running);
}

}  // namespace
}  // namespace corvelin::app::editor
