/*
 * Runs the four zoom edits (add, set, remove and zoom to words) on small projects and checks the
 * error texts, the resulting regions, the created IDs and the notes. Tables hold the cases that
 * need a fresh project each; the longer sequences apply several edits to one project, so their
 * steps depend on the order. Results are compared as text: "ok" or the full message for an edit,
 * and "a 0-5, b 6-10" for a track, which also shows the order of its clips.
 */
#include "core/editing/zoom_editing.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/editing/edit_operations.h"
#include "core/model/testing/test_timeline.h"
#include "core/validation/project_validator.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// For zoom clips only, as the pointer isn't checked. The reference goes stale when the track's
// clips are changed.
const ZoomRegion& zoom_of(const Clip& clip) { return *clip.content.as_zoom(); }

// Starts from a default region, so an expectation names just the settings that differ from the
// defaults.
template <class F>
ZoomRegion region_with(F set) {
  ZoomRegion r;
  set(r);
  return r;
}

// A Screen track, a Layout track with region "r1", a marker "mk" and a Zoom track (cut) with the zooms.
Project editing_with_zooms(std::vector<Clip> zooms) {
  // Of these tracks the layout and zoom tracks are look tracks, in this order: lookTracks[0] is
  // the layout and lookTracks[1] the zooms, which the tests below rely on.
  Project p = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("s1", 0, 60)}),
                        layout_track("lay", RippleMode::cut, {region_clip("r1", 0, 60)}),
                        zoom_track("zm", RippleMode::cut, std::move(zooms))});
  p.markers = {marker("mk", 3)};
  return p;
}

TEST(AddZoom, RangesRegionsAndIdentifiers) {
  struct Case {
    const char* name;
    AddZoomArgs args;
    const char* result;
  };
  // A case that breaks two rules shows which check comes first: the Visual pane with level 9
  // reports the pane. The three ID cases take a clip, a track and a marker, since identifiers are
  // unique across the whole project.
  const Case cases[] = {
      {"before 0", {.range = span(-0.1, 2)}, "Invalid edit: a zoom can't start before 0"},
      {"too short",
       {.range = span(1, 0.2)},
       "Invalid edit: a zoom is at least 0.3 s long, so it has room to push in and pull out"},
      {"shortest", {.range = span(1, 0.3)}, "ok"},
      {"visual pane, before the level",
       {.range = span(1, 2), .target = LayoutSource::visual, .level = 9},
       "Invalid edit: a zoom is on the screen's or the camera's pane; the Visual pane takes none"},
      {"level", {.range = span(1, 2), .level = 4.1}, "Invalid edit: zoom: level must be 1.1 to 4.0"},
      {"ramp", {.range = span(1, 2), .rampOut = sec(3.5)}, "Invalid edit: zoom: rampOut must be 0 to 3.0 s"},
      {"clip id", {.range = span(1, 2), .id = "s1"}, "Invalid edit: ID s1 is already in use"},
      {"track id", {.range = span(1, 2), .id = "zm"}, "Invalid edit: ID zm is already in use"},
      {"marker id", {.range = span(1, 2), .id = "mk"}, "Invalid edit: ID mk is already in use"},
  };
  for (const Case& c : cases) {
    // A new project for each case, so a zoom added by one "ok" case can't collide with the next.
    Project p = editing_with_zooms({});
    EditContext context = EditContext::seeded(5);
    EXPECT_EQ(outcome(editing::add_zoom(p, c.args, context)), c.result) << c.name;
  }

  Project p = editing_with_zooms({});
  EditContext context = EditContext::seeded(5);
  ASSERT_TRUE(editing::add_zoom(
      p, {.range = span(1, 2), .level = 3, .center = Point{0.2, 0.2}, .rect = Rect{0.1, 0.1, 0.5, 0.5}, .id = "z"},
      context));
  EXPECT_EQ(zoom_of(p.lookTracks[1].clips[0]), (region_with([](ZoomRegion& r) {
              r.rect = Rect{0.1, 0.1, 0.5, 0.5};
            })))
      << "the rectangle wins over level and centre";
  // The Zoom track was there already, so the zoom's own ID is the single one created.
  EXPECT_EQ(context.created_ids, std::vector<std::string>{"z"});
}

