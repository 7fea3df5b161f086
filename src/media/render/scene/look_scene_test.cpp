/*
 * Checks how a project's look becomes a scene and what that scene asks to be drawn at a given
 * time. The helpers build small projects from named video tracks, a look and layout regions; the
 * tests pass these to LookScene::make, then query the result through plan, visual_box, visual_size
 * and shows_visual. Plans are mostly compared by the sources of their panes in drawing order, so
 * exact boxes matter only where a test names them.
 */
#include "media/render/scene/look_scene.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/look/layout_presets.h"
#include "core/look/project_look.h"
#include "core/model/testing/test_timeline.h"
#include "media/render/scene/scene_zooms.h"

namespace corvelin {
namespace {

using namespace test_timeline;

constexpr double k16x9 = 16.0 / 9.0;

// The name doubles as track id, and the clip starts at 0 with length 10, so the track has a
// picture at the times the tests ask about. Without the clip the track exists but has nothing to
// show.
Track video_track(const std::string& name, bool with_clip = true) {
  std::vector<Clip> clips;
  if (with_clip) clips.push_back(media_clip(name + "-clip", 0, 10));
  return video(name, name, RippleMode::cut, std::move(clips));
}

// A project with the named video tracks (each with a clip unless listed in `empty`) and a look.
Project project_with(const std::vector<std::string>& tracks, std::optional<ProjectLook> look = ProjectLook{},
                     const std::vector<std::string>& empty = {}) {
  // Tracks are added in the order given, so a name's position in `tracks` is its video track
  // index. TracksFeedPanesByName relies on this when it looks up index 3 for Visuals.
  Project p = timeline({});
  for (const std::string& name : tracks) {
    p.videoTracks.push_back(video_track(name, std::find(empty.begin(), empty.end(), name) == empty.end()));
  }
  p.look = std::move(look);
  return p;
}

// Setting the camera bubble, even with default values, is enough for the look to ask for a
// laid-out canvas, so most tests use this as their smallest look that yields a scene.
ProjectLook with_bubble(LayoutBubble bubble = {}) {
  ProjectLook look;
  look.camera = bubble;
  return look;
}

// Start and duration are in seconds. The default cut style switches arrangements at the region's
// edge with no blending, which keeps tests about span boundaries exact.
Clip region(const std::string& id, double start, double duration, LayoutArrangement arrangement,
            LayoutTransitionStyle style = LayoutTransitionStyle::cut) {
  LayoutRegion r;
  r.arrangement = std::move(arrangement);
  r.transition.style = style;
  return with_id(Clip::create(ClipContent::layout(std::move(r)), sec(start), sec(duration)), id);
}

// With no split set and the rest left at its defaults, the arrangement shows just this source,
// without the camera bubble that the default arrangement puts over the screen.
LayoutArrangement base_only(LayoutSource source) {
  LayoutArrangement a;
  a.base = source;
  return a;
}

// Keeps the drawing order, first drawn first, so a comparison catches a wrong stacking order as
// well as a missing pane. Windows and positions are dropped.
std::vector<LayoutSource> sources_of(const std::vector<PaneDraw>& panes) {
  std::vector<LayoutSource> out;
  for (const PaneDraw& p : panes) out.push_back(p.placement.source);
  return out;
}

// The visual source has no entry here, so tests that expect a visual pane pass their own aspects.
const SourceAspects kScreenAndCamera{{LayoutSource::screen, k16x9}, {LayoutSource::camera, k16x9}};

TEST(LookScene, NoSceneWithoutAnythingToLayOut) {
  EXPECT_FALSE(LookScene::make(project_with({"Screen"}, std::nullopt), std::nullopt));
  EXPECT_FALSE(LookScene::make(project_with({"Screen"}), std::nullopt));  // a look that sets nothing

  // Layout clips alone are enough, with or without a look.
  Project regions = project_with({"Screen"}, std::nullopt);
  regions.lookTracks.push_back(
      layout_track("l", RippleMode::cut, {region("r", 0, 1, base_only(LayoutSource::screen))}));
  EXPECT_TRUE(LookScene::make(regions, std::nullopt));

  // Each look setting that asks for a laid-out canvas, and a format's own canvas.
  ProjectLook placed;
  placed.screen = ScreenPlacement{{0.4, 0.6}, 0.8};
  ProjectLook reframed;
  reframed.reframe = CanvasReframe::fill;
  ProjectLook format_canvas;
  // The canvas style holds only default values: its presence under the format's name is what
  // counts. Hence the look asks for a layout in "Short" but not in the primary format, and is
  // tested apart from the loop below.
  format_canvas.formats["Short"].canvas = CanvasStyle{};
  for (const ProjectLook& look : {with_bubble(), placed, reframed}) {
    EXPECT_TRUE(draws_layout(look, std::nullopt));
    EXPECT_TRUE(LookScene::make(project_with({"Screen"}, look), std::nullopt));
  }
  EXPECT_FALSE(draws_layout(format_canvas, std::nullopt));
  EXPECT_TRUE(draws_layout(format_canvas, std::string("Short")));

  const auto scene = LookScene::make(project_with({"Screen"}, placed), std::nullopt);
  ASSERT_TRUE(scene);
  // The placement's centre and scale arrive unchanged as one pane position, while the canvas keeps
  // its default style because this look sets none.
  EXPECT_EQ(scene->screen, (PanePosition{0.4, 0.6, 0.8}));
  EXPECT_EQ(scene->canvas, CanvasStyle{});
}

TEST(LookScene, DefaultArrangementOfScreenAndCamera) {
  struct Case {
    const char* name;
    Project project;
    std::vector<LayoutSource> panes;
  };
  LayoutBubble hidden;
  hidden.visible = false;
  const Case cases[] = {
      {"screen with the bubble",
       project_with({"Screen", "Camera"}, with_bubble()),
       {LayoutSource::screen, LayoutSource::camera}},
      {"bubble hidden", project_with({"Screen", "Camera"}, with_bubble(hidden)), {LayoutSource::screen}},
      {"empty screen track", project_with({"Screen", "Camera"}, with_bubble(), {"Screen"}), {LayoutSource::camera}},
  };
  for (const Case& c : cases) {
    const auto scene = LookScene::make(c.project, std::nullopt);
    ASSERT_TRUE(scene) << c.name;
    EXPECT_FALSE(scene->default_arrangement.split) << c.name;
    SourceAspects aspects = kScreenAndCamera;
    // An empty screen track has no picture, so its aspect is left out of the available sources,
    // just as plan expects. The camera then stands alone.
    if (c.panes.front() == LayoutSource::camera) aspects.erase(LayoutSource::screen);
    const LookPlan plan = LookScene::plan(*scene, Time{}, aspects, SceneZooms{}, 1920, 1080);
    EXPECT_EQ(sources_of(plan.panes), c.panes) << c.name;
    EXPECT_FALSE(plan.next_panes) << c.name;
  }
}

TEST(LookScene, TracksFeedPanesByName) {
  ProjectLook look = with_bubble();
  // With the visual track named "Screen", index 0 still feeds the screen pane and the Visuals
  // track at index 3 feeds nothing, so the map holds two entries.
  look.visualTrack = "Screen";  // a Screen track never feeds the visual pane
  auto scene = LookScene::make(project_with({"Screen", "Camera", "Music", "Visuals"}, look), std::nullopt);
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->sources,
            (std::map<std::size_t, LayoutSource>{{0, LayoutSource::screen}, {1, LayoutSource::camera}}));
  EXPECT_FALSE(LookScene::shows_visual(*scene, Time{}));

