/*
 * Tests gaps, slivers and hold_fixes on small timelines built in memory. The gap and sliver tests
 * run tables of tracks and check ranges, and compare the problems as text lines, so times, clip
 * ids, messages and order are checked together. The hold tests place a made-up flicker at frame
 * 150 over a screen recording and a camera picture, then ask held which clip the fix names.
 * Boundary cases are built from whole frames plus or minus one flick, since the checks compare
 * exact integer times.
 */
#include "core/checks/timeline_checks.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/checks/testing/test_checks.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::quality_check {
namespace {

using namespace test_timeline;
using Lines = std::vector<std::string>;

// A second is 705,600,000 flicks, and a thirtieth of that is 23,520,000, a whole number, so frame
// times carry no rounding.
constexpr std::int64_t kFrame = 23'520'000;  // 1/30 s, the project's default rate

// Keeps the boundary cases exact: frames(149) + Time{1} is one flick later than frame 149.
Time frames(std::int64_t n) { return Time{n * kFrame}; }

// This helper and the two after it take their argument by value and return the changed copy, so
// they can wrap a track or clip right inside a table row.
Track hidden(Track t) {
  t.hidden = true;
  return t;
}
Track locked(Track t) {
  t.locked = true;
  return t;
}
Clip disabled(Clip c) {
  c.enabled = false;
  return c;
}
// Start and length are set as Time after the clip is built, because clip_of takes seconds and
// these cases need lengths such as one frame or 176,400 flicks. The default solid content makes
// the clip count as picture.
Clip lasting(std::string id, Time start, Time duration, ClipContent content = ClipContent::solid(RGBA{})) {
  Clip c = clip_of(std::move(id), 0, 0, std::move(content));
  c.start = start;
  c.duration = duration;
  return c;
}

TEST(TimelineChecks, GapsAreStretchesWithNoPicture) {
  // Runs from -5 to 95 s, so the part before zero has to be cut off for the first gap to start at
  // 0.
  const std::vector<TimeRange> all = {span(-5, 100)};
  struct Case {
    const char* name;
    std::vector<Track> tracks;
    std::vector<TimeRange> ranges;
    Lines expected;
  };
  // In the second case the title lies at 2-4.5 and the adjustment at 2-3, yet the gap spans all of
  // 2-4.5; the voice clip stretches the timeline to 30, which makes 16.5-30 a gap. In the last
  // case the bare stretch 2-4 is reported only from 3, where its range starts, and the range's end
  // at 53 is cut to 5.
  const Case cases[] = {
      {"a hole of exactly one frame",
       {video("v", "Video", RippleMode::cut, {clip_of("a", 0, 1), lasting("b", sec(1) + frames(1), sec(1))})},
       all,
       {"1-1.033333 []: Black: nothing on any video track for 0.03 s."}},
      {"titles, adjustments and audio cover nothing; media and solids cover",
       {video("v", "Video", RippleMode::cut, {clip_of("a", 0, 2), text_clip("t", 2, 2.5), media_clip("m", 4.5, 12)}),
        video("fx", "Effects", RippleMode::cut, {clip_of("adj", 2, 1, ClipContent::adjustment())}),
        audio("a", "Voice", RippleMode::cut, {media_clip("voice", 0, 30)})},
       all,
       {"2-4.5 []: Black: nothing on any video track for 2.50 s.",
        "16.5-30 []: Black: nothing on any video track for 13.5 s."}},
      {"a hidden track covers nothing, a locked one does, a disabled clip does not",
       {hidden(video("h", "Hidden", RippleMode::cut, {clip_of("h1", 0, 12)})),
        locked(video("l", "Locked", RippleMode::cut, {clip_of("l1", 12, 3)})),
        video("v", "Video", RippleMode::cut, {disabled(clip_of("off", 15, 1)), clip_of("end", 16, 1)})},
       all,
       {"0-12 []: Black: nothing on any video track for 12.0 s.",
        "15-16 []: Black: nothing on any video track for 1.00 s."}},
      {"ranges are cut to the timeline and checked in their order",
       {video("v", "Video", RippleMode::cut, {clip_of("a", 1, 1), clip_of("b", 4, 1)})},
       {span(-1, 1.5), span(3, 50)},
       {"0-0.5 []: Black: nothing on any video track for 0.50 s.",
        "3-4 []: Black: nothing on any video track for 1.00 s."}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(test_checks::problem_lines(gaps(timeline(c.tracks), c.ranges)), c.expected) << c.name;

  // One flick short of a frame is no gap.
  const Project nearly = timeline(
      {video("v", "Video", RippleMode::cut, {clip_of("a", 0, 1), lasting("b", sec(1) + frames(1) - Time{1}, sec(1))})});
  // The hole is 23,519,999 flicks long against a frame of 23,520,000, so the comparison with the
  // frame length just fails.
  EXPECT_EQ(test_checks::problem_lines(gaps(nearly, all)), Lines{});
}

TEST(TimelineChecks, SliversBetweenAndOfClips) {
  const std::vector<TimeRange> all = {span(0, 100)};
  const auto on_video = [](std::vector<Clip> clips) {
    return timeline({video("v", "Screen", RippleMode::cut, clips)});
  };
  struct Case {
    const char* name;
    Project project;
    std::vector<TimeRange> ranges;
    Lines expected;
  };
  // A frame at 24 fps lasts about 41.7 ms, so the 10 ms gap is still a sliver and only the rate in
  // the message differs.
  Project film = on_video({clip_of("a", 0, 1), clip_of("b", 1.01, 1)});
  film.settings.frameRate = FrameRate{24, 1};
  Project ntsc = on_video({clip_of("a", 0, 1), clip_of("b", 1.01, 1)});
  ntsc.settings.frameRate = FrameRate{24000, 1001};
  // In the second case c starts at 1.5 inside b, a negative gap, and d lasts exactly a frame,
  // which is not under one. In the third, b starts 0.00025 s after a and lasts 0.02 s, so it
  // yields both a gap and a clip problem; the disabled clip between them neither fills the gap nor
  // counts as a neighbour. In the fourth, z lies inside 1-2.5, while y sits on the start of 3-4
  // and is left out.
  const Case cases[] = {
      {"a 10 ms gap",
       on_video({clip_of("a", 0, 1), clip_of("b", 1.01, 1)}),
       all,
       {"1-1.01 [a,b]: Sliver: a 0.010 s gap between clips on \"Screen\", under a frame at 30 fps. closeGap at 1.005 "
        "closes it."}},
      {"touching, overlapping and one-frame clips are fine",
       on_video({clip_of("a", 0, 1), clip_of("b", 1, 1), clip_of("c", 1.5, 2), lasting("d", sec(3.5), frames(1))}),
       all,
       {}},
      {"a disabled clip is passed over; a gap's sliver comes before its clip's",
       on_video(
           {clip_of("a", 0, 1), disabled(clip_of("off", 0.5, 2)), lasting("b", sec(1) + Time{176'400}, sec(0.02))}),
       all,
       {"1-1.00025 [a,b]: Sliver: a 0.000250 s gap between clips on \"Screen\", under a frame at 30 fps. closeGap at "
        "1.000125 closes it.",
        "1.00025-1.02025 [b]: Sliver: a 0.020 s clip on \"Screen\", under a frame at 30 fps."}},
      {"a zero-length clip inside a range, not at its start",
       on_video({clip_of("z", 2, 0), clip_of("y", 3, 0)}),
       {span(1, 1.5), span(3, 1)},
       {"2-2 [z]: Sliver: a 0.000000 s clip on \"Screen\", under a frame at 30 fps."}},
      {"a gap must lie partly in a range", on_video({clip_of("a", 0, 1), clip_of("b", 1.01, 1)}), {span(1.01, 5)}, {}},
      {"audio tracks too, with their names",
       timeline({audio("a", "Voice", RippleMode::cut, {clip_of("x", 0, 2), clip_of("y", 2.005, 1)})}),
       all,
       {"2-2.005 [x,y]: Sliver: a 0.005 s gap between clips on \"Voice\", under a frame at 30 fps. closeGap at 2.0025 "
        "closes it."}},
      {"rate text at 24/1",
       film,
       all,
       {"1-1.01 [a,b]: Sliver: a 0.010 s gap between clips on \"Screen\", under a frame at 24 fps. closeGap at 1.005 "
        "closes it."}},
      {"rate text at 24000/1001",
       ntsc,
       all,
       {"1-1.01 [a,b]: Sliver: a 0.010 s gap between clips on \"Screen\", under a frame at 23.98 fps. closeGap at "
        "1.005 closes it."}},
  };
  for (const Case& c : cases) EXPECT_EQ(test_checks::problem_lines(slivers(c.project, c.ranges)), c.expected) << c.name;
}

TEST(TimelineChecks, NoFrameLengthNoTimingChecks) {
  // At a normal rate this timeline would give both kinds of problem: a 10 ms gap, a zero-length
  // clip and a long bare stretch before c. The empty results therefore come from the rate alone.
  Project p = timeline({video("v", "Video", RippleMode::cut, {clip_of("a", 0, 1), clip_of("b", 1.01, 0)})});
  p.videoTracks[0].clips.push_back(clip_of("c", 5, 1));
  p.settings.frameRate = FrameRate{0, 1};
  EXPECT_EQ(gaps(p, {span(0, 10)}), std::vector<CheckProblem>{});
  EXPECT_EQ(slivers(p, {span(0, 10)}), std::vector<CheckProblem>{});
}

// A screen recording and a camera picture over 0-10 s, in the given order from the bottom.
Project screen_and_camera(bool camera_on_top) {
  Track screen = video("vs", "Screen", RippleMode::cut, {media_clip("scr", 0, 10, "med_scr")});
  Track camera = video("vc", "Camera", RippleMode::cut, {media_clip("cam", 0, 10, "med_cam")});
  // Tracks are listed from the bottom up, so the last one is on top.
  Project p = camera_on_top ? timeline({screen, camera}) : timeline({camera, screen});
  p.media = {test_checks::picture_item("med_scr", MediaRole::screen),
             test_checks::picture_item("med_cam", MediaRole::camera)};
  return p;
}

// Covers the frames from `frame` up to, but not including, `frame + count`. The fixed message lets
// held check the exact text that a fix appends.
CheckProblem flicker_at(std::int64_t frame, std::int64_t count = 1) {
  CheckProblem p;
  p.kind = CheckProblemKind::flicker;
  p.start = frames(frame);
  p.end = frames(frame + count);
  p.frames = static_cast<std::uint64_t>(count);
  p.message = "Flicker.";
  return p;
}

// Three screen frames around frame 150, the middle one unlike the others when `flickering`.
std::vector<FrameStats> screen_frames(std::int64_t first, bool flickering) {
  std::vector<FrameStats> out;
  // The odd frame is first + 1, so a start of 149 puts it on frame 150, where the flicker is. A
  // start of 151 gives frames 151 to 153, all outside the flicker's span of 150 to 151.
  for (std::int64_t i = 0; i < 3; ++i) {
    const std::uint8_t level = flickering && i == 1 ? 200 : 100;
    out.push_back(FrameStats::create(frames(first + i), std::vector<std::uint8_t>(4, level), 2, {}, level / 255.0,
                                     level / 255.0, 0, 0));
  }
  return out;
}

// The clip the fix holds, or "-" without one.
std::string held(const CheckProblem& p) {
  if (!p.fix) return "-";
  // std::get throws if the fix is any other command, so a wrong kind of fix fails the test too.
  // The checks below tie the held range to the flicker's own span.
  const auto& args = std::get<HoldFrameArgs>(p.fix->value);
  EXPECT_EQ(args.range, (TimeRange{p.start, p.end - p.start}));
  EXPECT_EQ(p.message, "Flicker. Hold the frame before it: holdFrame on " + args.clipID + ".");
  return args.clipID;
}

TEST(TimelineChecks, HoldFixesPinnedByTheScreenRender) {
  using Frames = std::optional<std::vector<FrameStats>>;
  struct Case {
    const char* name;
    bool camera_on_top;
    Frames screen;
    std::string expected;
  };
  // The flicker is at frame 150 in each case. With the camera on top, a flickering screen must
  // move the fix down to "scr", past the top picture; with the screen on top, a steady one must
  // move it down to "cam". The last two cases have a render but no frame in the flicker, so they
  // must end like the case without one.
  const Case cases[] = {
      {"no screen render: the top picture", false, std::nullopt, "scr"},
      {"the screen flickers too: on the screen recording", true, screen_frames(149, true), "scr"},
      {"the screen is steady: on the camera above it", true, screen_frames(149, false), "cam"},
      {"the screen is steady: on the camera below it", false, screen_frames(149, false), "cam"},
      {"no screen frame inside the flicker: the top picture", false, screen_frames(151, false), "scr"},
      {"an empty screen render still has no frame inside", false, Frames{std::vector<FrameStats>{}}, "scr"},
  };
  for (const Case& c : cases) {
    const std::vector<CheckProblem> fixed = hold_fixes({flicker_at(150)}, screen_and_camera(c.camera_on_top), c.screen);
    ASSERT_EQ(fixed.size(), 1u);
    EXPECT_EQ(held(fixed[0]), c.expected) << c.name;
  }
}

TEST(TimelineChecks, HoldFixesOnlyWhereTheClipCanHold) {
  // The last video track is the top one, which holds the screen recording in the project used
  // below.
  const auto top_clip = [](Project& p) -> Clip& { return p.videoTracks.back().clips[0]; };
  struct Case {
    const char* name;
    std::function<void(Project&)> change;
    std::string expected;
  };
  // The flicker runs from frame 150 to 151, so the clip must start by 149 and end no earlier than
  // 152; one flick off either way loses the fix. A locked track or a freeze frame gives "-" and
  // not "cam", because the clip is still the first candidate and no lower one is tried. Hidden,
  // transparent and image cases give "cam", because there the top clip is no candidate at all.
  const Case cases[] = {
      {"a clip that runs a frame either side", [](Project&) {}, "scr"},
      {"starting exactly a frame before", [&](Project& p) { top_clip(p).start = frames(149); }, "scr"},
      {"starting less than a frame before", [&](Project& p) { top_clip(p).start = frames(149) + Time{1}; }, "-"},
      {"ending exactly a frame after", [&](Project& p) { top_clip(p).duration = frames(152); }, "scr"},
      {"ending less than a frame after", [&](Project& p) { top_clip(p).duration = frames(152) - Time{1}; }, "-"},
      {"a locked track", [](Project& p) { p.videoTracks.back().locked = true; }, "-"},
      {"a freeze frame", [&](Project& p) { top_clip(p).freezeFrame = true; }, "-"},
      {"a hidden top track", [](Project& p) { p.videoTracks.back().hidden = true; }, "cam"},
      {"a transparent top clip",
       [&](Project& p) {
         // The clip's video properties are optional, so they must exist before the opacity inside
         // them can be set.
         top_clip(p).video = VideoProperties{};
         top_clip(p).video->opacity = 0;
       },
       "cam"},
      {"an image on top", [](Project& p) { p.media[0].kind = MediaKind::image; }, "cam"},
      {"a disabled top clip: only the first clip under the flicker counts",
       [&](Project& p) {
         // The flicker is at 5 s, under both the disabled clip at 0-10 and the new one at 4-10.
         // The lookup returns only the first in stored order, so the whole track is passed over
         // and "late" is not used.
         top_clip(p).enabled = false;
         p.videoTracks.back().clips.push_back(media_clip("late", 4, 6, "med_scr"));
       },
       "cam"},
  };
  for (const Case& c : cases) {
    // A fresh project for each case, so that one change does not carry over into the next.
    Project p = screen_and_camera(false);
    c.change(p);
    const std::vector<CheckProblem> fixed = hold_fixes({flicker_at(150)}, p, std::nullopt);
    EXPECT_EQ(held(fixed[0]), c.expected) << c.name;
  }

  // Other problems pass unchanged, in order; no frame length, no fixes.
  CheckProblem black = flicker_at(150);
  // It has the same times as the flicker after it, so its kind alone keeps it from getting a fix.
  black.kind = CheckProblemKind::black;
  const std::vector<CheckProblem> mixed = {black, flicker_at(150)};
  const std::vector<CheckProblem> fixed = hold_fixes(mixed, screen_and_camera(false), std::nullopt);
  EXPECT_EQ(fixed[0], black);
  EXPECT_EQ(held(fixed[1]), "scr");
  Project still = screen_and_camera(false);
  still.settings.frameRate = FrameRate{0, 1};
  // Without a frame length even the flicker comes back with no fix and its message as it was.
  EXPECT_EQ(hold_fixes(mixed, still, std::nullopt), mixed);
}

}  // namespace
}  // namespace corvelin::quality_check
