/*
 * Runs the range-delete, multi-cut, gap-closing and time-opening commands on small in-memory
 * timelines and checks the result as text: clip spans, marker spans, or the refusal message. Cases
 * start from their own fresh project, because a successful command changes the project in place.
 * Refusal cases also compare the project with a copy taken beforehand, so a command that fails
 * halfway would show up. Where two routes to the same edit are compared, both contexts get the
 * same seed, since splitting a clip creates a new identifier.
 */
#include <gtest/gtest.h>

#include "core/dispatch/testing/clip_edit_fixture.h"

namespace corvelin {
namespace {

using namespace clip_edit_fixture;

// The lookup is dereferenced without a check, so the id must belong to a track of the project.
const Track& ripple_commands_track(const Project& p, std::string_view id) { return *p.track(id); }

// Screen, Camera and Mic carry the take (cut), music follows, graphics stay (off); a layout region
// and a zoom after 10 s; markers inside and after 10-12 s.
Project ripple_take() {
  Project p = playable(timeline({
      video("scr", "Screen", RippleMode::cut, {media_clip("s1", 0, 20)}),
      video("cam", "Camera", RippleMode::cut, {media_clip("c1", 0, 20)}),
      video("gfx", "Graphics", RippleMode::off, {text_clip("g1", 0, 30)}),
      audio("mic", "Mic", RippleMode::cut, {media_clip("m1", 0, 20)}),
      audio("mus", "Music", RippleMode::follow, {media_clip("bed", 5, 20, "med_b")}),
      layout_track("lay", RippleMode::follow, {region_clip("r1", 15, 2)}),
      zoom_track("zm", RippleMode::cut),
  }));
  p.markers = {marker("m_in", 11), marker("m_after", 16)};
  return p;
}

// Times are in seconds. Leaving out the tracks passes an absent list, and the command then picks
// the take's tracks; passing an empty list names no track at all, which is a different request.
RippleDeleteRangeArgs delete_range(double start, double duration,
                                   std::optional<std::vector<std::string>> tracks = std::nullopt) {
  return RippleDeleteRangeArgs{{sec(start), sec(duration)}, std::move(tracks)};
}

TEST(RippleDeleteRange, TheTakeIsCutAndTheRestFollows) {
  // Deleting 10-12 s splits s1 into 0-10 and a piece that slides from 12-20 to 10-18. The music
  // overlaps the range without being named, so it is shortened from 5-25 to 5-23 instead of being
  // split.
  Project p = ripple_take();
  EditContext context;
  ASSERT_EQ(run(p, delete_range(10, 2), context), "ok");
  const Track& scr = ripple_commands_track(p, "scr");
  // The right-hand piece gets a generated identifier, so the expected text reads it back from the
  // project.
  EXPECT_EQ(spans(scr), "s1 0-10, " + scr.clips[1].id + " 10-18");
  // The piece started at 12 s before the delete and s1 plays its media from 0, so the piece must
  // read from 12 s although it now sits at 10 s.
  EXPECT_EQ(scr.clips[1].sourceStart, sec(12));
  EXPECT_EQ(spans(ripple_commands_track(p, "mus")), "bed 5-23");
  EXPECT_EQ(ripple_commands_track(p, "mus").clips[0].sourceStart, Time{0}) << "following clips keep their media";
  EXPECT_EQ(spans(ripple_commands_track(p, "gfx")), "g1 0-30");
  EXPECT_EQ(spans(ripple_commands_track(p, "lay")), "r1 13-15");
  // m_in at 11 s lies inside the deleted time and collapses to its start, 10 s; m_after moves left
  // by the full 2 s.
  EXPECT_EQ(marker_spans(p), "m_in 10+0, m_after 14+0");
}

TEST(RippleDeleteRange, WithoutATakeEveryRipplingTrackIsCut) {
  Project p = ripple_take();
  // Once no video or audio track is in cut mode, the command falls back to naming every such track
  // that isn't off. The Zoom track keeps its cut mode, but look tracks don't count in that choice.
  for (Track& t : p.videoTracks)
    if (t.rippleMode == RippleMode::cut) t.rippleMode = RippleMode::follow;
  // Index 0 is Mic, the remaining audio track in cut mode; Music already follows.
  p.audioTracks[0].rippleMode = RippleMode::follow;
  EditContext context;
  ASSERT_EQ(run(p, delete_range(10, 2), context), "ok");
  // Now that it is named, the music is split: 5-25 keeps 5-10, and its part from 12-25 slides to
  // 10-23.
  EXPECT_EQ(spans(ripple_commands_track(p, "mus")),
            "bed 5-10, " + ripple_commands_track(p, "mus").clips[1].id + " 10-23")
      << "cut, not squeezed";
  EXPECT_EQ(spans(ripple_commands_track(p, "gfx")), "g1 0-30");
  // Layout regions and markers move with the take, and here no take track was cut, so they keep
  // their times.
  EXPECT_EQ(spans(ripple_commands_track(p, "lay")), "r1 15-17");
  EXPECT_EQ(marker_spans(p), "m_in 11+0, m_after 16+0");
}

TEST(RippleDeleteRange, RefusalsAndAnEmptyTrackList) {
  struct Case {
    const char* name;
    RippleDeleteRangeArgs args;
    const char* result;
  };
  // The empty list succeeds and changes nothing, so it shares the unchanged-project check with the
  // refusals. In the unknown-track case "scr" is valid, but the names are all checked before any
  // track is cut.
  const Case cases[] = {
      {"no tracks named", delete_range(10, 2, std::vector<std::string>{}), "ok"},
      {"empty", delete_range(10, 0), "Invalid edit: the range is empty"},
      {"negative", delete_range(-1, 2), "Invalid edit: the range starts before 0"},
      {"unknown track", delete_range(10, 2, std::vector<std::string>{"scr", "nope"}), "Not found: track nope"},
      {"the Layout track", delete_range(10, 2, std::vector<std::string>{"lay"}),
       "Invalid edit: \"Layout\" holds layout regions, which follow the take's ripple edits; change them with "
       "addLayoutRegion, setLayoutRegion, removeLayoutRegion or applyLayoutPreset"},
      {"the Zoom track", delete_range(10, 2, std::vector<std::string>{"zm"}),
       "Invalid edit: \"Zoom\" follows the take's ripple edits but doesn't make one: change a region with "
       "setLayoutRegion, or ripple the take's tracks"},
  };
  for (const Case& c : cases) {
    Project p = ripple_take();
    const Project before = p;
    EditContext context;
    EXPECT_EQ(run(p, c.args, context), c.result) << c.name;
    EXPECT_EQ(p, before) << c.name;
  }
}

TEST(CutRanges, MergesThenCutsFromTheLatest) {
  Project p = ripple_take();
  EditContext context = EditContext::seeded(3);
  // The first two ranges overlap and merge into 10-13 s; 17-18 s stays apart.
  ASSERT_EQ(run(p, CutRangesArgs{{{sec(10), sec(2)}, {sec(11), sec(2)}, {sec(17), sec(1)}}}, context), "ok");

  Project q = ripple_take();
  EditContext by_hand = EditContext::seeded(3);
  // The later range goes first. Removing 10-13 first would slide the material at 17 s to 14 s, and
  // the second delete would hit the wrong time.
  ASSERT_EQ(run(q, delete_range(17, 1), by_hand), "ok");
  ASSERT_EQ(run(q, delete_range(10, 3), by_hand), "ok");
  EXPECT_EQ(p, q);
  // Equal contexts mean that both routes created the same identifiers in the same order and left
  // the same notes.
  EXPECT_EQ(context, by_hand);
  // The 20 s music clip loses 3 s and 1 s, leaving 16 s.
  EXPECT_EQ(spans(ripple_commands_track(p, "mus")), "bed 5-21");
  EXPECT_EQ(marker_spans(p), "m_in 10+0, m_after 13+0");
}

TEST(CutRanges, EveryRangeIsCheckedFirst) {
  struct Case {
    std::vector<TimeRange> ranges;
    const char* error;
  };
  // In the last two cases the first range is valid and the second isn't, so the unchanged project
  // shows that nothing is cut before the whole list has passed.
  const Case cases[] = {
      {{}, "Invalid edit: list at least one range to cut"},
      {{{sec(10), sec(2)}, {sec(5), Time{0}}}, "Invalid edit: the range at 00:05.000 is empty"},
      {{{sec(10), sec(2)}, {sec(-1), sec(2)}}, "Invalid edit: the range at -00:01.000 starts before 0"},
  };
  for (const Case& c : cases) {
    Project p = ripple_take();
    const Project before = p;
    EditContext context;
    EXPECT_EQ(run(p, CutRangesArgs{c.ranges}, context), c.error);
    EXPECT_EQ(p, before);
  }
}

// Many ranges at once leave what removing them one by one from the latest leaves: the same clips,
// pieces, identifiers, link groups, transitions, notes and markers. Screen holds meeting clips with
// transitions, Camera and Mic one long linked clip each, Graphics is locked, Music follows with small
// named clips, Overlap holds clips over one another, and the look tracks follow and cut.
Project many_cuts() {
  // The fades and the link shared with cam1 give the splits more to carry than plain spans: both
  // routes must agree on fades and link groups of the pieces too.
  Clip sound = linked(media_clip("m1", 0, 40), "lnk_take");
  sound.audio = AudioProperties{};
  sound.audio->fadeIn = sec(2);
  sound.audio->fadeOut = sec(3);
  Project p = timeline({
      video("scr", "Screen", RippleMode::cut,
            {media_clip("a", 0, 4), media_clip("b", 4, 4), linked(media_clip("c", 9, 6), "lnk_c"),
             named(media_clip("d", 16, 10), "Dee"), media_clip("e", 26, 1), media_clip("f", 27, 13)}),
      video("cam", "Camera", RippleMode::cut, {linked(media_clip("cam1", 0, 40), "lnk_take")}),
      video("gfx", "Graphics", RippleMode::cut, {text_clip("g1", 0, 30)}),
      audio("mic", "Mic", RippleMode::cut, {sound}),
      audio("mus", "Music", RippleMode::follow,
            {named(media_clip("s1", 1.2, 0.5), "Sting"), media_clip("s2", 3, 1), media_clip("bed", 6, 30)}),
      audio("ovl", "Overlap", RippleMode::follow, {media_clip("o1", 2, 10), media_clip("o2", 5, 10)}),
      layout_track("lay", RippleMode::follow, {region_clip("r1", 0, 12), region_clip("r2", 12, 20)}),
      zoom_track("zm", RippleMode::cut, {zoom_between("z1", 2, 14), zoom_between("z2", 20, 30)}),
  });
  // t_ab and t_d join clips that meet, at 4 s and 26 s. t_in and t_out have a clip on one side
  // only, at the start and the end of the track.
  p.videoTracks[0].transitions = {transition("t_ab", "a", "b"), transition("t_in", std::nullopt, "a"),
                                  transition("t_d", "d", "e"), transition("t_out", "f", std::nullopt)};
  p.videoTracks[2].locked = true;
  // These markers are out of time order, and two have a length: m_a covers 1.5-4.5 s and m_long
  // 8-28 s, so ranges can fall inside them.
  p.markers = {marker("m_b", 25), marker("m_a", 1.5, 3), marker("m_in", 12.2), marker("m_long", 8, 20)};
  return p;
}

TEST(CutRanges, SameAsRemovingEachRangeFromTheLatest) {
  struct Case {
    const char* name;
    std::vector<TimeRange> ranges;
    std::optional<std::vector<std::string>> tracks;
  };
  std::vector<TimeRange> every_second;
  // Gives 38 separate ranges, 0.3-0.5 s up to 37.3-37.5 s, all within the 40 s of material.
  for (int i = 0; i < 38; ++i) every_second.push_back(span(i + 0.3, 0.2));
  // In the second case 26-27 s and 4-8 s are exactly clips e and b, 1.2-1.7 s is exactly the music
  // clip s1, and 8-9.5 s begins where 4-8 s ends. The named-tracks case names two tracks that
  // would otherwise follow, so they are cut.
  const Case cases[] = {
      {"apart", {span(1, 1), span(5, 2), span(12, 1), span(20, 3)}, std::nullopt},
      {"whole clips and touching ranges", {span(26, 1), span(4, 4), span(8, 1.5), span(1.2, 0.5)}, std::nullopt},
      {"every second", every_second, std::nullopt},
      {"named tracks", {span(3, 1), span(10, 2), span(30, 5)}, std::vector<std::string>{"mus", "ovl", "cam"}},
      {"one", {span(13, 2)}, std::nullopt},
  };
  for (const Case& c : cases) {
    Project at_once = many_cuts();
    EditContext context = EditContext::seeded(7);
    ASSERT_EQ(outcome(editing::cut_ranges(at_once, CutRangesArgs{c.ranges, c.tracks}, context)), "ok") << c.name;

    Project one_by_one = many_cuts();
    EditContext by_hand = EditContext::seeded(7);
    const std::vector<TimeRange> merged = TimeRange::union_of(c.ranges);
    // Walks the merged ranges backwards so that each removal leaves the times of the ranges still
    // to come unchanged.
    for (auto it = merged.rbegin(); it != merged.rend(); ++it)
      ASSERT_EQ(outcome(editing::ripple_delete_range(one_by_one, RippleDeleteRangeArgs{*it, c.tracks}, by_hand)), "ok")
          << c.name;
    EXPECT_EQ(at_once, one_by_one) << c.name;
    EXPECT_EQ(context, by_hand) << c.name;
    // Guards against both routes agreeing merely because neither changed anything.
    EXPECT_NE(at_once, many_cuts()) << c.name;
  }
}

// Screen holds a 4-6 s gap; Camera may hold something inside it.
Project gappy(std::vector<Clip> camera = {}) {
  return playable(timeline({
      video("scr", "Screen", RippleMode::cut, {media_clip("a", 0, 4), media_clip("b", 6, 4)}),
      video("cam", "Camera", RippleMode::cut, std::move(camera)),
      layout_track("lay", RippleMode::cut),
  }));
}

TEST(CloseGap, FindsTheGapAtOrNextToThePoint) {
  struct Case {
    const char* name;
    Project project;
    CloseGapArgs args;
    const char* result;  // Screen's spans, or the refusal
  };
  // At 3.9995 s the point is inside clip a but within a millisecond of its end, so it is moved to
  // the middle of the gap, 5 s. At -1 s the gap runs from 0 to clip a at 0, has no length, and the
  // command succeeds without a change. At 2 s no gap is near enough.
  const Case cases[] = {
      {"inside the gap", gappy(), {"scr", sec(5)}, "a 0-4, b 4-8"},
      {"half a millisecond inside the clip before", gappy(), {"scr", sec(3.9995)}, "a 0-4, b 4-8"},
      {"before the first clip", gappy(), {"scr", sec(-1)}, "a 0-4, b 6-10"},
      {"a clip that is not near a gap",
       gappy(),
       {"scr", sec(2)},
       "Invalid edit: there's no gap at 00:02.000 on \"Screen\" (clip a is there)"},
      {"after the last clip",
       gappy(),
       {"scr", sec(12)},
       "Invalid edit: nothing after 00:12.000 on \"Screen\" to close the gap up to"},
      {"another take track has material there",
       gappy({media_clip("c", 5, 2)}),
       {"scr", sec(5)},
       "Invalid edit: \"Camera\" has clips between 00:04.000 and 00:06.000, so closing this gap would cut them"},
      {"unknown track", gappy(), {"nope", sec(5)}, "Not found: track nope"},
      {"the Layout track",
       gappy(),
       {"lay", sec(5)},
       "Invalid edit: \"Layout\" holds layout regions, which follow the take's ripple edits; change them with "
       "addLayoutRegion, setLayoutRegion, removeLayoutRegion or applyLayoutPreset"},
  };
  for (const Case& c : cases) {
    Project p = c.project;
    EditContext context;
    const std::string r = run(p, c.args, context);
    // Success is judged by Screen's spans and failure by its message, so one expected string
    // serves both.
    EXPECT_EQ(r == "ok" ? spans(ripple_commands_track(p, "scr")) : r, c.result) << c.name;
  }
}

TEST(CloseGap, FromZeroToTheFirstClip) {
  Project p = playable(timeline({video("scr", "Screen", RippleMode::cut, {media_clip("a", 2, 2)})}));
  EditContext context;
  // No clip ends before 1 s, so the gap starts at 0 and ends at clip a, 2 s.
  ASSERT_EQ(run(p, CloseGapArgs{"scr", sec(1)}, context), "ok");
  EXPECT_EQ(spans(p.videoTracks[0]), "a 0-2");
}

TEST(InsertTime, OpensTimeAtThePoint) {
  Project p = ripple_take();
  p.markers = {marker("m_at", 5), marker("m_after", 6)};
  // Music would otherwise start exactly at the 5 s insertion point; from 4 s it lies across it.
  p.audioTracks[1].clips[0].start = sec(4);
  EditContext context;
  ASSERT_EQ(run(p, InsertTimeArgs{sec(5), sec(2)}, context), "ok");
  const Track& scr = ripple_commands_track(p, "scr");
  EXPECT_EQ(spans(scr), "s1 0-5, " + scr.clips[1].id + " 7-22");
  EXPECT_EQ(spans(ripple_commands_track(p, "mus")), "bed 4-24") << "a follower across the point stays";
  EXPECT_EQ(spans(ripple_commands_track(p, "lay")), "r1 17-19");
  // The command keeps a marker that sits exactly on the point, so only the one at 6 s moves.
  EXPECT_EQ(marker_spans(p), "m_at 5+0, m_after 8+0");
  EXPECT_TRUE(context.time_opened);
}

TEST(InsertTime, SnapsToAClipEdgeWithinHalfAFrame) {
  Project p = ripple_take();
  EditContext context;
  ASSERT_EQ(run(p, InsertTimeArgs{sec(20.01), sec(2)}, context), "ok");
  EXPECT_EQ(spans(ripple_commands_track(p, "scr")), "s1 0-20") << "the clip ending at 20 s is not cut";
  // The music runs from 5 to 25 s, across the point, and a follower is neither split nor moved
  // there.
  EXPECT_EQ(spans(ripple_commands_track(p, "mus")), "bed 5-25");
}

TEST(InsertTime, Refusals) {
  struct Case {
    InsertTimeArgs args;
    const char* error;
  };
  // A zero duration is an error for this command, whereas ripple_open accepts it and does nothing.
  const Case cases[] = {
      {InsertTimeArgs{sec(5), Time{0}}, "Invalid edit: duration must be positive"},
      {InsertTimeArgs{sec(5), sec(1), std::vector<std::string>{"nope"}}, "Not found: track nope"},
      {InsertTimeArgs{sec(5), sec(1), std::vector<std::string>{"zm"}},
       "Invalid edit: \"Zoom\" follows the take's ripple edits but doesn't make one: change a region with "
       "setLayoutRegion, or ripple the take's tracks"},
  };
  for (const Case& c : cases) {
    Project p = ripple_take();
    const Project before = p;
    EditContext context;
    EXPECT_EQ(run(p, c.args, context), c.error);
    EXPECT_EQ(p, before);
  }
}

}  // namespace
}  // namespace corvelin
