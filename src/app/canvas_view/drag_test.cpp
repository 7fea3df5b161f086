#include "app/canvas_view/drag.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::canvas_view {
namespace {

// A 1000 × 500 picture at (100, 50) with a 100 × 100 clip whose left edge starts at 300.
const Rect kStage{100, 50, 1000, 500};

std::vector<CanvasItem> one_item() {
  CanvasItem item;
  item.clip_id = "clip_a";
  item.hit = {0.2, 0.2, 0.1, 0.2};  // (300, 150) 100 × 100
  item.position = {0.25, 0.4};
  return {item};
}

TEST(Snap, NearestWithinSixPixelsInclusive) {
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
  EXPECT_EQ(preview(drag, std::nullopt).transform.position, drag.position);
}

TEST(CanvasNames, ByWhatTheClipShowsElseByItsTrack) {
  using namespace test_timeline;
  GraphicContent card;
  card.template_name = "sectionCard";
  GraphicContent lower_third;
  lower_third.template_name = "lowerThird";
  const Project project = timeline({video("trk_b", "B-roll", RippleMode::follow,
                                          {text_clip("t", 0, 1), clip_of("card", 1, 1, ClipContent::graphic(card)),
                                           clip_of("g", 2, 1, ClipContent::graphic(lower_third)), clip_of("s", 3, 1),
                                           named(media_clip("m", 4, 1), "My shot")})});
  const std::pair<const char*, const char*> cases[] = {
      {"t", "Title"}, {"card", "Section card"}, {"g", "Graphic"}, {"s", "Solid"}, {"m", "B-roll"}};
  for (const auto& [id, name] : cases) EXPECT_EQ(name_of(project, *project.clip(id)), name) << id;
  EXPECT_EQ(name_of(project, media_clip("elsewhere", 0, 1)), "Picture");
}

TEST(FixedReason, ALockedTrackOrAnAnimatedPlaceFixesAPicture) {
  using namespace test_timeline;
  const Keyframe key{Time{}, ParamValue::number(0.5)};
  struct Case {
    const char* name;
    bool locked;
    std::size_t position_keys;
    std::optional<std::string> reason;
  };
  const Case cases[] = {
      {"free", false, 0, std::nullopt},
      {"one position keyframe does not fix it", false, 1, std::nullopt},
      {"two do", false, 2, "This clip's place is animated, so it can't be dragged."},
      {"a locked track comes first", true, 2, "The Titles track is locked, so this can't move. Unlock it on the timeline."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clip title = text_clip("clip_title", 0, 2);
    if (c.position_keys) title.keyframes["video.transform.position"] = std::vector<Keyframe>(c.position_keys, key);
    Track titles = video("trk_titles", "Titles", RippleMode::follow, {title});
    titles.locked = c.locked;
    const Project project = timeline({std::move(titles)});
    EXPECT_EQ(fixed_reason(project, title), c.reason);
  }
}

}  // namespace
}  // namespace corvelin::app::canvas_view