TEST(AddZoom, MakesTheZoomTrackWhenThereIsNone) {
  Project p = timeline({});
  EditContext context = EditContext::seeded(5);
  ASSERT_TRUE(editing::add_zoom(p, {.range = span(4, 2), .target = LayoutSource::camera}, context));
  ASSERT_EQ(p.lookTracks.size(), 1u);
  const Track& track = p.lookTracks[0];
  EXPECT_EQ(track.name, "Zoom");
  EXPECT_EQ(track.kind, TrackKind::zoom);
  EXPECT_EQ(track.rippleMode, RippleMode::cut);
  // The track comes before the clip, because it is made and recorded first.
  ASSERT_EQ(context.created_ids.size(), 2u);
  EXPECT_EQ(context.created_ids[0], track.id);
  EXPECT_EQ(context.created_ids[1], track.clips[0].id);
  EXPECT_EQ(zoom_of(track.clips[0]), (region_with([](ZoomRegion& r) { r.target = LayoutSource::camera; })));
}

TEST(AddZoom, RefusesCollisionsButNotAShortPartialOverlap) {
  const char* taken =
      "Overlap: zoom z1 (zoom screen 1.5x at 0.5, 0.5, ramps 0.6/0.6 s) is there (00:10.000 to 00:14.000); change it "
      "with setZoom, or put this one over it with zoomToWords";
  struct Case {
    double start, duration;
    const char* result;
  };
  // Against z1 at 10-14: 13.9995-15.9995 or so overlaps by half a millisecond and passes, 13.5-16
  // overlaps by half a second, 11-12 lies inside, 10-14 is the same range and counts as nested,
  // and 14-15 merely touches.
  const Case cases[] = {{13.9995, 2.0005, "ok"}, {13.5, 2.5, taken}, {11, 1, taken}, {10, 4, taken}, {14, 1, "ok"}};
  for (const Case& c : cases) {
    Project p = editing_with_zooms({zoom_between("z1", 10, 14)});
    EditContext context = EditContext::seeded(5);
    EXPECT_EQ(outcome(editing::add_zoom(p, {.range = span(c.start, c.duration)}, context)), c.result) << c.start;
  }
  // The sliver of overlap stays after the edit (the dispatcher closes it); left alone, the project's
  // checks name it.
  Project p = editing_with_zooms({zoom_between("z1", 10, 14)});
  EditContext context = EditContext::seeded(5);
  ASSERT_TRUE(editing::add_zoom(p, {.range = span(13.9995, 2), .id = "z2"}, context));
  // The validator is stricter than add_zoom: it reports the half millisecond that the edit let
  // through.
  const auto issues = project_validator::validate(p);
  EXPECT_TRUE(std::any_of(issues.begin(), issues.end(),
                          [](const ValidationIssue& i) { return i.message == "Zoom regions z1 and z2 overlap."; }));

  // The locked track is empty and the range is valid, so the lock alone causes the refusal.
  Project locked = editing_with_zooms({});
  locked.lookTracks[1].locked = true;
  EXPECT_EQ(outcome(editing::add_zoom(locked, {.range = span(1, 1)}, context)), "Locked: track \"Zoom\" is locked");
}

