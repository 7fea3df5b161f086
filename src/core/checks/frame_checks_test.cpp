/*
 * Tests the frame checks on hand-made frames laid on a 30 fps grid: what counts as black, unkeyed,
 * white-patched or flickering, and what excuses it. `frame` and `levels` build the input, the
 * checks run singly or together through `frame_problems`, and `summary` turns the problems into
 * text lines to compare. The single checks take one contiguous run, while `frame_problems` also
 * splits runs, orders the problems and drops a flicker that repeats another problem's span.
 */
#include "core/checks/frame_checks.h"

#include <gtest/gtest.h>

#include "core/model/testing/test_timeline.h"

namespace corvelin::quality_check {
namespace {

using namespace test_timeline;

constexpr std::int64_t kFrameChecksFrame = 23'520'000;  // 1/30 s, the project's default rate

// A frame at index `i` of 30 fps whose four tiles all have the luma `level`.
FrameStats frame(std::int64_t i, std::uint8_t level, double green = 0, double white = 0) {
  // Mean and peak get the same value because the tiles are all alike. A test that needs them to
  // differ calls `FrameStats::create` itself.
  const double luma = level / 255.0;
  return FrameStats::create(Time{i * kFrameChecksFrame}, std::vector<std::uint8_t>(4, level), 2, {}, luma, luma, green,
                            white);
}

// The frames lie back to back from index `first`, so one call gives one contiguous run.
std::vector<FrameStats> levels(std::initializer_list<int> values, std::int64_t first = 0) {
  std::vector<FrameStats> frames;
  for (const int v : values) frames.push_back(frame(first++, static_cast<std::uint8_t>(v)));
  return frames;
}

// One long clip lies under every frame these tests build, so a black frame here has something on
// the timeline.
Project one_clip() { return timeline({video("v1", "Video", RippleMode::cut, {media_clip("a", 0, 100)})}); }

// "kind start-frame frames: message" per problem.
std::vector<std::string> summary(const std::vector<CheckProblem>& problems) {
  std::vector<std::string> out;
  for (const CheckProblem& p : problems) {
    // The text shows only the start and the frame count, so the end is checked here: it must lie
    // exactly that many frames after the start.
    EXPECT_EQ(p.end - p.start, Time{static_cast<std::int64_t>(*p.frames) * kFrameChecksFrame}) << p.message;
    out.push_back(
        fmt::format("{} {} {}: {}", word_of(p.kind), p.start.flicks / kFrameChecksFrame, *p.frames, p.message));
  }
  return out;
}

using Lines = std::vector<std::string>;

TEST(FrameChecks, BlackFramesAndWhatExcusesThem) {
  const Project project = one_clip();
  // Frame 1 is also unlike its matching neighbours, but that flicker has the same span as the
  // black problem and is dropped.
  EXPECT_EQ(summary(frame_problems(levels({200, 0, 200, 200}), project, {})),
            Lines{"black 1 1: Black: 1 frame render black with something on the timeline."});
  EXPECT_EQ(summary(frame_problems(levels({200, 0, 0, 0, 200}), project, {})),
            Lines{"black 1 3: Black: 3 frames render black with something on the timeline."});
  // A gap already reported excuses the frames inside it, not the one at its end.
  const TimeRange gap{Time{kFrameChecksFrame}, Time{2 * kFrameChecksFrame}};
  // The gap covers frames 1 and 2. Frame 3 starts exactly at its end, which is no longer inside,
  // so it is reported alone.
  EXPECT_EQ(summary(black(levels({200, 0, 0, 0, 200}), project, Time{kFrameChecksFrame}, {gap})),
            Lines{"black 3 1: Black: 1 frame render black with something on the timeline."});
  // The flicker check still sees those frames.
  EXPECT_EQ(summary(frame_problems(levels({200, 0, 0, 0, 200}), project, {gap})),
            (Lines{"flicker 1 3: Flicker: 3 frames unlike the frames either side, which match each other.",
                   "black 3 1: Black: 1 frame render black with something on the timeline."}));
  // Dark on average but with one brighter tile is not black.
  std::vector<FrameStats> frames = levels({200, 200, 200});
  // The mean is only 0.01, but the peak of 0.05 from the one brighter tile is enough to keep the
  // frame from being black.
  frames[1] = FrameStats::create(frames[1].time, {0, 0, 0, 12}, 2, {}, 0.01, 0.05, 0, 0);
  EXPECT_EQ(summary(black(frames, project, Time{kFrameChecksFrame}, {})), Lines{});

  // Inside a fade to black the dark frames belong to the fade.
  Project faded = timeline({video("v1", "Video", RippleMode::cut, {media_clip("a", 0, 1), media_clip("b", 1, 1)})});
  faded.videoTracks[0].transitions.push_back(transition("t", "a", "b", 0.5, TransitionType::fadeToBlack));
  const std::vector<TimeRange> windows = fade_windows(faded);
  ASSERT_EQ(windows.size(), 1u);
  // Rounding the window's start down to a frame and adding one gives the first frame strictly
  // after that start. The two dark frames sit there and on the next index, with a bright frame on
  // each side.
  const std::int64_t first = windows[0].start.flicks / kFrameChecksFrame + 1;
  EXPECT_EQ(summary(black(levels({200, 0, 0, 200}, first - 1), faded, Time{kFrameChecksFrame}, windows)), Lines{});
  // Nobody sees a fade on a hidden track, so it must not excuse black frames.
  faded.videoTracks[0].hidden = true;
  EXPECT_EQ(fade_windows(faded), std::vector<TimeRange>{});
}

TEST(FrameChecks, GreenAndWhitePatches) {
  const Project project = one_clip();
  std::vector<FrameStats> frames = levels({100, 100, 100, 100});
  frames[1].green_share = 0.012;
  frames[2].green_share = 0.375;
  // Both frames join into one problem whose message gives the largest share: 0.375 is shown as
  // 38%.
  EXPECT_EQ(summary(unkeyed(frames, project, Time{kFrameChecksFrame})),
            (Lines{"unkeyed 1 2: Green screen: flat green covers 38% of the frame (a key that didn't happen?)."}));
  // At 0.4% frame 2 no longer counts as green, while the 1.2% of frame 1 still does, so the
  // problem shrinks to one frame.
  frames[2].green_share = 0.004;
  EXPECT_EQ(summary(unkeyed(frames, project, Time{kFrameChecksFrame})),
            (Lines{"unkeyed 1 1: Green screen: flat green covers 1% of the frame (a key that didn't happen?)."}));

  // Builds one run with `share` of white inside the patch and `around` on the frames before and
  // after it. The luma stays at 100 throughout, so only the white share varies.
  const auto white_run = [](std::size_t before, std::size_t patch, std::size_t after, double share, double around) {
    std::vector<FrameStats> run;
    for (std::size_t i = 0; i < before + patch + after; ++i) {
      const bool in = i >= before && i < before + patch;
      run.push_back(frame(static_cast<std::int64_t>(i), 100, 0, in ? share : around));
    }
    return run;
  };
  const std::string message45 =
      "whiteBlock 1 45: White block: a flat white patch over 30% of the frame comes and goes in 45 frames (a key or "
      "matte that failed?).";
  // 45 frames is the longest patch still reported, and the 0.04 around it is well below a third of
  // 0.3.
  EXPECT_EQ(summary(white_blocks(white_run(1, 45, 1, 0.3, 0.04), project, Time{kFrameChecksFrame})), Lines{message45});
  // One frame longer and the white counts as part of the picture.
  EXPECT_EQ(summary(white_blocks(white_run(1, 46, 1, 0.3, 0), project, Time{kFrameChecksFrame})), Lines{});
  // A patch at the start or the end of the run was not seen to come or to go, so neither this case
  // nor the next is reported.
  EXPECT_EQ(summary(white_blocks(white_run(0, 3, 1, 0.3, 0), project, Time{kFrameChecksFrame})), Lines{});
  EXPECT_EQ(summary(white_blocks(white_run(1, 3, 0, 0.3, 0), project, Time{kFrameChecksFrame})), Lines{});
  // A third of 0.12 is 0.04, and the 0.045 around the patch lies above it.
  EXPECT_EQ(summary(white_blocks(white_run(1, 3, 1, 0.12, 0.045), project, Time{kFrameChecksFrame})),
            Lines{});  // not below a third
  EXPECT_EQ(summary(white_blocks(white_run(1, 1, 1, 0.3, 0.04), project, Time{kFrameChecksFrame})),
            Lines{"whiteBlock 1 1: White block: a flat white patch over 30% of the frame comes and goes in 1 frame (a "
                  "key or matte that failed?)."});
}

TEST(FrameChecks, Flickers) {
  const Project project = one_clip();
  const Time f{kFrameChecksFrame};
  // A flicker needs a frame on both sides, and here none follows the bright one.
  EXPECT_EQ(summary(flickers(levels({100, 200}), project, f)), Lines{});
  EXPECT_EQ(summary(flickers(levels({100, 200, 100}), project, f)),
            Lines{"flicker 1 1: Flicker: 1 frame unlike the frames either side, which match each other."});
  // The two odd frames need not match each other; what counts is that the frames around them do.
  EXPECT_EQ(summary(flickers(levels({100, 200, 150, 100}), project, f)),
            Lines{"flicker 1 2: Flicker: 2 frames unlike the frames either side, which match each other."});
  // The middle of three is not compared.
  EXPECT_EQ(summary(flickers(levels({100, 200, 100, 20, 100}), project, f)),
            (Lines{"flicker 1 1: Flicker: 1 frame unlike the frames either side, which match each other.",
                   "flicker 3 1: Flicker: 1 frame unlike the frames either side, which match each other."}));
  // A luma of 101 still matches 100, so this reads as two single flickers like the case above.
  EXPECT_EQ(summary(flickers(levels({100, 200, 101, 30, 100}), project, f)),
            (Lines{"flicker 1 1: Flicker: 1 frame unlike the frames either side, which match each other.",
                   "flicker 3 1: Flicker: 1 frame unlike the frames either side, which match each other."}));
  // 130 does not match 100, so neither frame 1 nor frame 3 can be a flicker alone. Only the
  // three-frame reading is left, whose outer frames are both 100.
  EXPECT_EQ(summary(flickers(levels({100, 200, 100 + 30, 30, 100}), project, f)),
            Lines{"flicker 1 3: Flicker: 3 frames unlike the frames either side, which match each other."});
  // Small changes neither match nor differ enough.
  EXPECT_EQ(summary(flickers(levels({100, 115, 100}), project, f)), Lines{});
  // A frame on another grid differs from both neighbours.
  std::vector<FrameStats> frames = levels({100, 100, 100});
  // Two tiles instead of four: the luma lists differ in length, and that counts as a difference
  // although the values are equal.
  frames[1].luma = {100, 100};
  EXPECT_EQ(summary(flickers(frames, project, f)),
            Lines{"flicker 1 1: Flicker: 1 frame unlike the frames either side, which match each other."});
}

TEST(FrameChecks, ProblemsOfARunInOrder) {
  const Project project = one_clip();
  // Frame 1 is black and also unlike its matching neighbours: the black problem alone stays. Frame 3 holds
  // green; frames 5 to 6 are a second run after a jump.
  std::vector<FrameStats> frames = levels({200, 0, 200, 200, 200});
  // Frame 1 is black and green at once. The two problems share a span and both stay, black first,
  // since only flickers are dropped for a shared span.
  frames[1].green_share = 0.5;
  frames[1].white_share = 0;
  // Level 10, about 0.039, is not dark enough to be black. Frame 40 differs from the 200 on either
  // side of it in the list, but the jump from frame 4 starts a new run, so nothing precedes it
  // there and it is no flicker.
  frames.push_back(frame(40, 10));
  frames.push_back(frame(41, 200));
  EXPECT_EQ(summary(frame_problems(frames, project, {})),
            (Lines{"black 1 1: Black: 1 frame render black with something on the timeline.",
                   "unkeyed 1 1: Green screen: flat green covers 50% of the frame (a key that didn't happen?)."}));
  for (const CheckProblem& p : frame_problems(frames, project, {})) EXPECT_EQ(p.clipIDs, Lines{"a"});

  // A project whose frame rate was never validated gets nothing.
  Project broken = project;
  // A rate of 0/1 gives no usable frame duration, so the result is empty even though the same
  // frames gave two problems above.
  broken.settings.frameRate = FrameRate{0, 1};
  EXPECT_EQ(frame_problems(frames, broken, {}), std::vector<CheckProblem>{});
  EXPECT_EQ(frame_problems({}, project, {}), std::vector<CheckProblem>{});
}

TEST(FrameChecks, PicturesAtATime) {
  // The disabled clip and "later" both cover 0 to 4 s on one track. The first one found stands for
  // the track, so being disabled it leaves the track without a picture, and "later" does not step
  // in.
  Clip disabled = media_clip("top", 0, 4);
  disabled.enabled = false;
  Project p = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("low", 0, 4), media_clip("next", 4, 2)}),
                        video("v2", "Camera", RippleMode::cut, {disabled, media_clip("later", 0, 4)}),
                        video("v3", "FX", RippleMode::cut, {clip_of("adj", 0, 9, ClipContent::adjustment())}),
                        video("v4", "Titles", RippleMode::cut, {text_clip("title", 1, 2)})});
  // The title runs from 1 to 3 s and comes first as the top track; the adjustment on the FX track
  // adds no picture of its own.
  EXPECT_EQ(pictures(p, sec(1.5)), (Lines{"title", "low"}));
  EXPECT_EQ(pictures(p, sec(4)), (Lines{"next"}));  // a clip's end belongs to the next
  // Hiding the track takes its title out and leaves the rest of the order as it was.
  p.videoTracks[3].hidden = true;
  EXPECT_EQ(pictures(p, sec(1.5)), (Lines{"low"}));
  EXPECT_EQ(pictures(p, sec(20)), Lines{});
}

}  // namespace
}  // namespace corvelin::quality_check
