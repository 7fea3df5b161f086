/*
 * Checks frame holds and speed changes by running each edit against a small timeline built in
 * memory and comparing the resulting clip spans, source times, link groups, markers and notes. Two
 * builder functions supply the timelines, so each case starts from a fresh project and can alter
 * it before the edit. The run helper gives back "ok" or the full error text, which lets the
 * refusal tables match messages exactly. Where an edit cuts a clip, the ids of the new pieces are
 * read from the edit context, because they are generated during the edit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/dispatch/testing/clip_edit_fixture.h"

namespace corvelin {
namespace {

using namespace clip_edit_fixture;

// The lookup result is dereferenced directly, so the id must name a track in the project, and the
// reference is tied to that project's lifetime.
const Track& track(const Project& p, std::string_view id) { return *p.track(id); }

// A camera clip v1 at 0-4 s showing its media from 10 s, linked to its sound; a title; a 60 s file at
// 30 frames a second.
Project take() {
  Project p = playable(timeline({
      video("cam", "Camera", RippleMode::cut, {linked(media_clip("v1", 0, 4), "g1"), text_clip("t1", 10, 2)}),
      audio("mic", "Mic", RippleMode::cut, {linked(media_clip("m1", 0, 4), "g1")}),
  }));
  p.media[0].duration = sec(60);
  p.videoTracks[0].clips[0].sourceStart = sec(10);
  p.audioTracks[0].clips[0].sourceStart = sec(10);
  MediaItem still = MediaItem::with_id("med_still", "/media/still.png", MediaKind::image, MediaRole::image);
  // With hasVideo set, the still can only be turned down for its media kind, so the "a still"
  // refusal exercises that half of has_frames.
  still.hasVideo = true;
  p.media.push_back(still);
  p.videoTracks[0].clips.push_back(media_clip("img", 20, 2, "med_still"));
  return p;
}

// One frame at 30 frames a second, counted in flicks: 705,600,000 per second / 30 = 23,520,000.
const Time kFrame{23'520'000};

TEST(HoldFrame, TheMiddlePieceHoldsTheFrameBeforeIt) {
  Project p = take();
  EditContext context = EditContext::seeded(9);
  ASSERT_EQ(run(p, HoldFrameArgs{"v1", {sec(1.5), sec(1)}}, context), "ok");
  ASSERT_EQ(context.created_ids.size(), 2u);
  // The cut at the hold's start is made before the cut at its end, so the first created id is the
  // held piece and the second is what follows it.
  const std::string& hold = context.created_ids[0];
  const std::string& rest = context.created_ids[1];
  const Track& cam = track(p, "cam");
  EXPECT_EQ(spans(cam), "v1 0-1.5, " + hold + " 1.5-2.5, " + rest + " 2.5-4, t1 10-12, img 20-22");
  const Clip& h = *p.clip(hold);
  EXPECT_TRUE(h.freezeFrame);
  EXPECT_EQ(h.speed, 1.0);
  // The held frame is one frame before the cut: 10 s + (1.5 s - 1/30 s) at speed 1, about 11.467 s
  // into the media.
  EXPECT_EQ(h.sourceStart, sec(10) + Time::from_seconds((sec(1.5) - kFrame).seconds()));
  EXPECT_FALSE(p.clip(rest)->freezeFrame);
  // The hold covers media instead of pushing it later: the last piece resumes at 10 + 2.5 = 12.5
  // s, as if the clip had played through.
  EXPECT_EQ(p.clip(rest)->sourceStart, sec(12.5));
  for (const Clip* c : {p.clip("v1"), &h, p.clip(rest), p.clip("m1")}) EXPECT_EQ(c->linkGroup, "g1") << c->id;
  // Only the picture is cut; the linked sound keeps its single clip.
  EXPECT_EQ(spans(track(p, "mic")), "m1 0-4");
}

TEST(HoldFrame, AHoldAtTheStartShowsTheFrameBeforeTheClipOrItsFirst) {
  // At the clip's own start the offset is minus one frame, so a source of 10 s holds about 9.967
  // s, while a source of 0 would go negative and is clamped to 0.
  for (double source : {10.0, 0.0}) {
    Project p = take();
    p.videoTracks[0].clips[0].sourceStart = sec(source);
    EditContext context;
    ASSERT_EQ(run(p, HoldFrameArgs{"v1", {sec(0), sec(1)}}, context), "ok");
    ASSERT_EQ(context.created_ids.size(), 1u) << "only the piece after the hold is cut";
    const Clip& hold = *p.clip("v1");
    // Only the first seven characters are compared, since the next span begins with a generated
    // id.
    EXPECT_EQ(spans(track(p, "cam")).substr(0, 7), "v1 0-1,");
    EXPECT_TRUE(hold.freezeFrame);
    EXPECT_EQ(hold.sourceStart, source > 0 ? sec(source) - Time::from_seconds(kFrame.seconds()) : Time{0});
  }
}

TEST(HoldFrame, TheHeldFrameStaysInsideTheMedia) {
  Project p = take();
  p.videoTracks[0].clips[0].sourceStart = sec(59);
  EditContext context;
  ASSERT_EQ(run(p, HoldFrameArgs{"v1", {sec(3), sec(1)}}, context), "ok");
  // Unclamped, the frame would be at 59 + 3 - 1/30, about 61.967 s, past the end of the 60 s file,
  // so the limit is held instead.
  EXPECT_EQ(p.clip(context.created_ids.at(0))->sourceStart, sec(60));
}

TEST(HoldFrame, Refusals) {
  struct Case {
    const char* name;
    HoldFrameArgs args;
    bool lock;
    const char* error;
  };
  // Order of checks matters here: the title on a locked track reports the lock, although it would
  // also fail for having no frames.
  const Case cases[] = {
      {"unknown clip", {"nope", {sec(1), sec(1)}}, false, "Not found: clip nope"},
      {"locked before anything else", {"t1", {sec(10), sec(1)}}, true, "Locked: track \"Camera\" is locked"},
      {"a title",
       {"t1", {sec(10), sec(1)}},
       false,
       "Invalid edit: clip t1 isn't part of a video on a video track, so it has no frame to hold"},
      {"a still",
       {"img", {sec(20), sec(1)}},
       false,
       "Invalid edit: clip img isn't part of a video on a video track, so it has no frame to hold"},
      {"video on a sound track",
       {"m1", {sec(1), sec(1)}},
       false,
       "Invalid edit: clip m1 isn't part of a video on a video track, so it has no frame to hold"},
      {"half a frame",
       {"v1", {sec(1), Time{kFrame.flicks / 2}}},
       false,
       "Invalid edit: hold a range at least a frame long"},
      {"no length", {"v1", {sec(1), Time{0}}}, false, "Invalid edit: hold a range at least a frame long"},
      {"outside the clip",
       {"v1", {sec(3), sec(2)}},
       false,
       "Invalid edit: 00:03.000-00:05.000 isn't inside clip v1 (00:00.000-00:04.000)"},
  };
  for (const Case& c : cases) {
    Project p = take();
    p.videoTracks[0].locked = c.lock;
    const Project before = p;
    EditContext context;
    EXPECT_EQ(run(p, c.args, context), c.error) << c.name;
    // hold_frame works on a copy of the track and stores it only after the last check, so a
    // refusal leaves the whole project equal to its earlier state.
    EXPECT_EQ(p, before) << c.name;
  }
  // The length check is strictly less than a frame, so a hold of exactly one frame passes.
  Project p = take();
  EditContext context;
  EXPECT_EQ(run(p, HoldFrameArgs{"v1", {sec(1), kFrame}}, context), "ok") << "exactly one frame";
}

// A 10 s camera take at 10-20 s (linked to its sound) with clips right after it, B-roll that follows,
// a zoom over the take and one after it, and a marker at 22 s.
Project speed_project() {
  Project p = playable(timeline({
      video("cam", "Camera", RippleMode::cut, {linked(media_clip("v1", 10, 10), "g1"), media_clip("v2", 20, 4)}),
      video("brl", "B-roll", RippleMode::follow, {media_clip("b1", 25, 2, "med_b")}),
      audio("mic", "Mic", RippleMode::cut, {linked(media_clip("m1", 10, 10), "g1"), media_clip("m2", 20, 4)}),
      zoom_track("zm", RippleMode::cut, {zoom_clip("z1", 12, 1), zoom_clip("z2", 22, 1)}),
  }));
  p.media[0].duration = sec(60);
  p.markers = {marker("mk", 22)};
  return p;
}

// includeLinked stays unset, which set_speed treats as true, so the linked sound is re-timed along
// with the picture unless a test overrides it.
SetSpeedArgs speed(std::string id, double value, bool ripple = false) {
  return SetSpeedArgs{.clipID = std::move(id), .speed = value, .ripple = ripple};
}

TEST(SetSpeed, DoubleSpeedHalvesTheTakeAndRipplesOnlyWhenAsked) {
  {
    Project p = speed_project();
    EditContext context;
    ASSERT_EQ(run(p, speed("v1", 2, true), context), "ok");
    EXPECT_EQ(spans(track(p, "cam")), "v1 10-15, v2 15-19");
    EXPECT_EQ(spans(track(p, "mic")), "m1 10-15, m2 15-19");
    // The take shrinks from 10 s to 5 s, so 15-20 s is removed and b1 moves from 25 to 20 s.
    EXPECT_EQ(spans(track(p, "brl")), "b1 20-22");
    // Carried once: the zoom after the take moves by the change, not again by the ripple.
    EXPECT_EQ(spans(track(p, "zm")), "z1 11-11.5, z2 17-18");
    EXPECT_EQ(marker_spans(p), "mk 17+0");
    EXPECT_EQ(p.clip("v1")->speed, 2.0);
    EXPECT_EQ(p.clip("v1")->sourceStart, Time{0});
  }
  {
    Project p = speed_project();
    EditContext context;
    ASSERT_EQ(run(p, speed("v1", 2), context), "ok");
    EXPECT_EQ(spans(track(p, "cam")), "v1 10-15, v2 20-24");
    EXPECT_EQ(spans(track(p, "brl")), "b1 25-27");
    // The zoom over the take is carried even without ripple; the one after it stays put.
    EXPECT_EQ(spans(track(p, "zm")), "z1 11-11.5, z2 22-23");
    EXPECT_EQ(marker_spans(p), "mk 22+0");
  }
}

TEST(SetSpeed, SlowingIntoTheNextClipNeedsRipple) {
  Project p = speed_project();
  EditContext context;
  // At half speed the take needs 20 s and would cover 10-30 s, running over v2 at 20 s.
  EXPECT_EQ(run(p, speed("v1", 0.5), context),
            "Overlap: at 0.5x clip v1 would run into the next clip on \"Camera\"; use ripple");
  p = speed_project();
  ASSERT_EQ(run(p, speed("v1", 0.5, true), context), "ok");
  EXPECT_EQ(spans(track(p, "cam")), "v1 10-30, v2 30-34");
  EXPECT_EQ(spans(track(p, "zm")), "z1 14-16, z2 32-33");
  EXPECT_EQ(marker_spans(p), "mk 32+0");
}

TEST(SetSpeed, Refusals) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    SetSpeedArgs args;
    const char* error;
  };
  const Case cases[] = {
      {"zero", speed("v1", 0), "Invalid edit: speed must be between 0 and 100"},
      {"not a number", speed("v1", nan), "Invalid edit: speed must be between 0 and 100"},
      {"too fast", speed("v1", 100.5), "Invalid edit: speed must be between 0 and 100"},
      {"unknown clip", speed("nope", 2), "Not found: clip nope"},
      {"a freeze frame", speed("v2", 2), "Invalid edit: clip v2 is a freeze frame, so speed doesn't apply"},
      {"a zoom region", speed("z1", 2), "Not found: clip z1"},
  };
  for (const Case& c : cases) {
    Project p = speed_project();
    // Freezing v2 serves the freeze frame case alone; the other cases name different clips.
    p.videoTracks[0].clips[1].freezeFrame = true;
    const Project before = p;
    EditContext context;
    EXPECT_EQ(run(p, c.args, context), c.error) << c.name;
    // Each refusal in this table is returned before set_speed writes to any track.
    EXPECT_EQ(p, before) << c.name;
  }
  Project p = speed_project();
  p.audioTracks[0].locked = true;
  EditContext context;
  // The lock is checked on the track of each clip being re-timed, so a locked partner track
  // refuses the edit even though the named clip's track is open.
  EXPECT_EQ(run(p, speed("v1", 2), context), "Locked: track \"Mic\" is locked");
  p = speed_project();
  // 100 is the inclusive upper bound: 10 s of media then plays in 0.1 s.
  EXPECT_EQ(run(p, speed("v1", 100), context), "ok");
  EXPECT_EQ(p.clip("v1")->duration, sec(0.1));
}

TEST(SetSpeed, KeyframesStayOnTheirFramesWithANote) {
  auto keyed = [](std::vector<std::string> paths, double second_time) {
    Project p = speed_project();
    Clip& v1 = p.videoTracks[0].clips[0];
    // At speed 2 a 5 s clip still plays 10 s of media, and the linked sound below gets the same
    // timing so the pair stays matched.
    v1.speed = 2;
    v1.duration = sec(5);
    p.audioTracks[0].clips[0].speed = 2;
    p.audioTracks[0].clips[0].duration = sec(5);
    for (const std::string& path : paths) {
      v1.keyframes[path] = {Keyframe{sec(0), ParamValue::number(1), Interpolation::linear},
                            Keyframe{sec(second_time), ParamValue::number(2), Interpolation::linear}};
    }
    return p;
  };
  struct Case {
    std::vector<std::string> paths;
    double second_time;
    double to_speed;
    std::vector<std::string> notes;
  };
  const std::string tail =
      " to stay on the same frames of its media. Set them again with setKeyframes if they should "
      "keep their timeline times.";
  // The factor is old speed over new: 2/1 stretches 2x and 2/8 squeezes to 0.25x. No note is
  // expected when the speed is unchanged or when all keyframes sit at time 0, where scaling moves
  // nothing.
  const Case cases[] = {
      {{"video.transform.scale"}, 2, 1, {"Clip v1's keyframes (video.transform.scale) stretched 2x" + tail}},
      {{"video.transform.scale"}, 0, 1, {}},
      {{"a", "b", "c", "d", "e"}, 2, 8, {"Clip v1's keyframes (a, b, c and 2 more) squeezed to 0.25x" + tail}},
      {{"video.opacity"}, 2, 2, {}},
  };
  for (const Case& c : cases) {
    Project p = keyed(c.paths, c.second_time);
    EditContext context;
    ASSERT_EQ(run(p, speed("v1", c.to_speed, true), context), "ok") << c.to_speed;
    EXPECT_EQ(context.notes, c.notes) << c.to_speed;
    const Keyframe& last = p.clip("v1")->keyframes.at(c.paths[0]).back();
    // Keyframe times scale by the same factor, so one at 2 s lands at 4 s for speed 1 and at 0.5 s
    // for speed 8.
    EXPECT_EQ(last.time, sec(c.second_time * 2 / c.to_speed)) << c.to_speed;
  }
}

TEST(SetSpeed, LinkedFreezeFramesStayAndPartnersFollow) {
  Project p = speed_project();
  p.audioTracks[0].clips[0].freezeFrame = true;
  EditContext context;
  ASSERT_EQ(run(p, speed("v1", 2, true), context), "ok");
  EXPECT_EQ(spans(track(p, "cam")), "v1 10-15, v2 15-19");
  // The frozen partner is skipped by the re-timing loop, so its track still takes part in the
  // ripple: removing 15-20 s trims m1 to 5 s and pulls m2 back to 15 s.
  EXPECT_EQ(spans(track(p, "mic")), "m1 10-15, m2 15-19") << "cut like any track of the take, not re-timed";
  EXPECT_EQ(p.clip("m1")->speed, 1.0);

  Project alone = speed_project();
  SetSpeedArgs args = speed("v1", 2);
  // With linking off only v1 is re-timed, and without ripple nothing on the sound track moves.
  args.includeLinked = false;
  ASSERT_EQ(run(alone, args, context), "ok");
  EXPECT_EQ(spans(track(alone, "mic")), "m1 10-20, m2 20-24");
}

}  // namespace
}  // namespace corvelin
