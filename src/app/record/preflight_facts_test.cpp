// The facts the room's disk check plans with: the live feed's while of the picks' shape, else assumed ones.

#include "app/record/preflight_facts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace corvelin::app::record {
namespace {

namespace session = ::corvelin::record::session;
using Shape = ::corvelin::format::RecordingSessionShape;

// The screen is 2560 wide for both shapes, while the test passes 1280 as the screen size, so the
// width in an answer tells whether it came from the feed or was assumed.
session::PlanFacts live_facts(Shape shape) {
  session::PlanFacts facts;
  facts.shape = shape;
  facts.screen = session::ScreenFacts{};
  facts.screen->size = {2560, 1440};
  if (shape == Shape::camera) facts.mic = "USB mic";
  return facts;
}

TEST(PreflightFacts, LiveFactsCountOnlyWhileOfThePicksShape) {
  session::Choice screen_only;
  screen_only.screen = session::screen_choice::Display{1};
  // A mic without a camera is enough to make the picks of the camera shape.
  session::Choice with_mic = screen_only;
  with_mic.mic = session::device_choice::Default{};

  struct Case {
    const char* what;
    session::Choice picks;
    std::optional<session::PlanFacts> live;
    std::optional<std::string> mic;  // of the answer; "-" for none at all
    std::uint32_t screen_width;
  };
  // In the second case the feed still carries a mic that is no longer picked: its shape is camera
  // and the picks' is screenOnly, so its facts are dropped and the answer has no mic and a width
  // of 1280.
  const Case cases[] = {
      {"screen picks, screen-only feed", screen_only, live_facts(Shape::screenOnly), std::nullopt, 2560},
      {"screen picks, the feed still has its mic", screen_only, live_facts(Shape::camera), std::nullopt, 1280},
      {"a mic picked, the feed of the same shape", with_mic, live_facts(Shape::camera), "USB mic", 2560},
      {"a mic picked, the feed screen-only", with_mic, live_facts(Shape::screenOnly), "Microphone", 1280},
      {"a mic picked, no feed yet", with_mic, std::nullopt, "Microphone", 1280},
  };
  for (const Case& c : cases) {
    const std::optional<session::PlanFacts> facts = preflight_facts(c.picks, c.live, session::Size{1280, 800});
    ASSERT_TRUE(facts) << c.what;
    EXPECT_EQ(facts->mic, c.mic) << c.what;
    ASSERT_TRUE(facts->screen) << c.what;
    EXPECT_EQ(facts->screen->size.width, c.screen_width) << c.what;
  }
  // Live facts are passed on purpose: the test for empty picks has to come before any look at the
  // feed.
  EXPECT_FALSE(preflight_facts(session::Choice{}, live_facts(Shape::camera), std::nullopt))
      << "nothing picked plans nothing, whatever the feed";
}

}  // namespace
}  // namespace corvelin::app::record
