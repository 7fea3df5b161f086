/*
 * Checks what is left on the tracks after clips are removed, with and without closing the time.
 * The tests share one take whose picture and sound are cut at the same points, so that linked
 * clips, transitions, following tracks and the marker can all be seen to react to one removal.
 * Results are compared as text listing each clip's start and end in seconds. Refusals are also
 * checked for leaving the project unchanged.
 */
#include <gtest/gtest.h>

#include "core/dispatch/apply_on_copy.h"
#include "core/dispatch/testing/clip_edit_fixture.h"

namespace corvelin {
namespace {

using namespace clip_edit_fixture;

// A take on Camera and Mic (cut tracks, linked per clip), a music bed that follows, a layout region and
// a marker after the take.
Project removal_take() {
  // The numbers are chosen so that removing 10-14 s has an effect everywhere: v3 and m3 begin
  // right at its end, the bed runs across it, and the region at 16-18 s comes wholly after it.
  Project p = playable(timeline({
      video("cam", "Camera", RippleMode::cut,
            {linked(media_clip("v1", 0, 10), "g1"), linked(media_clip("v2", 10, 4), "g2"),
             linked(media_clip("v3", 14, 6), "g3")}),
      audio("mic", "Mic", RippleMode::cut,
            {linked(media_clip("m1", 0, 10), "g1"), linked(media_clip("m2", 10, 4), "g2"),
             linked(media_clip("m3", 14, 6), "g3")}),
      audio("mus", "Music", RippleMode::follow, {media_clip("bed", 0, 30)}),
      layout_track("lay", RippleMode::follow, {region_clip("r1", 16, 2)}),
  }));
  // Both transitions name v2, so removing that one clip must empty the list.
  p.videoTracks[0].transitions = {transition("t12", "v1", "v2"), transition("t23", "v2", "v3")};
  p.markers = {marker("mk", 17)};
  return p;
}

// Leaving include_linked out takes the linked clips along, as remove_clips reads a missing value
// as true.
RemoveClipsArgs removing(std::vector<std::string> ids, bool ripple, std::optional<bool> include_linked = {}) {
  return RemoveClipsArgs{.clipIDs = std::move(ids), .ripple = ripple, .includeLinked = include_linked};
}

TEST(RemoveClips, LiftLeavesTheTimeEmpty) {
  Project p = removal_take();
  EditContext context;
  // The ID is given twice on purpose: a repeat must neither fail nor change the result.
  ASSERT_EQ(run(p, removing({"v2", "v2"}, false), context), "ok");
  EXPECT_EQ(spans(p.videoTracks[0]), "v1 0-10, v3 14-20");
  EXPECT_EQ(spans(p.audioTracks[0]), "m1 0-10, m3 14-20") << "the linked sound goes too";
  EXPECT_TRUE(p.videoTracks[0].transitions.empty()) << "transitions into and out of it go";
  EXPECT_EQ(marker_spans(p), "mk 17+0");

  // With linked clips left out, m2 stays although it shares a group with v2.
  Project alone = removal_take();
  ASSERT_EQ(run(alone, removing({"v2"}, false, false), context), "ok");
  EXPECT_EQ(spans(alone.audioTracks[0]), "m1 0-10, m2 10-14, m3 14-20");
}

TEST(RemoveClips, RippleClosesTheTimeAcrossTheTake) {
  Project p = removal_take();
  EditContext context;
  // Closing 10-14 s takes 4 s out: v3 moves from 14 to 10, the bed shrinks from 30 to 26, and the
  // marker goes from 17 to 13.
  ASSERT_EQ(run(p, removing({"v2"}, true), context), "ok");
  EXPECT_EQ(spans(p.videoTracks[0]), "v1 0-10, v3 10-16");
  EXPECT_EQ(spans(p.audioTracks[0]), "m1 0-10, m3 10-16");
  EXPECT_EQ(spans(p.audioTracks[1]), "bed 0-26") << "the music follows";
  EXPECT_EQ(spans(p.lookTracks[0]), "r1 12-14");
  EXPECT_EQ(marker_spans(p), "mk 13+0");
}

TEST(RemoveClips, TouchingSelectionsCloseAsOneRange) {
  Project p = removal_take();
  EditContext context;
  // The later clip is named first, yet 10-14 and 14-20 still join into 10-20. The bed loses 10 s,
  // and the marker at 17, now inside the removed time, lands on its start at 10.
  ASSERT_EQ(run(p, removing({"v3", "v2"}, true), context), "ok");
  EXPECT_EQ(spans(p.videoTracks[0]), "v1 0-10");
  EXPECT_EQ(spans(p.audioTracks[1]), "bed 0-20");
  EXPECT_EQ(marker_spans(p), "mk 10+0");
}

TEST(RemoveClips, Refusals) {
  struct Case {
    const char* name;
    RemoveClipsArgs args;
    bool lock_mic;
    const char* error;
  };
  const Case cases[] = {
      {"unknown clip", removing({"v1", "nope"}, false), false, "Not found: clip nope"},
      {"layout region", removing({"r1"}, false), false,
       "Invalid edit: r1 is a layout region: change it with setLayoutRegion or removeLayoutRegion"},
      {"a partner on a locked track", removing({"v2"}, false), true, "Locked: track \"Mic\" is locked"},
      // The picture at 10-14 s and the sound at 0-10 s make one range, 0-14 s, which both tracks still
      // partly hold; the tracks are tested in the order of their IDs.
      {"not lined up", removing({"v2", "m1"}, true, false), false,
       "Invalid edit: ripple delete needs the selected clips to line up: \"Camera\" still has clips between "
       "00:00.000 and 00:14.000. Lift them instead, or delete a time range."},
  };
  for (const Case& c : cases) {
    Project p = removal_take();
    p.audioTracks[0].locked = c.lock_mic;
    EditContext context;
    // The line-up refusal comes after remove_clips has already erased the selected clips. The
    // project can only stay equal to this because the command is applied to a copy.
    const Project before = p;
    auto r = apply_on_copy(p, std::vector<EditCommand>{EditCommand{c.args}}, context);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().error.to_string(), c.error) << c.name;
    EXPECT_EQ(p, before) << c.name;
  }
}

TEST(RemoveClips, TheLineUpTestNamesTheFirstRangeStillCovered) {
  // v1 and v3 go with their sounds, but the sound of v2 was left on Mic when its picture was removed.
  Project p = removal_take();
  // Taking v2 out beforehand leaves Camera empty once v1 and v3 go, so only Mic can fail the test.
  p.videoTracks[0].clips.erase(p.videoTracks[0].clips.begin() + 1);
  for (Clip& c : p.audioTracks[0].clips) c.linkGroup.reset();
  // At 9-15 s the clip reaches into both removed ranges, 0-10 and 14-20. The message must name the
  // earlier one.
  p.audioTracks[0].clips[1] = media_clip("m2", 9, 6);
  EditContext context;
  EXPECT_EQ(
      run(p, removing({"v1", "v3", "m1", "m3"}, true), context),
      "Invalid edit: ripple delete needs the selected clips to line up: \"Mic\" still has clips between 00:00.000 "
      "and 00:10.000. Lift them instead, or delete a time range.");
}

// Ripple is on, but an empty selection returns before any track is touched.
TEST(RemoveClips, EmptySelectionChangesNothing) {
  Project p = removal_take();
  const Project before = p;
  EditContext context;
  ASSERT_EQ(run(p, removing({}, true), context), "ok");
  EXPECT_EQ(p, before);
}

}  // namespace
}  // namespace corvelin
