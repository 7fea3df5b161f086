/*
 * Exercises the layout region edits, the default layout and the scene placement, comparing exact
 * outcome texts and the project each edit leaves behind. The tables run every row on a project and
 * a seeded context of its own, so no row depends on another, and a row expects either "ok" or the
 * whole error message. Starting tracks come from with_regions, region_of reads a clip's layout
 * back, and spans writes a track as text such as "a 0-5, b 5-10". The steps outside the tables
 * often go on with one project, so there the order of the calls matters.
 */
#include "core/editing/layout_editing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/commands/edit_command.h"
#include "core/dispatch/apply_on_copy.h"
#include "core/editing/edit_operations.h"
#include "core/look/layout_presets.h"
#include "core/model/testing/test_timeline.h"
#include "core/validation/project_validator.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// Dereferences without a check, so it is only for clips whose content is a layout region.
const LayoutRegion& region_of(const Clip& clip) { return *clip.content.as_layout(); }

// A Layout track (cut, as the commands make it) holding a region per (id, start, end).
Project with_regions(std::vector<std::tuple<std::string, double, double>> regions) {
  // The tuples give an end but region_clip takes a length: {"b", 12, 18} becomes a clip at 12 s
  // that lasts 6 s.
  std::vector<Clip> clips;
  for (const auto& [id, start, end] : regions) clips.push_back(region_clip(id, start, end - start));
  return timeline({video("v1", "Screen", RippleMode::cut, {media_clip("s1", 0, 60)}),
                   layout_track("lay", RippleMode::cut, std::move(clips))});
}

// Covers what an added region may hold: its range, its choice of layout, its transition and its
// identifier.
TEST(AddLayoutRegion, RangesChoicesAndTransitions) {
  LayoutArrangement bad;
  bad.baseFrame = LayoutFrame{};
  // Above the 0.45 limit for a margin, so the arrangement is complete enough to be read but has a
  // problem to report.
  bad.baseFrame->margin = 0.6;
  struct Case {
    const char* name;
    AddLayoutRegionArgs args;
    const char* result;
  };
  // The second number of span is a length: span(1, 0.29) ends at 1.29 s and falls just short of
  // the minimum, which span(1, 0.3) meets exactly. A kind alone is enough to add a region unless
  // it is custom, which has nothing to show without a preset or an arrangement. Identifiers are
  // unique across the project, so one held by a media item is refused for a region too.
  const Case cases[] = {
      {"before 0", {.range = span(-1, 2), .preset = "stack"}, "Invalid edit: a layout region can't start before 0"},
      {"too short",
       {.range = span(1, 0.29), .preset = "stack"},
       "Invalid edit: a layout region is at least 0.3 s long, so its move has room to read"},
      {"shortest", {.range = span(1, 0.3), .preset = "stack"}, "ok"},
      {"custom alone",
       {.range = span(1, 2), .kind = LayoutKind::custom},
       "Invalid edit: give the region a preset, an arrangement or a kind"},
      {"nothing", {.range = span(1, 2)}, "Invalid edit: give the region a preset, an arrangement or a kind"},
      {"kind", {.range = span(1, 2), .kind = LayoutKind::scene}, "ok"},
      {"long transition",
       {.range = span(1, 2), .preset = "stack", .transition = LayoutTransition{LayoutTransitionStyle::ease, sec(2.5)}},
       "Invalid edit: a layout transition is 0 to 2.0 s"},
      {"negative transition",
       {.range = span(1, 2), .preset = "stack", .transition = LayoutTransition{LayoutTransitionStyle::cut, sec(-1)}},
       "Invalid edit: a layout transition is 0 to 2.0 s"},
      {"bad arrangement",
       {.range = span(1, 2), .arrangement = bad},
       "Invalid edit: layout arrangement: baseFrame margin must be 0 to 0.45"},
      {"media id", {.range = span(1, 2), .preset = "stack", .id = "med_a"}, "Invalid edit: ID med_a is already in use"},
  };
  // Nearly all rows use the same place from 1 s on, so a project shared between them would let one
  // accepted region make the later rows fail as overlaps.
  for (const Case& c : cases) {
    Project p = timeline({});
    EditContext context = EditContext::seeded(3);
    EXPECT_EQ(outcome(editing::add_layout_region(p, c.args, context)), c.result) << c.name;
  }

  // The table sees only the outcome; this checks what is stored. A region given just a kind keeps
  // both preset and arrangement empty, and gets the default transition because none was passed.
  Project p = timeline({});
  EditContext context = EditContext::seeded(3);
  ASSERT_TRUE(editing::add_layout_region(p, {.range = span(1, 2), .kind = LayoutKind::scene}, context));
  EXPECT_EQ(region_of(p.lookTracks[0].clips[0]),
            (LayoutRegion{{}, {}, LayoutKind::scene, LayoutTransition::defaults()}));
}

