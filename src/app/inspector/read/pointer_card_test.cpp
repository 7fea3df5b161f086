/*
 * Follows one project through a series of changes, so each expectation depends on the steps before
 * it: no look, an empty look, a recorded pointer with its own style, and last the ripples switched
 * back on.
 */
#include "app/inspector/read/pointer_card.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/read/testing/card_lines.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::read {
namespace {

using testing::lines;
using Lines = std::vector<std::string>;

TEST(PointerCard, TheLooksStyleWithItsDefaults) {
  const std::string notice = "note: No pointer was recorded separately in this project, so these change nothing yet.";
  Project p = test_timeline::timeline({});
  Card card = pointer_card(p);
  EXPECT_EQ(card.title, "Pointer");
  EXPECT_EQ(card.scope, "project-wide");
  EXPECT_EQ(lines(card), (Lines{notice, "Size: 1.5× (1 to 4 by 0.1)", "Hide When Idle: on", "Click Ripples: on",
                                "Ripple Colour: #E34611 (8 swatches)"}));
  // The notice row edits nothing, which the helper shows as "-".
  EXPECT_EQ(testing::fields(card), (Lines{"-", "PointerSize", "PointerHidesWhenIdle", "ClickRipples", "RippleColour"}));

  // A look without pointer settings is no different from no look.
  p.look = ProjectLook{};
  EXPECT_EQ(pointer_card(p), card);

  // A recorded pointer takes the notice away; ripples off take their colour.
  p.media[0].pointer = PointerSource{};
  p.media[0].pointer->cursor = "cursor.json";
  PointerStyle style;
  style.scale = 2;
  style.hidesWhenIdle = false;
  style.ripples = ClickRipples{false, std::nullopt, RGBA{0, 0, 1, 1}};
  p.look->pointer = style;
  EXPECT_EQ(lines(pointer_card(p)), (Lines{"Size: 2.0× (1 to 4 by 0.1)", "Hide When Idle: off", "Click Ripples: off"}));

  // The blue was stored while ripples were off and its row hidden; it comes back once they are on.
  // The look holds its own copy of the style, so the change has to be assigned again.
  style.ripples->enabled = true;
  p.look->pointer = style;
  EXPECT_EQ(lines(pointer_card(p)).back(), "Ripple Colour: #0000FF (9 swatches)");
}

}  // namespace
}  // namespace corvelin::app::inspector::read
