#include "core/checks/check_run.h"

#include <gtest/gtest.h>

#include "core/model/testing/test_timeline.h"

namespace corvelin::quality_check {
namespace {

using namespace test_timeline;
using Lines = std::vector<std::string>;

constexpr std::int64_t kFrame = 23'520'000;  // 1/30 s

// A blown-up screen recording over 0-2 s, nothing over 2-3 s, a solid over 3-6 s; on the audio track a 5 ms gap
// at 2 s.
Project project() {
  Clip rec = media_clip("a", 0, 2, "rec");
  rec.video = VideoProperties{};
  rec.video->transform.scale = 1.6;
  Project p = timeline({video("v", "Video", RippleMode::cut, {rec, clip_of("b", 3, 3)}),
                        audio("s", "Voice", RippleMode::cut, {clip_of("x", 0, 2), clip_of("y", 2.005, 3.995)})});
  MediaItem m = MediaItem::with_id("rec", "/media/rec.mov", MediaKind::video, MediaRole::screen);
  m.hasVideo = true;
  m.width = 1920;
  m.height = 1080;
  p.media = {m};
  return p;
}

// Six seconds at 30 fps: black over the 2-3 s hole, else `level_at` of the frame index.
std::vector<FrameStats> render(std::uint8_t (*level_at)(std::int64_t)) {
  std::vector<FrameStats> out;
  for (std::int64_t i = 0; i < 180; ++i) {
    const std::uint8_t level = i >= 60 && i < 90 ? 0 : level_at(i);
    out.push_back(FrameStats::create(Time{i * kFrame}, std::vector<std::uint8_t>(4, level), 2, {}, level / 255.0,
                                     level / 255.0, 0, 0));
  }
  return out;
}
std::uint8_t steady(std::int64_t) { return 100; }
std::uint8_t moving(std::int64_t i) { return i % 2 ? 200 : 100; }

// The screen recording's frames, four a second.
RecordedFrameTimes slow_recording() {
  RecordedFrameTimes times;
  for (int k = 0; k < 8; ++k) times["rec"].push_back(Time::from_seconds(k * 0.25));
  return times;
}

Lines kinds(const std::vector<CheckProblem>& problems) {
  Lines out;
  for (const CheckProblem& p : problems) out.push_back(std::string(word_of(p.kind)) + " " + seconds_of(p.start));
  return out;
}

TEST(CheckRun, RunsWhatItsInputsAllowInProblemOrder) {
  const std::vector<TimeRange> all = {span(0, 6)};
  const QualityCheckSpeech speech{{{"hi", sec(0), sec(2)}, {"there", sec(3), sec(6)}}, {}};
  const Lines timeline_only = {"soft 0", "gap 2", "sliver 2"};
  // No render, an empty render, and a render whose only black is the gap (reported once, as a gap).
  EXPECT_EQ(kinds(problems(project(), all, std::nullopt, std::nullopt, speech, {})), timeline_only);
  EXPECT_EQ(kinds(problems(project(), all, std::vector<FrameStats>{}, std::nullopt, speech, {})), timeline_only);
  EXPECT_EQ(kinds(problems(project(), all, render(steady), std::nullopt, speech, {})), timeline_only);
  // Without speech there is no dead air check; with it, the silent, still stretch after the words is dead air.
  const QualityCheckSpeech early{{{"hi", sec(0), sec(2)}}, {}};
  EXPECT_EQ(kinds(problems(project(), all, render(steady), std::nullopt, std::nullopt, {})), timeline_only);
  EXPECT_EQ(kinds(problems(project(), all, render(steady), std::nullopt, early, {})),
            (Lines{"soft 0", "gap 2", "sliver 2", "deadAir 3"}));
  // The screen render moves while the recording has four frames a second; without frame times that goes unseen.
  EXPECT_EQ(kinds(problems(project(), all, std::nullopt, render(moving), speech, slow_recording())),
            (Lines{"lowFrameRate 0", "soft 0", "gap 2", "sliver 2"}));
  EXPECT_EQ(kinds(problems(project(), all, std::nullopt, render(moving), speech, {})), timeline_only);
  // Without a frame length only the soft picture check can run.
  Project broken = project();
  broken.settings.frameRate = FrameRate{0, 1};
  EXPECT_EQ(kinds(problems(broken, all, render(steady), render(moving), speech, slow_recording())), Lines{"soft 0"});
}

}  // namespace
}  // namespace corvelin::quality_check