TEST(AddLayoutRegion, StoresTheCataloguesSpellingFittedToTheBubbleAndMakesTheTrack) {
  Project p = timeline({});
  LayoutBubble bubble;
  // A bubble placed and mirrored by hand makes the fitting visible in the arrangement compared
  // below.
  bubble.center = Point{0.5, 0.5};
  bubble.relativeHeight = 0.3;
  bubble.mirrored = true;
  p.look = ProjectLook{};
  p.look->camera = bubble;
  EditContext context = EditContext::seeded(3);
  // The preset is in mixed case and comes with a redundant custom kind, so one call shows both
  // being normalised: the stored name is "bubble-br" and the kind is dropped.
  ASSERT_TRUE(
      editing::add_layout_region(p, {.range = span(2, 3), .preset = "Bubble-BR", .kind = LayoutKind::custom}, context));

  ASSERT_EQ(p.lookTracks.size(), 1u);
  const Track& track = p.lookTracks[0];
  EXPECT_EQ(track.name, "Layout");
  EXPECT_EQ(track.kind, TrackKind::layout);
  EXPECT_EQ(track.rippleMode, RippleMode::cut);
  // The track is recorded before the region in it, so with a newly made track the region's
  // identifier is the second one. Other tests rely on the region being last.
  ASSERT_EQ(context.created_ids.size(), 2u);
  EXPECT_EQ(context.created_ids[0], track.id);
  EXPECT_EQ(context.created_ids[1], track.clips[0].id);
  EXPECT_TRUE(track.id.starts_with("trk_"));
  EXPECT_TRUE(track.clips[0].id.starts_with("clip_"));

  const LayoutRegion& region = region_of(track.clips[0]);
  EXPECT_EQ(region.preset, "bubble-br");
  EXPECT_EQ(region.kind, std::nullopt) << "a region with a preset is custom already";
  EXPECT_EQ(region.arrangement, LayoutPresetCatalog::entry("bubble-br")->fitted_arrangement(bubble));
  EXPECT_TRUE(region.arrangement->overlay->bubble.mirrored);
  EXPECT_EQ(region.transition, LayoutTransition::defaults());
  EXPECT_EQ(spans(track), track.clips[0].id + " 2-5");

  // The range 10 to 13 s is clear of the region at 2 to 5 s, which leaves the preset name as the
  // only reason to refuse.
  const auto unknown = editing::add_layout_region(p, {.range = span(10, 3), .preset = "nope"}, context);
  EXPECT_TRUE(outcome(unknown).starts_with(
      "Invalid edit: no layout preset \"nope\"; the presets are split-r, split-l, equal-r, stack, present-r,"));
  // Only the two ends of the list are pinned, so a preset added in the middle of the catalogue
  // doesn't break the test.
  EXPECT_TRUE(outcome(unknown).ends_with(", visual-stack, visual-full"));
}