  // Without that setting the Visuals track feeds the visual pane, while Music matches no pane and
  // stays out of the map.
  scene = LookScene::make(project_with({"Screen", "Camera", "Music", "Visuals"}, with_bubble()), std::nullopt);
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->sources.at(3), LayoutSource::visual);
  EXPECT_EQ(scene->sources.count(2), 0u);
}

TEST(LookScene, PortraitFormatsStackTheVisualPane) {
  LayoutArrangement visual_split;
  visual_split.split = LayoutSplit{};
  visual_split.split->first = LayoutSource::visual;
  Project p = project_with({"Screen", "Camera", "Visuals"}, with_bubble());
  p.settings.alternateFormats.push_back(OutputFormat::portrait());
  p.lookTracks.push_back(
      layout_track("l", RippleMode::cut,
                   {region("visual", 0, 2, visual_split), region("screen", 2, 2, base_only(LayoutSource::screen))}));
  // The expected stack is fitted to a default bubble because with_bubble() gives the project the
  // same one; a different bubble on either side could make the arrangements differ.
  const LayoutArrangement stacked = LayoutPresetCatalog::entry("visual-stack")->fitted_arrangement(LayoutBubble{});

  const auto portrait = LookScene::make(p, OutputFormat::portrait().name);
  ASSERT_TRUE(portrait);
  ASSERT_EQ(portrait->spans.size(), 2u);
  EXPECT_EQ(portrait->spans[0].arrangement, stacked);
  // The portrait format rewrites only the region that splits in the visual pane; the plain screen
  // region keeps its base and gains no split.
  EXPECT_EQ(portrait->spans[1].arrangement.base, LayoutSource::screen);
  EXPECT_FALSE(portrait->spans[1].arrangement.split);

  // An unknown format name behaves like no format at all: a scene is still made and the landscape
  // split is kept.
  for (const std::optional<std::string>& format :
       {std::optional<std::string>{}, std::optional<std::string>{"No such"}}) {
    const auto landscape = LookScene::make(p, format);
    ASSERT_TRUE(landscape);
    EXPECT_NE(landscape->spans[0].arrangement, stacked);
  }
}

