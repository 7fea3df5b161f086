#include "app/drive/driven.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/files/read_whole_file.h"
#include "core/files/testing/scratch_home.h"

namespace corvelin::app::drive {
namespace {

using namespace target;

TimelineView timeline(double duration, double width, std::optional<double> zoom = std::nullopt, double scroll = 0) {
  TimelineView view;
  view.origin = {100, 500};
  view.duration = duration;
  view.visible_width = width;
  view.zoom = zoom;
  view.scroll = scroll;
  // One track, "Main camera", whose row's middle is 120 points down the panel.
  view.point_on = [](std::string_view track, double t) -> std::optional<Spot> {
    if (track != "Main camera") return std::nullopt;
    return Spot{t * 10, 120};
  };
  return view;
}

TEST(DriveLocate, TimelineScaleFitsTheDurationWithinItsLimits) {
  struct Case {
    double duration, width;
    std::optional<double> zoom;
    double scroll;
    double pps, scrolled;
  };
  const std::vector<Case> cases = {
      {0, 600, std::nullopt, 0, 240, 0},     // an empty timeline spans one second, at most 240 points a second
      {100, 1020, std::nullopt, 0, 10, 0},   // 100 s and 2 % more in 1020 points
      {100, 1020, 50, 5, 50, 5},             // a larger zoom counts
      {100, 1020, 2, 0, 10, 0},              // a smaller one does not
      {100, 1020, 50, 500, 50, 81.6},        // the scroll stops where the end is in view
      {100, 1020, std::nullopt, -3, 10, 0},  // and never before the start
      {100, 0, std::nullopt, 0, 1, 0},       // nothing visible yet
  };
  for (const Case& c : cases) {
    const TimelineScale scale = timeline_scale(timeline(c.duration, c.width, c.zoom, c.scroll));
    EXPECT_DOUBLE_EQ(scale.points_per_second, c.pps) << c.duration << " s in " << c.width;
    EXPECT_NEAR(scale.scroll, c.scrolled, 1e-9) << c.duration << " s in " << c.width;
  }
}

// An element at (100, 100), 100 by 40, in a window 400 by 300 whose frame 7 holds, bottom first: a panel under
// it, the element's mark (index 1, cut by a clip to its top half), a badge inside the element that occludes,
// a tooltip above beside it, and a sheet's backdrop over the window's right half.
TEST(DriveMisses, APressLandsUnlessItIsOutsideTheWindowOrSomethingAboveHoldsThePointer) {
  const ui::Bounds element{{100, 100}, {100, 40}};
  const auto record = [](ui::Bounds bounds, bool occludes) {
    ui::HitboxRecord made;
    made.bounds = bounds;
    made.occludes = occludes;
    return made;
  };
  const std::vector<ui::HitboxRecord> hitboxes = {
      record({{0, 0}, {400, 300}}, true),      // beneath: never counts
      record({{100, 100}, {100, 20}}, false),  // the mark's own, clipped
      record({{110, 102}, {20, 10}}, true),    // the element's own badge
      record({{150, 90}, {40, 30}}, false),    // a tooltip that takes no press
      record({{180, 0}, {220, 300}}, true),    // the sheet
  };
  const Shown shown{{400, 300}, 7, hitboxes};
  const ui::Hitbox mark(7, 1, hitboxes[1].bounds);
  const ui::Hitbox stale(6, 1, hitboxes[1].bounds);
  const std::vector<std::tuple<Spot, const ui::Hitbox*, std::optional<Miss>>> cases = {
      {{140, 115}, &mark, std::nullopt},   // on the element
      {{115, 105}, &mark, std::nullopt},   // on its own badge
      {{160, 110}, &mark, std::nullopt},   // under a hitbox that does not occlude
      {{190, 110}, &mark, Miss::covered},  // under the sheet
      {{120, 130}, &mark, Miss::covered},  // where the clip cuts it off
      {{400, 10}, &mark, Miss::outside},   // past the right edge (edges belong to what starts there)
      {{10, -0.5}, &mark, Miss::outside},  {{190, 110}, &stale, std::nullopt},  // a mark of another frame tells nothing
      {{190, 110}, nullptr, std::nullopt}, {{250, 200}, &mark, std::nullopt},   // off the element: only the edges count
  };
  for (const auto& [spot, hitbox, miss] : cases)
    EXPECT_EQ(misses(spot, shown, &element, hitbox), miss) << spot.x << "," << spot.y;
  EXPECT_EQ(misses({-1, 5}, shown), Miss::outside);
  EXPECT_EQ(misses({399, 299}, shown), std::nullopt);
  EXPECT_EQ(words(Miss::outside), "outside the window");
  EXPECT_EQ(words(Miss::covered), "covered");
}

TEST(DriveLocate, TargetsOverTheRegistryAndTheTimeline) {
  NamedMarks marks{{"save", ui::Bounds{{10, 20}, {100, 40}}}};
  TranscriptView pane;
  pane.origin = {0, 300};
  pane.rows = {{0, 0, 2}, {20, 3, 4}};
  pane.word_x = {0, 30, 60, 0, 40};
  pane.word_width = {20.0, 20.0, 20.0, std::nullopt, 10.0};
  pane.word_count = 5;
  pane.scroll = 5;
  const Layout open{&marks, timeline(100, 1020), pane};
  const Layout start{&marks, std::nullopt, std::nullopt};

  struct Case {
    At at;
    const Layout* layout;
    std::optional<Spot> spot;
  };
  const std::vector<Case> cases = {
      {Window{3, 4}, &start, Spot{3, 4}},
      {Named{"save"}, &start, Spot{60, 40}},
      {Named{"gone"}, &start, std::nullopt},
      {NamedAt{"save", 0, std::nullopt}, &start, Spot{10, 40}},  // left edge, half way down
      {NamedAt{"save", 1, 1}, &start, Spot{110, 60}},            // bottom-right corner
      // Timeline and transcript targets need an open project.
      {Ruler{2}, &start, std::nullopt},
      {ScriptWord{0}, &start, std::nullopt},
      {Ruler{2}, &open, Spot{120, 510}},
      {Lane{2}, &open, Spot{120, 569}},
      {Track{"Main camera", 4.5}, &open, Spot{145, 620}},
      {Track{"main camera", 4.5}, &open, std::nullopt},  // names are exact
      {Header{"Main camera", 30}, &open, Spot{30, 620}},
      {Header{"Voice", 30}, &open, std::nullopt},
      {ScriptWord{1}, &open, Spot{40, 305}},
      {ScriptWord{3}, &open, Spot{0, 325}},  // no measured width: its left edge
      {ScriptWord{4}, &open, Spot{45, 325}},
      {ScriptWord{5}, &open, std::nullopt},  // the pane's word count
  };
  for (const Case& c : cases) EXPECT_EQ(locate(c.at, *c.layout), c.spot) << text_form(c.at);

  // A word between rows, before the first row, or a pane without rows is nowhere.
  TranscriptView gappy = pane;
  gappy.rows = {{0, 1, 1}, {20, 3, 4}};
  for (std::uint64_t n : {0u, 2u}) {
    EXPECT_EQ(locate(ScriptWord{n}, Layout{&marks, std::nullopt, gappy}), std::nullopt) << n;
  }
  gappy.rows.clear();
  EXPECT_EQ(locate(ScriptWord{4}, Layout{&marks, std::nullopt, gappy}), std::nullopt);
}

TEST(DrivePicture, SavedAsPngOverWhatWasThereOrRefused) {
  ScratchHome home("drive-picture");
  const std::filesystem::path file = home.root() / "shot.png";
  EXPECT_EQ(save_picture(std::nullopt, file).error(), "no picture on screen");
  EXPECT_FALSE(std::filesystem::exists(file));

  const Picture picture{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}};
  ASSERT_TRUE(save_picture(picture, file).has_value());
  ASSERT_TRUE(save_picture(picture, file).has_value());  // replaces the file
  const auto bytes = read_whole_file(file);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_TRUE(bytes->starts_with("\x89PNG\r\n\x1a\n"));

  const auto missing_folder = save_picture(picture, home.root() / "no such folder" / "shot.png");
  ASSERT_FALSE(missing_folder.has_value());
  EXPECT_EQ(missing_folder.error(), std::make_error_code(std::errc::no_such_file_or_directory).message());
}

}  // namespace
}  // namespace corvelin::app::drive
