/*
 * Checks the sentence, colour and fill that a render state turns into. One test runs a table of
 * states, each stored as the single clip of a map, through the status function. The other fixes
 * which clip is looked up and what comes back when there is no state for it.
 */
#include "app/timeline/render_status.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace corvelin::app::timeline {
namespace {

using States = std::map<std::string, RenderState, std::less<>>;

// The message matters for the failed phase alone, so the other cases leave it empty.
RenderState in_phase(RenderPhase phase, double fraction = 0, std::string message = {}) {
  RenderState s;
  s.phase = phase;
  s.fraction = fraction;
  s.message = std::move(message);
  return s;
}

TEST(RenderStatus, EachPhaseItsSentenceColourAndFill) {
  struct Case {
    RenderState state;
    const char* text;
    std::uint32_t colour;
    double fill;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Cases outside the rendering phase carry a fraction on purpose, such as 0.5 while queued: the
  // fill must come from the phase and ignore it. The value 9 names no phase; the enum has a fixed
  // underlying type, so the cast is well defined and the status falls through to the stopped
  // sentence.
  const Case cases[] = {
      {in_phase(RenderPhase::Rendered), "Rendered", 0xA1A1A1, 1},
      {in_phase(RenderPhase::JustRendered, 0.3), "Rendered", 0xA1A1A1, 1},
      {in_phase(RenderPhase::Queued, 0.5), "Waiting to render · the old frames show until it's ready", 0xA1A1A1, 0},
      {in_phase(RenderPhase::Rendering, 0.426), "Rendering 43 % · the old frames show until it's ready", 0xEDEDED,
       0.426},
      // Out of range or not a number: the bar stays inside its track and the words agree with it.
      {in_phase(RenderPhase::Rendering, 1.7), "Rendering 100 % · the old frames show until it's ready", 0xEDEDED, 1},
      {in_phase(RenderPhase::Rendering, -0.2), "Rendering 0 % · the old frames show until it's ready", 0xEDEDED, 0},
      {in_phase(RenderPhase::Rendering, nan), "Rendering 0 % · the old frames show until it's ready", 0xEDEDED, 0},
      {in_phase(RenderPhase::Failed, 1, "exit 1"), "Render failed: exit 1", 0xF87171, 0},
      {in_phase(RenderPhase::Failed), "Render failed: ", 0xF87171, 0},
      {in_phase(RenderPhase::NotRendered, 0.5), "Render stopped: it plays live", 0xA1A1A1, 0},
      {in_phase(static_cast<RenderPhase>(9)), "Render stopped: it plays live", 0xA1A1A1, 0},
  };
  for (const Case& c : cases) {
    const States states{{"clip_a", c.state}};
    const std::vector<std::string> clips{"clip_a"};
    const RenderStatus status = render_status(states, clips);
    EXPECT_EQ(status.text, c.text);
    // The expected sentence is added to the output because it tells which row of the table failed.
    EXPECT_EQ(status.colour, c.colour) << c.text;
    EXPECT_DOUBLE_EQ(status.fill, c.fill) << c.text;
  }
}

TEST(RenderStatus, OnlyTheFirstClipIsLookedUpExactly) {
  const States states{{"clip_a", in_phase(RenderPhase::Rendered)}, {"clip_b", in_phase(RenderPhase::Queued)}};
  const RenderStatus absent{"Renders when it's on the timeline's picture", 0x8A8A8A, 0};
  // No clips at all gives the same answer as an unknown clip.
  EXPECT_EQ(render_status(states, {}), absent);
  // Keys are compared with case, so the capitals find nothing.
  EXPECT_EQ(render_status(states, std::vector<std::string>{"CLIP_A"}), absent);
  // The second clip has a state, but it must not stand in for the missing first one.
  EXPECT_EQ(render_status(states, std::vector<std::string>{"clip_c", "clip_a"}), absent);
  EXPECT_EQ(render_status(states, std::vector<std::string>{"clip_b", "clip_a"}).text,
            "Waiting to render · the old frames show until it's ready");
}

}  // namespace
}  // namespace corvelin::app::timeline