// A new region may run slightly into a neighbour's edge, as rounded times do, but may not lie
// inside a region or around it.
TEST(AddLayoutRegion, MeetRuleToleratesOnlyAShortPartialOverlap) {
  struct Case {
    double start, duration;
    const char* result;
  };
  const char* taken =
      "Overlap: layout region r1 is there (00:10.000 to 00:20.000); change it with setLayoutRegion, or put this one "
      "over it with applyLayoutPreset";
  // With r1 at 10 to 20 s, the first row runs from 19.9995 to 25 s and shares 0.5 ms with it,
  // while {19, 6} shares a full second and is refused. The last two rows, 20 to 25 s and 5 to 10
  // s, only touch r1: an end equal to the next start is no overlap.
  const Case cases[] = {
      {19.9995, 5.0005, "ok"},                  // 0.5 ms into r1
      {19, 6, taken},          {12, 3, taken},  // inside, however short the overlap
      {5, 20, taken},                           // around it
      {20, 5, "ok"},           {5, 5, "ok"},
  };
  for (const Case& c : cases) {
    Project p = with_regions({{"r1", 10, 20}});
    EditContext context = EditContext::seeded(3);
    EXPECT_EQ(outcome(editing::add_layout_region(p, {.range = span(c.start, c.duration), .preset = "stack"}, context)),
              c.result)
        << c.start;
  }

  // The edit keeps a sliver of overlap that the dispatcher closes afterwards; left alone, the
  // project's checks name it.
  Project p = with_regions({{"r1", 10, 20}});
  EditContext context = EditContext::seeded(3);
  ASSERT_TRUE(editing::add_layout_region(p, {.range = span(19.9995, 5), .preset = "stack", .id = "r2"}, context));
  // The edit is called directly here, without the dispatcher, so the sliver is still in the
  // project when it is validated.
  const auto issues = project_validator::validate(p);
  EXPECT_TRUE(std::any_of(issues.begin(), issues.end(),
                          [](const ValidationIssue& i) { return i.message == "Layout regions r1 and r2 overlap."; }));

  // The range 30 to 35 s is free, so the lock alone causes the refusal.
  Project locked = with_regions({{"r1", 10, 20}});
  locked.lookTracks[0].locked = true;
  EXPECT_EQ(outcome(editing::add_layout_region(locked, {.range = span(30, 5), .preset = "stack"}, context)),
            "Locked: track \"Layout\" is locked");
}