TEST(SetZoom, ChangesSettingsAndRange) {
  // Level, centre and rectangle are set together, a mix zoom_region doesn't make from a default
  // region, so the first edit below shows which of them a new level clears.
  const ZoomRegion held = region_with([](ZoomRegion& r) {
    r.level = 2;
    r.center = Point{0.3, 0.4};
    r.rect = Rect{0, 0, 0.5, 0.5};
    r.continues = true;
  });
  Project p = editing_with_zooms({zoom_between("a", 0, 5), zoom_between("b", 5, 9, held), zoom_between("c", 20, 22)});
  EditContext context = EditContext::seeded(5);

  ASSERT_TRUE(editing::set_zoom(p, {.clipID = "b", .level = 3}, context));
  EXPECT_EQ(zoom_of(p.lookTracks[1].clips[1]), (region_with([](ZoomRegion& r) {
              r.level = 3;
              r.center = Point{0.3, 0.4};
              r.continues = true;
            })))
      << "the rectangle goes, the centre stays, the chain holds";

  // The new range 6-10 overlaps b's own old place at 5-9, which doesn't count as a collision.
  ASSERT_TRUE(editing::set_zoom(p, {.clipID = "b", .range = span(6, 4)}, context));
  EXPECT_FALSE(zoom_of(p.lookTracks[1].clips[1]).continues) << "a moved zoom no longer chains";
  EXPECT_EQ(spans(p.lookTracks[1]), "a 0-5, b 6-10, c 20-22");

  ASSERT_TRUE(editing::set_zoom(p, {.clipID = "c", .range = span(21, 2)}, context)) << "over its own old place";
  // a jumps from 0-5 to 12-13, past b, so the text below also proves that the clips are sorted
  // again.
  ASSERT_TRUE(editing::set_zoom(p, {.clipID = "a", .range = span(12, 1)}, context));
  EXPECT_EQ(spans(p.lookTracks[1]), "b 6-10, a 12-13, c 21-23");
}

TEST(SetZoom, Refusals) {
  struct Case {
    SetZoomArgs args;
    const char* result;
  };
  // s1 and r1 are on other tracks and fail in the lookup, while t is a text clip on the Zoom track
  // itself and is refused by its content. For a, the range 4-7 runs 2 s into b at 5-9, but 2-5
  // ends where b starts and is fine.
  const Case cases[] = {
      {{.clipID = "nope"}, "Not found: zoom nope"},
      {{.clipID = "s1"}, "Invalid edit: s1 isn't a zoom; zooms are on the Zoom track (clips --track Zoom)"},
      {{.clipID = "r1"}, "Invalid edit: r1 isn't a zoom; zooms are on the Zoom track (clips --track Zoom)"},
      {{.clipID = "t"}, "Invalid edit: clip t isn't a zoom"},
      {{.clipID = "a", .range = span(4, 3)},
       "Overlap: zoom b (zoom screen 1.5x at 0.5, 0.5, ramps 0.6/0.6 s) is there (00:05.000 to 00:09.000)"},
      {{.clipID = "a", .range = span(2, 3)}, "ok"},
      {{.clipID = "a", .center = Point{1.5, 0}}, "Invalid edit: zoom: center must be inside the source (0 to 1)"},
  };
  for (const Case& c : cases) {
    Project p = editing_with_zooms({zoom_between("a", 0, 5), zoom_between("b", 5, 9), text_clip("t", 30, 2)});
    EditContext context = EditContext::seeded(5);
    EXPECT_EQ(outcome(editing::set_zoom(p, c.args, context)), c.result) << c.args.clipID;
  }
  // Without a Zoom track an unknown ID is simply not found.
  Project none = timeline({});
  EditContext context = EditContext::seeded(5);
  EXPECT_EQ(outcome(editing::set_zoom(none, {.clipID = "a"}, context)), "Not found: zoom a");
  EXPECT_EQ(outcome(editing::remove_zoom(none, {{"a"}}, context)), "Not found: zoom a");
}

