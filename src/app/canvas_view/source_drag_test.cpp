// Layout panes on the picture: which panes a press finds and what a drag of each edits or why it cannot,
// and the moves and resizes of a drag with their limits, step names and previews.

#include "app/canvas_view/source_drag.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/commands/edit_command.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "media/composition/built_composition.h"
#include "media/render/scene/look_scene.h"
#include "media/render/scene/render_scene.h"

namespace corvelin::app::canvas_view {
namespace {

using namespace test_timeline;

// A 1000 × 500 picture at (100, 50).
const Rect kStage{100, 50, 1000, 500};

// Wraps a place as an item. `rect` is in shares of the picture, and the bounds cover the whole
// picture, so content-area shares equal picture shares unless a test replaces them.
SourceItem item_with(SourcePlace place, Rect rect, LayoutSource source = LayoutSource::camera) {
  SourceItem item;
  item.place = std::move(place);
  item.clip = "clip_cam";
  item.name = source_name(source);
  item.rect = rect;
  item.bounds = {0, 0, 1, 1};
  item.source = source;
  return item;
}

LayoutBubble bubble_at(Point centre, double height) {
  LayoutBubble bubble;
  bubble.center = centre;
  bubble.relativeHeight = height;
  return bubble;
}

// A default layout without a preset: the screen as base and a camera overlay that has a frame.
// Because of the frame, a drag edits the frame and not the overlay's bubble.
SourcePlace framed_default(double width, double height) {
  LayoutArrangement arrangement;
  arrangement.base = LayoutSource::screen;
  LayoutFrame frame;
  frame.width = width;
  frame.height = height;
  arrangement.overlay = LayoutOverlay{LayoutSource::camera, LayoutBubble{}, frame};
  return SourcePlace{SourcePlace::Default{std::nullopt, arrangement}};
}

// Needs a place that `pointer` has already produced and that holds a camera bubble; `std::get`
// throws for another kind.
const LayoutBubble& bubble_of(const SourceDrag& drag) {
  return std::get<SourcePlace::Bubble>(drag.place->value).bubble;
}

TEST(SourceDrag, CornersAreFoundWithinSevenPointsInTheirOrder) {
  const Rect small{100, 100, 10, 10};  // every corner within 7 of the middle on one axis at least
  struct Case {
    Point at;
    std::optional<Corner> corner;
  };
  // The matching points lie exactly on the limit of 7 on at least one axis, so they would fail if
  // the comparison became strict. At (107, 107) the bottom-right corner is the nearest, 3 away on
  // both axes, yet top-left is returned because nearness is not compared.
  const Case cases[] = {
      {{107, 107}, Corner::top_left},  // within 7 of all four: the first wins
      {{113, 93}, Corner::top_right}, {{93, 117}, Corner::bottom_left}, {{117, 117}, Corner::bottom_right},
      {{117.1, 117}, std::nullopt},   {{300, 300}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(corner_at(small, c.at), c.corner) << c.at.x << "," << c.at.y;
}

// Covers the three kinds of place that a move can edit, each with its own limits. Snapping is off,
// so the expected centres follow from the pointer's travel alone.
TEST(SourceDrag, MovesFollowThePointerWithinTheirLimits) {
  // The bubble: 100 × 100 at (900, 400), centre (0.85, 0.8).
  SourceDrag bubble =
      start_source_drag(item_with(SourcePlace{SourcePlace::Bubble{bubble_at({0.85, 0.8}, 0.2)}}, {0.8, 0.7, 0.1, 0.2}),
                        std::nullopt, {}, kStage, {950, 450});
  EXPECT_FALSE(pointer(bubble, true, 951.9, 450));  // 1.9 px: nothing yet
  EXPECT_FALSE(bubble.moved);
  // The travel is (-100, -50), which is -0.1 of the width and -0.1 of the height, taking the
  // centre from (0.85, 0.8) to (0.75, 0.7).
  EXPECT_TRUE(pointer(bubble, true, 850, 400));
  EXPECT_NEAR(bubble_of(bubble).center.x, 0.75, 1e-12);
  EXPECT_NEAR(bubble_of(bubble).center.y, 0.7, 1e-12);
  EXPECT_EQ(bubble.rect, (Rect{800, 350, 100, 100}));
  // The return value reports a changed place, not a handled step, so repeating a position gives
  // false.
  EXPECT_FALSE(pointer(bubble, true, 850, 400));  // the same place again
  // Unlimited, the centre would be (4.9, -10.1); each axis is held to 0 … 1 separately.
  EXPECT_TRUE(pointer(bubble, true, 5000, -5000));
  EXPECT_EQ(bubble_of(bubble).center, (Point{1, 0}));
  // Only 0.5 px from the press, which would be ignored at the start of a drag. The centre goes to
  // 0.8505, counted from the press and not from the limited place before it.
  EXPECT_TRUE(pointer(bubble, true, 950.5, 450));  // back within the dead zone: still moving
  EXPECT_TRUE(bubble.moved);

  // The screen's centre keeps within −1 … 2 and its scale is untouched.
  SourceDrag screen = start_source_drag(item_with(SourcePlace{SourcePlace::Screen{ScreenPlacement{{0.5, 0.5}, 0.8}}},
                                                  {0.1, 0.1, 0.8, 0.8}, LayoutSource::screen),
                                        std::nullopt, {}, kStage, {600, 300});
  // The travel of -9600 px asks for a centre at -9.1.
  EXPECT_TRUE(pointer(screen, true, -9000, 300));
  const ScreenPlacement& placed = std::get<SourcePlace::Screen>(screen.place->value).placement;
  EXPECT_EQ(placed.center, (Point{-1, 0.5}));
  EXPECT_EQ(placed.scale, 0.8);

  // A framed overlay's centre is a share of the content area, not the canvas.
  SourceItem framed_item = item_with(framed_default(0.2, 0.2), {0.4, 0.4, 0.2, 0.2});
  // Narrower than the picture on purpose, so that a share of the content area differs from a share
  // of the picture.
  framed_item.bounds = {0.1, 0, 0.8, 1};  // (200, 50) 800 × 500
  SourceDrag frame = start_source_drag(framed_item, std::nullopt, {}, kStage, {600, 300});
  // The pane's middle goes from (600, 300) to (700, 300). That is 0.625 across the content area
  // but would be 0.6 across the whole picture, so the check below tells the two apart.
  EXPECT_TRUE(pointer(frame, true, 700, 300));
  const LayoutOverlay* overlay = frame.place->overlay();
  ASSERT_TRUE(overlay && overlay->frame && overlay->frame->freeCenter);
  EXPECT_NEAR(overlay->frame->freeCenter->x, (700 - 200) / 800.0, 1e-12);
  EXPECT_NEAR(overlay->frame->freeCenter->y, 0.5, 1e-12);
}

// Runs the same move twice, with snapping on and off, so the two results differ by the snap's
// shift alone.
TEST(SourceDrag, AMoveSnapsLikeAPictureAndCommandHeldOnlyMeasuresTheGap) {
  const std::vector<Rect> others{{700, 200, 50, 50}};
  const SourceItem item = item_with(SourcePlace{SourcePlace::Bubble{bubble_at({0.25, 0.3}, 0.2)}},
                                    {0.2, 0.2, 0.1, 0.2});  // (300, 150) 100 × 100
  SourceDrag snapped = start_source_drag(item, std::nullopt, others, kStage, {350, 200});
  // The travel of -196 puts the left edge at 104. That is within the reach of 6 from the picture's
  // edge at 100, so the snap adds -4 and the total of -200 takes the centre from 0.25 to 0.05.
  ASSERT_TRUE(pointer(snapped, false, 154, 200));  // left edge 4 from the picture's: snaps onto it
  EXPECT_EQ(snapped.snap.x, 100);
  EXPECT_EQ(snapped.rect.x, 100);
  EXPECT_NEAR(bubble_of(snapped).center.x, 0.05, 1e-12);

  SourceDrag free = start_source_drag(item, std::nullopt, others, kStage, {350, 200});
  ASSERT_TRUE(pointer(free, true, 154, 200));
  // No guide and no shift, so the left edge stays at 104, while the gap to the other rectangle is
  // still found.
  EXPECT_FALSE(free.snap.x);
  EXPECT_EQ(free.rect.x, 104);
  EXPECT_TRUE(free.snap.gap);
}

// Each case goes past or up to a different limit: the bubble's height, the screen's scale, then
// the sides of a frame.
TEST(SourceDrag, ResizesKeepTheOppositeCornerAndTheirLimits) {
  // A bubble 100 × 100 at (300, 150), height 0.2: from the top-left corner the bottom-right stays.
  const SourceItem bubble_item =
      item_with(SourcePlace{SourcePlace::Bubble{bubble_at({0.25, 0.4}, 0.2)}}, {0.2, 0.2, 0.1, 0.2});
  SourceDrag grown = start_source_drag(bubble_item, Corner::top_left, {}, kStage, {300, 150});
  // The width asks for 150 / 100 = 1.5 and the height for 1, so 1.5 applies to both. The
  // bottom-right corner stays at (400, 250), which puts the new top-left at (250, 100) and the
  // middle at (325, 175).
  ASSERT_TRUE(pointer(grown, false, 250, 150));  // 50 left: f = 1.5
  EXPECT_NEAR(grown.rect.x, 250, 1e-9);
  EXPECT_NEAR(grown.rect.y, 100, 1e-9);
  EXPECT_NEAR(grown.rect.width, 150, 1e-9);
  EXPECT_NEAR(grown.rect.height, 150, 1e-9);
  EXPECT_NEAR(bubble_of(grown).relativeHeight, 0.3, 1e-12);
  EXPECT_NEAR(bubble_of(grown).center.x, (325 - 100) / 1000.0, 1e-12);
  EXPECT_NEAR(bubble_of(grown).center.y, (175 - 50) / 500.0, 1e-12);
  // Snapping was allowed in this step, but a resize clears the snap and looks for no guides.
  EXPECT_FALSE(grown.snap.x || grown.snap.y);

  // Past the opposite corner f is 0.01, then the bubble's least height of 0.08 holds.
  SourceDrag crossed = start_source_drag(bubble_item, Corner::top_left, {}, kStage, {300, 150});
  // The sides ask for -2 and -1.5, so 0.01 takes over. The height limit of 0.08 then turns the
  // factor into 0.08 / 0.2 = 0.4, hence a width of 40 from x = 360 to 400.
  ASSERT_TRUE(pointer(crossed, false, 600, 400));
  EXPECT_NEAR(bubble_of(crossed).relativeHeight, 0.08, 1e-12);
  EXPECT_NEAR(crossed.rect.width, 40, 1e-9);
  EXPECT_NEAR(crossed.rect.x + crossed.rect.width, 400, 1e-9);  // the right edge stayed

  // The screen's scale keeps within 0.25 … 2.
  SourceDrag screen = start_source_drag(item_with(SourcePlace{SourcePlace::Screen{ScreenPlacement{{0.5, 0.5}, 1.5}}},
                                                  {0.2, 0.2, 0.2, 0.2}, LayoutSource::screen),
                                        Corner::bottom_right, {}, kStage, {500, 250});
  // The width goes from 200 to 600. A scale of 1.5 × 3 = 4.5 is held to 2, so the factor really
  // used is 2 / 1.5.
  ASSERT_TRUE(pointer(screen, false, 900, 250));  // f = 3 asked
  EXPECT_NEAR(std::get<SourcePlace::Screen>(screen.place->value).placement.scale, 2, 1e-12);

  // A frame of 0.02 × 0.5: the least factor 2.5 is above the most (2), so 2.5, and the height stops at 1.
  SourceDrag frame = start_source_drag(item_with(framed_default(0.02, 0.5), {0.4, 0.4, 0.02, 0.5}),
                                       Corner::bottom_right, {}, kStage, {420, 300});
  // The press is not on the pane's corner, which does not matter because only the travel counts.
  // The 20 px wide pane asks for 23 / 20 = 1.15, which is raised to 2.5: the width becomes 0.05,
  // and the height of 1.25 is cut to 1.
  ASSERT_TRUE(pointer(frame, false, 423, 300));
  const LayoutOverlay* overlay = frame.place->overlay();
  ASSERT_TRUE(overlay && overlay->frame);
  EXPECT_NEAR(overlay->frame->width, 0.05, 1e-12);
  EXPECT_NEAR(overlay->frame->height, 1, 1e-12);
}

// Three reasons for `pointer` to return false after the dead zone has been left: a refused place,
// a picture without a size, and a layout without an overlay.
TEST(SourceDrag, RefusalsAndEmptyCanvasesChangeNothingAndLeaveNoStep) {
  SourceItem refused = item_with(SourcePlace{}, {0.2, 0.2, 0.1, 0.2});
  refused.place = unexpected(std::string("The Visual pane sits where its layout puts it."));
  SourceDrag drag = start_source_drag(refused, std::nullopt, {}, kStage, {350, 200});
  EXPECT_FALSE(pointer(drag, false, 450, 300));
  // The drag counts as moved even though the pane is refused, since the flag is set before the
  // place is looked at.
  EXPECT_TRUE(drag.moved);
  EXPECT_FALSE(step(drag));

  // The picture has no width or height to divide the travel by, so the step must stop before any
  // share is computed.
  SourceDrag empty = start_source_drag(item_with(SourcePlace{SourcePlace::Bubble{}}, {0, 0, 0.1, 0.1}), std::nullopt,
                                       {}, Rect{0, 0, 0, 0}, {10, 10});
  EXPECT_FALSE(pointer(empty, false, 90, 90));

  // A region or default without an overlay has nothing a drag can move.
  LayoutArrangement bare;
  bare.base = LayoutSource::camera;
  SourceDrag bare_drag =
      start_source_drag(item_with(SourcePlace{SourcePlace::Region{"clip_layout", bare}}, {0, 0, 1, 1}), std::nullopt,
                        {}, kStage, {600, 300});
  EXPECT_FALSE(pointer(bare_drag, false, 700, 300));
}

// Follows one drag from no place, to a changed place, to its commands and preview, and back to the
// start.
TEST(SourceDrag, StepsAreNamedByVerbAndSourceAndTheirPreviewAppliesThem) {
  const SourceItem bubble_item =
      item_with(SourcePlace{SourcePlace::Bubble{bubble_at({0.25, 0.4}, 0.2)}}, {0.2, 0.2, 0.1, 0.2});
  SourceDrag drag = start_source_drag(bubble_item, std::nullopt, {}, kStage, {350, 200});
  EXPECT_FALSE(step(drag));  // no place reached
  // The travel of 100 px is 0.1 of the width, so the centre goes from 0.25 to 0.35.
  ASSERT_TRUE(pointer(drag, true, 450, 200));
  const auto made = step(drag);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->first, "Move Camera");
  ASSERT_EQ(made->second.size(), 1u);
  const auto* scene = std::get_if<SetSceneArgs>(&made->second[0].value);
  // The command leaves the screen unset, because the drag edits the camera's bubble alone.
  ASSERT_TRUE(scene && scene->camera && !scene->screen);
  EXPECT_NEAR(scene->camera->center.x, 0.35, 1e-12);

  // The project starts without a look, so a look in the preview can only come from the applied
  // command.
  const Project project = timeline({video("v1", "Camera", RippleMode::follow, {media_clip("clip_cam", 0, 5)})});
  const std::optional<Project> preview = previewed(drag, project);
  ASSERT_TRUE(preview && preview->look && preview->look->camera);
  EXPECT_NEAR(preview->look->camera->center.x, 0.35, 1e-12);
  EXPECT_FALSE(project.look);  // the project itself untouched

  // The place changes from 0.35 back to 0.25, so `pointer` returns true, but it now equals the
  // starting place and there is no step. With snapping off the travel is exactly zero, so the
  // equality holds without rounding.
  ASSERT_TRUE(pointer(drag, true, 350, 200));  // back where it started
  EXPECT_FALSE(step(drag));

  SourceDrag resize =
      start_source_drag(item_with(SourcePlace{SourcePlace::Screen{}}, {0.2, 0.2, 0.2, 0.2}, LayoutSource::screen),
                        Corner::bottom_right, {}, kStage, {500, 250});
  // The width goes from 200 to 250, a factor of 1.25. A held corner is what makes the step's name
  // begin with "Resize".
  ASSERT_TRUE(pointer(resize, false, 550, 250));
  ASSERT_TRUE(step(resize));
  EXPECT_EQ(step(resize)->first, "Resize Screen");
}

// Fields left unset in a command are ones the drag does not mean to edit, so both layout commands
// must carry the arrangement and nothing else beyond the clip they name.
TEST(SourcePlace, CommandsCarryOnlyWhatThePlaceEdits) {
  LayoutArrangement arrangement;
  arrangement.base = LayoutSource::screen;
  const std::vector<EditCommand> region = SourcePlace{SourcePlace::Region{"clip_layout", arrangement}}.commands();
  ASSERT_EQ(region.size(), 1u);
  const auto* set_region = std::get_if<SetLayoutRegionArgs>(&region[0].value);
  ASSERT_TRUE(set_region);
  EXPECT_EQ(set_region->clipID, "clip_layout");
  EXPECT_EQ(set_region->arrangement, arrangement);
  EXPECT_FALSE(set_region->range || set_region->preset || set_region->transition || set_region->kind);

  const std::vector<EditCommand> fallback = SourcePlace{SourcePlace::Default{std::nullopt, arrangement}}.commands();
  const auto* set_default = std::get_if<SetDefaultLayoutArgs>(&fallback.at(0).value);
  ASSERT_TRUE(set_default);
  EXPECT_FALSE(set_default->preset || set_default->format);
  EXPECT_EQ(set_default->arrangement, arrangement);

  // Two absent presets are equal; an absent and a present one are not.
  EXPECT_EQ((SourcePlace{SourcePlace::Default{std::nullopt, arrangement}}),
            (SourcePlace{SourcePlace::Default{std::nullopt, arrangement}}));
  // The arrangements are the same here, so the preset alone makes the places differ. `pointer` and
  // `step` rely on this equality to tell whether anything changed.
  EXPECT_NE((SourcePlace{SourcePlace::Default{std::nullopt, arrangement}}),
            (SourcePlace{SourcePlace::Default{std::string("split-r"), arrangement}}));
}

// --- Which panes a press finds ---

constexpr double kWidth = 1920, kHeight = 1080;

// Builds small projects and asks `source_items` for the panes at a given time, so the tests check
// which place, hint or refusal each pane gets without a window or a drag.
class SourceItems : public ::testing::Test {
 protected:
  // Screen and camera recorded over 0 … 10 s, each 16:9.
  Project recording() {
    Project project =
        timeline({video("v_screen", "Screen", RippleMode::follow, {media_clip("clip_screen", 0, 10, "med_s")}),
                  video("v_cam", "Camera", RippleMode::follow, {media_clip("clip_cam", 0, 10)})});
    // The screen clip names its media by the id "med_s", so an item with that id has to be in the
    // project.
    project.media.push_back(MediaItem::with_id("med_s", "/media/s.mov", MediaKind::video, MediaRole::screen));
    for (MediaItem& item : project.media) {
      item.width = 1920;
      item.height = 1080;
    }
    project.look = ProjectLook{};
    project.look->screen = ScreenPlacement{{0.5, 0.5}, 0.9};
    return project;
  }

  // The look scene is made from the given project, so a test must finish changing the project
  // before it calls this.
  std::vector<SourceItem> items_of(const Project& project, double seconds) {
    auto scene = std::make_shared<RenderScene>();
    scene->canvas_width = kWidth;
    scene->canvas_height = kHeight;
    scene->look_scene = LookScene::make(project, std::nullopt);
    render::BuiltComposition composition;
    composition.size = {kWidth, kHeight};
    composition.scene = scene;
    return source_items(project, composition, Time::from_seconds(seconds));
  }

  // The fixed id "clip_layout" is what the tests expect to find in a place that edits this region.
  // `start` and `duration` are in seconds.
  static Clip layout_region(LayoutRegion region, double start, double duration) {
    return clip_of("clip_layout", start, duration, ClipContent::layout(std::move(region)));
  }
};

TEST_F(SourceItems, TheScenesScreenAndBubbleTopmostFirst) {
  const Project project = recording();
  const std::vector<SourceItem> items = items_of(project, 1);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].name, "Camera");  // drawn last, listed first
  EXPECT_EQ(items[0].clip, "clip_cam");
  ASSERT_TRUE(items[0].place);
  // The expected bubble comes from the project's own look, so the test does not depend on the
  // default bubble's numbers.
  EXPECT_EQ(*items[0].place, (SourcePlace{SourcePlace::Bubble{project.look->bubble()}}));
  EXPECT_FALSE(items[0].hint);
  EXPECT_GT(items[0].rect.x, 0.5);  // the bubble sits bottom right
  EXPECT_EQ(items[1].name, "Screen");
  ASSERT_TRUE(items[1].place);
  EXPECT_EQ(*items[1].place, (SourcePlace{SourcePlace::Screen{ScreenPlacement{{0.5, 0.5}, 0.9}}}));
  EXPECT_FALSE(items[1].hint);
  // Both panes are measured against the same content area.
  EXPECT_EQ(items[0].bounds, items[1].bounds);

