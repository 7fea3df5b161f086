/*
 * Checks that split clips are put back together, either one named pair or a whole timeline, using
 * small timelines built in code. Some tests call through_edits directly to see its result or
 * report, and others go through editing::apply, which also covers the routing of the command
 * arguments and the notes left in the EditContext. Outcomes are compared as span text such as "a
 * 0-4", as report values or as exact messages, so a change of wording fails here. Each loop builds
 * or copies a fresh project per case, because a join changes the project in place.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/dispatch/dispatch.h"
#include "core/joins/through_edits.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// Replaces the picture settings as a whole, so anything set on the piece earlier is lost and the
// rest goes back to defaults. With an opacity of 1 the result still matches a plain piece, which
// LinkedPairIsTriedOnce relies on for its joining case.
Clip with_opacity(Clip c, double opacity) {
  c.video = VideoProperties{};
  c.video->opacity = opacity;
  return c;
}

// Starts from default sound settings in the same way, so a piece made with it differs from a plain
// one in its gain alone.
Clip with_gain(Clip c, double gain) {
  c.audio = AudioProperties{};
  c.audio->gainDB = gain;
  return c;
}

TEST(JoinCommand, Refusals) {
  Clip other = straight_piece("c", 2, 2);
  other.content = ClipContent::media("med_b");
  // Camera holds two pieces that touch but play different files, Angle holds a pair that can be
  // joined, and the last track holds a layout region, so one base serves every case.
  const Project base =
      timeline({video("v1", "Camera", RippleMode::cut, {straight_piece("a", 0, 2), other}),
                video("v2", "Angle", RippleMode::cut, {straight_piece("d", 0, 2), straight_piece("e", 2, 2)}),
                layout_track("lay", RippleMode::cut, {region_clip("reg", 0, 4)})});
  struct Case {
    const char* clip;
    std::function<void(Project&)> change;
    std::string result;
  };
  // The closing case joins d with nothing changed. It shows that the earlier refusals for d come
  // from the lock or the frame rate and not from the clips themselves.
  const std::vector<Case> cases = {
      {"c", {}, "Invalid edit: c is the last clip on \"Camera\", so there's nothing after it to join it with"},
      {"nope", {}, "Not found: clip nope"},
      {"reg", {}, "Invalid edit: reg is a layout region: change it with setLayoutRegion or removeLayoutRegion"},
      {"a", {}, "Invalid edit: can't join a with c, the clip after it on \"Camera\": a and c play different files"},
      {"d", [](Project& p) { p.videoTracks[1].locked = true; },
       "Locked: can't join d with e, the clip after it on \"Angle\": track \"Angle\" is locked"},
      // Validation keeps the frame rate positive, but a replayed or previewed project may not be valid.
      {"d",
       [](Project& p) {
         p.settings.frameRate = FrameRate{0, 0};
       },
       "Invalid edit: frame rate must be positive"},
      {"d",
       [](Project& p) {
         p.settings.frameRate = FrameRate{30, 0};
       },
       "Invalid edit: frame rate must be positive"},
      {"d", {}, "ok"},
  };
  for (const Case& c : cases) {
    Project p = base;
    if (c.change) c.change(p);
    // Taken after the change, so that the comparison below sees what join did and not what the
    // case set up.
    const Project before = p;
    EditContext context = EditContext::seeded(1);
    EXPECT_EQ(outcome(through_edits::join(p, JoinArgs{c.clip}, context)), c.result) << c.clip;
    if (c.result != "ok") {
      EXPECT_EQ(p, before) << c.clip;
    }
    EXPECT_TRUE(context.notes.empty());
  }
}

TEST(JoinCommand, JoinsLinkedPartnersThroughTheDispatcher) {
  Project p = timeline(
      {video("v1", "Camera", RippleMode::cut, {straight_piece("a", 0, 2, "G1"), straight_piece("b", 2, 2, "G2")}),
       audio("a1", "Mic", RippleMode::cut, {straight_piece("sa", 0, 2, "G1"), straight_piece("sb", 2, 2, "G2")})});
  EditContext context = EditContext::seeded(1);
  // Names the sound clip, not the picture clip: the partners share G1 and G2, so the join has to
  // reach the Camera track as well.
  ASSERT_EQ(outcome(editing::apply(EditCommand{JoinArgs{"sa"}}, p, context)), "ok");
  EXPECT_EQ(spans(p.videoTracks[0]), "a 0-4");
  EXPECT_EQ(spans(p.audioTracks[0]), "sa 0-4");
  // The joined clip keeps the link group of its first piece; G2 goes with the piece that was
  // absorbed.
  EXPECT_EQ(p.videoTracks[0].clips[0].linkGroup, "G1");
  EXPECT_TRUE(context.notes.empty());
}

TEST(JoinAll, RunsOfPiecesBecomeOneClip) {
  Project p = timeline({video("v1", "Camera", RippleMode::cut,
                              {straight_piece("a", 0, 2), straight_piece("b", 2, 2), straight_piece("c", 4, 2)})});
  const ThroughEditsReport report = through_edits::join_all(p, std::nullopt);
  EXPECT_EQ(spans(p.videoTracks[0]), "a 0-6");
  // The second entry pairs a with c, not b with c, because by then b is already part of a. The
  // times are the two cuts, 2 s and 4 s.
  EXPECT_EQ(report.joined, (std::vector<ThroughEditsJoin>{{{{"v1", "a", "b"}}, sec(2)}, {{{"v1", "a", "c"}}, sec(4)}}));
  EXPECT_TRUE(report.skipped.empty());
  EXPECT_TRUE(through_edits::warnings(report, p).empty());
}

TEST(JoinAll, RangeIncludesBothEnds) {
  struct Case {
    double start, duration;
    const char* spans;
  };
  // The cuts lie at 2 s and 4 s. The range 3 to 4 s touches the second cut with its end and 1 to 2
  // s the first, so each joins one pair; 2.5 to 3.5 s holds no cut, and 0 to 10 s holds both.
  for (const Case& c : std::vector<Case>{
           {3, 1, "a 0-2, b 2-6"}, {1, 1, "a 0-4, c 4-6"}, {2.5, 1, "a 0-2, b 2-4, c 4-6"}, {0, 10, "a 0-6"}}) {
    Project p = timeline({video("v1", "Camera", RippleMode::cut,
                                {straight_piece("a", 0, 2), straight_piece("b", 2, 2), straight_piece("c", 4, 2)})});
    through_edits::join_all(p, TimeRange{sec(c.start), sec(c.duration)});
    EXPECT_EQ(spans(p.videoTracks[0]), c.spans) << c.start << "+" << c.duration;
  }
}

// Both tracks are cut at 2 s and linked, so the pair could be found once from each track. The
// report must hold a single entry whether the join is refused or made.
TEST(JoinAll, LinkedPairIsTriedOnce) {
  for (bool refused : {true, false}) {
    Project p = timeline(
        {video("v1", "Camera", RippleMode::cut,
               {straight_piece("a", 0, 2, "G1"), with_opacity(straight_piece("b", 2, 2, "G2"), refused ? 0.5 : 1)}),
         audio("a1", "Mic", RippleMode::cut, {straight_piece("sa", 0, 2, "G1"), straight_piece("sb", 2, 2, "G2")})});
    const ThroughEditsReport report = through_edits::join_all(p, std::nullopt);
    if (refused) {
      EXPECT_TRUE(report.joined.empty());
      // The skip is listed under the Camera pair alone, although the sound pieces sa and sb stay
      // apart too.
      EXPECT_EQ(report.skipped,
                (std::vector<ThroughEditsSkip>{{"v1", "a", "b", "a and b have different settings (opacity)", sec(2)}}));
    } else {
      // One join entry lists the pieces of both tracks under their shared cut time.
      EXPECT_EQ(report.joined, (std::vector<ThroughEditsJoin>{{{{"v1", "a", "b"}, {"a1", "sa", "sb"}}, sec(2)}}));
      EXPECT_TRUE(report.skipped.empty());
    }
  }
}

TEST(JoinAll, NotesOfTheReport) {
  // Refusals on two tracks: the notes come in time order across them, three at most and a count.
  Project p = timeline(
      {video("v1", "Camera", RippleMode::cut,
             {straight_piece("a", 0, 2), with_opacity(straight_piece("b", 2, 2), 0.5), straight_piece("c", 4, 2),
              with_opacity(straight_piece("d", 6, 2), 0.5)}),
       audio("a1", "Mic", RippleMode::cut,
             {straight_piece("sa", 0, 1), with_gain(straight_piece("sb", 1, 2), -3), straight_piece("sc", 3, 2)})});
  EditContext context = EditContext::seeded(1);
  ASSERT_EQ(outcome(editing::apply(EditCommand{JoinThroughEditsArgs{}}, p, context)), "ok");
  // There are five refusals: Mic at 1 s and 3 s, Camera at 2 s, 4 s and 6 s. The first three by
  // time are written out, which mixes the tracks, and the cuts at 4 s and 6 s become the count of
  // 2.
  EXPECT_EQ(context.notes,
            (std::vector<std::string>{
                "Didn't join the through-edit at 00:01.000 on \"Mic\" (sa and sb): sa and sb have different settings "
                "(gain).",
                "Didn't join the through-edit at 00:02.000 on \"Camera\" (a and b): a and b have different settings "
                "(opacity).",
                "Didn't join the through-edit at 00:03.000 on \"Mic\" (sb and sc): sb and sc have different settings "
                "(gain).",
                "Didn't join 2 more through-edits that would play differently joined; `nimbrello join` lists them all "
                "with the reasons.",
            }));

  // A skip on a track that has gone since is named by its id.
  ThroughEditsReport gone;
  // Built by hand, since no track of p has this id; the warning must fall back to the id where it
  // would otherwise show the track's name.
  gone.skipped.push_back({"trk_gone", "x", "y", "they overlap", sec(1)});
  EXPECT_EQ(
      through_edits::warnings(gone, p),
      (std::vector<std::string>{"Didn't join the through-edit at 00:01.000 on \"trk_gone\" (x and y): they overlap."}));
}

TEST(JoinAll, NothingToJoin) {
  Clip other = straight_piece("b", 2, 2);
  other.content = ClipContent::media("med_b");
  for (FrameRate rate : {FrameRate{30, 1}, FrameRate{0, 0}}) {
    // Neighbours from different files are no through-edit; a frame rate of 0/0 joins nothing at all.
    Project p =
        timeline({video("v1", "Camera", RippleMode::cut, {straight_piece("a", 0, 2), other}),
                  video("v2", "Angle", RippleMode::cut, {straight_piece("c", 0, 2), straight_piece("d", 2, 2)})});
    p.settings.frameRate = rate;
    // With a valid rate the Angle track is removed, because its pieces c and d would join. With
    // 0/0 it stays, so the unchanged project proves that the rate stopped a join that was
    // otherwise possible.
    if (rate.numerator == 30) p.videoTracks.pop_back();
    const Project before = p;
    EditContext context = EditContext::seeded(1);
    ASSERT_EQ(outcome(editing::apply(EditCommand{JoinThroughEditsArgs{}}, p, context)), "ok");
    EXPECT_EQ(p, before);
    EXPECT_EQ(context.notes, std::vector<std::string>{"No through-edits to join."});
  }
}

}  // namespace
}  // namespace corvelin
