/*
 * Tests for the edit dispatcher, from turning track names into identifiers, through the steps that
 * follow a successful edit, to running a batch on a copy of a project. Most tests start from one
 * small timeline of seven tracks whose names clash on purpose, then compare whole projects,
 * contexts or error texts. The after-steps are seen by sending a failing command first, which must
 * leave the project as it was, and then one that succeeds without changing anything itself. The
 * batch tests check that the given project stays untouched, that equal seeds give equal results,
 * and that unchanged tracks are shared with the copy.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/dispatch/apply_on_copy.h"
#include "core/dispatch/dispatch.h"
#include "core/dispatch/testing/clip_edit_fixture.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// For text known to be valid JSON, since neither the parse nor the conversion is checked before
// its value is taken.
JSONValue patch(std::string_view json) { return JSONValue::from_json(parse(json).value()).value(); }

// The type of the argument struct picks the alternative of the command variant, so a test names
// the struct and nothing else.
template <class Args>
EditCommand command(Args&& args) {
  return EditCommand{std::forward<Args>(args)};
}

// A command that changes nothing and succeeds, so only the after-steps act.
EditCommand harmless() { return command(UpdateTrackArgs{"v1", patch("{}")}); }

// The clashes matter to the tests: "camera" and "Camera" differ only in case, so that name is
// shared by v2 and a1, while trk_x is named "v1", which is also the identifier of the first track.
// Only v1 holds a clip, s1. Changing a name, an identifier or the order here changes expected
// error texts and positions further down.
Project named_tracks() {
  return timeline({
      video("v1", "Screen", RippleMode::cut, {media_clip("s1", 0, 2)}),
      video("v2", "camera", RippleMode::cut),
      audio("a1", "Camera", RippleMode::cut),
      audio("a2", "Mic", RippleMode::cut),
      audio("trk_x", "v1", RippleMode::follow),
      zoom_track("zm", RippleMode::cut),
      layout_track("lay", RippleMode::cut),
  });
}

// An empty or unknown reference comes back unchanged and is no error at this stage; it is left to
// whatever uses the reference next. Only a name shared by several tracks fails.
TEST(TrackNames, ResolveByIdThenUniqueNameIgnoringCase) {
  const Project p = named_tracks();
  struct Case {
    const char* reference;
    const char* result;
  };
  const Case cases[] = {
      {"v1", "v1"},    // an identifier wins over a track named like it
      {"MIC", "a2"},   // one track of that name, in any case
      {"zoom", "zm"},  // look tracks are searched too
      {"Nobody", "Nobody"},
      {"", ""},
      {"CAMERA", "Invalid edit: 2 tracks are named \"CAMERA\" (v2, a1); use one of their IDs"},
  };
  // A successful result and an error text share one expected column, so a case that should fail
  // but resolves shows up as a plain text mismatch.
  for (const Case& c : cases) {
    auto r = editing::resolve_track(p, c.reference);
    EXPECT_EQ(r ? *r : r.error().to_string(), c.result) << c.reference;
  }
}

TEST(TrackNames, CommandsAreRewrittenFieldByField) {
  const Project p = named_tracks();
  // The list keeps its length, order and repeats: "mic" is given twice and comes out as a2 twice,
  // "v1" is already an identifier, and "Gone" matches nothing and stays.
  auto resolved = editing::resolving_track_names(
      command(InsertTimeArgs{
          .at = sec(1), .duration = sec(1), .trackIDs = std::vector<std::string>{"mic", "v1", "Gone", "mic"}}),
      p);
  ASSERT_TRUE(resolved);
  EXPECT_EQ(std::get<InsertTimeArgs>(resolved->value).trackIDs, (std::vector<std::string>{"a2", "v1", "Gone", "a2"}));

  // A single optional reference is rewritten when present; the audio track that was not given must
  // stay unset.
  auto placed =
      editing::resolving_track_names(command(PlaceMediaArgs{.mediaIDs = {"med_a"}, .videoTrackID = "screen"}), p);
  ASSERT_TRUE(placed);
  EXPECT_EQ(std::get<PlaceMediaArgs>(placed->value).videoTrackID, "v1");
  EXPECT_EQ(std::get<PlaceMediaArgs>(placed->value).audioTrackID, std::nullopt);

  // An empty list must stay an empty list and not turn into an unset one, since the field can hold
  // either.
  auto empty = editing::resolving_track_names(command(BladeArgs{.trackIDs = std::vector<std::string>{}}), p);
  ASSERT_TRUE(empty);
  EXPECT_EQ(std::get<BladeArgs>(empty->value).trackIDs, std::vector<std::string>{});

  // One ambiguous entry fails the whole command, even though "mic" before it resolves. The error
  // quotes the name as the command spelled it.
  auto ambiguous = editing::resolving_track_names(
      command(CutRangesArgs{.ranges = {}, .trackIDs = std::vector<std::string>{"mic", "camera"}}), p);
  ASSERT_FALSE(ambiguous);
  EXPECT_EQ(ambiguous.error().to_string(),
            "Invalid edit: 2 tracks are named \"camera\" (v2, a1); use one of their IDs");

  // Fields that are not track references are left as they are, even when they match a track's name.
  const EditCommand untouched = command(AddTrackArgs{.kind = TrackKind::video, .name = "mic", .id = "camera"});
  EXPECT_EQ(editing::resolving_track_names(untouched, p).value(), untouched);
}

// Looks up identifiers only, so the name "Mic" is not found here although name resolution would
// accept it. The last argument decides whether a layout track is allowed. Zoom and layout tracks
// are counted in one list, which is why the layout track has position 1.
TEST(TrackNames, RequireTrack) {
  const Project p = named_tracks();
  EXPECT_EQ(editing::require_track(p, "zm", false).value(), (TrackLocation{TrackKind::zoom, 0}));
  EXPECT_EQ(editing::require_track(p, "lay", true).value(), (TrackLocation{TrackKind::layout, 1}));
  EXPECT_EQ(editing::require_track(p, "lay", false).error().to_string(),
            "Invalid edit: \"Layout\" holds layout regions, which follow the take's ripple edits; change them with "
            "addLayoutRegion, setLayoutRegion, removeLayoutRegion or applyLayoutPreset");
  EXPECT_EQ(editing::require_track(p, "Mic", false).error().to_string(), "Not found: track Mic");
}

TEST(Dispatch, AnAmbiguousNameChangesNothing) {
  Project p = named_tracks();
  const Project before = p;
  // The context starts with a warning and a created identifier, so the comparison after the
  // failure would also notice a context that was cleared, not just one that was added to.
  EditContext context = EditContext::seeded(1);
  context.warn("Earlier note.");
  context.created_ids = {"clip_earlier"};
  const EditContext context_before = context;
  auto r = editing::apply(command(UpdateTrackArgs{"CAMERA", patch(R"({"muted": true})")}), p, context);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "Invalid edit: 2 tracks are named \"CAMERA\" (v2, a1); use one of their IDs");
  EXPECT_EQ(p, before);
  EXPECT_EQ(context, context_before);

  ASSERT_TRUE(editing::apply(command(UpdateTrackArgs{"mic", patch(R"({"muted": true})")}), p, context));
  EXPECT_TRUE(p.audioTracks[1].muted) << "a unique name reaches the operation as the track's identifier";
}

// An overlap is closed by moving the later clip's head forward to the latest end seen so far on
// the track. Here a ends at 4 s and "half" starts at 3.9995 s, so its start becomes 4 s and it
// loses 0.5 ms at the head.
TEST(Dispatch, SubMillisecondOverlapsCloseAfterSuccessOnly) {
  const Time half_ms{Time::per_millisecond / 2};
  const Time ms{Time::per_millisecond};
  auto at = [](Clip c, Time start, Time duration) {
    c.start = start;
    c.duration = duration;
    return c;
  };
  // "half" starts 0.5 ms before a's end; "inside" lies wholly inside "half"; "c" starts 0.3 ms before
  // the end of "half", the latest end seen, though the clip just before it ("inside") ended long
  // before; "b" starts exactly 1 ms before c's end.
  Clip half = at(media_clip("half", 0, 1), sec(4) - half_ms, sec(1));
  // With its media starting at 10 s, trimming 0.5 ms off the head must give 10.0005 s; a start
  // left at 10 s would shift the picture against the timeline.
  half.sourceStart = sec(10);
  const Time half_end = sec(5) - half_ms;
  const Clip c = at(media_clip("c", 0, 1), half_end - Time{211'680}, sec(1));
  const Time c_end = end_of(c);
  Track v = video("v1", "Screen", RippleMode::cut,
                  {media_clip("a", 0, 4), half, at(media_clip("inside", 0, 1), sec(4.2), sec(0.2)), c,
                   at(media_clip("b", 0, 1), c_end - ms, sec(1))});
  // The second zoom clip starts a single flick, the smallest step of time, before the first one
  // ends.
  Track zoom = zoom_track("zm", RippleMode::cut, {zoom_clip("z1", 0, 2), zoom_clip("z2", 2, 1)});
  zoom.clips[1].start = sec(2) - Time{1};
  Project p = timeline({v, zoom});
  const Project before = p;

  // A patch that is an array makes the command fail, so the overlaps prepared above must still be
  // there afterwards.
  EditContext context;
  ASSERT_FALSE(editing::apply(command(UpdateTrackArgs{"v1", patch("[]")}), p, context));
  EXPECT_EQ(p, before) << "nothing after a failure";

  ASSERT_TRUE(editing::apply(harmless(), p, context));
  const Track& t = p.videoTracks[0];
  EXPECT_EQ(t.clips[1].start, sec(4));
  EXPECT_EQ(end_of(t.clips[1]), half_end) << "the end stays";
  EXPECT_EQ(t.clips[1].sourceStart, sec(10) + half_ms) << "the media follows the head";
  // "inside" overlaps by far more than a millisecond, so it is left alone.
  EXPECT_EQ(t.clips[2], before.videoTracks[0].clips[2]);
  EXPECT_EQ(t.clips[3].start, half_end);
  EXPECT_EQ(end_of(t.clips[3]), c_end);
  // An overlap of exactly one millisecond stays too: the limit itself is not closed.
  EXPECT_EQ(t.clips[4], before.videoTracks[0].clips[4]);
  EXPECT_EQ(p.lookTracks[0].clips[1].start, sec(2)) << "look tracks too";
}

// A link group with a single clip links nothing, so a success clears it from the clip, whichever
// command ran; a failed command leaves it.
TEST(Dispatch, LinkGroupsAreNormalisedAfterSuccessOnly) {
  Project p = named_tracks();
  p.videoTracks[0].clips[0].linkGroup = "lnk_alone";
  EditContext context;
  ASSERT_FALSE(editing::apply(command(RemoveTrackArgs{"nope"}), p, context));
  EXPECT_EQ(p.videoTracks[0].clips[0].linkGroup, "lnk_alone");
  ASSERT_TRUE(editing::apply(harmless(), p, context));
  EXPECT_EQ(p.videoTracks[0].clips[0].linkGroup, std::nullopt);
}

TEST(Dispatch, EveryCommandReachesAnOperation) {
  // Default arguments of each command, on a small project: built operations refuse or succeed, the
  // ones not built yet say so with the command's name; none may crash.
  for (std::size_t i = 0; i < kEditCommandCount; ++i) {
    EditCommand c;
    // A variant's alternative can only be chosen by a compile-time index, so the fold walks over
    // every index and emplaces the one equal to i. The comma with 0 gives both branches of the
    // conditional the same type.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((i == I ? (c.value.emplace<I>(), 0) : 0), ...);
    }(std::make_index_sequence<kEditCommandCount>{});
    ASSERT_EQ(c.index(), i);
    Project p = named_tracks();
    EditContext context = EditContext::seeded(i);
    auto r = editing::apply(c, p, context);
    if (!r) {
      if (auto* missing = std::get_if<EditError::NotImplemented>(&r.error().value)) {
        EXPECT_EQ(missing->message, c.name());
      }
    }
  }
}

// The first command succeeds and the second fails, so the added track must be lost with the copy.
// The failure carries the zero-based position in the batch, here 1.
TEST(ApplyOnCopy, AFailingCommandLeavesTheGivenProjectUntouched) {
  const Project p = named_tracks();
  const std::vector<EditCommand> batch = {
      command(AddTrackArgs{.kind = TrackKind::audio, .name = "Voice"}),
      command(RemoveTrackArgs{"nope"}),
  };
  auto failed = apply_on_copy(p, batch, EditContext::seeded(5));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), (EditFailure{1, EditError::not_found("track nope")}));
  EXPECT_EQ(p, named_tracks());

  auto done = apply_on_copy(p, std::span(batch).first(1), EditContext::seeded(5));
  ASSERT_TRUE(done);
  EXPECT_EQ(done->project.audioTracks.back().name, "Voice");
  EXPECT_EQ(done->context.seed, 5u);
  ASSERT_EQ(done->context.created_ids.size(), 1u);
  // New identifiers come from the seed, so running the same batch again on the same project must
  // give an equal project, identifiers included.
  auto again = apply_on_copy(p, std::span(batch).first(1), EditContext::seeded(5));
  EXPECT_EQ(again->context.created_ids, done->context.created_ids) << "the same seed, the same identifiers";
  EXPECT_EQ(again->project, done->project);
}

// The first call renames the copy, the second fails, and the third must not run: two calls are
// counted and the given project is still called "Test".
TEST(ApplyOnCopy, TakesAStandInForTheDispatcher) {
  const Project p = named_tracks();
  const std::vector<EditCommand> batch = {harmless(), harmless(), harmless()};
  std::size_t calls = 0;
  auto r = apply_on_copy(p, batch, EditContext::seeded(1),
                         [&](const EditCommand&, Project& project, EditContext& context) -> EditResult {
                           if (++calls == 2) return unexpected(EditError::invalid("second"));
                           project.name = "changed";
                           context.warn("Ran.");
                           return {};
                         });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().index, 1u);
  EXPECT_EQ(calls, 2u);
  EXPECT_EQ(p.name, "Test");
}

TEST(ApplyOnCopy, AnEditCopiesOnlyTheTracksItChanges) {
  struct Case {
    const char* name;
    EditCommand command;
    int shared;         // of the seven tracks, still the very tracks of the given project, wherever they are
    const char* audio;  // the audio tracks' ids after the edit
  };
  // A real change to a track or its clips costs one copy, leaving 6 of 7 shared. A patch that
  // changes nothing, a reordering or a marker costs none. The position in a move is the one the
  // track ends up at: a1 moved to 2 gives a2, trk_x, a1.
  const Case cases[] = {
      {"track muted", command(UpdateTrackArgs{"v2", patch(R"({"muted":true})")}), 6, "a1 a2 trk_x"},
      {"track patched with nothing", command(UpdateTrackArgs{"v2", patch("{}")}), 7, "a1 a2 trk_x"},
      {"track patched to what it is", command(UpdateTrackArgs{"a1", patch(R"({"name":"Camera","rippleMode":null})")}),
       7, "a1 a2 trk_x"},
      {"track moved down", command(MoveTrackArgs{"a1", 2}), 7, "a2 trk_x a1"},
      {"track moved up", command(MoveTrackArgs{"trk_x", 0}), 7, "trk_x a1 a2"},
      {"track moved onto its place", command(MoveTrackArgs{"a2", 1}), 7, "a1 a2 trk_x"},
      {"marker added", command(AddMarkerArgs{marker("mk", 1)}), 7, "a1 a2 trk_x"},
      {"clip renamed", command(UpdateClipArgs{"s1", patch(R"({"name":"Intro"})")}), 6, "a1 a2 trk_x"},
      {"clip moved", command(MoveClipsArgs{.clipIDs = {"s1"}, .delta = sec(3)}), 6, "a1 a2 trk_x"},
      {"clip split", command(BladeArgs{.at = sec(1), .trackIDs = std::vector<std::string>{"v1"}}), 6, "a1 a2 trk_x"},
  };
  for (const Case& c : cases) {
    const Project given = clip_edit_fixture::playable(named_tracks());
    const std::string before = to_compact(to_json(given));
    auto applied = apply_on_copy(given, std::span(&c.command, 1), EditContext::defaults());
    ASSERT_TRUE(applied) << c.name << ": " << applied.error().error.to_string();
    int shared = 0;
    // Asking for the layout kind yields the zoom track as well, so three kinds cover all seven
    // tracks.
    for (TrackKind kind : {TrackKind::video, TrackKind::audio, TrackKind::layout}) {
      const TrackList& now = applied->project.tracks_of_kind(kind);
      const TrackList& was = given.tracks_of_kind(kind);
      for (std::size_t i = 0; i < now.size(); ++i) {
        // Every pair of positions is compared, so a track that moved still counts as shared.
        for (std::size_t j = 0; j < was.size(); ++j) shared += now.shares(i, was, j) ? 1 : 0;
      }
    }
    EXPECT_EQ(shared, c.shared) << c.name;
    std::string audio;
    for (const Track& track : applied->project.audioTracks) audio += (audio.empty() ? "" : " ") + track.id;
    EXPECT_EQ(audio, c.audio) << c.name;
    // Shared tracks would let a careless write reach the given project, so its JSON text is
    // compared with the one taken before the edit.
    EXPECT_EQ(to_compact(to_json(given)), before) << c.name;
  }
}

}  // namespace
}  // namespace corvelin