TEST(RemoveZoom, RemovesOnlyZooms) {
  // The two refusals come first on the same project, so the range text after the real removal also
  // shows that they left a in place.
  Project p = editing_with_zooms({zoom_between("a", 0, 5), zoom_between("b", 5, 9)});
  EditContext context = EditContext::seeded(5);
  EXPECT_EQ(outcome(editing::remove_zoom(p, {}, context)), "Invalid edit: list the zooms to remove");
  EXPECT_EQ(outcome(editing::remove_zoom(p, {{"r1"}}, context)),
            "Invalid edit: r1 isn't a zoom; zooms are on the Zoom track (clips --track Zoom)");
  ASSERT_TRUE(editing::remove_zoom(p, {{"b"}}, context));
  EXPECT_EQ(spans(p.lookTracks[1]), "a 0-5");
  // The layout region r1 was named in a refused removal and must still be there.
  EXPECT_EQ(spans(p.lookTracks[0]), "r1 0-60");
}

TEST(ZoomToWords, SpansTheWordsWithRampsAndMakesRoom) {
  struct Case {
    const char* name;
    std::vector<Clip> before;
    TimeRange words;
    // Used for both ramps. Left empty, the default of 0.6 s applies, which turns words at 5.6-6.4
    // into a zoom at 5-7.
    std::optional<Time> ramps;
    const char* after;  // with the new zoom as "new"
    std::vector<std::string> notes;
  };
  // In "cuts a zoom around it" the part before the new zoom keeps the ID z and the part after gets
  // a new one. In "replaced" the note lists x before y although y starts earlier, as the names
  // come in ID order; w at 8-9 is out of reach and gets no note.
  const Case cases[] = {
      {"ramps around the words", {}, span(0.2, 0.3), {}, "new 0-1.1", {}},
      {"at least 0.3 s", {}, span(1, 0.1), sec(0), "new 1-1.3", {}},
      {"cuts a zoom around it",
       {zoom_between("z", 4, 10)},
       span(5.6, 0.8),
       {},
       "z 4-5, new 5-7, piece 7-10",
       {"Trimmed zoom z to make room."}},
      {"a remnant too short",
       {zoom_between("z", 6.5, 7.2)},
       span(5.6, 0.8),
       {},
       "new 5-7",
       {"Trimmed zoom z to make room.", "Removed what was left of zoom z (0.20 s): too short to show."}},
      {"replaced",
       {zoom_between("y", 5.2, 5.8), zoom_between("x", 6, 6.5), zoom_between("w", 8, 9)},
       span(5.6, 0.8),
       {},
       "new 5-7, w 8-9",
       {"Replaced zooms x, y."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p = editing_with_zooms(c.before);
    EditContext context = EditContext::seeded(5);
    ASSERT_TRUE(editing::zoom_to_words(
        p, {.words = {.text = "the words"}, .rampIn = c.ramps, .rampOut = c.ramps, .range = c.words}, context));
    std::string text = spans(p.lookTracks[1]);
    for (const std::string& id : context.created_ids) {
      // Relies on zoom_to_words recording the new zoom last; an ID before it belongs to a piece
      // cut off an older zoom.
      const bool made = id == context.created_ids.back();
      // A created ID needn't be on the track any more, so one that isn't found is skipped.
      if (auto at = text.find(id); at != std::string::npos) text.replace(at, id.size(), made ? "new" : "piece");
    }
    EXPECT_EQ(text, c.after);
    EXPECT_EQ(context.notes, c.notes);
  }

  Project p = editing_with_zooms({});
  EditContext context = EditContext::seeded(5);
  // No range is given, which is how words that weren't found reach the edit.
  EXPECT_EQ(outcome(editing::zoom_to_words(p, {.words = {.text = "not said"}}, context)),
            "Invalid edit: \"not said\" wasn't found in the timeline's transcripts (or there are none yet: `nimbrello "
            "wait transcript`)");
  EXPECT_EQ(outcome(editing::zoom_to_words(
                p, {.words = {.text = "x"}, .target = LayoutSource::visual, .range = span(1, 1)}, context)),
            "Invalid edit: a zoom is on the screen's or the camera's pane; the Visual pane takes none");
}

}  // namespace
}  // namespace corvelin
