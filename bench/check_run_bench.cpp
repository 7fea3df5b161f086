// The whole check run over ten minutes of a talking-head timeline at 30 fps: main and screen-only frames of
// 32 x 18 tiles, a full transcript and the screen recording's frame times. Every check is a pass over the frames
// or the clips, so doubling the timeline should at most double the time (2.2x allowed).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <vector>

#include "check_frames.h"
#include "core/checks/check_run.h"

namespace {

using namespace corvelin;

constexpr std::int64_t kFrame = bench::kCheckFrame;

// A screen recording under a camera picture on the right third, the voice on an audio track.
Project project_for(std::int64_t frames) {
  Project p = Project::create("Bench");
  MediaItem screen = MediaItem::with_id("med_screen", "/media/screen.mov", MediaKind::video, MediaRole::screen);
  MediaItem camera = MediaItem::with_id("med_camera", "/media/camera.mov", MediaKind::video, MediaRole::camera);
  screen.hasVideo = camera.hasVideo = true;
  camera.hasAudio = true;
  screen.width = camera.width = 1920;
  screen.height = camera.height = 1080;
  p.media = {screen, camera};
  const Time length{frames * kFrame};
  Track screen_track;
  screen_track.id = "trk_screen";
  screen_track.name = "Screen";
  // A cut every minute, as an edited recording has.
  for (Time at{}; at < length; at = at + Time{60 * Time::per_second})
    screen_track.clips.push_back(
        Clip::create(ClipContent::media("med_screen"), at, std::min(Time{60 * Time::per_second}, length - at)));
  Track camera_track;
  camera_track.id = "trk_camera";
  camera_track.name = "Camera";
  Clip bubble = Clip::create(ClipContent::media("med_camera"), Time{}, length);
  bubble.video = VideoProperties{};
  bubble.video->transform.scale = 0.33;
  bubble.video->transform.position = Point{0.8, 0.7};
  camera_track.clips.push_back(bubble);
  Track voice;
  voice.id = "trk_voice";
  voice.kind = TrackKind::audio;
  voice.name = "Voice";
  voice.clips.push_back(Clip::create(ClipContent::media("med_camera"), Time{}, length));
  p.videoTracks = {screen_track, camera_track};
  p.audioTracks = {voice};
  return p;
}

// Words of 0.3 s with 0.1 s between them and a two-second pause every 20 s.
QualityCheckSpeech transcript_for(std::int64_t frames) {
  QualityCheckSpeech speech;
  speech.speech_clips.insert("voice");
  const Time length{frames * kFrame};
  for (Time at{}; at < length; at = at + Time{Time::per_second * 4 / 10}) {
    if (at.flicks % (20 * Time::per_second) >= 18 * Time::per_second) continue;
    speech.words.push_back({"word", at, at + Time{Time::per_second * 3 / 10}});
  }
  return speech;
}

struct Fixture {
  Project project;
  std::vector<FrameStats> frames;
  QualityCheckSpeech speech;
  quality_check::RecordedFrameTimes frame_times;
};

const Fixture& fixture(std::int64_t count) {
  static std::map<std::int64_t, Fixture> made;
  auto [it, fresh] = made.try_emplace(count);
  if (fresh) {
    it->second = Fixture{project_for(count), bench::talking_head_frames(count, 270), transcript_for(count), {}};
    // Recorded as the screen changed: thirty frames a second, slowing to five in every other ten seconds.
    std::vector<Time>& times = it->second.frame_times["med_screen"];
    for (std::int64_t i = 0; i < count; ++i)
      if ((i / 300) % 2 == 0 || i % 6 == 0) times.push_back(Time{i * kFrame});
  }
  return it->second;
}

void BM_CheckRun(benchmark::State& state) {
  const Fixture& f = fixture(state.range(0));
  const std::vector<TimeRange> all = {TimeRange{Time{}, Time{state.range(0) * kFrame}}};
  for (auto _ : state)
    benchmark::DoNotOptimize(quality_check::problems(f.project, all, f.frames, f.frames, f.speech, f.frame_times));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CheckRun)->Arg(18'000)->Arg(36'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
