/*
 * Checks overlays by what they do in a real window: the order in which deferred boxes paint and
 * receive clicks, their escape from a clipping parent, and where anchored boxes end up. Canvases
 * inside the boxes record painting or the final bounds, and click handlers log names.
 */
#include "ui/widgets/deferred.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/elements/canvas.h"
#include "ui/testing/test_window.h"
#include "ui/widgets/anchored.h"

namespace corvelin::ui {
namespace {

TEST(Deferred, PaintsAndTakesThePointerAfterTheTreeByPriorityThenTreeOrder) {
  Log painted;
  Log clicked;
  // Every box covers the same square from 10 to 50, so one click at (20, 20) hits them all and
  // only their stacking decides the order.
  const auto box = [&](const char* name) {
    return div()
        .absolute()
        .left(10)
        .top(10)
        .size(40)
        .on_click(recorder(clicked)(name))
        .child(canvas([&painted, name](const Bounds&, PaintContext&) { painted.emplace_back(name); }).size_full());
  };
  TestWindow window([&](Window&) {
    // Declared out of paint order on purpose: the highest priority comes first and the plain box
    // last. One of the two equal priorities is nested deeper, so the tie is settled across tree
    // levels.
    return AnyElement(div()
                          .size_full()
                          .child(deferred(box("high")).with_priority(2))
                          .child(deferred(box("low, first")).with_priority(1))
                          .child(div().size_full().child(deferred(box("low, second")).with_priority(1)))
                          .child(box("in the tree")));
  });
  EXPECT_EQ(painted, (Log{"in the tree", "low, first", "low, second", "high"}));
  window.press({20, 20});
  // Clicks arrive in exactly the reverse of the paint order.
  window.release({20, 20});
  // Bubbling from the topmost: all four lie under the pointer.
  EXPECT_EQ(clicked, (Log{"high", "low, second", "low, first", "in the tree"}));
}

TEST(Deferred, EscapesTheClipOfItsContainer) {
  Log clicked;
  TestWindow window([&](Window&) {
    return AnyElement(div().size_full().child(div().w(20).h(20).overflow_hidden().child(
        deferred(div().absolute().left(0).top(0).size(80).on_click(recorder(clicked)("popover"))))));
  });
  // Well outside the 20 by 20 container that clips its content, but inside the 80 by 80 popover.
  window.press({60, 60});
  window.release({60, 60});
  EXPECT_EQ(clicked, (Log{"popover"}));
}

TEST(Anchored, PutsTheCornerAtThePointAndStaysInsideTheWindow) {
  struct Case {
    Point at;
    Corner corner;
    Point origin;
  };
  // A 50 by 20 box in a 200 by 100 window, 8 from its edges.
  const Case cases[] = {
      {{100, 50}, Corner::top_left, {100, 50}},  {{100, 50}, Corner::bottom_right, {50, 30}},
      {{100, 50}, Corner::top_right, {50, 50}},  {{100, 50}, Corner::bottom_left, {100, 30}},
      {{2, 50}, Corner::top_left, {8, 50}},      {{190, 50}, Corner::top_left, {142, 50}},
      {{100, 3}, Corner::bottom_left, {100, 8}}, {{100, 95}, Corner::top_left, {100, 72}},
      {{-500, 900}, Corner::top_right, {8, 72}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
    Bounds placed;
    TestWindow window([&](Window&) {
      // The parent is smaller than the box, so the result also shows that it neither shrinks nor
      // bounds it.
      return AnyElement(div().size_full().child(div().w(30).h(30).child(
          anchored().position(c.at).anchor(c.corner).snap_to_window_with_margin(8).child(div().w(50).h(20).child(
              canvas([&](const Bounds& b, PrepaintContext&) { placed = b; }, nullptr).size_full())))));
    });
    // The corner is applied first, then the margin. Bottom right at (100, 50) gives (100 - 50, 50
    // - 20) = (50, 30). At x = 190 the box would overrun, so it moves back to 200 - 8 - 50 = 142.
    // The point (-500, 900) is clamped on both axes, to 8 and to 100 - 8 - 20 = 72.
    EXPECT_EQ(placed, (Bounds{c.origin, {50, 20}}));
  }
}

TEST(Anchored, ALargerBoxKeepsTheMarginAtTheTopLeftUnresized) {
  Bounds placed;
  TestWindow window([&](Window&) {
    return AnyElement(div().size_full().child(
        anchored().position({100, 50}).snap_to_window_with_margin(8).child(div().w(300).h(150).child(
            canvas([&](const Bounds& b, PrepaintContext&) { placed = b; }, nullptr).size_full()))));
  });
  // Keeping the right margin would need x = 200 - 8 - 300 = -108, so the left and top margins win
  // and the size stays as asked.
  EXPECT_EQ(placed, (Bounds{{8, 8}, {300, 150}}));
}

}  // namespace
}  // namespace corvelin::ui