TEST(SetLayoutRegion, ChangesTheRegionOrRefuses) {
  LayoutArrangement custom;
  custom.base = LayoutSource::camera;
  custom.baseFrame = LayoutFrame{LayoutAnchor::center, {}, 0.9, 0.9, 0.01, {}, LayoutShape::rounded, LayoutFit::fit};
  struct Case {
    const char* name;
    SetLayoutRegionArgs args;
    const char* result;
  };
  // A region is never measured against itself: r1 may move to 11 to 19 s inside its old place, but
  // 15 to 25 s reaches into r2, which starts at 20 s. The range at 40 s is free, so that row fails
  // for its length only.
  const Case cases[] = {
      {"custom on a preset region", {.clipID = "r1", .kind = LayoutKind::custom}, "ok"},
      {"custom on a bare region",
       {.clipID = "r2", .kind = LayoutKind::custom},
       "Invalid edit: a custom layout region needs a preset or an arrangement"},
      {"a screen clip",
       {.clipID = "s1", .preset = "stack"},
       "Invalid edit: clip s1 isn't a layout region; layouts of clips are applyLayout"},
      {"unknown", {.clipID = "nope"}, "Not found: layout region nope"},
      {"onto a neighbour",
       {.clipID = "r1", .range = span(15, 10)},
       "Overlap: layout region r2 is there (00:20.000 to 00:30.000)"},
      {"over its own place", {.clipID = "r1", .range = span(11, 8)}, "ok"},
      {"too short",
       {.clipID = "r1", .range = span(40, 0.1)},
       "Invalid edit: a layout region is at least 0.3 s long, so its move has room to read"},
      {"long transition",
       {.clipID = "r1", .transition = LayoutTransition{LayoutTransitionStyle::dissolve, sec(3)}},
       "Invalid edit: a layout transition is 0 to 2.0 s"},
      {"arrangement", {.clipID = "r1", .arrangement = custom}, "ok"},
  };
  for (const Case& c : cases) {
    Project p = with_regions({{"r1", 10, 20}, {"r2", 20, 30}});
    auto& r1 = std::get<LayoutRegion>(p.lookTracks[0].clips[0].content.value);
    // r1 has a preset to fall back on and r2 below has only a kind. That difference is why the
    // same change to custom passes for one and is refused for the other.
    r1 = LayoutRegion{"stack", {}, LayoutKind::swap, {}};
    std::get<LayoutRegion>(p.lookTracks[0].clips[1].content.value) = LayoutRegion{{}, {}, LayoutKind::scene, {}};
    EditContext context = EditContext::seeded(3);
    EXPECT_EQ(outcome(editing::set_layout_region(p, c.args, context)), c.result) << c.name;
  }

  Project p = with_regions({{"r1", 10, 20}, {"r2", 20, 30}});
  std::get<LayoutRegion>(p.lookTracks[0].clips[0].content.value) = LayoutRegion{"stack", {}, {}, {}};
  EditContext context = EditContext::seeded(3);
  // No preset is passed with the arrangement, so the region keeps "stack" and its summary calls it
  // customised.
  ASSERT_TRUE(editing::set_layout_region(p, {.clipID = "r1", .arrangement = custom}, context));
  EXPECT_EQ(summary(region_of(p.lookTracks[0].clips[0])), "layout stack, customised, ease 0.4 s");
  // r2 moves in front of r1, so from here on clip 0 of the track is r2 and no longer r1.
  ASSERT_TRUE(editing::set_layout_region(p, {.clipID = "r2", .range = span(0, 5)}, context));
  EXPECT_EQ(spans(p.lookTracks[0]), "r2 0-5, r1 10-20") << "kept in start order";
  // r2 still has the content region_clip gave it, so a freshly made clip serves as the expected
  // value.
  EXPECT_EQ(region_of(p.lookTracks[0].clips[0]), region_of(region_clip("x", 0, 1)))
      << "a range alone changes nothing else";
}

TEST(RemoveLayoutRegion, AllOrNothing) {
  Project p = with_regions({{"a", 0, 5}, {"b", 5, 10}});
  EditContext context = EditContext::seeded(3);
  EXPECT_EQ(outcome(editing::remove_layout_region(p, {}, context)), "Invalid edit: list the layout regions to remove");

  // The batch names a region that exists before one that doesn't. The spans checked below show
  // that "a" is still in the project although it came first in the list.
  const EditCommand batch[] = {EditCommand{RemoveLayoutRegionArgs{{"a", "nope"}}}};
  const auto failed = apply_on_copy(p, batch, EditContext::seeded(3));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().error.to_string(), "Not found: layout region nope");
  EXPECT_EQ(spans(p.lookTracks[0]), "a 0-5, b 5-10");

  ASSERT_TRUE(editing::remove_layout_region(p, {{"a", "b"}}, context));
  EXPECT_EQ(p.lookTracks.size(), 1u) << "the Layout track stays when emptied";
  EXPECT_TRUE(p.lookTracks[0].clips.empty());
}