  // The clips end at 10 s, so at 11 s there is no pane to find.
  EXPECT_TRUE(items_of(project, 11).empty());  // nothing on the tracks
}

TEST_F(SourceItems, WithoutTheScreenTheCameraFillsThePicture) {
  Project project = recording();
  // Track 0 is the screen's, as `recording` lists it first. Its clip goes but the track stays.
  project.videoTracks[0].clips.clear();
  const std::vector<SourceItem> items = items_of(project, 1);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].name, "Camera");
  // The pane is still listed, with an error in the place of an editable position, so the reason
  // can be shown.
  ASSERT_FALSE(items[0].place);
  EXPECT_EQ(items[0].place.error(),
            "The camera fills the picture, so there's nothing to move. Pick a layout to place it.");
}

TEST_F(SourceItems, LayoutChangesAndTheDefaultLayoutOwnThePanes) {
  // A region of kind screen full without a preset refuses every pane.
  Project full = recording();
  LayoutRegion screen_full;
  screen_full.kind = LayoutKind::screenFull;
  // The region spans 0 … 10 s, so the time of 5 s used below is well inside it.
  full.lookTracks.push_back(layout_track("t_layout", RippleMode::follow, {layout_region(screen_full, 0, 10)}));
  for (const SourceItem& item : items_of(full, 5)) {
    ASSERT_FALSE(item.place) << item.name;
    EXPECT_EQ(item.place.error(), "This layout change shows the screen full. Change it in the Layout inspector.");
  }

  // A custom region with the camera as a bubble overlay: the region is edited, with its hint.
  Project custom = recording();
  LayoutRegion region;
  region.kind = LayoutKind::custom;
  region.arrangement = LayoutArrangement{};
  region.arrangement->base = LayoutSource::screen;
  region.arrangement->overlay = LayoutOverlay{LayoutSource::camera, LayoutBubble{}, std::nullopt};
  // A cut takes no time, so no pane is refused for a layout that is still changing.
  region.transition.style = LayoutTransitionStyle::cut;
  custom.lookTracks.push_back(layout_track("t_layout", RippleMode::follow, {layout_region(region, 0, 10)}));
  const std::vector<SourceItem> items = items_of(custom, 5);
  ASSERT_EQ(items.size(), 2u);
  ASSERT_TRUE(items[0].place);
  // Although the overlay is drawn as a bubble, the place is the region and not the scene's camera
  // bubble, so a drag edits this layout change alone.
  const auto* edited = std::get_if<SourcePlace::Region>(&items[0].place->value);
  ASSERT_TRUE(edited);
  EXPECT_EQ(edited->clip, "clip_layout");
  EXPECT_EQ(items[0].hint, "Moves the camera in this layout change only.");
  ASSERT_TRUE(items[1].place);  // the screen behind moves in the scene
  EXPECT_EQ(items[1].hint, "Moves the screen in the scene, which every layout with the screen behind uses.");

  // A default layout with a framed camera overlay.
  Project fallback = recording();
  LayoutArrangement framed;
  framed.base = LayoutSource::screen;
  framed.overlay = LayoutOverlay{LayoutSource::camera, LayoutBubble{}, LayoutFrame{}};
  framed.overlay->frame->width = 0.3;
  framed.overlay->frame->height = 0.3;
  // No preset is given and the project has no layout track, so the default layout applies at 5 s
  // with this arrangement.
  fallback.look->defaultLayout = LayoutChoice{std::nullopt, framed, std::nullopt};
  const std::vector<SourceItem> under_default = items_of(fallback, 5);
  ASSERT_EQ(under_default.size(), 2u);
  ASSERT_TRUE(under_default[0].place);
  const auto* by_default = std::get_if<SourcePlace::Default>(&under_default[0].place->value);
  ASSERT_TRUE(by_default);
  // The absent preset is carried into the place as absent.
  EXPECT_FALSE(by_default->preset);
  EXPECT_EQ(under_default[0].hint, "Moves the camera in the default layout, wherever no layout change is.");
}

TEST_F(SourceItems, EveryPaneIsRefusedWhileTheLayoutIsChanging) {
  Project project = recording();
  LayoutRegion region;
  region.kind = LayoutKind::custom;
  region.arrangement = LayoutArrangement{};
  region.arrangement->base = LayoutSource::camera;
  region.transition.style = LayoutTransitionStyle::ease;
  region.transition.duration = Time::from_seconds(1);
  // The region starts at 2 s and eases in for 1 s, so 2.3 s falls inside the change.
  project.lookTracks.push_back(layout_track("t_layout", RippleMode::follow, {layout_region(region, 2, 6)}));
  const std::vector<SourceItem> items = items_of(project, 2.3);  // easing into the region
  // Without this check the loop below would pass on an empty list.
  ASSERT_FALSE(items.empty());
  for (const SourceItem& item : items) {
    ASSERT_FALSE(item.place) << item.name;
    // The message names the source in lower case, unlike the item's own name, so it is chosen here
    // from the source.
    const std::string lower = item.source == LayoutSource::camera ? "camera" : "screen";
    EXPECT_EQ(item.place.error(),
              "The layout is changing here. Move the playhead off the change to place the " + lower + ".");
  }
}

}  // namespace
}  // namespace corvelin::app::canvas_view
