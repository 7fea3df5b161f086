// The frame checks over ten minutes of 30 fps frames of 32 x 18 tiles: frame_problems (black, green, white and
// flicker checks) and still_runs (the still stretches of dead air, with a camera picture masked out). Each is
// one pass over the frames with a few neighbours compared, so doubling the frames should at most double the
// time (2.2x allowed).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <vector>

#include "check_frames.h"
#include "core/checks/coverage.h"
#include "core/checks/frame_checks.h"

namespace {

using namespace corvelin;

constexpr std::int64_t kFrame = bench::kCheckFrame;

// A talking-head timeline: a screen recording under a camera picture on the right third.
Project project_for(std::int64_t frames) {
  Project p = Project::create("Bench");
  MediaItem screen = MediaItem::with_id("med_screen", "/media/screen.mov", MediaKind::video, MediaRole::screen);
  MediaItem camera = MediaItem::with_id("med_camera", "/media/camera.mov", MediaKind::video, MediaRole::camera);
  screen.hasVideo = camera.hasVideo = true;
  p.media = {screen, camera};
  const Time length{frames * kFrame};
  Track screen_track;
  screen_track.id = "trk_screen";
  screen_track.name = "Screen";
  screen_track.clips.push_back(Clip::create(ClipContent::media("med_screen"), Time{}, length));
  Track camera_track;
  camera_track.id = "trk_camera";
  camera_track.name = "Camera";
  Clip bubble = Clip::create(ClipContent::media("med_camera"), Time{}, length);
  bubble.video = VideoProperties{};
  bubble.video->transform.scale = 0.33;
  bubble.video->transform.position = Point{0.8, 0.7};
  camera_track.clips.push_back(std::move(bubble));
  p.videoTracks = {screen_track, camera_track};
  return p;
}

struct Fixture {
  Project project;
  std::vector<FrameStats> frames;
};

const Fixture& fixture(std::int64_t count) {
  static std::map<std::int64_t, Fixture> made;
  auto [it, fresh] = made.try_emplace(count);
  if (fresh) it->second = Fixture{project_for(count), bench::talking_head_frames(count)};
  return it->second;
}

void BM_FrameProblems(benchmark::State& state) {
  const Fixture& f = fixture(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(quality_check::frame_problems(f.frames, f.project, {}));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameProblems)->Arg(18'000)->Arg(36'000)->Unit(benchmark::kMillisecond);

void BM_StillRuns(benchmark::State& state) {
  const Fixture& f = fixture(state.range(0));
  const auto media = quality_check::media_index(f.project);
  for (auto _ : state) benchmark::DoNotOptimize(quality_check::still_runs(f.frames, f.project, media));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StillRuns)->Arg(18'000)->Arg(36'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
