// Where the main view's popovers go and which presses close them, from the bounds recorded the frame before.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/overlays/placement.h"

namespace corvelin::app::editor::placement {
namespace {

drive::NamedMarks one(const std::string& id, ui::Bounds bounds) { return {{id, bounds}}; }

// The first case is 1230 - 320 = 910 and the second 50 - 320 = -270, raised to 8. In the third,
// 328 - 320 is exactly 8, so both sides of the max agree.
TEST(OverlayPlacement, ChipPopoversLineUpWithTheirChipAndStopAtTheLeftMargin) {
  struct Case {
    const char* name;
    std::optional<ui::Bounds> chip;
    float width;
    float left;
  };
  const std::vector<Case> cases = {
      {"under a chip at the right", ui::Bounds{{1200, 8}, {30, 30}}, 320, 910},
      {"a chip near the left edge", ui::Bounds{{20, 8}, {30, 30}}, 320, 8},
      {"right edge exactly at the width plus 8", ui::Bounds{{298, 8}, {30, 30}}, 320, 8},
      {"no chip laid out yet", std::nullopt, 300, 8},
  };
  for (const Case& c : cases) {
    // A case without a chip passes empty marks, which takes the lookup down its not-found path.
    const drive::NamedMarks marks = c.chip ? one("activity-chip", *c.chip) : drive::NamedMarks{};
    EXPECT_FLOAT_EQ(chip_popover_left(marks, "activity-chip", c.width), c.left) << c.name;
  }
}

// The bounds span 100 to 130 across and 10 to 30 down, so the far edge cases use exactly 130 and
// 30.
TEST(OverlayPlacement, APressCountsAsOnTheChipOnlyInsideItsHalfOpenBounds) {
  const drive::NamedMarks marks = one("activity-chip", ui::Bounds{{100, 10}, {30, 20}});
  struct Case {
    const char* name;
    ui::Point at;
    bool inside;
  };
  const std::vector<Case> cases = {
      {"inside", {110, 20}, true},
      {"top-left corner", {100, 10}, true},
      {"on the right edge", {130, 20}, false},
      {"on the bottom edge", {110, 30}, false},
      {"elsewhere", {600, 400}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(inside(marks, "activity-chip", c.at), c.inside) << c.name;
  EXPECT_FALSE(inside({}, "activity-chip", {110, 20})) << "without bounds every press is outside";
}

TEST(OverlayPlacement, TheRenderQueueHangsUnderItsButton) {
  // Right edge 1000 less 340 is 660, and bottom edge 528 plus 8 is 536.
  EXPECT_EQ(render_queue_origin(one("render-button", ui::Bounds{{900, 500}, {100, 28}})), (ui::Point{660, 536}));
  // Here 130 - 340 is -210, so the left margin takes over while the top stays the same.
  EXPECT_EQ(render_queue_origin(one("render-button", ui::Bounds{{30, 500}, {100, 28}})), (ui::Point{8, 536}));
  EXPECT_EQ(render_queue_origin({}), std::nullopt);
}

TEST(OverlayPlacement, TheKitPopoverStaysBetweenTheMarginAndTheViewportLess368) {
  const ui::Bounds chip{{500, 9}, {200, 30}};
  // The viewport allows up to 972, so the chip's own 500 stands; the top is 9 + 30 + 6 = 45.
  EXPECT_EQ(kit_update_origin(one("project-chip", chip), 1340), (ui::Point{500, 45}));
  // 800 - 368 = 432 is less than the chip's 500, so the upper bound decides.
  EXPECT_EQ(kit_update_origin(one("project-chip", chip), 800), (ui::Point{432, 45}));  // narrow window
  EXPECT_EQ(kit_update_origin(one("project-chip", ui::Bounds{{2, 9}, {200, 30}}), 1340), (ui::Point{8, 45}));
  EXPECT_EQ(kit_update_origin({}, 1340), (ui::Point{84, 52}));
}

TEST(OverlayPlacement, TheRenderCardAnchorsAboveTheClipAndNeverLeftOfTheMargin) {
  // 56 + 100 = 156 across and 600 + 40 - 8 = 632 down.
  EXPECT_EQ(render_card_anchor({56, 600}, 100, 40), (ui::Point{156, 632}));
  EXPECT_EQ(render_card_anchor({0, 600}, -50, 40), (ui::Point{8, 632}));  // scrolled off to the left
  // Only x is replaced by the margin; y is still worked out from the box, because each coordinate
  // is tested on its own.
  EXPECT_EQ(render_card_anchor({0, 600}, std::nan(""), 40), (ui::Point{8, 632}));
}

}  // namespace
}  // namespace corvelin::app::editor::placement
