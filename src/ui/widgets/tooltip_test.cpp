#include "ui/widgets/tooltip.h"

#include <gtest/gtest.h>

#include "ui/elements/canvas.h"
#include "ui/testing/test_window.h"

namespace corvelin::ui {
namespace {

struct Tipped {
  bool shown = true;
  const char* text = "Save";

  AnyElement build(Window&) {
    Div root = div().size_full();
    // A later tooltip replaces the earlier one.
    if (shown) root.child(tooltip(tooltip(div().id("save").absolute().left(10).top(10).size(30), "Earlier"), text));
    return AnyElement(std::move(root));
  }
};

TEST(Tooltip, ShowsAfterRestingHalfASecondAndGoesWhenThePointerLeaves) {
  Tipped tipped;
  TestWindow window([&](Window& w) { return tipped.build(w); });
  TestDispatcher& clock = *window.t.dispatcher;
  window.move({20, 20});
  window.draw();
  clock.advance_clock(Delay::from_milliseconds(300));
  window.move({22, 20});  // moving restarts the wait
  clock.advance_clock(Delay::from_milliseconds(300));
  window.draw();
  EXPECT_FALSE(tooltip_overlay(*window));
  const int before = window.renders();
  clock.advance_clock(Delay::from_milliseconds(250));
  EXPECT_GT(window.renders(), before);  // the window drew the tooltip by itself
  ASSERT_TRUE(tooltip_overlay(*window));

  window.move({25, 25});  // within the element: it stays
  window.draw();
  EXPECT_TRUE(tooltip_overlay(*window));
  window.move({80, 80});
  window.draw();
  EXPECT_FALSE(tooltip_overlay(*window));
  clock.advance_clock(Delay::from_seconds(1));
  EXPECT_FALSE(tooltip_overlay(*window));
}

// A press on the element answers it (a popover it opens, say): the tip goes, and the pointer resting on after the
// press brings none over the answer; a move starts a new rest.
TEST(Tooltip, APressPutsItAwayUntilThePointerMovesAgain) {
  Tipped tipped;
  TestWindow window([&](Window& w) { return tipped.build(w); });
  TestDispatcher& clock = *window.t.dispatcher;
  for (const bool shown_first : {true, false}) {
    SCOPED_TRACE(shown_first ? "pressed while shown" : "pressed while resting");
    window.move({20, 20});
    window.draw();
    if (shown_first) {
      clock.advance_clock(Delay::from_seconds(1));
      ASSERT_TRUE(tooltip_overlay(*window));
    }
    window.press({20, 20});
    window.draw();
    clock.advance_clock(Delay::from_seconds(2));
    window.draw();
    EXPECT_FALSE(tooltip_overlay(*window));
    window.move({21, 20});
    window.draw();
    clock.advance_clock(Delay::from_seconds(1));
    EXPECT_TRUE(tooltip_overlay(*window));
    window.move({80, 80});
    window.draw();
  }
}

TEST(Tooltip, GoesWithItsElement) {
  Tipped tipped;
  TestWindow window([&](Window& w) { return tipped.build(w); });
  window.move({20, 20});
  window.draw();
  window.t.dispatcher->advance_clock(Delay::from_seconds(1));
  ASSERT_TRUE(tooltip_overlay(*window));
  tipped.shown = false;
  window.draw();
  window.draw();
  EXPECT_FALSE(tooltip_overlay(*window));
}

TEST(Tooltip, TakesNoPointer) {
  Log hovers;
  TestWindow window(
      [&](Window&) {
        return AnyElement(div().size_full().child(
            tooltip(div().id("wide").absolute().left(0).top(0).w(200).h(100).on_hover(
                        [&](bool hovered, Window&) { hovers.push_back(hovered ? "over" : "away"); }),
                    "A tip long enough to need moving away from the right edge of the window")));
      },
      {200, 100});
  window.move({190, 10});
  window.draw();
  window.t.dispatcher->advance_clock(Delay::from_seconds(1));
  window.move({190, 30});  // over the tooltip: the element beneath is still the one hovered
  EXPECT_EQ(hovers, (Log{"over"}));
  EXPECT_TRUE(tooltip_overlay(*window));
}

}  // namespace
}  // namespace corvelin::ui
