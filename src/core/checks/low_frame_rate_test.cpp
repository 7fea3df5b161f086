/*
 * Builds small timelines and compares the problems that soft_pictures and low_frame_rates report,
 * as lines of text, with the exact lines expected. Both tests run a table of cases through one
 * loop, and a failure prints the name of its case. The low-rate cases combine three separate
 * inputs: a project with a screen clip, the recorded frame times, and a rendered run of frames
 * that either moves or stays still. Each quiet low-rate case differs from a reporting one in a
 * single input, so it shows that this input alone stops the report.
 */
#include "core/checks/low_frame_rate.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/checks/testing/test_checks.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::quality_check {
namespace {

using namespace test_timeline;
using Lines = std::vector<std::string>;

// Replaces the clip's video properties as a whole, so nothing but the scale departs from the
// defaults.
Clip scaled(Clip c, double scale) {
  c.video = VideoProperties{};
  c.video->transform.scale = scale;
  return c;
}

// A 1920-wide picture is already doubled to fill the 3840-wide frame, so the magnification is
// twice the scale: 1.5 gives 3.0x, which passes, and 1.6 gives 3.2x, which is reported.
TEST(SoftPictures, MagnificationBeyondThreePoint001) {
  const std::vector<TimeRange> all = {span(0, 100)};
  Clip keyed = media_clip("k", 0, 5, "rec");
  // The largest number decides, so the 4 gives the expected 8.0x. The text value must be passed
  // over, not fail the check.
  keyed.keyframes["video.transform.scale"] = {Keyframe{sec(0), ParamValue::number(1)},
                                              Keyframe{sec(1), ParamValue::number(4)},
                                              Keyframe{sec(2), ParamValue::string("huge")}};
  // Scale 2 would mean 4.0x, over the limit, so only the disabled flag keeps this clip quiet. The
  // hidden track below repeats the idea with a flag on the track.
  Clip disabled = scaled(media_clip("d", 0, 5, "rec"), 2);
  disabled.enabled = false;
  Track hidden = video("h", "Hidden", RippleMode::cut, {scaled(media_clip("h1", 0, 5, "rec"), 2)});
  hidden.hidden = true;
  struct Case {
    const char* name;
    std::vector<Track> tracks;
    std::vector<TimeRange> ranges;
    Lines expected;
  };
  const Case cases[] = {
      {"3.0x is sharp enough",
       {video("v", "V", RippleMode::cut, {scaled(media_clip("a", 0, 5, "rec"), 1.5)})},
       all,
       {}},
      {"3.2x is soft",
       {video("v", "V", RippleMode::cut, {scaled(media_clip("a", 1, 5, "rec"), 1.6)})},
       all,
       {"1-6 [a]: Soft: rec.mov is shown at 3.2x its own pixels (1920x1080 at 160% on a 3840x2160 frame)."}},
      {"judged by the largest keyframed scale",
       {video("v", "V", RippleMode::cut, {keyed})},
       all,
       {"0-5 [k]: Soft: rec.mov is shown at 8.0x its own pixels (1920x1080 at 400% on a 3840x2160 frame)."}},
      {"no size, no media, disabled, hidden, or outside the ranges",
       {video("v", "V", RippleMode::cut,
              {scaled(media_clip("u", 0, 5, "nosize"), 9), scaled(clip_of("s", 0, 5), 9), disabled,
               scaled(media_clip("late", 20, 5, "rec"), 9)}),
        hidden},
       {span(0, 10)},
       {}},
  };
  for (const Case& c : cases) {
    Project p = timeline(c.tracks);
    // The second item has a height but no width, so no magnification can be worked out for it,
    // even at scale 9.
    p.media = {test_checks::picture_item("rec", MediaRole::screen),
               test_checks::picture_item("nosize", MediaRole::camera, std::nullopt, 1080)};
    EXPECT_EQ(test_checks::problem_lines(soft_pictures(p, c.ranges)), c.expected) << c.name;
  }
  EXPECT_EQ(scale_values({}), std::vector<double>{});
}

constexpr std::int64_t kLowRateFrame = 23'520'000;  // 1/30 s

// Ten seconds of the screen render at 30 fps, every frame unlike the one before when `moving`.
std::vector<FrameStats> screen_render(bool moving) {
  std::vector<FrameStats> out;
  for (std::int64_t i = 0; i < 300; ++i) {
    // Swinging between 100 and 200 changes all four tiles on every frame; a still render stays at
    // 100 throughout.
    const std::uint8_t level = moving && i % 2 ? 200 : 100;
    out.push_back(
        FrameStats::create(Time{i * kLowRateFrame}, std::vector<std::uint8_t>(4, level), 2, {}, 0.5, 0.5, 0, 0));
  }
  return out;
}

// Recorded frames every 1/`fps` s over ten seconds.
RecordedFrameTimes recorded_at(double fps) {
  RecordedFrameTimes times;
  // At 4 fps this gives 40 times: 0, 0.25 and so on up to 9.75 s. The key has to equal the media
  // id used in screen_clip, or the clip has no recorded times.
  for (int k = 0; k < fps * 10; ++k) times["scr"].push_back(Time::from_seconds(k / fps));
  return times;
}

Project screen_clip(std::function<void(Clip&)> change = [](Clip&) {}) {
  Clip c = media_clip("a", 0, 10, "scr");
  // The edit has to come before the clip goes into the timeline, because the track list takes a
  // copy.
  change(c);
  Project p = timeline({video("v", "Screen", RippleMode::cut, {c})});
  p.media = {test_checks::picture_item("scr", MediaRole::screen, 3840, 2160),
             test_checks::picture_item("cam", MediaRole::camera, 3840, 2160)};
  return p;
}

// The rate and duration come in as finished text, so the cases also pin the rounding, such as
// 29.97, 1.00 s and 10.0 s.
std::string choppy(const char* span_text, int about, const char* rate, const char* duration) {
  return std::string(span_text) + " [a]: Low frame rate: the screen recording moves at about " + std::to_string(about) +
         " fps here, against the project's " + rate + ", for " + duration +
         ", so it looks choppy. The system records the screen as it changes, and slowed right down here. Cover it: "
         "go full screen on the camera over it (B-roll works too), or cut it.";
}

TEST(LowFrameRates, SlowMovingScreenRecordings) {
  // The second argument is a length, so this is 2 to 3 s, just long enough to be reported; the
  // 0.99 s case falls short.
  const std::vector<TimeRange> one_second = {span(2, 1)};
  Project ntsc = screen_clip();
  ntsc.settings.frameRate = FrameRate{30000, 1001};
  Project film = screen_clip();
  // The same 11 fps recording is reported at 30 fps and accepted at 20, which shows that the limit
  // follows the project's rate.
  film.settings.frameRate = FrameRate{20, 1};
  Project covered = screen_clip();
  // The camera track is added after the screen track and spans the whole clip, so the screen is
  // covered at every moment.
  covered.videoTracks.push_back(video("c", "Camera", RippleMode::cut, {media_clip("cam", 0, 10, "cam")}));
  struct Case {
    const char* name;
    Project project;
    std::vector<TimeRange> ranges;
    RecordedFrameTimes times;
    bool moving;
    Lines expected;
  };
  const Case cases[] = {
      {"two slow half-second windows",
       screen_clip(),
       one_second,
       recorded_at(4),
       true,
       {choppy("2-3", 4, "30", "1.00 s")}},
      {"the whole clip", screen_clip(), {span(0, 10)}, recorded_at(4), true, {choppy("0-10", 4, "30", "10.0 s")}},
      {"the rate text at 30000/1001", ntsc, one_second, recorded_at(4), true, {choppy("2-3", 4, "29.97", "1.00 s")}},
      {"11 fps is slow at 30 fps",
       screen_clip(),
       one_second,
       recorded_at(11),
       true,
       {choppy("2-3", 11, "30", "1.00 s")}},
      {"but not at 20 fps", film, one_second, recorded_at(11), true, {}},
      {"a fast recording", screen_clip(), one_second, recorded_at(30), true, {}},
      {"a still picture", screen_clip(), one_second, recorded_at(4), false, {}},
      {"less than a second", screen_clip(), {span(2, 0.99)}, recorded_at(4), true, {}},
      {"under a camera covering the screen", covered, one_second, recorded_at(4), true, {}},
      {"a freeze frame", screen_clip([](Clip& c) { c.freezeFrame = true; }), one_second, recorded_at(4), true, {}},
      {"speed 0", screen_clip([](Clip& c) { c.speed = 0; }), one_second, recorded_at(4), true, {}},
      {"no frame times", screen_clip(), one_second, {}, true, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(test_checks::problem_lines(low_frame_rates(c.project, c.ranges, c.times, screen_render(c.moving))),
              c.expected)
        << c.name;
}

}  // namespace
}  // namespace corvelin::quality_check
