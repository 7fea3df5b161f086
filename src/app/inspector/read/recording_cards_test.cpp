/*
 * Checks the camera and screen cards as lines of text, which cover each row's label, range, step
 * and shown value at once. The tests share one small project and differ in the look they give it
 * and the clips they pass to gather. Together they show that an absent look gives defaults, that a
 * stored look shows through, and that the selection changes only the crop card's scope.
 */
#include "app/inspector/read/recording_cards.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/read/pointer_card.h"
#include "app/inspector/read/testing/card_lines.h"
#include "core/look/canvas_style.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::read {
namespace {

using namespace test_timeline;
using testing::lines;
using Lines = std::vector<std::string>;

// Two clips on each track, so a test can select one clip or both of the same recording. No look is
// set here; a test that needs one adds it.
Project recordings() {
  return test_timeline::timeline(
      {video("s", "Screen", RippleMode::cut, {media_clip("s1", 0, 2), media_clip("s2", 2, 2)}),
       video("c", "Camera", RippleMode::cut, {media_clip("c1", 0, 2), media_clip("c2", 2, 2)})});
}

TEST(RecordingCards, ACameraWithoutALook) {
  const Project p = recordings();
  const std::vector<Card> cards = camera_cards(p, gather(p, {"c1"}));
  ASSERT_EQ(testing::titles(cards), (Lines{"Framing", "Bubble", "Crop"}));
  EXPECT_EQ(cards[0].scope, "whole recording");
  // Without a look there is no border colour row, so the card has three framing lines; the next
  // test, with a border width above 0, has four.
  EXPECT_EQ(lines(cards[0]), (Lines{"Corners: 0.0 % (0 to 0.5 by 0.01)", "Border: 0.00 % (0 to 0.02 by 0.0005)",
                                    "Shadow: 0 % (0 to 1 by 0.05)"}));
  EXPECT_EQ(cards[1].scope, "project-wide");
  EXPECT_EQ(lines(cards[1]), (Lines{": rect|rounded|circle|pill rounded", "Size: 24 % (0.08 to 1 by 0.01)",
                                    "Mirror: off", "Show the Bubble: on"}));
  EXPECT_EQ(testing::fields(cards[1]), (Lines{"BubbleShape", "BubbleSize", "BubbleMirror", "BubbleVisible"}));
  EXPECT_EQ(cards[2].scope, "this clip");
}

TEST(RecordingCards, ACameraReadsTheLookWhicheverClipIsSelected) {
  Project p = recordings();
  p.look = ProjectLook{};
  p.look->canvas = CanvasStyle{};
  // Stored fractions show as percentages: corners 0.5 as 50.0 %, border 0.005 as 0.50 %. Red is
  // none of the eight palette colours, so its row offers nine swatches.
  p.look->canvas->camera = ItemFraming{0.5, 0.005, RGBA{1, 0, 0, 1}, 0.5};
  LayoutBubble hidden;
  hidden.visible = false;
  hidden.shape = LayoutShape::circle;
  // Differs from the 24 % of the default bubble, so a card that ignored the look would fail.
  hidden.relativeHeight = 0.3;
  hidden.mirrored = true;
  p.look->camera = hidden;
  const Lines framing = {"Corners: 50.0 % (0 to 0.5 by 0.01)", "Border: 0.50 % (0 to 0.02 by 0.0005)",
                         "Border Colour: #FF0000 (9 swatches)", "Shadow: 50 % (0 to 1 by 0.05)"};
  // A hidden bubble keeps its card; only the toggle says so.
  const Lines bubble = {": rect|rounded|circle|pill circle", "Size: 30 % (0.08 to 1 by 0.01)", "Mirror: on",
                        "Show the Bubble: off"};
  // Runs the first clip, the second and both; framing and bubble must come out the same each time.
  for (const std::set<std::string>& ids : {std::set<std::string>{"c1"}, {"c2"}, {"c1", "c2"}}) {
    const std::vector<Card> cards = camera_cards(p, gather(p, ids));
    EXPECT_EQ(lines(cards[0]), framing);
    EXPECT_EQ(lines(cards[1]), bubble);
    // The crop belongs to the clips themselves, so its scope is the one that follows the count.
    EXPECT_EQ(cards[2].scope, ids.size() == 1 ? "this clip" : "these clips");
  }
}

TEST(RecordingCards, AScreen) {
  Project p = recordings();
  std::vector<Card> cards = screen_cards(p, gather(p, {"s1", "s2"}));
  ASSERT_EQ(testing::titles(cards), (Lines{"Framing", "Pointer", "Motion", "Crop"}));
  EXPECT_EQ(cards[0].scope, "whole recording");
  // The fit or fill row is disabled while the project has no look. A screen's corners stop at 0.1
  // with a step of 0.002, where a camera's go to 0.5.
  EXPECT_EQ(lines(cards[0]), (Lines{": fit|fill fit disabled", "Corners: 0.0 % (0 to 0.1 by 0.002)",
                                    "Border: 0.00 % (0 to 0.02 by 0.0005)", "Shadow: 0 % (0 to 1 by 0.05)",
                                    "Scale: 100 % (0.25 to 2 by 0.01)"}));
  EXPECT_EQ(testing::fields(cards[0]).back(), "ScreenScale");
  EXPECT_EQ(cards[1], pointer_card(p));
  EXPECT_EQ(cards[3].scope, "these clips");

  // Replaces the absent look with one whose placement and canvas are both set, so scale and
  // corners are read from it.
  p.look = ProjectLook{};
  p.look->screen = ScreenPlacement{{0.5, 0.5}, 0.75};
  p.look->canvas = CanvasStyle{};
  p.look->canvas->screen.cornerRadius = 0.05;
  cards = screen_cards(p, gather(p, {"s1"}));
  // Index 1 is the corners row, after fit or fill; 0.05 shows as 5.0 %.
  EXPECT_EQ(lines(cards[0])[1], "Corners: 5.0 % (0 to 0.1 by 0.002)");
  EXPECT_EQ(lines(cards[0]).back(), "Scale: 75 % (0.25 to 2 by 0.01)");
}

}  // namespace
}  // namespace corvelin::app::inspector::read
