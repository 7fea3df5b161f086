/*
 * Checks snapping, gaps and dragging against pixel values worked out by hand on one 1000 × 500
 * stage. The snap tests call `targets` and `snap` directly. The drag tests go through `start_drag`
 * first and then feed `pointer` single steps, reading the Drag, `live_rect` or `preview` after
 * them.
 */
#include "app/canvas_view/drag.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/model/video_properties.h"

namespace corvelin::app::canvas_view {
namespace {

// A 1000 × 500 picture at (100, 50) with a 100 × 100 clip whose left edge starts at 300.
const Rect kStage{100, 50, 1000, 500};

// The position is deliberately separate from the rectangle, whose centre is (0.25, 0.3): a drag
// carries the two side by side and derives neither from the other.
std::vector<CanvasItem> one_item() {
  CanvasItem item;
  item.clip_id = "clip_a";
  item.hit = {0.2, 0.2, 0.1, 0.2};  // (300, 150) 100 × 100
  item.position = {0.25, 0.4};
  return {item};
}

TEST(Snap, NearestWithinSixPixelsInclusive) {
  // With no other items the x targets are 100, 600 and 1100, and the y targets 50, 300 and 550.
  // The rectangle's y edges, 400, 450 and 500, are at least 50 px from those.
  const Targets t = targets(kStage, {});
  struct Case {
    const char* name;
    double left;  // of a 100 × 100 rectangle at y 400 (no y target near)
    bool free;
    std::optional<double> guide;
  };
  const double centre = kStage.x + kStage.width / 2;  // 600
  const Case cases[] = {
      {"left edge 6.0 from the centre line", centre - 6.0, false, centre},
      {"6.1 does not", centre - 6.1, false, std::nullopt},
      {"Control held snaps nothing", centre - 1, true, std::nullopt},
      {"the nearer of two edges wins", kStage.x + 3, false, kStage.x},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Snap s = snap({c.left, 400, 100, 100}, t, c.free);
    EXPECT_EQ(s.x, c.guide);
    EXPECT_FALSE(s.y);
    EXPECT_DOUBLE_EQ(s.correction.x, c.guide ? *c.guide - c.left : 0);
  }
}

TEST(Snap, GapToTheNearestNeighbourEvenWithControlHeld) {
  // The first two neighbours lie to the right, 200 and 400 px away. The third is below, 420 px
  // away, so the first wins. It overlaps the rectangle from y 300 to 350, which puts the gap line
  // at 325.
  const Targets t = targets(kStage, {{700, 300, 50, 50}, {900, 300, 50, 50}, {400, 800, 50, 50}});
  const Snap s = snap({400, 280, 100, 100}, t, true);
  ASSERT_TRUE(s.gap);
  EXPECT_EQ(s.gap->from, (Point{500, 325}));
  EXPECT_EQ(s.gap->to, (Point{700, 325}));
  EXPECT_DOUBLE_EQ(s.gap->length, 200);
  EXPECT_FALSE(s.x);
}

TEST(DragPointer, DeadZoneThenFollowsClampedAndSnapped) {
  Drag drag = start_drag(one_item(), 0, kStage, {350, 200});
  EXPECT_FALSE(pointer(drag, false, 351.9, 200));  // 1.9 px
  EXPECT_FALSE(drag.moved);
  EXPECT_EQ(drag.position, (Point{0.25, 0.4}));

  // The press was at x 350, so this is 100 of 1000 px: 0.25 becomes 0.35 and the left edge goes
  // from 300 to 400.
  EXPECT_TRUE(pointer(drag, true, 450, 200));  // 100 px right, snapping off
  EXPECT_TRUE(drag.moved);
  EXPECT_DOUBLE_EQ(drag.position.x, 0.35);
  EXPECT_DOUBLE_EQ(drag.position.y, 0.4);
  EXPECT_DOUBLE_EQ(live_rect(drag).x, 400);

  // Far outside the picture both ways: kept at −0.5 and 1.5.
  EXPECT_TRUE(pointer(drag, true, -1e6, 1e6));
  EXPECT_EQ(drag.position, (Point{-0.5, 1.5}));
  // Not a number: ignored.
  EXPECT_FALSE(pointer(drag, true, std::numeric_limits<double>::quiet_NaN(), 0));
  EXPECT_EQ(drag.position, (Point{-0.5, 1.5}));
}

TEST(DragPointer, AFixedItemMovesButNeverChanges) {
  std::vector<CanvasItem> items = one_item();
  items[0].fixed = "This picture follows its layout.";
  Drag drag = start_drag(items, 0, kStage, {350, 200});
  // Well past the dead zone, so the drag counts as moved although the position stays.
  EXPECT_FALSE(pointer(drag, false, 400, 260));
  EXPECT_TRUE(drag.moved);
  EXPECT_EQ(drag.position, (Point{0.25, 0.4}));
}

TEST(DragPreview, ThePicturePropertiesWithTheNewPosition) {
  Drag drag = start_drag(one_item(), 0, kStage, {350, 200});
  (void)pointer(drag, true, 450, 200);
  VideoProperties video;
  video.opacity = 0.5;
  const VideoProperties shown = preview(drag, video);
  EXPECT_DOUBLE_EQ(shown.opacity, 0.5);
  EXPECT_EQ(shown.transform.position, drag.position);
  // A clip without picture properties gets default ones that carry the new position.
  EXPECT_EQ(preview(drag, std::nullopt).transform.position, drag.position);
}

}  // namespace
}  // namespace corvelin::app::canvas_view