TEST(LookScene, FillWindowCentresTheScreen) {
  ProjectLook look = with_bubble();
  look.reframe = CanvasReframe::fill;
  const auto scene = LookScene::make(project_with({"Screen"}, look), std::nullopt);
  ASSERT_TRUE(scene && scene->fills);
  const SourceAspects screen{{LayoutSource::screen, k16x9}};
  const LookPlan plan = LookScene::plan(*scene, Time{}, screen, SceneZooms{}, 1080, 1920);
  ASSERT_TRUE(plan.geometry.fill);
  // The canvas aspect is 1080 / 1920 = 0.5625 and the source's is 16 / 9, so the full height is
  // kept and the width shown is 0.5625 / 1.7778 = 0.31640625 of the source. Centring leaves (1 -
  // 0.31640625) / 2 = 0.341796875 on the left.
  EXPECT_NEAR(plan.geometry.fill->x, 0.341796875, 1e-12);
  EXPECT_NEAR(plan.geometry.fill->y, 0, 1e-12);
  EXPECT_NEAR(plan.geometry.fill->width, 0.31640625, 1e-12);
  EXPECT_NEAR(plan.geometry.fill->height, 1, 1e-12);
  ASSERT_FALSE(plan.panes.empty());
  EXPECT_EQ(plan.panes[0].window, plan.geometry.fill);

  // The same aspect as the canvas (within 1e-6) needs no window.
  const LookPlan same =
      LookScene::plan(*scene, Time{}, {{LayoutSource::screen, 1080.0 / 1920 + 1e-7}}, SceneZooms{}, 1080, 1920);
  EXPECT_FALSE(same.geometry.fill);
  EXPECT_FALSE(same.panes[0].window);
}