// Unlike adding a region, applying a preset makes room for itself: regions in its range are
// trimmed, split or removed, and removals are told in the notes.
TEST(ApplyLayoutPreset, ClearsItsRangeWithNotes) {
  struct Case {
    const char* name;
    std::vector<std::tuple<std::string, double, double>> before;
    const char* after;  // with the new region as "new"
    std::vector<std::string> notes;
  };
  // Each row puts a region at 10 to 20 s. In the first, a loses its last 2 s, b lies wholly inside
  // and goes, and c now starts at 20 s. In the second the note names a before b although b starts
  // earlier. In the third, short keeps only 9.9 to 10 s, under the 0.3 s minimum, so it is removed
  // with a note. In the last, wide keeps its identifier on the left part and the right part gets a
  // new one.
  const Case cases[] = {
      {"replace and trim",
       {{"a", 0, 12}, {"b", 12, 18}, {"c", 18, 30}},
       "a 0-10, new 10-20, c 20-30",
       {"Replaced layout region b."}},
      {"two replaced", {{"b", 11, 13}, {"a", 14, 16}}, "new 10-20", {"Replaced layout regions a, b."}},
      {"trimmed remnants",
       {{"long", 0, 10.2}, {"short", 9.9, 10.2}},
       "long 0-10, new 10-20",
       {"Removed what was left of layout region short (0.10 s): too short to show."}},
      {"split around", {{"wide", 5, 25}}, "wide 5-10, new 10-20, piece 20-25", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p = with_regions(c.before);
    EditContext context = EditContext::seeded(3);
    ASSERT_TRUE(editing::apply_layout_preset(p, {.preset = "stack", .range = span(10, 10)}, context));
    std::string text = spans(p.lookTracks[0]);
    // The track is there already, so the identifiers created belong to regions only: the new
    // region is last, and a piece split off comes before it.
    const std::string made = context.created_ids.back();
    // Generated identifiers are swapped for fixed words, so that the table can state the expected
    // track as plain text.
    for (const Clip& clip : p.lookTracks[0].clips) {
      if (clip.id == made)
        text.replace(text.find(made), made.size(), "new");
      else if (context.created_ids.size() > 1 && clip.id == context.created_ids[0])
        text.replace(text.find(clip.id), clip.id.size(), "piece");
    }
    EXPECT_EQ(text, c.after);
    EXPECT_EQ(context.notes, c.notes);
    const Clip* added = nullptr;
    for (const Clip& clip : p.lookTracks[0].clips)
      if (clip.id == made) added = &clip;
    // Has to be an ASSERT, since the lines after it dereference the pointer.
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(region_of(*added).preset, "stack");
    EXPECT_TRUE(region_of(*added).arrangement);
  }
}

TEST(ApplyLayoutPreset, ShortWordsAndMissingRanges) {
  EditContext context = EditContext::seeded(3);
  Project p = timeline({});
  SpokenWords words{.text = "hello there"};
  // The words last 0.1 s, so the region is stretched from its start to the 0.3 s minimum, and a
  // note says so because the result is longer than what was asked for.
  ASSERT_TRUE(editing::apply_layout_preset(p, {.preset = "stack", .range = span(5, 0.1), .words = words}, context));
  EXPECT_EQ(spans(p.lookTracks[0]), context.created_ids.back() + " 5-5.3");
  EXPECT_EQ(context.notes, std::vector<std::string>{"The words take under 0.3 s, so the region runs to 00:05.300."});

  // A second context is needed because the first already holds a note. The same short length
  // without words is accepted silently.
  EditContext quiet = EditContext::seeded(3);
  ASSERT_TRUE(editing::apply_layout_preset(p, {.preset = "stack", .range = span(8, 0.1)}, quiet));
  EXPECT_TRUE(quiet.notes.empty());

  // Without a range the words have to be looked up in the transcripts, and this timeline has none
  // that match.
  EXPECT_EQ(outcome(editing::apply_layout_preset(p, {.preset = "stack", .words = words}, context)),
            "Invalid edit: \"hello there\" wasn't found in the timeline's transcripts (or there are none yet: "
            "`nimbrello wait transcript`); give a range instead");
  EXPECT_EQ(outcome(editing::apply_layout_preset(p, {.preset = "stack"}, context)),
            "Invalid edit: give a range or the words to cover");
  EXPECT_EQ(outcome(editing::apply_layout_preset(p, {.preset = "stak", .range = span(20, 1)}, context))
                .starts_with("Invalid edit: no layout preset \"stak\""),
            true);
  EXPECT_EQ(outcome(editing::apply_layout_preset(p, {.preset = "stack", .range = span(-1, 1)}, context)),
            "Invalid edit: a layout region can't start before 0");
}

// The default layout can be kept for the project or for one output format, and a call with no
// layout clears it.
TEST(SetDefaultLayout, ProjectOrFormatAndClearing) {
  EditContext context = EditContext::seeded(3);
  Project p = timeline({});
  p.settings.alternateFormats.push_back(OutputFormat::portrait());
  const std::string portrait = OutputFormat::portrait().name;

  // The format was added above, yet "portrait" isn't found: a format is addressed by its own name,
  // as in the next call.
  EXPECT_EQ(outcome(editing::set_default_layout(p, {.preset = "stack", .format = "portrait"}, context)),
            "Not found: output format portrait; add it to settings.alternateFormats first");
  ASSERT_TRUE(editing::set_default_layout(p, {.preset = "STACK", .format = portrait}, context));
  EXPECT_EQ(p.look->formats.at(portrait).defaultLayout->preset, "stack");
  EXPECT_FALSE(p.look->defaultLayout);
  // Clearing goes up level by level: the format's entry becomes empty and is dropped, and then the
  // look has nothing left and is dropped as well.
  ASSERT_TRUE(editing::set_default_layout(p, {.format = portrait}, context));
  EXPECT_FALSE(p.look) << "the format entry held only the default layout";

  // The look was removed above, so there is no camera bubble to fit to and the default bubble is
  // used.
  ASSERT_TRUE(editing::set_default_layout(p, {.preset = "split-r"}, context));
  EXPECT_EQ(p.look->defaultLayout->arrangement,
            LayoutPresetCatalog::entry("split-r")->fitted_arrangement(LayoutBubble::defaults()));
  ASSERT_TRUE(editing::set_default_layout(p, {}, context));
  EXPECT_FALSE(p.look);
}

// Both placements are checked before anything is stored, so a refused call leaves the project
// without a look.
TEST(SetScene, BubbleAndScreenLimits) {
  // NaN compares false with everything, so a check written as "below the minimum or above the
  // maximum" would let it through.
  const double nan = std::nan("");
  struct Case {
    std::optional<LayoutBubble> camera;
    std::optional<ScreenPlacement> screen;
    const char* result;
  };
  const auto bubble = [](double x, double y, double height) {
    LayoutBubble b;
    b.center = Point{x, y};
    b.relativeHeight = height;
    return b;
  };
  // The "ok" row sits on the limits themselves, with the bubble in a corner at full height and the
  // screen at -1 and 2 with scale 2, which shows that they are inclusive. The scale's lower limit
  // is not: 0 is refused.
  const Case cases[] = {
      {{}, {}, "Invalid edit: give camera, screen or both"},
      {bubble(1.0000001, 0.5, 0.3),
       {},
       "Invalid edit: the camera bubble's centre is a point on the canvas, 0 to 1 each way"},
      {bubble(0.5, nan, 0.3), {}, "Invalid edit: the camera bubble's centre is a point on the canvas, 0 to 1 each way"},
      {bubble(0, 1, 0.07), {}, "Invalid edit: the camera bubble's relativeHeight is 0.08 to 1.0"},
      {bubble(0, 1, 1), ScreenPlacement{{-1, 2}, 2}, "ok"},
      {{},
       ScreenPlacement{{-1.01, 0}, 1},
       "Invalid edit: the screen's centre is -1 to 2 each way (a sliver stays on the canvas)"},
      {{}, ScreenPlacement{{0.5, 0.5}, 0}, "Invalid edit: the screen's scale is above 0 and at most 2.0"},
      {{}, ScreenPlacement{{0.5, 0.5}, nan}, "Invalid edit: the screen's scale is above 0 and at most 2.0"},
  };
  for (const Case& c : cases) {
    Project p = timeline({});
    EditContext context = EditContext::seeded(3);
    EXPECT_EQ(outcome(editing::set_scene(p, {.camera = c.camera, .screen = c.screen}, context)), c.result);
    if (std::string_view(c.result) == "ok") {
      EXPECT_EQ(p.look->camera, c.camera);
      EXPECT_EQ(p.look->screen, c.screen);
    } else {
      EXPECT_FALSE(p.look);
    }
  }
}

}  // namespace
}  // namespace corvelin