TEST(LookScene, SpanEndBelongsToWhatFollows) {
  Project p = project_with({"Screen", "Camera", "Visuals"}, with_bubble());
  LayoutArrangement visual = base_only(LayoutSource::visual);
  // The region covers 1 s up to but not including 2 s. Hence 1 and 1.999 show the visual pane,
  // while 0.5 and 2 fall back to the default arrangement, which has none.
  p.lookTracks.push_back(layout_track("l", RippleMode::cut, {region("v", 1, 1, visual)}));
  const auto scene = LookScene::make(p, std::nullopt);
  ASSERT_TRUE(scene);
  EXPECT_FALSE(LookScene::visual_box(*scene, sec(0.5), 1920, 1080));
  EXPECT_TRUE(LookScene::visual_box(*scene, sec(1), 1920, 1080));
  EXPECT_TRUE(LookScene::visual_box(*scene, sec(1.999), 1920, 1080));
  EXPECT_FALSE(LookScene::visual_box(*scene, sec(2), 1920, 1080));
  EXPECT_TRUE(LookScene::shows_visual(*scene, sec(1.5)));
  EXPECT_FALSE(LookScene::shows_visual(*scene, sec(2)));

  // Every source has a picture here, so a change in the panes can come only from the arrangement
  // in force, not from a missing source.
  const SourceAspects all{{LayoutSource::screen, k16x9}, {LayoutSource::camera, k16x9}, {LayoutSource::visual, k16x9}};
  EXPECT_EQ(sources_of(LookScene::plan(*scene, sec(1.5), all, SceneZooms{}, 1920, 1080).panes),
            std::vector{LayoutSource::visual});
  EXPECT_EQ(sources_of(LookScene::plan(*scene, sec(2), all, SceneZooms{}, 1920, 1080).panes),
            (std::vector{LayoutSource::screen, LayoutSource::camera}));

  // A clip in the visual span is drawn in the visual box; outside it, in the whole canvas.
  const auto box = LookScene::visual_box(*scene, sec(1.5), 1920, 1080);
  // The clip runs from 1 to 2 s, so its middle, 1.5 s, falls in the visual span and the box is
  // rounded to whole pixels. The clip below has its middle at 3.5 s, past the span.
  const auto inside = LookScene::visual_size(*scene, media_clip("c", 1, 1), 1920, 1080);
  EXPECT_EQ(inside, (std::pair{std::round(box->width), std::round(box->height)}));
  EXPECT_EQ(LookScene::visual_size(*scene, media_clip("c", 3, 1), 1920, 1080), (std::pair{1920.0, 1080.0}));
}

TEST(LookScene, TinyVisualBoxFallsBackToTheCanvas) {
  Project p = project_with({"Visuals"}, with_bubble());
  p.lookTracks.push_back(layout_track("l", RippleMode::cut, {region("v", 0, 10, base_only(LayoutSource::visual))}));
  const auto scene = LookScene::make(p, std::nullopt);
  ASSERT_TRUE(scene);
  // A canvas 1.5 pixels wide gives a visual box narrower than 2 pixels.
  const auto box = LookScene::visual_box(*scene, sec(5), 1.5, 1080);
  ASSERT_TRUE(box);
  EXPECT_LT(std::abs(box->width), 2);
  // The fallback returns the canvas size as given, without rounding: the width stays 1.5.
  EXPECT_EQ(LookScene::visual_size(*scene, media_clip("c", 0, 10), 1.5, 1080), (std::pair{1.5, 1080.0}));
}

TEST(LookScene, DissolvesCrossFadeAndEasesMove) {
  Project p = project_with({"Screen", "Camera"}, with_bubble());
  // Outside the two regions the default arrangement of screen and bubble holds, so each region
  // starts a change from two panes to the camera alone.
  p.lookTracks.push_back(
      layout_track("l", RippleMode::cut,
                   {region("d", 2, 2, base_only(LayoutSource::camera), LayoutTransitionStyle::dissolve),
                    region("e", 6, 2, base_only(LayoutSource::camera), LayoutTransitionStyle::ease)}));
  const auto scene = LookScene::make(p, std::nullopt);
  ASSERT_TRUE(scene);
  // At 2.2 s the dissolve is 0.2 s into its region: `panes` still holds the outgoing arrangement,
  // `next_panes` the incoming one, and the mix lies strictly between them.
  const LookPlan fading = LookScene::plan(*scene, sec(2.2), kScreenAndCamera, SceneZooms{}, 1920, 1080);
  ASSERT_TRUE(fading.next_panes);
  EXPECT_EQ(sources_of(fading.panes), (std::vector{LayoutSource::screen, LayoutSource::camera}));
  EXPECT_EQ(sources_of(*fading.next_panes), std::vector{LayoutSource::camera});
  EXPECT_GT(fading.mix, 0);
  EXPECT_LT(fading.mix, 1);

  // An ease moves a single set of panes, so there is no second list to fade to. One second into
  // the region the move is over and only the camera remains.
  const LookPlan moving = LookScene::plan(*scene, sec(6.2), kScreenAndCamera, SceneZooms{}, 1920, 1080);
  EXPECT_FALSE(moving.next_panes);
  EXPECT_FALSE(moving.panes.empty());
  const LookPlan settled = LookScene::plan(*scene, sec(7), kScreenAndCamera, SceneZooms{}, 1920, 1080);
  EXPECT_EQ(sources_of(settled.panes), std::vector{LayoutSource::camera});
}

}  // namespace
}  // namespace corvelin
